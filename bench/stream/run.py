#!/usr/bin/env python3
"""Side-by-side stream benchmark: velmor-stream, peerflix and webtorrent-cli on one loopback swarm.

For each swarm configuration (rate-limited seeders, unlimited seeders) one velmor-seeder
process seeds a generated file; each tool then streams it from a magnet link, one tool at a
time, each on fresh data folders. Measured per tool (see bench/README.md):

  first     time from process start to the first 64 KiB at offset 0 (Range bytes=0-65535),
            polled until the tool's stream URL answers;
  seek50    time for a fresh 64 KiB Range request at 50 % of the file, issued right after the
            first 64 KiB at offset 0 arrived (run A);
  seek90    the same at 90 %, on a fresh run (run B), so neither seek profits from the other;
  steady    a seek during steady playback (run S): a player reads from offset 0 at a playback
            pace; at a random moment 2-5 s after its first 64 KiB it drops that connection and
            asks for 64 KiB at a random offset between 20 % and 80 % of the file;
  playing   with --playing, instead of the rounds above: a player reads from offset 0 as fast
            as the stream gives; 2 s later a second, fresh connection asks for 64 KiB at 50 %
            (runs P*) or 90 % (runs Q*) while the player keeps reading;
  complete  time for a whole-file GET started after seek50 (it ends when the tool has the whole
            file; its bytes are checked against the source);
  tput      a second and third whole-file GET once the file is complete; the third is reported
            (warm), against a plain read of the source file done twice (the second, warm,
            is reported: caches cannot be dropped without privileges).

Every process runs in its own process group and is killed at the end (also on errors and
signals); every wait has a time limit; only 127.0.0.1 is used.
Python 3 standard library only.
"""

import argparse
import atexit
import datetime
import hashlib
import http.client
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
MiB = 1 << 20
PROBE = 65536
BUF = 1 << 20

CHILDREN = []          # Popen objects, each the leader of its own process group
TOOLS = ("velmor", "velmor-app", "velmor-before", "peerflix", "webtorrent")
OURS = ("velmor", "velmor-app", "velmor-before")
TOOL_LABEL = {"velmor": "VELMOR (velmor-stream --loopback)", "velmor-app": "VELMOR, the app's settings (uTP on)",
              "velmor-before": "VELMOR before (--velmor-before)", "peerflix": "peerflix 0.39.0",
              "webtorrent": "webtorrent-cli 4.1.0"}
PLAY_RATE = 1 * MiB    # bytes per second a playing player reads during run S
PLAYING_LEAD_S = 2.0   # how long the fast player of --playing reads before the seek
SEEDER_LABEL = {"velmor": "velmor-seeder sessions", "debian": "Debian python3-libtorrent sessions (debian_seeder.py)"}


def log(msg):
    print(f"[{datetime.datetime.utcnow():%H:%M:%S}] {msg}", flush=True)


# ---------------------------------------------------------------- processes

def kill_group(proc, grace=5.0):
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(timeout=5)


def kill_all():
    while CHILDREN:
        proc = CHILDREN.pop()
        try:
            kill_group(proc)
        except Exception as error:  # keep going: every child must go
            print(f"cannot stop pid {proc.pid}: {error}", file=sys.stderr)


def on_signal(signum, _frame):
    kill_all()
    sys.exit(128 + signum)


class Child:
    """A process whose standard output and error go to a log file; lines are scanned for a pattern."""

    def __init__(self, name, argv, log_path, env=None, cwd=None):
        self.name = name
        self.lines = []
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.log_file = open(log_path, "w", buffering=1)
        self.log_file.write("$ " + " ".join(argv) + "\n")
        self.start = time.monotonic()
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     env=env, cwd=cwd, start_new_session=True)
        CHILDREN.append(self.proc)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in iter(self.proc.stdout.readline, b""):
            now = time.monotonic()
            line = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1bc", "", raw.decode("utf-8", "replace")).rstrip("\r\n")
            self.log_file.write(f"{now - self.start:9.3f} {line}\n")
            with self.changed:
                self.lines.append((now, line))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_for(self, pattern, deadline):
        """(time, match) of the first output line matching pattern, or None at the deadline or exit."""
        regex = re.compile(pattern)
        seen = 0
        with self.changed:
            while True:
                for when, line in self.lines[seen:]:
                    found = regex.search(line)
                    if found:
                        return when, found
                seen = len(self.lines)
                if self.proc.poll() is not None and not self.reader.is_alive():
                    return None
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(min(left, 0.5))

    def find(self, pattern):
        regex = re.compile(pattern)
        with self.lock:
            for when, line in self.lines:
                found = regex.search(line)
                if found:
                    return when, found
        return None

    def stop(self):
        kill_group(self.proc)
        if self.proc in CHILDREN:
            CHILDREN.remove(self.proc)
        self.reader.join(timeout=5)
        self.log_file.close()


