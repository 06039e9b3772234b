#!/usr/bin/env python3
"""Cold start of the app with and without the web engine's start-up preparation.

Runs `velmor --screenshot` (start, first catalog load from a local velmor-catalogd, PNG,
exit) alternately with and without VELMOR_SKIP_WEBENGINE_INIT=1 and reports the medians
and their ratio. Both variants are the same binary, run under the same conditions."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--port", type=int, default=18796)
    args = parser.parse_args()

    bin_dir = os.path.join(args.build, "bin")
    catalogd = subprocess.Popen(
        [os.path.join(bin_dir, "velmor-catalogd"), "--catalog=" + os.path.join(ROOT, "data/catalog.json"),
         "--port=%d" % args.port], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    times = {"with": [], "without": []}
    try:
        with tempfile.TemporaryDirectory() as scratch:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                       VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"),
                       VELMOR_SERVICE_URL="http://127.0.0.1:%d" % args.port)
            shot = os.path.join(scratch, "shot.png")
            # One warm-up of each, then alternate so both see the same machine load.
            for i in range(args.runs + 1):
                for variant in ("with", "without") if i % 2 == 0 else ("without", "with"):
                    run_env = dict(env)
                    if variant == "without":
                        run_env["VELMOR_SKIP_WEBENGINE_INIT"] = "1"
                    start = time.perf_counter()
                    subprocess.run([os.path.join(bin_dir, "velmor"), "--screenshot=" + shot], env=run_env,
                                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    if i > 0:
                        times[variant].append(time.perf_counter() - start)
    finally:
        catalogd.terminate()
        catalogd.wait()

    med = {k: statistics.median(v) for k, v in times.items()}
    for k in ("without", "with"):
        print("%-8s median %.3f s  (min %.3f, max %.3f, %d runs)" % (k, med[k], min(times[k]), max(times[k]), len(times[k])))
    print("ratio with/without: %.3f" % (med["with"] / med["without"]))


if __name__ == "__main__":
    sys.exit(main())
