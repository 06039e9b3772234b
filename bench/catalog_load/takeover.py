#!/usr/bin/env python3
"""Two velmor-catalog processes on one PostgreSQL database and a slow Torznab indexer: the
first imports; it is killed with SIGKILL in the middle of an import; the second must take the
import over within a minute, and every search answered meanwhile must hold only whole records.

    bench/catalog_load/takeover.py [--build=build]

Prints the time from the kill to the second process's first import line, and exits non-zero
when the take-over did not happen within 60 s or a search answered something half-written."""
import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from local_postgres import Postgres

HERE = os.path.dirname(os.path.abspath(__file__))
INDEXER = os.path.join(HERE, "..", "..", "tests", "catalog", "admin", "fake_indexer.py")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return time.monotonic()
        time.sleep(0.1)  # polling a log file or a port
    sys.exit(f"not within {seconds} s: {what}")


def answers(url):
    try:
        urllib.request.urlopen(url + "/healthz", timeout=2)
        return True
    except OSError:
        return False


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def search(url):
    with urllib.request.urlopen(url + "/api/vm/search?q=&sort=seeds", timeout=10) as answer:
        return json.load(answer)["results"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="velmor-takeover-")
    postgres = Postgres(work)
    processes = []
    try:
        # Each feed page takes 3 s: an import round (six category pages) lasts about 18 s.
        indexer = subprocess.Popen([sys.executable, INDEXER, "indexer-key", "3"], stdout=subprocess.PIPE, text=True)
        processes.append(indexer)
        torznab = f"http://127.0.0.1:{indexer.stdout.readline().strip()}/api"
        services = []
        for name in ("first", "second"):
            port = free_port()
            config = os.path.join(work, f"{name}.json")
            with open(config, "w") as f:
                json.dump({"listen": f"127.0.0.1:{port}", "store": postgres.url,
                           "sources": [{"name": "home", "torznab": torznab, "apikey": "indexer-key"}]}, f)
            log = os.path.join(work, f"{name}.log")
            process = subprocess.Popen([os.path.join(build, "bin", "velmor-catalog"), "--config", config],
                                       stdout=subprocess.DEVNULL, stderr=open(log, "w"))
            processes.append(process)
            services.append((process, log, f"http://127.0.0.1:{port}"))
            # The first starts its import at once and holds it; the second starts after it.
            wait_for(lambda: answers(services[-1][2]), 60, f"the {name} process answering")
        first, second = services
        wait_for(lambda: "another service process imports" in read(second[1]), 60, "the second process waiting")
        if "releases imported" in read(first[1]):
            sys.exit("the first process ended its import before it could be killed in the middle of it")
        killed = time.monotonic()
        first[0].send_signal(signal.SIGKILL)
        first[0].wait()
        half_written = 0
        def took_over():
            nonlocal half_written
            half_written += sum(1 for record in search(second[2]) if not record.get("variants"))
            return "this service process now imports into the store" in read(second[1])
        taken = wait_for(took_over, 60, "the second process taking the import over")
        wait_for(lambda: "releases imported" in read(second[1]), 60, "the second process's import")
        print(json.dumps({"takeover_seconds": round(taken - killed, 1), "records": len(search(second[2])),
                          "records_without_variants_seen": half_written}))
        return 1 if half_written else 0
    finally:
        for process in processes:
            if process.poll() is None:
                process.terminate()
                process.wait()
        postgres.stop()


if __name__ == "__main__":
    sys.exit(main())