def median(values):
    """Median of the values that are there; None when none is (a failure, or no run)."""
    present = sorted(v for v in values if v is not None)
    if not present:
        return None
    mid = len(present) // 2
    return present[mid] if len(present) % 2 else (present[mid - 1] + present[mid]) / 2


def url_finder(child, pattern, fixed):
    """A function that returns the tool's stream URL once it has printed it (or `fixed`), and
    raises Failed when the tool has exited. Its `state` holds the URL found."""
    state = {"url": fixed}

    def url_of():
        if state["url"] is None:
            found = child.find(pattern)
            if found:
                state["url"] = found[1].group(1)
        if child.proc.poll() is not None:
            raise Failed(f"exited with code {child.proc.returncode}")
        return state["url"]

    url_of.state = state
    return url_of


def warm_up(args, swarm, work, tools, source_bytes):
    """One unmeasured run per tool until it serves its first 64 KiB. The seeders answer their
    very first client later than the ones after it, and each tool's own first start (node's
    module cache, the disk) is slower: every tool gets the same warm-up before it is measured."""
    for tool in tools:
        log(f"  warm-up: {tool} fetches the first 64 KiB, unmeasured")
        data = tempfile.mkdtemp(prefix=f"warm-up-{tool}-", dir=work)
        argv, pattern, fixed = tool_command(tool, args, swarm, data, free_port())
        child = Child(f"warm-up-{tool}", argv, os.path.join(work, f"warm-up-{tool}-{swarm.rate}.log"))
        url_of = url_finder(child, pattern, fixed)
        try:
            poll_range(url_of, 0, source_bytes(0, PROBE), time.monotonic() + 60)
        except (Failed, OSError, http.client.HTTPException) as error:
            log(f"  warm-up: {tool}: {error} (continuing)")
        finally:
            child.stop()
            shutil.rmtree(data, ignore_errors=True)
    time.sleep(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---------------------------------------------------------------- HTTP

class Failed(Exception):
    pass


def split_url(url):
    parts = urllib.parse.urlsplit(url)
    if parts.hostname != "127.0.0.1":
        raise Failed(f"not a loopback URL: {url}")
    return parts.port, (parts.path or "/") + (("?" + parts.query) if parts.query else "")


def get_range(url, offset, length, deadline):
    """One GET of bytes [offset, offset+length); returns the body or raises (OSError, Failed)."""
    port, path = split_url(url)
    left = deadline - time.monotonic()
    if left <= 0:
        raise Failed("timeout")
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=left)
    try:
        conn.request("GET", path, headers={"Range": f"bytes={offset}-{offset + length - 1}"})
        response = conn.getresponse()
        if response.status not in (200, 206):
            raise Failed(f"HTTP {response.status}")
        if response.status == 200 and offset != 0:
            raise Failed("range ignored (HTTP 200)")
        body = bytearray()
        while len(body) < length:
            chunk = response.read(length - len(body))
            if not chunk:
                break
            body += chunk
        return bytes(body)
    finally:
        conn.close()


def poll_range(url_of, offset, expected, deadline, retry=0.02):
    """Polls until a Range GET at offset answers with the expected bytes; returns the time it did."""
    last = "no answer"
    while time.monotonic() < deadline:
        url = url_of()
        if url is None:
            time.sleep(retry)
            continue
        try:
            body = get_range(url, offset, len(expected), deadline)
            if body == expected:
                return time.monotonic()
            last = f"wrong bytes ({len(body)} of {len(expected)})"
        except (OSError, http.client.HTTPException, Failed) as error:
            last = str(error) or type(error).__name__
        time.sleep(retry)
    raise Failed(f"timeout ({last})")


def read_whole(url, size, deadline, digest=None):
    """GET of the whole file; returns seconds taken. Checks the length (and the SHA-1 when asked)."""
    port, path = split_url(url)
    start = time.monotonic()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=max(1.0, min(30.0, deadline - start)))
    try:
        conn.request("GET", path)
        response = conn.getresponse()
        if response.status != 200:
            raise Failed(f"HTTP {response.status}")
        buffer = bytearray(BUF)
        view = memoryview(buffer)
        total = 0
        hasher = hashlib.sha1() if digest else None
        while True:
            if time.monotonic() > deadline:
                raise Failed(f"timeout after {total} bytes")
            n = response.readinto(view)
            if not n:
                break
            if hasher:
                hasher.update(view[:n])
            total += n
        elapsed = time.monotonic() - start
    finally:
        conn.close()
    if total != size:
        raise Failed(f"short read: {total} of {size} bytes")
    if hasher and hasher.hexdigest() != digest:
        raise Failed("content differs from the source")
    return elapsed


