"""kelvorin-dev converts a photo-like picture to hiresfli and koalafli at fast and best with every
colour allowed: every pixel shows (the report's "unshown" is 0, no cell listed), the data is as long
as the report's "bytes" says (14,342 and 15,543), the FLI bug's columns of the four screens are 0,
every sprite block's 64th byte is 0, the report lists the 36 bands from [0, -2] to [6, 198] and a
frame use; koalafli at best writes the same bytes on one worker and eight (the hiresfli body's own
test holds its solve to that).

    convert_flispr_test.py KELVORIN-DEV
"""
import json
import os
import subprocess
import sys
import tempfile

from convert_cells_test import photo_like

# format: (data bytes, offset of the first sprite block)
FORMATS = {"hiresfli": (14342, 12038), "koalafli": (15543, 13039)}


def convert(tool, tmp, source, fmt, quality, threads):
    paths = {k: os.path.join(tmp, f"{fmt}-{quality}-{threads}.{k}") for k in ("png", "bin", "json")}
    run = subprocess.run([tool, "convert", source, "-o", paths["png"], "--format", fmt, "--quality", quality,
                          "--dither", "floyd", "--data", paths["bin"], "--report", paths["json"]],
                         env=dict(os.environ, KELVORIN_THREADS=threads), capture_output=True, text=True)
    if run.returncode != 0:
        return None, f"{fmt} {quality}, {threads} workers: exit {run.returncode}: {run.stderr.strip()}"
    out = {}
    for k in paths:
        with open(paths[k], "rb") as f:
            out[k] = f.read()
    return out, None


def check(tool, tmp, source, fmt, quality):
    name = f"{fmt} {quality}"
    size, sprites = FORMATS[fmt]
    runs = []
    for threads in ("8", "1") if quality == "best" and fmt == "koalafli" else ("8",):
        out, error = convert(tool, tmp, source, fmt, quality, threads)
        if error:
            return [error]
        runs.append(out)
    failures = []
    if len(runs) == 2 and any(runs[0][k] != runs[1][k] for k in ("png", "bin")):
        failures.append(f"{name}: one and eight workers give different bytes")
    data = runs[0]["bin"]
    report = json.loads(runs[0]["json"])["report"]
    if len(data) != size or report["bytes"] != size:
        return failures + [f"{name}: {len(data)} bytes of data, the report says {report['bytes']}"]
    if report["unshown"] != 0:
        failures.append(f"{name}: {report['unshown']} pixels unshown")
    bug = [s * 1000 + 40 * row + column for s in range(4) for row in range(25) for column in range(3)]
    if any(data[8000 + i] != 0 for i in bug):
        failures.append(f"{name}: a screen byte of the FLI bug's columns isn't 0")
    if any(data[sprites + 64 * j + 63] != 0 for j in range(36)):
        failures.append(f"{name}: a sprite block's 64th byte isn't 0")
    bands = report["bands"]
    if len(bands) != 36 or bands[:2] != [[0, -2], [0, 40]] or bands[-1] != [6, 198]:
        failures.append(f"{name}: bands {bands[:2]} ... {bands[-1:]}")
    if report["frame_use"] is None:
        failures.append(f"{name}: no frame use")
    return failures


def main():
    tool = sys.argv[1]
    failures, checks = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        photo_like(source)
        for fmt in FORMATS:
            for quality in ("fast", "best"):
                checks += 1
                failures += check(tool, tmp, source, fmt, quality)
    for f in failures:
        print(f)
    failed = len({f.split(":")[0] for f in failures})
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
