#!/usr/bin/env python3
"""Hostile catalog service on 127.0.0.1: endless bodies for the search, the update manifest
and the posters. Runs the app against each, bounded in time and memory, and reports its
peak RSS, the bytes it took from the server and its log lines.

    bench/body_caps/run.py --app build/bin/velmor [--before OTHER/bin/velmor] [--seconds 25]

With --before, the two builds alternate scenario by scenario in the same run."""

import argparse
import http.server
import os
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

CHUNK = b" " * (64 * 1024)
PNG_HEAD = bytes.fromhex("89504e470d0a1a0a0000000d49484452")  # PNG signature, IHDR start


class Counters:
    def __init__(self):
        self.lock = threading.Lock()
        self.sent = {}

    def add(self, kind, n):
        with self.lock:
            self.sent[kind] = self.sent.get(kind, 0) + n

    def take(self):
        with self.lock:
            out, self.sent = self.sent, {}
            return out


def make_handler(scenario, counters, port_box):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def endless(self, kind, content_type, head):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = head
            try:
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                    counters.add(kind, len(data))
                    data = CHUNK
            except (BrokenPipeError, ConnectionResetError, OSError):
                pass
            self.close_connection = True

        def small(self, status, content_type, body):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            path = self.path.split("?")[0]
            base = "http://127.0.0.1:%d" % port_box[0]
            if path == "/api/vm/search":
                if scenario == "search":
                    return self.endless("search", "application/json", b'{"results":[')
                records = ",".join(
                    '{"title":"Poster %d","poster_url":"%s/poster/%d.png","variants":[{"magnet":"magnet:?xt=urn:btih:%040d","seeders":%d}]}'
                    % (i, base, i, i, 100 - i) for i in range(12))
                return self.small(200, "application/json", ('{"results":[%s]}' % records).encode())
            if path == "/api/vm-support/update.json":
                if scenario == "manifest":
                    return self.endless("manifest", "application/json", b'{"versionCode":99999,')
                return self.small(404, "text/plain", b"none")
            if path.startswith("/poster/"):
                if scenario == "poster":
                    return self.endless("poster", "image/png", PNG_HEAD)
                return self.small(404, "text/plain", b"none")
            return self.small(404, "text/plain", b"none")

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def peak_rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run_app(app, scenario, seconds, rss_limit_kib):
    counters = Counters()
    port_box = [0]
    server = Server(("127.0.0.1", 0), make_handler(scenario, counters, port_box))
    port_box[0] = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CACHE_HOME=scratch,
                   VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"))
        log_path = os.path.join(scratch, "log")
        with open(log_path, "wb") as log:
            proc = subprocess.Popen([app, "--service=http://127.0.0.1:%d" % port_box[0]],
                                    env=env, stdout=log, stderr=subprocess.STDOUT)
            start = time.monotonic()
            peak, ended = 0, "ran %d s" % seconds
            while time.monotonic() - start < seconds:
                if proc.poll() is not None:
                    ended = "exited %s" % proc.returncode
                    break
                peak = max(peak, peak_rss_kib(proc.pid) or 0)
                if peak > rss_limit_kib:
                    ended = "stopped at the RSS bound after %.1f s" % (time.monotonic() - start)
                    break
                time.sleep(0.1)
            peak = max(peak, peak_rss_kib(proc.pid) or 0)
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        with open(log_path, "rb") as f:
            lines = [l.decode("utf-8", "replace") for l in f.read().splitlines()]
    server.shutdown()
    server.server_close()
    wanted = [l for l in lines if l.startswith(("[vm-search] _load", "VM-UPDATER", "[vm-search] ОШИБКА"))]
    return peak, counters.take(), ended, wanted


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--before")
    parser.add_argument("--seconds", type=float, default=25)
    parser.add_argument("--rss-limit-mib", type=int, default=2048)
    parser.add_argument("--scenarios", default="search,manifest,poster")
    args = parser.parse_args()
    builds = [("before", args.before)] if args.before else []
    builds.append(("after", args.app))
    for scenario in args.scenarios.split(","):
        for name, app in builds:
            peak, sent, ended, lines = run_app(app, scenario, args.seconds, args.rss_limit_mib * 1024)
            taken = ", ".join("%s %.1f MiB" % (k, v / 1048576) for k, v in sorted(sent.items())) or "nothing"
            print("%-8s %-6s peak RSS %7.1f MiB; served %s; %s" % (scenario, name, peak / 1024, taken, ended))
            for line in lines[:3]:
                print("                 " + line)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
