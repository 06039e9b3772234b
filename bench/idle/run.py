#!/usr/bin/env python3
"""Idle cost of the home screen: CPU and threads while nothing moves.

Starts `velmor` in a real window under Xvfb (1920x1080, the bundled catalog through the
embedded service, fresh settings), lets the first load and the poster decoding settle, then
reads the process's CPU time over a quiet window and its thread count. With --before=BUILD
the same is measured for another build in the same run, alternately."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS   # utime + stime


def threads(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


def measure(binary, display, settle, window):
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"))
        env.pop("VELMOR_SERVICE_URL", None)
        app = subprocess.Popen([binary, "--width=1920", "--height=1080"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(settle)
            before = cpu_seconds(app.pid)
            time.sleep(window)
            used = cpu_seconds(app.pid) - before
            return 100.0 * used / window, threads(app.pid)
        finally:
            app.terminate()
            app.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--before", help="another build folder, measured the same way")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds before measuring")
    parser.add_argument("--window", type=float, default=20.0, help="seconds measured")
    parser.add_argument("--runs", type=int, default=2)
    args = parser.parse_args()

    display = ":97"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    builds = {"after": args.build}
    if args.before:
        builds["before"] = args.before
    results = {name: [] for name in builds}
    try:
        for i in range(args.runs):
            for name in builds if i % 2 == 0 else reversed(list(builds)):
                results[name].append(measure(os.path.join(builds[name], "bin", "velmor"), display,
                                             args.settle, args.window))
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name, runs in results.items():
        cpu = ", ".join("%.2f %%" % c for c, _ in runs)
        print("%-6s idle CPU over %.0f s: %s of a core; threads: %s"
              % (name, args.window, cpu, ", ".join(str(t) for _, t in runs)))


if __name__ == "__main__":
    sys.exit(main())
