#!/usr/bin/env python3
"""Seek benchmark with a real player: mpv plays a film-like MKV streamed by each tool.

For each swarm (rate-limited seeders, unlimited seeders) four seeders on Debian's libtorrent
bindings seed the clip on 127.0.0.1; each tool then streams it from the magnet link, one tool
at a time on a fresh data folder, and mpv plays the tool's URL, driven over its IPC socket.
One run measures (see README.md):

  first   Watch -> first frame: from the tool's process start to mpv's first
          `playback-restart` (mpv is started as soon as the tool's URL is there);
  seek    after 3 s of playback, one `seek` command -> mpv's next `playback-restart`;
          the kinds: +10 s, +60 s, to 50 %, to 90 % from near the start, and -10 s (after
          playing 3 s from 50 %) and -60 s (after playing 3 s from 90 %), so that each seek
          lands where the tool has not been asked for data yet.

One measured seek per run, so no seek profits from another; runs in rounds, the tools' order
rotating from run to run; the same warm-up for every tool. Every process runs in its own
process group and is stopped at the end of its run; every wait has a time limit.
Python 3 standard library only (the seeders need Debian's python3-libtorrent).
"""

import argparse
import atexit
import datetime
import importlib.util
import json
import os
import shutil
import signal
import socket
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
STREAM = os.path.join(ROOT, "bench", "stream")
sys.path.insert(0, HERE)

import clip  # noqa: E402
import player  # noqa: E402
import report  # noqa: E402


def load_stream_bench():
    """The stream benchmark's harness: its process handling and the tools' command lines, so
    both benchmarks start every tool the same way."""
    location = importlib.util.spec_from_file_location("stream_bench", os.path.join(STREAM, "run.py"))
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


stream_bench = load_stream_bench()
Child, Failed, free_port, kill_all = stream_bench.Child, stream_bench.Failed, stream_bench.free_port, stream_bench.kill_all
log, median, on_signal, tool_command = stream_bench.log, stream_bench.median, stream_bench.on_signal, stream_bench.tool_command
uptime = stream_bench.uptime

MiB = 1 << 20
TOOLS = ("velmor", "velmor-app", "velmor-before", "peerflix", "webtorrent")
# (kind, the seek that puts the player in place first or None, the measured seek)
SEEKS = [
    ("fwd10", None, ["seek", 10, "relative"]),
    ("fwd60", None, ["seek", 60, "relative"]),
    ("pct50", None, ["seek", 50, "absolute-percent"]),
    ("pct90", None, ["seek", 90, "absolute-percent"]),
    ("back10", ["seek", 50, "absolute-percent"], ["seek", -10, "relative"]),
    ("back60", ["seek", 90, "absolute-percent"], ["seek", -60, "relative"]),
]


class Swarm:
    """The seeders of one configuration: Debian's libtorrent (seeders.py) or velmor-seeder."""

    def __init__(self, args, source, work, rate):
        self.rate = rate
        if args.seeder == "debian":
            exe = [args.seeder_python, os.path.join(HERE, "seeders.py")]
        else:
            exe = [os.path.join(args.build, "bin", "velmor-seeder")]
        argv = exe + [source, f"--seeders={args.seeders}", f"--rate={rate}",
                      f"--piece-size={args.piece_kib * 1024}", f"--tick-ms={args.tick_ms}"]
        self.child = Child("seeders", argv, os.path.join(work, f"seeders-{rate}.log"))
        found = self.child.wait_for(r"^magnet:\?", time.monotonic() + 300)
        if not found:
            raise Failed("the seeders printed no magnet link")
        self.magnet = found[1].string
        self.peers = [p for p in self.magnet.split("&x.pe=")[1:]]
        if not self.peers or any(not p.startswith("127.0.0.1:") for p in self.peers):
            raise Failed(f"unexpected peers in the magnet link: {self.peers}")

    def stop(self):
        self.child.stop()


def wait_listening(port, deadline, alive):
    """Waits until 127.0.0.1:port accepts a connection (webtorrent-cli's server, which holds
    requests until the torrent is ready)."""
    while time.monotonic() < deadline:
        if not alive():
            raise Failed("the tool exited")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.01)
    raise Failed("its server never listened")


