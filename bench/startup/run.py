#!/usr/bin/env python3
"""Cold start to the first frame that shows catalog tiles, against a bare Qt Quick window.

Runs `velmor` with VELMOR_STARTUP_PROBE=1 (it logs the monotonic time of its first frame
with records and exits) and `startup-bare-window` (one ApplicationWindow with a text, same
style, logs its first frame the same way), alternately, offscreen, on the bundled catalog
through the embedded service. For each it reports the median time from spawn to that frame
and the peak resident memory (the child's ru_maxrss), then the ratios app/bare."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROBE = re.compile(rb"\[startup\] first content frame monotonic=([0-9.]+)")


def run_once(command, env):
    """Seconds from spawn to the logged first frame, and the peak RSS in MiB."""
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    found = PROBE.search(err)
    if child.returncode != 0 or not found:
        sys.exit("%s: exit %d, no first-frame line:\n%s" % (command[0], child.returncode, err.decode(errors="replace")))
    return float(found.group(1)) - start, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--before", default=None,
                        help="another velmor executable (say, the previous build, kept in the same bin/ so it "
                             "finds the bundled data) to run alternately with the others as 'before'")
    args = parser.parse_args()

    bin_dir = os.path.join(args.build, "bin")
    tools = {"app": [os.path.join(bin_dir, "velmor")],
             "bare": [os.path.join(bin_dir, "startup-bare-window")]}
    if args.before:
        tools["before"] = [os.path.abspath(args.before)]
    times = {name: [] for name in tools}
    rss = {name: [] for name in tools}
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMOR_STARTUP_PROBE="1",
                   VELMOR_SETTINGS_FILE=os.path.join(scratch, "prefs.ini"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"))
        env.pop("VELMOR_SERVICE_URL", None)
        # One warm-up of each (page cache, the demo clips made on a first start), then
        # alternate so both see the same machine load.
        names = list(tools)
        for i in range(args.runs + 1):
            for name in names if i % 2 == 0 else reversed(names):
                seconds, peak = run_once(tools[name], env)
                if i > 0:
                    times[name].append(seconds)
                    rss[name].append(peak)

    med = {name: statistics.median(v) for name, v in times.items()}
    mem = {name: statistics.median(v) for name, v in rss.items()}
    for name in ["bare"] + [n for n in tools if n != "bare"]:
        print("%-5s first content frame median %.3f s (min %.3f, max %.3f), peak RSS median %.1f MiB, %d runs"
              % (name, med[name], min(times[name]), max(times[name]), mem[name], len(times[name])))
    for name in [n for n in tools if n != "bare"]:
        print("ratio %s/bare: first frame %.2fx, peak RSS %.2fx"
              % (name, med[name] / med["bare"], mem[name] / mem["bare"]))


if __name__ == "__main__":
    sys.exit(main())
