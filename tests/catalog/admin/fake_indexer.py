#!/usr/bin/env python3
"""A Torznab indexer on 127.0.0.1 for the admin page's browser test: t=caps and the search
functions with a fixed feed, an API key required. Prints its port, then serves until killed.
Usage: fake_indexer.py APIKEY [SECONDS_BEFORE_EACH_FEED]"""
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse
from xml.sax.saxutils import escape

APIKEY = sys.argv[1]
DELAY = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
RELEASES = [
    ("Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", "a" * 40, 2000, 50),
    ("Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP", "b" * 40, 2000, 30),
    ("Брат (1997) BDRip 720p", "c" * 40, 2000, 12),
]
CAPS = """<?xml version="1.0" encoding="UTF-8"?><caps><server title="Домашний индексатор"/>
<limits max="100" default="50"/><searching><search available="yes" supportedParams="q"/>
<movie-search available="yes" supportedParams="q"/><tv-search available="yes" supportedParams="q,season"/></searching>
<categories><category id="2000" name="Movies"/><category id="5000" name="TV"/></categories></caps>"""


def feed(query):
    items = []
    for title, infohash, category, seeders in RELEASES:
        if query and query.lower() not in title.lower():
            continue
        magnet = escape("magnet:?xt=urn:btih:" + infohash + "&dn=release", {'"': "&quot;"})
        items.append(
            f"<item><title>{escape(title)}</title><guid>https://tracker.example/t/{infohash}</guid>"
            f"<pubDate>Mon, 01 Jan 2024 00:00:00 +0000</pubDate><size>{4 << 30}</size>"
            f"<category>{category}</category><torznab:attr name=\"seeders\" value=\"{seeders}\"/>"
            f"<torznab:attr name=\"peers\" value=\"{seeders + 5}\"/>"
            f"<torznab:attr name=\"infohash\" value=\"{infohash}\"/>"
            f"<torznab:attr name=\"magneturl\" value=\"{magnet}\"/></item>")
    return ('<?xml version="1.0" encoding="UTF-8"?><rss version="1.0" '
            'xmlns:torznab="http://torznab.com/schemas/2015/feed"><channel>' + "".join(items) + "</channel></rss>")


class Indexer(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        params = {k: v[0] for k, v in parse_qs(urlparse(self.path).query).items()}
        if params.get("apikey") != APIKEY:
            status, body = 401, '<error code="100" description="Invalid API Key"/>'
        elif params.get("t") == "caps":
            status, body = 200, CAPS
        elif params.get("t") in ("search", "movie", "tvsearch"):
            time.sleep(DELAY)  # a slow indexer: each page takes this long
            cats = params.get("cat", "")
            status, body = 200, feed(params.get("q", "")) if not cats or "2000" in cats.split(",") else feed("\0")
        else:
            status, body = 200, '<error code="202" description="No such function"/>'
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = ThreadingHTTPServer(("127.0.0.1", 0), Indexer)
print(server.server_address[1], flush=True)
server.serve_forever()