def serve_file_once_per_request(path):
    """A plain HTTP server on 127.0.0.1 that sends the file with sendfile(2): the ceiling of an
    HTTP read over loopback with this client. Returns (server, url)."""
    import http.server

    size = os.path.getsize(path)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(path, "rb") as f:
                self.wfile.flush()
                self.connection.sendfile(f)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/file"


def read_disk(path):
    buffer = bytearray(BUF)
    start = time.monotonic()
    total = 0
    with open(path, "rb", buffering=0) as f:
        while True:
            n = f.readinto(buffer)
            if not n:
                break
            total += n
    return time.monotonic() - start, total


# ---------------------------------------------------------------- tools

class Swarm:
    def __init__(self, args, source, work, rate):
        self.rate = rate
        exe = [args.seeder] if args.seeder_kind == "velmor" else ["/usr/bin/python3", os.path.join(HERE, "debian_seeder.py")]
        argv = exe + [source, f"--seeders={args.seeders}", f"--rate={rate}", f"--piece-size={args.piece_kib * 1024}",
            f"--tick-ms={args.seeder_tick_ms}"]
        self.child = Child("seeder", argv, os.path.join(work, f"seeder-{rate}.log"))
        found = self.child.wait_for(r"^magnet:\?", time.monotonic() + 120)
        if not found:
            raise Failed(f"the {args.seeder_kind} seeders printed no magnet link")
        self.magnet = [line for _, line in self.child.lines if line.startswith("magnet:?")][0]
        self.peers = re.findall(r"x\.pe=([0-9.]+:\d+)", self.magnet)
        if not self.peers or any(not p.startswith("127.0.0.1:") for p in self.peers):
            raise Failed(f"unexpected peers in the magnet link: {self.peers}")

    def stop(self):
        self.child.stop()


def tool_command(tool, args, swarm, data, http_port):
    """(argv, how the stream URL is found: (regex on output, rewrite) or a fixed URL)."""
    node = [args.node, "--require", os.path.join(HERE, "loopback-preload.cjs")]
    modules = os.path.join(HERE, "node_modules")
    if tool in OURS:
        exe = args.velmor_before if tool == "velmor-before" else args.velmor
        # The app's own settings: uTP, DHT, LSD as the app has them (no internet here).
        loopback = [] if tool == "velmor-app" else ["--loopback"]
        argv = [exe, swarm.magnet] + loopback + [f"--data={data}", f"--port={http_port}"]
        return argv, r"^(http://127\.0\.0\.1:\d+/\S+)", None
    if tool == "peerflix":
        argv = node + [os.path.join(modules, "peerflix", "app.js"), swarm.magnet, "-q", "-h", "127.0.0.1",
                       "-p", str(http_port), "-f", data, "--no-dht", "--no-tracker"]
        for peer in swarm.peers:
            argv += ["-e", peer]
        return argv, r"server is listening on (http://127\.0\.0\.1:\d+/\S*)", None
    if tool == "webtorrent":
        argv = node + [os.path.join(modules, "webtorrent-cli", "bin", "cmd.js"), "download", swarm.magnet,
                       "--port", str(http_port), "-o", data, "--keep-seeding"]
        # webtorrent-cli listens on --port at once and holds requests until the torrent is ready;
        # it prints the address only on its once-a-second screen refresh, so the harness takes
        # the address from the port it chose (file 0, the torrent's only file) and checks it
        # against the printed one.
        fixed = f"http://127.0.0.1:{http_port}/0/{urllib.parse.quote(args.file_name)}"
        return argv, r"Server running at:\s*(http://\S+)", fixed
    raise ValueError(tool)


def play(url, stop, deadline):
    """A player reading from offset 0 at PLAY_RATE until `stop` is set (then it hangs up)."""
    port, path = split_url(url)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.request("GET", path, headers={"Range": "bytes=0-"})
        response = conn.getresponse()
        start = time.monotonic()
        got = 0
        while not stop.is_set() and time.monotonic() < deadline:
            chunk = response.read(PROBE)
            if not chunk:
                break
            got += len(chunk)
            ahead = start + got / PLAY_RATE - time.monotonic()
            if ahead > 0:
                stop.wait(ahead)
    except (OSError, http.client.HTTPException):
        pass
    finally:
        conn.close()


def play_fast(url, stop, counter, deadline):
    """A player reading from offset 0 as fast as the stream gives until `stop` is set; the bytes
    it has read so far are in counter[0]."""
    port, path = split_url(url)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        conn.request("GET", path, headers={"Range": "bytes=0-"})
        response = conn.getresponse()
        while not stop.is_set() and time.monotonic() < deadline:
            chunk = response.read(PROBE)
            if not chunk:
                break
            counter[0] += len(chunk)
    except (OSError, http.client.HTTPException):
        pass
    finally:
        conn.close()


