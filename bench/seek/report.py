"""The seek benchmark's results as markdown, and the versions of what ran."""

import json
import os
import subprocess

MiB = 1 << 20
OURS = ("velmor", "velmor-app", "velmor-before")
PEERS = ("peerflix", "webtorrent")
LABEL = {"velmor": "VELMOR (velmor-stream --loopback)", "velmor-app": "VELMOR, the app's settings (uTP on)",
         "velmor-before": "VELMOR before (--velmor-before)", "peerflix": "peerflix 0.39.0",
         "webtorrent": "webtorrent-cli 4.1.0"}
ROWS = [("first_s", "Watch → first frame"), ("fwd10_s", "seek +10 s"), ("fwd60_s", "seek +1 min"),
        ("pct50_s", "seek to 50 %"), ("pct90_s", "seek to 90 %"), ("back10_s", "seek −10 s (from 50 %)"),
        ("back60_s", "seek −1 min (from 90 %)"), ("far_s", "seeks to 50 % and 90 %"), ("seek_s", "every seek")]
KINDS = [("fwd10", "+10 s"), ("fwd60", "+1 min"), ("pct50", "50 %"), ("pct90", "90 %"), ("back10", "−10 s"),
         ("back60", "−1 min")]


def command_output(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, timeout=10).stdout.strip()
    except Exception:
        return None


def word(text, index):
    words = (text or "").split()
    return words[index] if len(words) > index else None


def versions(args, stream_dir, root):
    found = {}
    for pkg in ("peerflix", "webtorrent-cli", "webtorrent", "torrent-stream"):
        try:
            with open(os.path.join(stream_dir, "node_modules", pkg, "package.json")) as f:
                found[pkg] = json.load(f)["version"]
        except OSError:
            found[pkg] = None
    found["node"] = command_output([args.node, "--version"])
    found["mpv"] = word(command_output([args.mpv, "--version"]), 1)
    found["ffmpeg"] = word(command_output(["ffmpeg", "-version"]), 2)
    found["libtorrent (seeders)"] = command_output([args.seeder_python, "-c", "import libtorrent; print(libtorrent.__version__)"])
    found["libtorrent-rasterbar"] = command_output(["dpkg-query", "-W", "-f=${Version}", "libtorrent-rasterbar2.0"])
    # "-dirty": velmor-stream may have been built from changes not committed yet.
    found["velmor_commit"] = command_output(["git", "-C", root, "describe", "--always", "--dirty"])
    return found


def seconds(value):
    return "FAIL" if value is None else f"{value:.2f} s"


def times(other, ours):
    """How many times faster ours is (the other's time over ours)."""
    if other is None or ours is None or ours == 0:
        return "n/a"
    return f"{other / ours:.2f}×"


def listing(values):
    return ", ".join("FAIL" if v is None else f"{v:.2f}" for v in values) or "—"


def table(config, tools):
    ours = [t for t in tools if t in OURS]
    peers = [t for t in tools if t in PEERS]
    summary = config["tools"]
    limit = config["limit_piece_s"]
    head = [LABEL[t] for t in tools] + ["one piece at the swarm's rate"]
    head += [f"{LABEL[o].split(' (')[0]} vs {LABEL[p].split(' ')[0]}" for o in ours for p in peers]
    out = [f"### {config['name']}: {config['description']}", "",
           "| median | " + " | ".join(head) + " |", "|---" * (len(head) + 1) + "|"]
    for key, label in ROWS:
        if not any(key in summary[t] for t in tools):
            continue
        cells = [seconds(summary[t].get(key)) for t in tools]
        cells.append("—" if limit is None or key == "first_s" else f"{limit:.3f} s")
        cells += [times(summary[p].get(key), summary[o].get(key)) for o in ours for p in peers]
        out.append(f"| {label} | " + " | ".join(cells) + " |")
    out += ["", "Every run (seconds, in round order):", "",
            "| tool | Watch → first frame | " + " | ".join(f"seek {label}" for kind, label in KINDS
                                                      if any(f"{kind}_all_s" in summary[t] for t in tools))
            + " | failures |"]
    kinds = [kind for kind, _ in KINDS if any(f"{kind}_all_s" in summary[t] for t in tools)]
    out.append("|---" * (len(kinds) + 3) + "|")
    for t in tools:
        errors = "; ".join(f"{r['run']}: {r['error']}" for r in config["runs"] if r["tool"] == t and "error" in r)
        out.append(f"| {LABEL[t]} | {listing(summary[t]['first_all_s'])} | "
                   + " | ".join(listing(summary[t].get(f"{kind}_all_s", [])) for kind in kinds)
                   + f" | {errors or '—'} |")
    out.append("")
    return "\n".join(out)


def markdown(results):
    f = results["file"]
    seeders = results["seeders"]
    seeder_text = ("Debian python3-libtorrent sessions (bench/seek/seeders.py)" if seeders["kind"] == "debian"
                   else "velmor-seeder sessions")
    lines = [
        f"# Seek benchmark with mpv, {results['started_utc']}",
        "",
        f"Clip: {f['name']}, {f['size_bytes'] / MiB:.0f} MiB, {f['duration_s']:.0f} s (H.264 1080p24 about 9 Mbit/s "
        f"+ AAC, MKV), {f['piece_bytes'] // 1024} KiB pieces; {seeders['count']} {seeder_text} on 127.0.0.1, "
        f"data checked before the magnet link, {seeders['tick_ms']} ms tick; peers from the magnet link "
        "(x.pe; -e for peerflix). Tools one at a time on fresh data folders, the order rotating from run to run, "
        "one unmeasured warm-up run each per swarm.",
        f"mpv options, the same for every tool: `{' '.join(results['mpv_options'])}`.",
        f"A run: the tool starts (Watch), mpv opens the tool's URL as soon as it is there; {results['play_s']:g} s "
        "of playback after the first frame; then one seek command, timed to mpv's next `playback-restart` "
        f"(−10 s and −1 min after a seek to 50 % / 90 % and {results['play_s']:g} s of playback there). "
        f"{results['rounds']} round(s) of every seek kind per tool and swarm.",
        f"Host: {results['host']['cpus']} CPUs; start: `{results['host']['uptime_start']}`; "
        f"end: `{results['host'].get('uptime_end', '')}`.",
        "Versions: " + ", ".join(f"{k} {v}" for k, v in results["versions"].items()) + ".",
        "",
        "Medians over the runs; 'VELMOR vs peerflix' is peerflix's time over VELMOR's (above 1×: VELMOR is faster).",
        "",
    ]
    for config in results["configs"]:
        lines.append(table(config, results["tools"]))
    return "\n".join(lines)
