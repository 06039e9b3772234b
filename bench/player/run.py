#!/usr/bin/env python3
"""The in-app player against external mpv on the same stream.

One HTTP server of this script serves the 720p demo clip over 127.0.0.1 with Range support,
at a limited rate per connection (so mpv's read-ahead covers the next seconds, not the whole
file). Each run starts one player on it in a real window under Xvfb and follows one script:
`player-bench` (the app's player screen: its QML, its state, libmpv drawing into the Qt Quick
scene) or external mpv with the options the app gives libmpv, in its own window of the same
size, driven over its IPC socket. Kinds (one measured thing per run): first (Watch -> first
frame, from the process start), plus10 / minus10 (a seek inside the read-ahead), pct50 (to 50 %,
outside it), cpu-play / cpu-pause (the process's CPU over 10 s, and with Xvfb's). The tools take
turns in an order that rotates each round, after one unmeasured warm-up run each."""
import argparse
import datetime
import http.server
import json
import os
import platform
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "seek"))
from player import PlayerIpc, remove_socket  # noqa: E402  (mpv's IPC, shared with the seek benchmark)

TICKS = os.sysconf("SC_CLK_TCK")
KINDS = ["first", "plus10", "minus10", "pct50", "cpu-play", "cpu-pause"]
TOOLS = ["velmor", "mpv"]

# What createMpvCore() sets on libmpv, for external mpv too (vo and ao aside: each draws into
# its own window, neither plays sound).
APP_OPTIONS = [
    "--no-config", "--load-scripts=no", "--osc=no", "--input-default-bindings=no", "--terminal=no",
    "--keep-open=yes", "--cache=yes", "--demuxer-max-bytes=150MiB", "--network-timeout=60",
    "--hwdec=auto-safe", "--sub-auto=fuzzy", "--alang=rus,ru,eng,en", "--slang=rus,ru", "--ao=null",
]


