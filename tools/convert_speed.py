#!/usr/bin/python3
"""How much faster a whole `kelvorin-dev convert` process runs on eight workers than on one.

    tools/convert_speed.py [--runs N] [--format koala] [--quality fast] KELVORIN_DEV [KELVORIN_DEV ...]

Writes a 320 x 200 photo-like PNG, then runs `convert` of it to the format N times at
KELVORIN_THREADS=1 and at 8 on cores 0-7, and prints for each tool given the median
wall time of a process at each worker count and their ratio, and the same of the fastest runs.
The runs of all tools and both counts are interleaved, so that a change in the machine's load
falls on each alike; the load average (/proc/loadavg) is printed before and after. The script
pins itself to the cores, as `taskset -c 0-7` would, and its runs inherit that: no process but the
tool's is timed.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The tool tests' photo-like picture (Debian's python3-pil, so the system interpreter).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from convert_cells_test import photo_like  # noqa: E402

CORES = range(8)


def run_once(tool, source, out, threads, args):
    env = dict(os.environ, KELVORIN_THREADS=str(threads))
    command = [tool, "convert", source, "-o", out] + args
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
    os.sched_setaffinity(0, CORES)
    args = ["--format", o.format, "--quality", o.quality]
    times = {(tool, threads): [] for tool in o.tools for threads in (1, 8)}
    with tempfile.TemporaryDirectory() as tmp:
        source, out = os.path.join(tmp, "photo.png"), os.path.join(tmp, "out.png")
        photo_like(source, 320, 200)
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
