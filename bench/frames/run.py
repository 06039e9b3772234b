#!/usr/bin/env python3
"""Frame times of the home screen in a real window, driven like a remote control.

Starts `velmor` under Xvfb at 1920x1080 on the bundled catalog with VELMOR_FRAME_LOG=1 (a
line per frame that reached the screen), waits for the first load and the posters, then:

  scroll   Right from the sidebar onto the grid, then Down held (xdotool: 40 presses, 50 ms
           apart, a remote's repeat rate): the start page scrolls row by row;
  filter   Left back to the sidebar, Down, Enter: another category, its records load and the
           grid is rebuilt.

For each, the intervals between frames inside the window are reported as p50, p95 and max
against the 16.7 ms budget of 60 Hz, with the share of frames over budget.

The floor, in the same Xvfb right after: `frames-bare-scroll`, a bare window of the same size
and style with tile rows like the start page's (the same generated posters, shown as the app
shows them) and the same 220 ms scroll, gets the same Down presses. Under Xvfb Qt Quick draws
with Mesa's llvmpipe on the CPU, so frame times here are far from a TV's GPU; the app's
scroll is judged by its ratio to this floor."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAME = re.compile(r"\[frame\] monotonic=([0-9.]+)")
BUDGET_MS = 1000.0 / 60


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True)


def summary(name, frames, start, end):
    inside = [t for t in frames if start <= t <= end]
    gaps = [(b - a) * 1000 for a, b in zip(inside, inside[1:])]
    if len(gaps) < 2:
        print("%-7s too few frames (%d)" % (name, len(inside)))
        return None
    gaps.sort()
    p95 = gaps[min(len(gaps) - 1, int(round(0.95 * (len(gaps) - 1))))]
    over = sum(1 for g in gaps if g > BUDGET_MS)
    print("%-7s %d frames: p50 %.1f ms, p95 %.1f ms, max %.1f ms (budget %.1f ms; %.0f %% over)"
          % (name, len(inside), statistics.median(gaps), p95, gaps[-1], BUDGET_MS, 100.0 * over / len(gaps)))
    return statistics.median(gaps), p95


def run_with_frames(command, env, drive):
    """Starts command, collects its [frame] lines while drive() runs, then stops it."""
    frames = []
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def read():
        for line in child.stderr:
            found = FRAME.search(line)
            if found:
                frames.append(float(found.group(1)))
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        marks = drive()
    finally:
        child.terminate()
        child.wait()
    reader.join(timeout=5)
    return frames, marks


def hold_down(display):
    start = time.monotonic()
    xdotool(display, "key", "--repeat", "40", "--delay", "50", "Down")
    time.sleep(0.5)
    return start, time.monotonic()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--settle", type=float, default=12.0, help="seconds for the load and the posters")
    args = parser.parse_args()

    display = ":95"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        with tempfile.TemporaryDirectory() as scratch:
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", VELMOR_FRAME_LOG="1",
                       VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"))
            env.pop("VELMOR_SERVICE_URL", None)

            def drive_app():
                time.sleep(args.settle)
                xdotool(display, "key", "Right")
                time.sleep(1.0)
                scroll = hold_down(display)
                time.sleep(1.0)
                xdotool(display, "key", "Left")
                time.sleep(0.5)
                xdotool(display, "key", "Down")
                time.sleep(0.5)
                start = time.monotonic()
                xdotool(display, "key", "Return")
                time.sleep(3.0)
                return scroll, (start, time.monotonic())

            def drive_bare():
                time.sleep(3.0)
                return hold_down(display)

            app_frames, (scroll, change) = run_with_frames(
                [os.path.join(args.build, "bin", "velmor"), "--width=1920", "--height=1080"], env, drive_app)
            bare_frames, bare_scroll = run_with_frames(
                [os.path.join(args.build, "bin", "frames-bare-scroll")], env, drive_bare)
    finally:
        xvfb.terminate()
        xvfb.wait()
    app = summary("scroll", app_frames, *scroll)
    summary("filter", app_frames, *change)
    bare = summary("floor", bare_frames, *bare_scroll)
    if app and bare:
        print("ratio scroll/floor: p50 %.2fx, p95 %.2fx" % (app[0] / bare[0], app[1] / bare[1]))


if __name__ == "__main__":
    sys.exit(main())