def run_tool(tool, args, swarm, work, source_bytes, digest, size, seek_fraction, full, run_name, rng, playing=False):
    """One fresh run: first 64 KiB at 0, then one seek (seek_fraction None: the steady-playback
    seek; `playing`: on a second connection while a player reads); with `full`, the whole-file
    reads too."""
    kind = "steady" if seek_fraction is None else f"{'play' if playing else 'seek'}{int(seek_fraction * 100)}"
    label = f"{tool}-{'limited' if swarm.rate else 'unlimited'}-{run_name}-{kind}"
    data = tempfile.mkdtemp(prefix=f"data-{label}-", dir=work)
    http_port = free_port()
    argv, pattern, fixed = tool_command(tool, args, swarm, data, http_port)
    result = {"tool": tool, "run": label, "data_dir": data}
    child = Child(tool, argv, os.path.join(work, f"{label}.log"))
    t0 = child.start
    url_of = url_finder(child, pattern, fixed)
    state = url_of.state

    try:
        deadline = t0 + args.first_timeout
        t_first = poll_range(url_of, 0, source_bytes(0, PROBE), deadline)
        result["first_s"] = t_first - t0
        result["url"] = state["url"]
        if seek_fraction is None:
            # Steady playback, then a seek at a random moment to a random place.
            after = rng.uniform(2.0, 5.0)
            fraction = rng.uniform(0.2, 0.8)
            stop = threading.Event()
            player = threading.Thread(target=play, args=(state["url"], stop, time.monotonic() + 30), daemon=True)
            player.start()
            stop.wait(after)
            stop.set()
            player.join(timeout=10)
            result["steady_after_s"] = after
            result["steady_fraction"] = fraction
            seek_fraction = fraction
            key = "steady_s"
        elif playing:
            # A player reads as fast as it can; the seek comes on a second connection while it
            # goes on reading, and the player stops only once the seek is answered.
            stop = threading.Event()
            counter = [0]
            player = threading.Thread(target=play_fast, args=(state["url"], stop, counter,
                                                             time.monotonic() + PLAYING_LEAD_S + args.seek_timeout + 10),
                                      daemon=True)
            player.start()
            stop.wait(PLAYING_LEAD_S)
            result["played_bytes_at_seek"] = counter[0]
            key = f"play{int(seek_fraction * 100)}_s"
        else:
            key = f"seek{int(seek_fraction * 100)}_s"
        offset = int(size * seek_fraction)
        t_seek0 = time.monotonic()
        try:
            t_seek = poll_range(url_of, offset, source_bytes(offset, PROBE), t_seek0 + args.seek_timeout)
            result[key] = t_seek - t_seek0
        except Failed as error:
            result[key] = None
            result[key.replace("_s", "_error")] = str(error)
        if playing:
            result["played_bytes_at_answer"] = counter[0]
            stop.set()
            player.join(timeout=10)
        if full:
            t_full0 = time.monotonic()
            result["complete_s"] = read_whole(state["url"], size, t_full0 + args.complete_timeout, digest)
            result["complete_since_start_s"] = time.monotonic() - t0
            warm = []
            for _ in range(2):
                warm.append(read_whole(state["url"], size, time.monotonic() + args.read_timeout))
            result["read_passes_s"] = warm
            result["tput_MiBps"] = size / MiB / warm[-1]
    except (Failed, OSError, http.client.HTTPException) as error:
        result["error"] = str(error) or type(error).__name__
        log(f"  {label}: FAILED: {result['error']}")
    finally:
        printed = child.find(pattern)
        if printed:
            result["url_printed_s"] = printed[0] - t0
            result["url_printed"] = printed[1].group(1)
            if fixed and printed[1].group(1).replace("localhost", "127.0.0.1") != fixed:
                result["url_mismatch"] = f"printed {printed[1].group(1)}, used {fixed}"
        child.stop()
        result["exit_code"] = child.proc.returncode
        if not args.keep_data:
            shutil.rmtree(data, ignore_errors=True)
    return result


# ---------------------------------------------------------------- report

def fmt_s(v):
    return "FAIL" if v is None else f"{v:.3f} s"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def fmt_x(v):
    return "n/a" if v is None else f"{v:.2f}×"


