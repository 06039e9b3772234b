#!/usr/bin/env python3
"""The hosted catalog under load: 1, 2 and 4 velmor-catalog processes on one PostgreSQL, and
one process on SQLite, each on the same generated store, with simulated viewers replaying the
app's requests (catalog_load load). For each set-up the viewers double until p95 passes 50 ms;
the table gives the best rate with p95 <= 50 ms and the CPU per request of the service
processes and of the database server, measured from /proc in the same run.

    bench/catalog_load/run.py [--build=build] [--releases=1000000] [--seconds=15]

Everything listens on 127.0.0.1 or a Unix socket; the PostgreSQL server is the run's own
(initdb in a temporary folder, as "nobody" when run as root)."""
import argparse
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from local_postgres import Postgres, postgres_pids

TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_ticks(pids):
    """CPU time (user + system, in clock ticks) of each process by pid."""
    ticks = {}
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return ticks


def start_services(build, work, store, count):
    services = []
    for i in range(count):
        port = free_port()
        config = os.path.join(work, f"service{i}.json")
        with open(config, "w") as f:
            json.dump({"listen": f"127.0.0.1:{port}", "store": store}, f)
        process = subprocess.Popen([os.path.join(build, "bin", "velmor-catalog"), "--config", config],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        url = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 60
        while True:
            try:
                urllib.request.urlopen(url + "/healthz", timeout=2)
                break
            except OSError:
                if time.monotonic() > deadline:
                    sys.exit(f"velmor-catalog on {store} did not start")
                time.sleep(0.1)  # polling for the port to answer
        services.append((process, url))
    return services


def measure(build, urls, viewers, seconds, services, database_folder):
    def processes():
        found = {"service": services}
        if database_folder:
            found["database"] = postgres_pids(database_folder)   # backends come and go with connections
        return found
    before = {name: cpu_ticks(p) for name, p in processes().items()}
    out = subprocess.run([os.path.join(build, "bin", "catalog_load"), "load", "--urls=" + ",".join(urls),
                          f"--viewers={viewers}", f"--seconds={seconds}"], capture_output=True, text=True)
    result = json.loads(out.stdout.strip().splitlines()[-1])
    for name, pids in processes().items():
        after = cpu_ticks(pids)
        used = sum(t - before[name].get(pid, 0) for pid, t in after.items()) / TICKS
        result[f"cpu_ms_per_request_{name}"] = round(1000 * used / max(1, result["requests"]), 3)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--releases", type=int, default=1_000_000)
    parser.add_argument("--seconds", type=int, default=15)
    parser.add_argument("--max-viewers", type=int, default=128)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="velmor-load-")
    postgres = Postgres(work)
    rows = []
    try:
        sqlite = f"sqlite:{work}/catalog.db"
        for store in (postgres.url, sqlite):
            fill = subprocess.run([os.path.join(build, "bin", "catalog_load"), "fill", f"--store={store}",
                                   f"--releases={args.releases}"], capture_output=True, text=True, check=True)
            print("filled", "postgresql" if store.startswith("postgresql") else "sqlite", fill.stdout.strip(), flush=True)
        for store, processes in ((postgres.url, 1), (postgres.url, 2), (postgres.url, 4), (sqlite, 1)):
            kind = "postgresql" if store.startswith("postgresql") else "sqlite"
            services = start_services(build, work, store, processes)
            service_pids = [p.pid for p, _ in services]
            database_folder = work if kind == "postgresql" else None
            best = None
            viewers = 1
            while viewers <= args.max_viewers:
                result = measure(build, [url for _, url in services], viewers, args.seconds, service_pids,
                                 database_folder)
                print(kind, processes, json.dumps(result), flush=True)
                if result["p95_ms"] > 50 or result["failures"]:
                    break
                best = result
                viewers *= 2
            rows.append({"store": kind, "processes": processes, "best": best})
            for process, _ in services:
                process.terminate()
                process.wait()
    finally:
        postgres.stop()
        shutil.rmtree(work, ignore_errors=True)

    print("\n| store | processes | viewers | requests/s at p95 <= 50 ms | p50 ms | p95 ms | CPU ms/request (service) | CPU ms/request (database) |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        b = row["best"] or {}
        print(f"| {row['store']} | {row['processes']} | {b.get('viewers', '-')} | {b.get('per_second', '-')} | "
              f"{b.get('p50_ms', '-')} | {b.get('p95_ms', '-')} | {b.get('cpu_ms_per_request_service', '-')} | "
              f"{b.get('cpu_ms_per_request_database', '-')} |")


if __name__ == "__main__":
    main()
