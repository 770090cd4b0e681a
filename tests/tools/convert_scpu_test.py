"""kelvorin-dev converts a photo-like picture to koalascpu at fast and best for the old C64 and the
C64C: its data is 18,000 bytes, the report finds every pixel shown, and the data, decoded here on
its own, draws exactly the written PNG, with each badline's 40 backgrounds one colour and, for the
C64C, no grey-dot pixel left to the background (code %00); at best one worker and eight write the
same bytes."""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

from convert_cells_test import photo_like
from convert_chars_test import INDEX, PALETTE  # the default palette as the PNG shows it

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "core", "scpu"))
from decode_scpu_data import decode  # noqa: E402


def is_grey_dot(x, y):
    if x % 4 != 3:
        return False
    return x in (151, 155) if y % 8 == 0 else x != 159


def code(data, x, y):
    byte = data[(y // 8 * 40 + x // 4) * 8 + y % 8]
    return byte >> (6 - 2 * (x % 4)) & 3


def convert(tool, tmp, source, name, settings, threads):
    paths = {k: os.path.join(tmp, f"{name}-{threads}.{k}") for k in ("png", "bin", "json", "prg", "settings")}
    with open(paths["settings"], "w") as f:
        json.dump(settings, f)
    run = subprocess.run([tool, "convert", source, "-o", paths["png"], "--settings", paths["settings"],
                          "--data", paths["bin"], "--report", paths["json"], "--program", paths["prg"]],
                         env=dict(os.environ, KELVORIN_THREADS=threads), capture_output=True, text=True)
    if run.returncode != 0:
        return None, f"{name}, {threads} workers: exit {run.returncode}: {run.stderr.strip()}"
    out = {}
    for k in ("png", "bin", "json", "prg"):
        with open(paths[k], "rb") as f:
            out[k] = f.read()
    out["picture"] = Image.open(paths["png"]).convert("RGB")
    return out, None


def check(tool, tmp, source, quality, vic):
    name = f"{quality}-{vic}"
    settings = {"format": "koalascpu", "quality": quality, "dither": {"method": "floyd"}, "scpu": {"vic": vic}}
    runs = []
    for threads in ("8", "1") if quality == "best" else ("8",):
        out, error = convert(tool, tmp, source, name, settings, threads)
        if error:
            return [error]
        runs.append(out)
    got = runs[0]
    failures = []
    if len(runs) == 2 and any(runs[0][k] != runs[1][k] for k in ("png", "bin", "json", "prg")):
        failures.append(f"{name}: one and eight workers give different bytes")
    data = got["bin"]
    if len(data) != 18000:
        return failures + [f"{name}: {len(data)} bytes of data"]
    report = json.loads(got["json"])["report"]
    if report["unshown"] != 0 or report["kind"] != "koalascpu" or report["bytes"] != 18000:
        failures.append(f"{name}: report {report['kind']}, {report['bytes']} bytes, {report['unshown']} unshown")
    if got["prg"][:2] != b"\x01\x08":
        failures.append(f"{name}: the program doesn't load at $0801")
    picture = got["picture"]
    if picture.size != (320, 200):
        return failures + [f"{name}: a PNG of {picture.size}"]
    px = picture.load()
    shown = bytes(INDEX[px[2 * x, y]] for y in range(200) for x in range(160))
    if decode(data) != shown:
        failures.append(f"{name}: the data draws another picture than the PNG")
    for y in range(0, 200, 8):
        line = data[10000 + y * 40:10000 + y * 40 + 40]
        if len(set(b & 15 for b in line)) != 1:
            failures.append(f"{name}: badline {y} has backgrounds {sorted(set(line))}")
    if report["badlines"] != [data[10000 + y * 40] & 15 for y in range(0, 200, 8)]:
        failures.append(f"{name}: the report's badlines differ from the data's")
    if vic == "c64c":
        dotted = [(x, y) for y in range(200) for x in range(160) if is_grey_dot(x, y) and code(data, x, y) == 0]
        if dotted:
            failures.append(f"{name}: {len(dotted)} grey-dot pixels show the background, first {dotted[:3]}")
    return failures


def main():
    tool = sys.argv[1]
    failures = []
    checks = 0
    assert len(set(PALETTE)) == 16  # distinct colours: a PNG pixel names one
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        photo_like(source)
        for quality in ("fast", "best"):
            for vic in ("c64", "c64c"):
                checks += 1
                failures += check(tool, tmp, source, quality, vic)
    for f in failures:
        print(f)
    failed = len({f.split(":")[0] for f in failures})
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