def stream_url(child, pattern, fixed, http_port, deadline):
    if fixed:
        wait_listening(http_port, deadline, lambda: child.proc.poll() is None)
        return fixed
    found = child.wait_for(pattern, deadline)
    if not found:
        raise Failed("printed no URL" if child.proc.poll() is None else f"exited with code {child.proc.returncode}")
    return found[1].group(1)


def play_and_seek(ipc, before, seek, args, result):
    """Plays, optionally seeks into place first, plays again, then the measured seek."""
    started = ipc.wait_event("playback-restart", 0, time.monotonic() + args.first_timeout)
    if started is None:
        raise Failed("mpv showed no first frame")
    result["first_frame_at"] = started
    if seek is None:
        return
    time.sleep(args.play_s)
    if before:
        _, sent = ipc.send(*before)
        if ipc.wait_event("playback-restart", sent, sent + args.seek_timeout) is None:
            raise Failed("the seek into place did not finish")
        time.sleep(args.play_s)
    result["position_before_s"] = ipc.get("time-pos")
    _, sent = ipc.send(*seek)
    done = ipc.wait_event("playback-restart", sent, sent + args.seek_timeout)
    if done is None:
        raise Failed("the seek did not finish")
    result["seek_s"] = done - sent
    result["position_after_s"] = ipc.get("time-pos")
    # Frames the decoder or the output dropped: 0 means mpv decoded every frame it played.
    for name in ("decoder-frame-drop-count", "frame-drop-count"):
        result[name] = ipc.get(name)


def run_once(tool, kind, before, seek, args, swarm, work, label):
    data = tempfile.mkdtemp(prefix=f"data-{label}-", dir=work)
    http_port = free_port()
    argv, pattern, fixed = tool_command(tool, args, swarm, data, http_port)
    result = {"tool": tool, "kind": kind, "run": label}
    child = Child(tool, argv, os.path.join(work, f"{label}.log"))
    mpv = None
    ipc = None
    ipc_path = os.path.join(work, f"{label}.mpv.sock")
    try:
        url = stream_url(child, pattern, fixed, http_port, child.start + args.first_timeout)
        result["url_s"] = time.monotonic() - child.start
        mpv = Child("mpv", player.command_line(args.mpv, url, ipc_path, os.path.join(work, f"{label}.mpv-log.txt")),
                    os.path.join(work, f"{label}.mpv.log"))
        ipc = player.PlayerIpc(ipc_path, time.monotonic() + 10, lambda: mpv.proc.poll() is None)
        # Events sent before the connection are lost; a file already open means the first
        # frame may have been missed, so the run would not be measured.
        if ipc.get("duration") is not None:
            raise Failed("mpv opened the file before its socket was connected")
        play_and_seek(ipc, before, seek, args, result)
        result["first_s"] = result.pop("first_frame_at") - child.start
    except (Failed, OSError) as error:
        result["error"] = str(error) or type(error).__name__
        result.pop("first_frame_at", None)
        log(f"    {label}: FAILED: {result['error']}")
    finally:
        if ipc:
            ipc.close()
        for process in (mpv, child):
            if process:
                process.stop()
        player.remove_socket(ipc_path)
        if not args.keep_data:
            shutil.rmtree(data, ignore_errors=True)
    return result


def warm_up(args, swarm, work, tools):
    """One unmeasured run per tool up to mpv's first frame: the seeders answer their very first
    client later than the ones after it, and each tool's first start (node's module cache, the
    disk) is slower, so every tool gets the same warm-up before it is measured."""
    for tool in tools:
        log(f"  warm-up: {tool}, up to the first frame, unmeasured")
        result = run_once(tool, "warm-up", None, None, args, swarm, work, f"warm-up-{tool}-{swarm.rate}")
        if "error" in result:
            log(f"  warm-up: {tool}: {result['error']} (continuing)")