def summarize(config):
    """Adds per-metric best-peer and limit ratios to a configuration's results."""
    tools = config["tools"]
    rows = []
    for metric, unit in (("first_s", "s"), ("seek50_s", "s"), ("seek90_s", "s"), ("steady_s", "s"),
                         ("playing_s", "s"), ("tput_MiBps", "MiB/s")):
        values = {t: tools.get(t, {}).get(metric) for t in TOOLS if t in tools}
        peers = [v for t, v in values.items() if t not in OURS and v is not None]
        ours = {}
        if unit == "s":
            best_peer = min(peers) if peers else None
            limit = config["limit_piece_s"]
            for t in OURS:
                if t in values:
                    # > 1: ours is faster; the goal is 2x, or within 1.5x of the one-piece limit
                    ours[t] = {"vs_peer": ratio(best_peer, values[t]), "vs_limit": ratio(values[t], limit)}
        else:
            best_peer = max(peers) if peers else None
            limit = config["disk_MiBps"]
            for t in OURS:
                if t in values:
                    ours[t] = {"vs_peer": ratio(values[t], best_peer), "vs_limit": ratio(values[t], limit)}
        rows.append({"metric": metric, "unit": unit, "values": values, "best_peer": best_peer, "limit": limit,
                     "ours": ours})
    config["summary"] = rows


METRIC_LABEL = {"first_s": "first 64 KiB at 0", "seek50_s": "seek 50 % (64 KiB)", "seek90_s": "seek 90 % (64 KiB)",
                "steady_s": "seek in steady playback (64 KiB)",
                "playing_s": "seek while a player reads (64 KiB at 50 % / 90 %, second connection)",
                "tput_MiBps": "whole-file read, complete"}


def table(config):
    name = config["name"]
    out = [f"### {name}: {config['description']}", ""]
    present = [t for t in TOOLS if t in config["tools"]]
    ours = [t for t in present if t in OURS]
    out.append("| metric | " + " | ".join(TOOL_LABEL[t] for t in present) + " | best peer | limit | "
               + " | ".join(f"{TOOL_LABEL[t]} vs best peer" for t in ours) + " |")
    out.append("|---" * (len(present) + 3 + len(ours)) + "|")
    for row in config["summary"]:
        vals = row["values"]
        if all(v is None for v in vals.values()):
            continue   # a metric this run's rounds do not measure
        if row["unit"] == "s":
            cells = [fmt_s(vals.get(t)) for t in present]
            best = fmt_s(row["best_peer"]) if row["best_peer"] is not None else "n/a"
            limit = fmt_s(row["limit"]) if row["limit"] is not None else "n/a"
            ratios = [fmt_x(row["ours"][t]["vs_peer"]) + ("" if row["ours"][t]["vs_limit"] is None
                                                         else f" ({row['ours'][t]['vs_limit']:.1f}× the limit)")
                      for t in ours]
        else:
            cells = ["FAIL" if vals.get(t) is None else f"{vals[t]:.0f} MiB/s" for t in present]
            best = "n/a" if row["best_peer"] is None else f"{row['best_peer']:.0f} MiB/s"
            limit = f"{row['limit']:.0f} MiB/s (disk, warm)"
            ratios = [fmt_x(row["ours"][t]["vs_peer"]) for t in ours]
        out.append(f"| {METRIC_LABEL[row['metric']]} | " + " | ".join(cells) + f" | {best} | {limit} | "
                   + " | ".join(ratios) + " |")
    out.append("")
    extra = ["| tool | first 64 KiB, every run | seek 50 %, every run | seek 90 %, every run | steady seek, every run "
             "| seek while playing (50 %, 90 % alternating), every run | URL printed, every run "
             "| whole file after seek 50 % | HTTP passes (complete file) | errors |",
             "|---|---|---|---|---|---|---|---|---|---|"]

    def listing(values):
        return ", ".join("FAIL" if v is None else f"{v:.2f}" for v in values) or "—"

    for t in TOOLS:
        runs = config["runs"].get(t, {})
        if not runs:
            continue
        summary = config["tools"][t]
        a = runs.get("A", {})
        errors = "; ".join(f"{name}: {x}" for name, r in runs.items()
                           for x in (r.get("error"), r.get("seek50_error"), r.get("seek90_error"),
                                     r.get("steady_error"), r.get("play50_error"), r.get("play90_error")) if x)
        passes = ", ".join(f"{size_mib(config) / p:.0f}" for p in a.get("read_passes_s", [])) or "—"
        printed = ", ".join("—" if r.get("url_printed_s") is None else f"{r['url_printed_s']:.2f}"
                            for r in runs.values())
        extra.append(f"| {TOOL_LABEL[t]} | {listing(summary['first_all_s'])} | {listing(summary['seek50_all_s'])} | "
                     f"{listing(summary['seek90_all_s'])} | {listing(summary['steady_all_s'])} | {listing(summary['playing_all_s'])} | {printed} | {fmt_s(a.get('complete_s')) if a else '—'} | "
                     f"{passes} MiB/s | {errors or '—'} |")
    out += extra + [""]
    return "\n".join(out)


