#!/usr/bin/env python3
"""Frame times of the home screen in a real window, driven like a remote control.

Starts `velmor` under Xvfb at 1920x1080 on the bundled catalog with VELMOR_FRAME_LOG=1 (a
line per frame that reached the screen), waits for the first load and the posters, then:

  scroll   Right from the sidebar onto the grid, then Down held (xdotool: 40 presses, 50 ms
           apart, a remote's repeat rate): the start page scrolls row by row;
  filter   Left back to the sidebar, Down, Enter: another category, its records load and the
           grid is rebuilt.

For each, the intervals between frames inside the window are reported as p50, p95 and max
against the 16.7 ms budget of 60 Hz, with the share of frames over budget."""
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
        return
    gaps.sort()
    p95 = gaps[min(len(gaps) - 1, int(round(0.95 * (len(gaps) - 1))))]
    over = sum(1 for g in gaps if g > BUDGET_MS)
    print("%-7s %d frames: p50 %.1f ms, p95 %.1f ms, max %.1f ms (budget %.1f ms; %.0f %% over)"
          % (name, len(inside), statistics.median(gaps), p95, gaps[-1], BUDGET_MS, 100.0 * over / len(gaps)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--settle", type=float, default=12.0, help="seconds for the load and the posters")
    args = parser.parse_args()

    display = ":95"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frames = []
    try:
        time.sleep(1.0)
        with tempfile.TemporaryDirectory() as scratch:
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", VELMOR_FRAME_LOG="1",
                       VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"))
            env.pop("VELMOR_SERVICE_URL", None)
            app = subprocess.Popen([os.path.join(args.build, "bin", "velmor"), "--width=1920", "--height=1080"],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

            def read():
                for line in app.stderr:
                    found = FRAME.search(line)
                    if found:
                        frames.append(float(found.group(1)))
            reader = threading.Thread(target=read, daemon=True)
            reader.start()
            try:
                time.sleep(args.settle)
                xdotool(display, "key", "Right")
                time.sleep(1.0)
                start = time.monotonic()
                xdotool(display, "key", "--repeat", "40", "--delay", "50", "Down")
                time.sleep(0.5)
                scroll = (start, time.monotonic())
                time.sleep(1.0)
                xdotool(display, "key", "Left")
                time.sleep(0.5)
                xdotool(display, "key", "Down")
                time.sleep(0.5)
                start = time.monotonic()
                xdotool(display, "key", "Return")
                time.sleep(3.0)
                change = (start, time.monotonic())
            finally:
                app.terminate()
                app.wait()
    finally:
        xvfb.terminate()
        xvfb.wait()
    summary("scroll", frames, *scroll)
    summary("filter", frames, *change)


if __name__ == "__main__":
    sys.exit(main())