def run_swarm(args, name, rate, source, work, tools):
    aggregate = args.seeders * rate
    config = {
        "name": name,
        "description": (f"{args.seeders} seeders × {rate / MiB:g} MiB/s = {aggregate / MiB:g} MiB/s" if rate
                        else f"{args.seeders} seeders, no rate limit"),
        "rate_per_seeder": rate,
        "limit_piece_s": (args.piece_kib * 1024 / aggregate) if aggregate else None,
        "loadavg_start": os.getloadavg(),
        "runs": [],
    }
    log(f"== {name}: {config['description']}")
    swarm = Swarm(args, source, work, rate)
    try:
        warm_up(args, swarm, work, tools)
        turn = 0
        for round_index in range(1, args.rounds + 1):
            for kind, before, seek in SEEKS:
                if kind not in args.kinds:
                    continue
                shift = turn % len(tools)
                turn += 1
                for tool in tools[shift:] + tools[:shift]:
                    label = f"{tool}-{name}-r{round_index}-{kind}"
                    result = run_once(tool, kind, before, seek, args, swarm, work, label)
                    result["round"] = round_index
                    config["runs"].append(result)
                    if "error" not in result:
                        log(f"    {label}: first frame {result['first_s']:.2f} s, seek {result['seek_s']:.2f} s "
                            f"({result['position_before_s']:.1f} -> {result['position_after_s']:.1f})")
    finally:
        swarm.stop()
    config["loadavg_end"] = os.getloadavg()
    config["tools"] = {}
    for tool in tools:
        runs = [r for r in config["runs"] if r["tool"] == tool]
        summary = {"first_all_s": [r.get("first_s") for r in runs]}
        summary["first_s"] = median(summary["first_all_s"])
        for kind, _, _ in SEEKS:
            values = [r.get("seek_s") for r in runs if r["kind"] == kind]
            if values:
                summary[f"{kind}_all_s"] = values
                summary[f"{kind}_s"] = median(values)
        summary["seek_all_s"] = [r.get("seek_s") for r in runs]
        summary["seek_s"] = median(summary["seek_all_s"])
        summary["far_s"] = median([r.get("seek_s") for r in runs if r["kind"] in ("pct50", "pct90")])
        summary["failures"] = sum(1 for r in runs if "error" in r)
        config["tools"][tool] = summary
    return config


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="CMake build folder (bin/ inside)")
    parser.add_argument("--tools", default=None,
                        help=f"any of {', '.join(TOOLS)} (velmor-before needs --velmor-before)")
    parser.add_argument("--swarms", default=None, help="limited,unlimited (the default)")
    parser.add_argument("--kinds", default=None, help=f"the seeks to measure (default: {','.join(k for k, _, _ in SEEKS)})")
    parser.add_argument("--rounds", type=int, default=None,
                        help="every seek kind this many times per tool and swarm (default: 2)")
    parser.add_argument("--quick", action="store_true",
                        help="defaults for a short check: one round of the 50 %% and 90 %% seeks on the limited swarm, "
                             "VELMOR and peerflix")
    parser.add_argument("--play-s", type=float, default=3.0, help="seconds of playback before a seek")
    parser.add_argument("--seeder", choices=("debian", "velmor"), default="debian")
    parser.add_argument("--seeder-python", default="/usr/bin/python3", help="a Python with Debian's python3-libtorrent")
    parser.add_argument("--seeders", type=int, default=4)
    parser.add_argument("--rate", type=int, default=2 * MiB, help="bytes/s per seeder on the limited swarm")
    parser.add_argument("--piece-kib", type=int, default=1024)
    parser.add_argument("--tick-ms", type=int, default=50, help="the seeders' libtorrent tick")
    parser.add_argument("--first-timeout", type=float, default=90)
    parser.add_argument("--seek-timeout", type=float, default=60)
    parser.add_argument("--clip-dir", default=None, help="where the clip is made and kept (default: BUILD/bench-seek)")
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one in $TMPDIR, removed after)")
    parser.add_argument("--keep-data", action="store_true", help="keep the scratch folder, the logs and the tools' data")
    parser.add_argument("--out", default=None, help="results file stem (default: bench/seek/results-<UTC time>)")
    parser.add_argument("--mpv", default=shutil.which("mpv") or "mpv")
    parser.add_argument("--node", default=shutil.which("node") or "node")
    parser.add_argument("--velmor-before", default=None, help="another velmor-stream binary, run as tool velmor-before")
    args = parser.parse_args()
    defaults = (("velmor,peerflix", "limited", "pct50,pct90", 1) if args.quick else
                ("velmor,peerflix,webtorrent", "limited,unlimited", ",".join(k for k, _, _ in SEEKS), 2))
    args.tools = args.tools or defaults[0]
    args.swarms = args.swarms or defaults[1]
    args.kinds = args.kinds or defaults[2]
    args.rounds = args.rounds or defaults[3]
    args.tools = [t for t in args.tools.split(",") if t]
    args.kinds = [k for k in args.kinds.split(",") if k]
    for t in args.tools:
        if t not in TOOLS:
            parser.error(f"unknown tool {t}")
    for k in args.kinds:
        if k not in [kind for kind, _, _ in SEEKS]:
            parser.error(f"unknown seek kind {k}")
    if "velmor-before" in args.tools and not args.velmor_before:
        parser.error("tool velmor-before needs --velmor-before=PATH")
    args.velmor = os.path.join(args.build, "bin", "velmor-stream")
    needed = [args.velmor] if {"velmor", "velmor-app"} & set(args.tools) else []
    for exe in needed + ([args.velmor_before] if "velmor-before" in args.tools else []):
        if not os.access(exe, os.X_OK):
            parser.error(f"{exe} is missing: build it first")
    for mod in ("peerflix/app.js", "webtorrent-cli/bin/cmd.js"):
        if not os.path.exists(os.path.join(STREAM, "node_modules", mod)):
            parser.error("the npm tools are missing: bench/seek/run.sh installs them")
    return args