class RangeHandler(http.server.BaseHTTPRequestHandler):
    """GET with one Range (bytes=a-b, a-), sent in 16 KiB chunks at server.rate bytes/s."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        data = self.server.data
        size = len(data)
        first, last = 0, size - 1
        header = self.headers.get("Range", "")
        if header.startswith("bytes="):
            a, _, b = header[6:].split(",")[0].partition("-")
            if a:
                first, last = int(a), (min(int(b), size - 1) if b else size - 1)
            elif b:
                first = max(0, size - int(b))
        if first >= size:
            self.send_response(416)
            self.send_header("Content-Range", f"bytes */{size}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(206 if header else 200)
        self.send_header("Content-Type", "video/x-matroska")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(last - first + 1))
        if header:
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.end_headers()
        start, sent, offset = time.monotonic(), 0, first
        try:
            while offset <= last:
                chunk = data[offset:min(last + 1, offset + 16384)]
                self.wfile.write(chunk)
                offset += len(chunk)
                sent += len(chunk)
                ahead = sent / self.server.rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
        except (BrokenPipeError, ConnectionResetError):
            pass


class ClipServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def probe_seconds(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip())


class Cpu:
    """CPU seconds of the player and of Xvfb between start() and stop()."""

    def __init__(self, pid, xvfb):
        self.pids = (pid, xvfb)

    def start(self):
        self.t0, self.c0 = time.monotonic(), [cpu_seconds(p) for p in self.pids]

    def stop(self):
        wall = time.monotonic() - self.t0
        used = [cpu_seconds(p) - c for p, c in zip(self.pids, self.c0)]
        return {"player": 100 * used[0] / wall, "with_x": 100 * (used[0] + used[1]) / wall}


def run_velmor(args, url, kind, env, xvfb):
    spawned = time.monotonic()
    proc = subprocess.Popen([args.bench, url, f"--kind={kind}", "--width=1920", "--height=1080"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    events, cpu, result = {}, Cpu(proc.pid, xvfb), {}
    timer = threading.Timer(120, proc.kill)
    timer.start()
    try:
        for line in proc.stdout:
            name, _, when = line.strip().partition(" ")
            events[name] = float(when)
            if name == "window-start":
                cpu.start()
            elif name == "window-end":
                result["cpu"] = cpu.stop()
            elif name in ("done", "failed"):
                break
    finally:
        timer.cancel()
        proc.kill()
        proc.wait()
    if "done" not in events:
        return None
    result["first"] = events["first-frame"] - spawned
    if "seek-sent" in events:
        result["seek"] = events["seek-frame"] - events["seek-sent"]
        result["seek_restart"] = events["seek-restart"] - events["seek-sent"]
    return result


def run_mpv(args, url, kind, env, xvfb, scratch):
    ipc_path = os.path.join(scratch, "mpv.sock")
    remove_socket(ipc_path)
    spawned = time.monotonic()
    proc = subprocess.Popen(["mpv"] + APP_OPTIONS + ["--geometry=1920x1080", f"--input-ipc-server={ipc_path}",
                                                     f"--log-file={os.path.join(scratch, 'mpv.log')}", url],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    ipc = None
    try:
        ipc = PlayerIpc(ipc_path, time.monotonic() + 30, lambda: proc.poll() is None)
        first = ipc.wait_event("playback-restart", spawned, time.monotonic() + 90)
        if first is None:
            return None
        result = {"first": first - spawned}
        if kind == "first":
            return result

        def pause(seconds):
            time.sleep(seconds)

        def seek(target):
            _, sent = ipc.send("seek", f"{target:.3f}", "absolute+exact")
            done = ipc.wait_event("playback-restart", sent, time.monotonic() + 60)
            return None if done is None else done - sent

        if kind in ("plus10", "minus10"):
            pause(5)
            result["read_ahead"] = ipc.get("demuxer-cache-duration")   # the seek lands inside it
            took = seek(ipc.get("time-pos") + 10)
            if kind == "minus10":
                pause(1)
                took = took is not None and seek(ipc.get("time-pos") - 10)
            if not took:
                return None
            result["seek"] = took
        elif kind == "pct50":
            pause(1)
            took = seek(ipc.get("duration") / 2)
            if took is None:
                return None
            result["seek"] = took
        else:
            cpu = Cpu(proc.pid, xvfb)
            if kind == "cpu-pause":
                ipc.send("set_property", "pause", True)
            pause(2)
            cpu.start()
            pause(10)
            result["cpu"] = cpu.stop()
        return result
    except (OSError, TypeError):
        return None
    finally:
        if ipc:
            ipc.close()
        proc.kill()
        proc.wait()


def median(values):
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--clip", help="default: the build's velmor-demo-table-720p.mkv")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--rate-factor", type=float, default=4.0,
                        help="the server's rate per connection, in multiples of the clip's bitrate")
    parser.add_argument("--display", default=":94")
    parser.add_argument("--out", default=None, help="results file stem (default bench/player/results-<UTC>)")
    args = parser.parse_args()
    args.bench = os.path.join(args.build, "bin", "player-bench")
    if not args.clip:
        found = subprocess.run(["find", os.path.join(args.build, "bin", "data", "demo"), "-name",
                                "velmor-demo-table-720p.mkv", "-not", "-path", "*.partial-*"],
                               capture_output=True, text=True).stdout.split()
        args.clip = found[0] if found else None
    if not args.clip or not os.path.exists(args.bench) or not shutil.which("mpv"):
        sys.exit("needs build/bin/player-bench, the demo clips (target velmor_demo_media) and mpv")
    kinds = args.kinds.split(",")

    with open(args.clip, "rb") as f:
        data = f.read()
    seconds = probe_seconds(args.clip)
    server = ClipServer(("127.0.0.1", 0), RangeHandler)
    server.data, server.rate = data, args.rate_factor * len(data) / seconds
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/clip.mkv"

    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)   # Xvfb has no readiness signal; a run that cannot connect fails and is listed
    env = dict(os.environ, DISPLAY=args.display, QT_QPA_PLATFORM="xcb")
    load_before = os.getloadavg()
    runs = {tool: {kind: [] for kind in kinds} for tool in TOOLS}
    failures = []
    try:
        with tempfile.TemporaryDirectory() as scratch:
            def one(tool, kind):
                if tool == "velmor":
                    return run_velmor(args, url, kind, env, xvfb.pid)
                return run_mpv(args, url, kind, env, xvfb.pid, scratch)

            for tool in TOOLS:
                one(tool, "first")   # warm-up: libraries, shaders and the clip in the page cache
            for round_index in range(args.rounds):
                for kind in kinds:
                    order = TOOLS[round_index % 2:] + TOOLS[:round_index % 2]
                    for tool in order:
                        result = one(tool, kind)
                        print(f"round {round_index + 1} {kind:9} {tool:6} {result}", flush=True)
                        if result is None:
                            failures.append((round_index, kind, tool))
                        else:
                            runs[tool][kind].append(result)
    finally:
        server.shutdown()
        xvfb.terminate()
        xvfb.wait()
    load_after = os.getloadavg()
    write_results(args, kinds, runs, failures, load_before, load_after, len(data), seconds, server.rate)


def summary(runs, kinds):
    rows = []
    for kind in kinds:
        if kind.startswith("cpu"):
            for part in ("player", "with_x"):
                ours = median([r["cpu"][part] for r in runs["velmor"][kind]])
                theirs = median([r["cpu"][part] for r in runs["mpv"][kind]])
                rows.append((f"{kind} CPU % ({'player' if part == 'player' else 'player + Xvfb'})", ours, theirs))
        elif kind == "first":
            # Every run starts with Watch -> first frame: the median is over all of them.
            ours = median([r["first"] for k in kinds for r in runs["velmor"][k]])
            theirs = median([r["first"] for k in kinds for r in runs["mpv"][k]])
            rows.append(("first frame s (every run)", ours, theirs))
        else:
            ours = median([r["seek"] for r in runs["velmor"][kind]])
            theirs = median([r["seek"] for r in runs["mpv"][kind]])
            rows.append((f"{kind} s", ours, theirs))
            restart = median([r["seek_restart"] for r in runs["velmor"][kind]])
            rows.append((f"{kind} s, VELMOR to mpv's restart only", restart, theirs))
    return rows


def write_results(args, kinds, runs, failures, load_before, load_after, size, seconds, rate):
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    stem = args.out or os.path.join(HERE, f"results-{stamp}")
    commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip()
    mpv_version = subprocess.run(["mpv", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    lines = [f"# Player benchmark {stamp}", "",
             f"Tree {commit}, {mpv_version}, {platform.machine()}, {os.cpu_count()} cores. Load average before "
             f"{load_before[0]:.2f} {load_before[1]:.2f} {load_before[2]:.2f}, after "
             f"{load_after[0]:.2f} {load_after[1]:.2f} {load_after[2]:.2f}.",
             f"Clip {os.path.basename(args.clip)} ({size} bytes, {seconds:.1f} s), served at {rate / 1e6:.2f} MB/s "
             f"per connection ({args.rate_factor}x its bitrate), {args.rounds} rounds, window 1920x1080 on Xvfb.", "",
             "| | VELMOR player screen | external mpv | VELMOR / mpv |", "|---|---|---|---|"]
    for name, ours, theirs in summary(runs, kinds):
        ratio = f"{ours / theirs:.2f}x" if ours is not None and theirs else "-"
        fmt = (lambda v: "-" if v is None else f"{v:.3f}")
        lines.append(f"| {name} | {fmt(ours)} | {fmt(theirs)} | {ratio} |")
    lines += ["", f"Failures: {failures or 'none'}", "", "Every run:", "", "```"]
    for tool in TOOLS:
        for kind in kinds:
            lines.append(f"{tool} {kind}: {runs[tool][kind]}")
    lines.append("```")
    text = "\n".join(lines) + "\n"
    with open(stem + ".md", "w") as f:
        f.write(text)
    with open(stem + ".json", "w") as f:
        json.dump({"runs": runs, "failures": failures, "load_before": load_before, "load_after": load_after,
                   "clip": os.path.basename(args.clip), "rate": rate, "commit": commit, "mpv": mpv_version}, f, indent=1)
    print(text)


if __name__ == "__main__":
    main()