def size_mib(config):
    return config["size_bytes"] / MiB


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="CMake build folder (bin/ inside)")
    parser.add_argument("--size-mib", type=int, default=300)
    parser.add_argument("--piece-kib", type=int, default=1024)
    parser.add_argument("--seeders", type=int, default=4)
    parser.add_argument("--rate", type=int, default=2 * MiB, help="bytes/s per seeder in the limited configuration")
    parser.add_argument("--configs", default="limited,unlimited")
    parser.add_argument("--tools", default=None, help="default: every tool (velmor-before with --velmor-before)")
    parser.add_argument("--repeat", type=int, default=3,
                        help="first byte and seeks are measured this many times per tool (medians reported)")
    parser.add_argument("--first-timeout", type=float, default=90)
    parser.add_argument("--seek-timeout", type=float, default=60)
    parser.add_argument("--complete-timeout", type=float, default=240)
    parser.add_argument("--read-timeout", type=float, default=120)
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one in $TMPDIR, removed after)")
    parser.add_argument("--keep-data", action="store_true", help="keep the scratch folder and the tools' data")
    parser.add_argument("--out", default=None, help="results file stem (default: bench/stream/results-<UTC time>)")
    parser.add_argument("--node", default=shutil.which("node") or "node")
    parser.add_argument("--seeder-tick-ms", type=int, default=50, help="the seeders' libtorrent tick")
    parser.add_argument("--velmor-before", default=None,
                        help="another velmor-stream binary (e.g. built from main) to run as tool velmor-before")
    parser.add_argument("--seed", type=int, default=1, help="random seed of the steady-playback seeks")
    parser.add_argument("--seeder-kind", choices=("velmor", "debian"), default="velmor",
                        help="the swarm: velmor-seeder, or Debian's python3-libtorrent (debian_seeder.py)")
    parser.add_argument("--playing", action="store_true",
                        help="only the seek while a player reads: runs P (50 %%) and Q (90 %%), --repeat of each")
    args = parser.parse_args()

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    atexit.register(kill_all)

    args.seeder = os.path.join(args.build, "bin", "velmor-seeder")
    args.velmor = os.path.join(args.build, "bin", "velmor-stream")
    if args.tools is None:
        args.tools = ",".join(t for t in TOOLS if t != "velmor-before" or args.velmor_before)
    tools = [t for t in args.tools.split(",") if t]
    if "velmor-before" in tools and not args.velmor_before:
        parser.error("tool velmor-before needs --velmor-before=PATH")
    for t in tools:
        if t not in TOOLS:
            parser.error(f"unknown tool {t}")
    for exe in (args.seeder, args.velmor) + ((args.velmor_before,) if args.velmor_before else ()):
        if not os.access(exe, os.X_OK):
            parser.error(f"{exe} is missing: build it first (scripts/build.sh)")
    for mod in ("peerflix/app.js", "webtorrent-cli/bin/cmd.js"):
        if not os.path.exists(os.path.join(HERE, "node_modules", mod)):
            parser.error("the npm tools are missing: cd bench/stream && npm install --ignore-scripts")

    stamp = datetime.datetime.utcnow().strftime("%Y%m%dT%H%M%SZ")
    out_stem = args.out or os.path.join(HERE, f"results-{stamp}")
    work = args.work or tempfile.mkdtemp(prefix="velmor-stream-bench-")
    os.makedirs(work, exist_ok=True)
    if not args.keep_data:
        atexit.register(shutil.rmtree, work, True)

    size = args.size_mib * MiB
    args.file_name = f"velmor-bench-{args.size_mib}MiB.mkv"
    source_dir = os.path.join(work, "source")
    os.makedirs(source_dir, exist_ok=True)
    source = os.path.join(source_dir, args.file_name)
    log(f"scratch folder {work}; writing {args.size_mib} MiB of random data")
    hasher = hashlib.sha1()
    with open(source, "wb") as f:
        for _ in range(args.size_mib):
            block = os.urandom(MiB)
            hasher.update(block)
            f.write(block)
    digest = hasher.hexdigest()

    def source_bytes(offset, length):
        with open(source, "rb") as f:
            f.seek(offset)
            return f.read(length)

    disk = [read_disk(source)[0] for _ in range(2)]
    disk_MiBps = size / MiB / disk[-1]
    log(f"disk read of the source: {size / MiB / disk[0]:.0f} MiB/s, then {disk_MiBps:.0f} MiB/s (warm cache)")
    ref_server, ref_url = serve_file_once_per_request(source)
    ref = [read_whole(ref_url, size, time.monotonic() + args.read_timeout) for _ in range(2)]
    ref_server.shutdown()
    ref_MiBps = size / MiB / ref[-1]
    log(f"loopback HTTP ceiling (sendfile server, same client): {ref_MiBps:.0f} MiB/s")

    results = {
        "started_utc": stamp,
        "host": {"cpus": os.cpu_count(), "loadavg_start": os.getloadavg(), "uptime_start": uptime()},
        "versions": versions(args),
        "file": {"name": args.file_name, "size_bytes": size, "piece_bytes": args.piece_kib * 1024, "sha1": digest},
        "seeders": args.seeders,
        "seeder_kind": args.seeder_kind,
        "disk_read_s": disk,
        "disk_MiBps": disk_MiBps,
        "http_ceiling_s": ref,
        "http_ceiling_MiBps": ref_MiBps,
        "method": {
            "first": "process start -> GET Range bytes=0-65535 answered with the right bytes (polled every 20 ms); "
                     "median over every run of the tool",
            "seek": "fresh Range GET of 64 KiB at 50 % (runs A*) or 90 % (runs B*), issued right after the first 64 KiB "
                    "at 0; each seek on its own fresh run; median over the runs",
            "warm_up": "per configuration, one unmeasured run of every tool until it serves its first 64 KiB, before "
                       "the first measured run",
            "playing": "runs P/Q (--playing): a player reads from 0 as fast as the stream gives; 2 s later a fresh "
                       "Range GET of 64 KiB at 50 % (P) or 90 % (Q) while the player keeps reading; median over P and Q",
            "steady": "run S: a player reads from 0 at 1 MiB/s; 2-5 s (random) after the first 64 KiB it hangs up and "
                      "asks 64 KiB at a random 20-80 % of the file; median over the S runs",
            "seeders": "velmor-seeder checks its data before printing the magnet link (no seed mode) and ticks every "
                       "--seeder-tick-ms (50 by default; libtorrent's 500 ms hands out rate-limit quota in half-second "
                       "steps)",
            "complete": "whole-file GET after seek50 in run A; bytes checked by SHA-1",
            "tput": "two more whole-file GETs once complete; the second one is reported",
            "disk": "plain read of the source file, twice; the second (warm cache) is reported",
            "http_ceiling": "the source file sent by a sendfile(2) HTTP server in the harness, read by the same "
                            "client, twice; the second is reported (not a limit the issue sets, a reference)",
            "order": "per configuration: round A (seek 50 %, whole file), round B (seek 90 %), then the short rounds "
                     "again up to --repeat; one tool at a time, the order rotating from round to round",
        },
        "configs": [],
    }

    configs = [c for c in args.configs.split(",") if c]
    try:
        for name in configs:
            rate = args.rate if name == "limited" else 0
            aggregate = args.seeders * rate
            config = {
                "name": name,
                "description": (f"{args.seeders} seeders × {rate / MiB:g} MiB/s = {aggregate / MiB:g} MiB/s" if rate
                                else f"{args.seeders} seeders, no rate limit"),
                "rate_per_seeder": rate,
                "size_bytes": size,
                # The least time to get one verified piece out of the swarm at its aggregate rate.
                "limit_piece_s": (args.piece_kib * 1024 / aggregate) if aggregate else None,
                "disk_MiBps": disk_MiBps,
                "http_ceiling_MiBps": ref_MiBps,
                "runs": {},
                "tools": {},
                "loadavg_start": os.getloadavg(),
            }
            log(f"== {name}: {config['description']}")
            swarm = Swarm(args, source, work, rate)
            try:
                warm_up(args, swarm, work, tools, source_bytes)
                # Round A: seek to 50 % and the whole file; round B: seek to 90 %; round S: a
                # seek during steady playback; then the short rounds again (--repeat). The
                # tools take turns in a rotating order; every tool gets the same random seeks.
                rounds = [("A", 0.5, True), ("B", 0.9, False), ("S", None, False)]
                for r in range(2, args.repeat + 1):
                    rounds += [(f"A{r}", 0.5, False), (f"B{r}", 0.9, False), (f"S{r}", None, False)]
                if args.playing:
                    rounds = [(f"{name}{r}", fraction, False) for r in range(1, args.repeat + 1)
                              for name, fraction in (("P", 0.5), ("Q", 0.9))]
                for i, (run_name, fraction, full) in enumerate(rounds):
                    shift = i % len(tools)
                    for tool in tools[shift:] + tools[:shift]:
                        kind = ("steady-playback seek" if fraction is None
                                else f"{'seek while playing' if args.playing else 'seek'} {int(fraction * 100)} %")
                        log(f"  {tool} run {run_name} ({kind}{', whole file' if full else ''})")
                        rng = random.Random(f"{args.seed}-{name}-{run_name}")
                        r = run_tool(tool, args, swarm, work, source_bytes, digest, size, fraction, full, run_name, rng,
                                     playing=args.playing)
                        config["runs"].setdefault(tool, {})[run_name] = r
                        log("    " + ", ".join(f"{k}={v:.3f}" if isinstance(v, float) else f"{k}={v}"
                                               for k, v in r.items() if k not in ("data_dir", "url", "url_printed", "run", "tool")))
            finally:
                swarm.stop()
            for tool in tools:
                runs = config["runs"][tool]
                a = runs.get("A", {})
                firsts = [r.get("first_s") for r in runs.values()]
                seek50 = [r.get("seek50_s") for name, r in runs.items() if name.startswith("A")]
                seek90 = [r.get("seek90_s") for name, r in runs.items() if name.startswith("B")]
                steady = [r.get("steady_s") for name, r in runs.items() if name.startswith("S")]
                playing = [r.get("play50_s", r.get("play90_s")) for name, r in runs.items() if name[0] in "PQ"]
                config["tools"][tool] = {
                    "first_s": median(firsts),
                    "first_all_s": firsts,
                    "seek50_s": median(seek50),
                    "seek50_all_s": seek50,
                    "seek90_s": median(seek90),
                    "seek90_all_s": seek90,
                    "steady_s": median(steady),
                    "steady_all_s": steady,
                    "playing_s": median(playing),
                    "playing_all_s": playing,
                    "complete_s": a.get("complete_s"),
                    "tput_MiBps": a.get("tput_MiBps"),
                }
            config["loadavg_end"] = os.getloadavg()
            summarize(config)
            results["configs"].append(config)
    finally:
        kill_all()
    results["host"]["loadavg_end"] = os.getloadavg()
    results["host"]["uptime_end"] = uptime()

    report = markdown(results)
    print()
    print(report)
    with open(out_stem + ".json", "w") as f:
        json.dump(results, f, indent=2)
    with open(out_stem + ".md", "w") as f:
        f.write(report)
    log(f"results: {out_stem}.md, {out_stem}.json")


