"""mpv as the viewer's player, driven over its JSON IPC socket (--input-ipc-server).

mpv runs headless but decodes like a viewer's: --vo=null takes every decoded (and filtered)
frame and drops it instead of drawing, so the whole decode chain still runs; --framedrop=no
keeps mpv from skipping frames at the decoder when the machine is busy. Audio goes to
--ao=null, which still paces playback by the audio clock like a sound card. `playback-restart`
is the moment mpv has the first frame decoded and handed to the video output, after the file
opened and after every seek.

Its own caches are cut to what a player without a network cache keeps, the same for every
tool (CACHE_OPTIONS): by default mpv treats an HTTP URL as a network stream, switches its
cache on and reads ahead up to 150 MiB, i.e. this whole file, and a seek would then come
out of mpv's memory instead of the tool.
"""

import json
import os
import socket
import threading
import time

CACHE_OPTIONS = [
    "--cache=no",                   # no stream cache, no network read-ahead beyond the demuxer's
    "--demuxer-readahead-secs=1",   # mpv's own figure with the cache off, stated so every run is the same
    "--demuxer-max-bytes=32MiB",    # a bound above the 1 s of packets, never reached at 9 Mbit/s
    "--demuxer-max-back-bytes=0",   # nothing kept behind the play position
    "--demuxer-seekable-cache=no",  # every seek goes to the stream, i.e. to the tool
]

PLAYER_OPTIONS = [
    "--no-config", "--no-terminal", "--idle=no", "--keep-open=yes", "--vo=null", "--ao=null", "--framedrop=no",
    "--hr-seek=default", "--network-timeout=60",
]


def command_line(mpv, url, ipc_path, log_path):
    return [mpv] + PLAYER_OPTIONS + CACHE_OPTIONS + [f"--input-ipc-server={ipc_path}", f"--log-file={log_path}", url]


class PlayerIpc:
    """A connection to mpv's IPC socket: events with the time they arrived, and commands."""

    def __init__(self, path, deadline, alive):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline or not alive():
                    raise
                time.sleep(0.005)
        self.events = []            # (monotonic time, event name)
        self.replies = {}
        self.next_id = 1
        self.lock = threading.Condition()
        self.closed = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        buffer = b""
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                now = time.monotonic()
                buffer += chunk
                *lines, buffer = buffer.split(b"\n")
                with self.lock:
                    for line in lines:
                        try:
                            message = json.loads(line)
                        except ValueError:
                            continue
                        if "event" in message:
                            self.events.append((now, message["event"]))
                        elif "request_id" in message:
                            self.replies[message["request_id"]] = message
                    self.lock.notify_all()
        except OSError:
            pass
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def send(self, *command):
        """Sends a command; returns (its request id, the time it was sent)."""
        with self.lock:
            request_id = self.next_id
            self.next_id += 1
        payload = json.dumps({"command": list(command), "request_id": request_id}).encode() + b"\n"
        sent = time.monotonic()
        self.sock.sendall(payload)
        return request_id, sent

    def reply(self, request_id, deadline):
        with self.lock:
            while request_id not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    return None
                self.lock.wait(left)
            return self.replies.pop(request_id)

    def get(self, name, timeout=5.0):
        request_id, _ = self.send("get_property", name)
        answer = self.reply(request_id, time.monotonic() + timeout)
        if not answer or answer.get("error") != "success":
            return None
        return answer.get("data")

    def wait_event(self, name, after, deadline):
        """Time of the first `name` event that arrived after `after`, or None at the deadline or on close."""
        with self.lock:
            while True:
                for when, event in self.events:
                    if event == name and when >= after:
                        return when
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    return None
                self.lock.wait(left)

    def close(self):
        try:
            # shutdown wakes the reader's recv at once; close alone would leave it waiting for mpv.
            self.sock.shutdown(socket.SHUT_RDWR)
            self.sock.close()
        except OSError:
            pass
        self.reader.join(timeout=5)


def remove_socket(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
