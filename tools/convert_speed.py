#!/usr/bin/python3
"""How much faster a whole `kelvorin-dev convert` process runs on eight workers than on one.

    tools/convert_speed.py [--runs N] [--format koala] [--quality fast] KELVORIN_DEV [KELVORIN_DEV ...]

Writes a 320 x 200 photo-like PNG, then runs `convert` of it to the format N times at
KELVORIN_THREADS=1 and at 8, on cores 0-7 (taskset), and prints for each tool given the median
wall time of a process at each worker count and their ratio, and the same of the fastest runs.
The runs of all tools and both counts are interleaved, so that a change in the machine's load
falls on each alike; the load average (/proc/loadavg) is printed before and after.
"""
import argparse
import math
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 320, 200
CORES = "0-7"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def photo_png(path):
    """Sky gradients with a little noise, a sun and a dark hill; rows Sub-filtered as an editor
    would save a photograph, so the reader unfilters as it does for one."""
    seed = 12345
    rows = bytearray()
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (seed >> 16) % 24 - 12
            sky = 1.0 - y / HEIGHT
            r = 60 + 150 * sky + 40 * math.sin(x / 23.0)
            g = 90 + 100 * sky + 50 * math.cos(y / 17.0 + x / 41.0)
            b = 120 + 120 * sky
            if (x - 230) ** 2 + (y - 50) ** 2 < 30 ** 2:
                r, g, b = 250, 220, 90
            if y > 130 + 20 * math.sin(x / 50.0):
                r, g, b = 40 + x / 8, 90 + (x % 37), 30
            row += bytes(max(0, min(255, int(c + noise))) for c in (r, g, b))
        rows.append(1)
        rows += bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(row)))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                  + chunk(b"IEND", b""))


def run_once(tool, source, out, threads, args):
    env = dict(os.environ, KELVORIN_THREADS=str(threads))
    command = ["taskset", "-c", CORES, tool, "convert", source, "-o", out] + args
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        sys.exit(f"{tool} failed: {done.stderr.decode(errors='replace').strip()}")
    return elapsed


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tools", nargs="+", metavar="KELVORIN_DEV")
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--format", default="koala")
    parser.add_argument("--quality", default="fast")
    o = parser.parse_args()
    args = ["--format", o.format, "--quality", o.quality]
    times = {(tool, threads): [] for tool in o.tools for threads in (1, 8)}
    with tempfile.TemporaryDirectory() as tmp:
        source, out = os.path.join(tmp, "photo.png"), os.path.join(tmp, "out.png")
        photo_png(source)
        for tool in o.tools:  # once each, unmeasured: the files and the libraries in the page cache
            run_once(tool, source, out, 8, args)
        print(f"load before: {load()}")
        for _ in range(o.runs):
            for key in times:
                times[key].append(run_once(key[0], source, out, key[1], args))
        print(f"load after:  {load()}")
    for tool in o.tools:
        one, eight = statistics.median(times[tool, 1]), statistics.median(times[tool, 8])
        fastest_one, fastest_eight = min(times[tool, 1]), min(times[tool, 8])
        print(f"{tool}: 1 worker {one:.1f} ms, 8 workers {eight:.1f} ms, {one / eight:.2f}x "
              f"(medians of {o.runs}, {o.format} {o.quality}); fastest {fastest_one:.1f} and "
              f"{fastest_eight:.1f} ms, {fastest_one / fastest_eight:.2f}x")


if __name__ == "__main__":
    main()
