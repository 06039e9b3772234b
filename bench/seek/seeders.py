#!/usr/bin/python3
"""Seeds one file from N sessions of Debian's libtorrent bindings (python3-libtorrent) on 127.0.0.1.

    /usr/bin/python3 seeders.py FILE [--seeders=4] [--rate=BYTES_PER_SECOND] [--piece-size=BYTES] [--tick-ms=50]

Every session checks the data from disk before the magnet link is printed (no seed mode, so
no client pays for the seeders' hashing), and the link carries every seeder's address (x.pe).
Each session is limited to --rate bytes per second (0: no limit); the limit covers loopback
peers too, which libtorrent otherwise puts in its unlimited "local" class. The sessions tick
every --tick-ms: with libtorrent's 500 ms a rate-limited seeder hands out its quota in
half-second steps. Runs until SIGTERM or SIGINT.
"""

import argparse
import os
import signal
import threading
import time

import libtorrent as lt


def settings(rate, tick_ms):
    return {
        "listen_interfaces": "127.0.0.1:0",
        "enable_dht": False,
        "enable_lsd": False,
        "enable_upnp": False,
        "enable_natpmp": False,
        "allow_multiple_connections_per_ip": True,
        "upload_rate_limit": rate,
        "tick_interval": tick_ms,
        "alert_mask": lt.alert.category_t.status_notification | lt.alert.category_t.error_notification,
    }


def make_torrent(path, piece_size):
    storage = lt.file_storage()
    lt.add_files(storage, path)
    # v1 only: peerflix and webtorrent read v1 torrents alone.
    creator = lt.create_torrent(storage, piece_size, flags=lt.create_torrent.v1_only)
    lt.set_piece_hashes(creator, os.path.dirname(os.path.abspath(path)))
    return lt.torrent_info(lt.bencode(creator.generate()))


def start_session(rate, tick_ms):
    session = lt.session(settings(rate, tick_ms))
    # Loopback addresses sit in the "local" peer class, which no rate limit touches.
    every = lt.ip_filter()
    every.add_rule("0.0.0.0", "255.255.255.255", 1 << lt.session.global_peer_class_id)
    every.add_rule("::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 1 << lt.session.global_peer_class_id)
    session.set_peer_class_filter(every)
    deadline = time.monotonic() + 10
    while session.listen_port() == 0:
        if time.monotonic() > deadline:
            raise SystemExit("a seeder did not start listening")
        session.wait_for_alert(100)
        for alert in session.pop_alerts():
            if isinstance(alert, lt.listen_failed_alert):
                raise SystemExit(f"a seeder cannot listen: {alert.message()}")
    return session


def wait_seeding(session, handle):
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        status = handle.status()
        if status.errc.value():
            raise SystemExit(f"a seeder cannot check its data: {status.errc.message()}")
        if status.is_seeding:
            return
        session.wait_for_alert(20)
        session.pop_alerts()
    raise SystemExit("a seeder did not finish checking its data")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file")
    parser.add_argument("--seeders", type=int, default=4)
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--piece-size", type=int, default=1 << 20)
    parser.add_argument("--tick-ms", type=int, default=50)
    args = parser.parse_args()

    info = make_torrent(args.file, args.piece_size)
    sessions = [start_session(args.rate, args.tick_ms) for _ in range(max(1, args.seeders))]
    handles = []
    for session in sessions:
        params = lt.add_torrent_params()
        params.ti = lt.torrent_info(info)
        params.save_path = os.path.dirname(os.path.abspath(args.file))
        params.flags &= ~(lt.torrent_flags.auto_managed | lt.torrent_flags.paused | lt.torrent_flags.seed_mode)
        handles.append(session.add_torrent(params))
    for session, handle in zip(sessions, handles):
        wait_seeding(session, handle)

    magnet = lt.make_magnet_uri(info) + "".join(f"&x.pe=127.0.0.1:{s.listen_port()}" for s in sessions)
    print(f"libtorrent {lt.__version__}", flush=True)
    print(magnet, flush=True)

    stop = threading.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stop.set())
    while not stop.wait(1.0):
        for session in sessions:
            session.pop_alerts()


if __name__ == "__main__":
    main()