def main():
    args = parse_args()
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)
    atexit.register(kill_all)

    stamp = datetime.datetime.utcnow().strftime("%Y%m%dT%H%M%SZ")
    out_stem = args.out or os.path.join(HERE, f"results-{stamp}")
    work = args.work or tempfile.mkdtemp(prefix="velmor-seek-bench-")
    os.makedirs(work, exist_ok=True)
    if not args.keep_data:
        atexit.register(shutil.rmtree, work, True)

    cached = clip.make_clip(args.clip_dir or os.path.join(args.build, "bench-seek"), log=log)
    # The seeders read from a folder of the run's own, so the cached clip is never written to.
    source_dir = os.path.join(work, "source")
    os.makedirs(source_dir, exist_ok=True)
    source = os.path.join(source_dir, os.path.basename(cached))
    shutil.copyfile(cached, source)
    args.file_name = os.path.basename(source)
    log(f"clip {source}: {os.path.getsize(source) / MiB:.0f} MiB, {clip.duration_s(source):.0f} s")

    results = {
        "started_utc": stamp,
        "host": {"cpus": os.cpu_count(), "uptime_start": uptime()},
        "versions": report.versions(args, STREAM, ROOT),
        "file": {"name": args.file_name, "size_bytes": os.path.getsize(source), "duration_s": clip.duration_s(source),
                 "sha1": clip.sha1_of(source), "piece_bytes": args.piece_kib * 1024},
        "seeders": {"kind": args.seeder, "count": args.seeders, "tick_ms": args.tick_ms},
        "mpv_options": player.PLAYER_OPTIONS + player.CACHE_OPTIONS,
        "play_s": args.play_s,
        "rounds": args.rounds,
        "tools": args.tools,
        "configs": [],
    }
    try:
        for name in [s for s in args.swarms.split(",") if s]:
            rate = args.rate if name == "limited" else 0
            results["configs"].append(run_swarm(args, name, rate, source, work, args.tools))
    finally:
        kill_all()
    results["host"]["uptime_end"] = uptime()

    text = report.markdown(results)
    print()
    print(text)
    with open(out_stem + ".json", "w") as f:
        json.dump(results, f, indent=2)
    with open(out_stem + ".md", "w") as f:
        f.write(text)
    log(f"results: {out_stem}.md, {out_stem}.json")


if __name__ == "__main__":
    main()
