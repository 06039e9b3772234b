"""A PostgreSQL server of a benchmark's own: initdb in a folder, Unix socket only, run as
"nobody" when the benchmark runs as root (the server refuses root)."""
import glob
import os
import pathlib
import pwd
import subprocess


def postgres_pids(folder):
    """The run's database server: its postmaster and the backends it started."""
    postmaster = int(pathlib.Path(folder, "data", "postmaster.pid").read_text().split()[0])
    pids = [postmaster]
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            if int(pathlib.Path(stat).read_text().rsplit(")", 1)[1].split()[1]) == postmaster:
                pids.append(int(stat.split("/")[2]))
        except (OSError, ValueError):
            pass
    return pids


class Postgres:
    def __init__(self, folder):
        self.folder = folder
        self.bin = sorted(glob.glob("/usr/lib/postgresql/*/bin"))[-1]
        self.prefix = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        if self.prefix:
            nobody = pwd.getpwnam("nobody")
            os.chown(folder, nobody.pw_uid, nobody.pw_gid)
        data = os.path.join(folder, "data")
        self.run("initdb", "-D", data, "-U", "velmor", "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync")
        options = f"-c listen_addresses='' -c unix_socket_directories={folder} -c max_connections=300 -c shared_buffers=512MB"
        self.run("pg_ctl", "-D", data, "-l", os.path.join(folder, "server.log"), "-w", "-o", options, "start")
        self.run("createdb", "-h", folder, "-U", "velmor", "-T", "template0", "-E", "UTF8", "catalog")
        self.url = f"postgresql://velmor@/catalog?host={folder}"

    def run(self, program, *args):
        subprocess.run(self.prefix + [os.path.join(self.bin, program), *args], check=True, stdout=subprocess.DEVNULL)

    def stop(self):
        self.run("pg_ctl", "-D", os.path.join(self.folder, "data"), "-m", "fast", "-w", "stop")