def uptime():
    try:
        return subprocess.run(["uptime"], capture_output=True, text=True, timeout=5).stdout.strip()
    except Exception:
        return ""


def versions(args):
    found = {}
    for pkg in ("peerflix", "webtorrent-cli", "webtorrent", "torrent-stream"):
        try:
            with open(os.path.join(HERE, "node_modules", pkg, "package.json")) as f:
                found[pkg] = json.load(f)["version"]
        except OSError:
            found[pkg] = None
    try:
        found["node"] = subprocess.run([args.node, "--version"], capture_output=True, text=True, timeout=10).stdout.strip()
    except Exception:
        found["node"] = None
    try:
        found["libtorrent-rasterbar"] = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libtorrent-rasterbar2.0"],
                                                       capture_output=True, text=True, timeout=10).stdout.strip()
    except Exception:
        found["libtorrent-rasterbar"] = None
    try:
        found["velmor_commit"] = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                                                capture_output=True, text=True, timeout=10).stdout.strip()
    except Exception:
        found["velmor_commit"] = None
    return found


def markdown(results):
    f = results["file"]
    lines = [
        f"# Stream benchmark, {results['started_utc']}",
        "",
        f"File: {f['size_bytes'] // MiB} MiB of random data, {f['piece_bytes'] // 1024} KiB pieces, "
        f"{results['seeders']} {SEEDER_LABEL[results.get('seeder_kind', 'velmor')]} on 127.0.0.1. Tools run one at a time on fresh data folders.",
        f"Host: {results['host']['cpus']} CPUs; start: `{results['host']['uptime_start']}`; "
        f"end: `{results['host'].get('uptime_end', '')}`.",
        "Versions: " + ", ".join(f"{k} {v}" for k, v in results["versions"].items()) + ".",
        f"Disk read of the source file (plain read, 1 MiB buffer): {results['disk_MiBps']:.0f} MiB/s, second of two "
        f"reads (warm page cache; caches cannot be dropped here).",
        f"Reference, not a target: the same file from a sendfile(2) HTTP server in the harness, read by the same "
        f"client: {results['http_ceiling_MiBps']:.0f} MiB/s (what an HTTP read over loopback can reach here).",
        "",
        "Times are seconds; 'best peer' is the better of peerflix and webtorrent-cli; 'VELMOR vs best peer' is "
        "best peer time / VELMOR time for times (target ≥ 2×) and VELMOR / best peer for throughput; the limit of a "
        "time is one piece at the swarm's aggregate upload rate (none without a rate limit), the limit of the "
        "throughput is the warm disk read (target ≥ 80 %). Times are medians over fresh runs: the first 64 KiB "
        "over every run of the tool, seek 50 % over runs A*, seek 90 % over runs B*; each seek is issued right "
        "after the first 64 KiB at offset 0 was served, one seek per run. The whole-file numbers come from run A.",
        "",
    ]
    for config in results["configs"]:
        lines.append(table(config))
    return "\n".join(lines)


if __name__ == "__main__":
    main()
