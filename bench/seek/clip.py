"""The benchmark's video: a film-like H.264 + AAC clip in an MKV, made with ffmpeg and cached.

A short segment is encoded (1080p, 24 fps, about 9 Mbit/s, a keyframe every 4 s, moving
pattern with film-grain-like noise so the encoder really spends the bitrate) and then repeated
with stream copy to the full length. Single-threaded encoding with bit-exact flags makes the
file the same byte for byte on every run and machine with the same ffmpeg, so the swarm,
its pieces and the seek targets stay the same between runs.
"""

import hashlib
import os
import subprocess

SEGMENT_S = 12           # three 4 s GOPs
REPEATS = 12             # 144 s in all, about 156 MiB
WIDTH, HEIGHT, FPS = 1920, 1080, 24
VIDEO_RATE = "9M"
RECIPE_VERSION = 1       # bump when the recipe changes, so a cached clip is made again


def clip_name():
    return f"seek-clip-{HEIGHT}p{FPS}-{VIDEO_RATE}-{SEGMENT_S * REPEATS}s-v{RECIPE_VERSION}.mkv"


def make_clip(folder, ffmpeg="ffmpeg", log=print):
    """Returns the path of the clip in folder, making it first when it is not there yet."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, clip_name())
    if os.path.exists(target):
        return target
    segment = target + ".segment.mkv"
    partial = target + ".partial.mkv"
    exact = ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"]
    log(f"making the clip {target} (ffmpeg, about a minute)")
    subprocess.run([ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size={WIDTH}x{HEIGHT}:rate={FPS},noise=alls=10:allf=t+u:all_seed=7",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                    "-t", str(SEGMENT_S),
                    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", VIDEO_RATE, "-maxrate", "10M", "-bufsize", "20M",
                    "-g", str(4 * FPS), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-threads", "1"]
                   + exact + [segment], check=True)
    subprocess.run([ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-stream_loop", str(REPEATS - 1),
                    "-i", segment, "-c", "copy"] + exact + [partial], check=True)
    os.replace(partial, target)
    os.remove(segment)
    return target


def sha1_of(path):
    hasher = hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            hasher.update(block)
    return hasher.hexdigest()


def duration_s(path, ffprobe="ffprobe"):
    out = subprocess.run([ffprobe, "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip())
