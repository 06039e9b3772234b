#!/usr/bin/python3
"""Loopback seeders on Debian's libtorrent bindings (python3-libtorrent), as a second swarm
next to velmor-seeder: a lead that holds only against our own seeder is no lead.

Takes the arguments of velmor-seeder that the stream benchmark passes:
  debian_seeder.py FILE --seeders=N --rate=BYTES_PER_S --piece-size=BYTES --tick-ms=MS
Starts N sessions on 127.0.0.1 with libtorrent's default settings except for the ones a
loopback swarm needs (no DHT, LSD, UPnP, NAT-PMP; several peers per address; the tick and the
upload limit), checks the data (no seed mode) and prints one magnet link carrying every
seeder's address (x.pe). Then seeds until it is stopped.
"""

import argparse
import os
import signal
import sys
import time

import libtorrent as lt


def make_torrent(path, piece_size):
    storage = lt.file_storage()
    lt.add_files(storage, path)
    creator = lt.create_torrent(storage, piece_size, flags=lt.create_torrent.v1_only)
    lt.set_piece_hashes(creator, os.path.dirname(os.path.abspath(path)))
    return lt.torrent_info(creator.generate())


def start_session(rate, tick_ms):
    session = lt.session({
        "listen_interfaces": "127.0.0.1:0",
        "enable_dht": False,
        "enable_lsd": False,
        "enable_upnp": False,
        "enable_natpmp": False,
        "allow_multiple_connections_per_ip": True,
        "upload_rate_limit": rate,
        "tick_interval": tick_ms,
        "alert_mask": lt.alert.category_t.status_notification | lt.alert.category_t.error_notification,
    })
    # Loopback peers are in libtorrent's "local" class, which no rate limit touches: put every
    # address in the global class so that the upload limit holds for them.
    everyone = lt.ip_filter()
    everyone.add_rule("0.0.0.0", "255.255.255.255", 1 << lt.session.global_peer_class_id)
    session.set_peer_class_filter(everyone)
    deadline = time.monotonic() + 10
    while session.listen_port() == 0:
        if time.monotonic() > deadline:
            sys.exit("a seeder did not start listening")
        time.sleep(0.01)
    return session


def wait_until_seeding(session, handle, deadline):
    while time.monotonic() < deadline:
        status = handle.status()
        if status.errc.value() != 0:
            sys.exit(f"seeder error: {status.errc.message()}")
        if status.is_seeding:
            return
        session.wait_for_alert(100)
        session.pop_alerts()
    sys.exit("a seeder did not finish checking its data")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file")
    parser.add_argument("--seeders", type=int, default=4)
    parser.add_argument("--rate", type=int, default=0, help="bytes per second per seeder; 0: no limit")
    parser.add_argument("--piece-size", type=int, default=1 << 20)
    parser.add_argument("--tick-ms", type=int, default=50)
    args = parser.parse_args()

    info = make_torrent(args.file, args.piece_size)
    sessions = [start_session(args.rate, args.tick_ms) for _ in range(args.seeders)]
    for session in sessions:
        params = lt.add_torrent_params()
        params.ti = info
        params.save_path = os.path.dirname(os.path.abspath(args.file))
        params.flags &= ~(lt.torrent_flags.auto_managed | lt.torrent_flags.paused)
        handle = session.add_torrent(params)
        wait_until_seeding(session, handle, time.monotonic() + 120)
    magnet = lt.make_magnet_uri(info) + "".join(f"&x.pe=127.0.0.1:{s.listen_port()}" for s in sessions)
    print(magnet, flush=True)

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    while not stop:
        for session in sessions:
            session.pop_alerts()   # keep the alert queues from filling
        time.sleep(0.2)


if __name__ == "__main__":
    main()
