"""kelvorin-dev converts a photo-like picture to AFLI and multicolour FLI with one dither method at
both qualities. The picture is 296 x 200 (multicolour 148 wide pixels, doubled in the PNG), AFLI
without a background and FLI with one; every pixel shows (the report's "unshown" is 0), and the C64
data, read here from the FLI memory image's layout alone, shows the written picture right of the
FLI bug's columns.

    convert_fli_test.py KELVORIN-DEV METHOD
"""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
from convert_cells_test import photo_like, report  # noqa: E402

LINES = 200


def screen_pair(image, screens, y, column):
    """The two colours of line y's screen byte of a character column (lines 197-199 show line 196's)."""
    line = min(y, 196)
    byte = image[screens + 1024 * (line % 8) + 40 * (line // 8) + column]
    return byte >> 4, byte & 15


def shown_by_memory(image, multicolour):
    """The colour numbers the memory image shows, row by row, right of the FLI bug's columns:
    multicolour 148 x 200 (a background a line at 0, colour RAM at 256, screens at 1,280, the bitmap at
    9,472), hires 296 x 200 (screens at 0, the bitmap at 8,192)."""
    screens, bitmap = (1280, 9472) if multicolour else (0, 8192)
    out = []
    for y in range(LINES):
        row = []
        for column in range(3, 40):
            first, second = screen_pair(image, screens, y, column)
            byte = image[bitmap + 320 * (y // 8) + 8 * column + y % 8]
            if multicolour:
                background = image[y] & 15
                ram = image[256 + 40 * (y // 8) + column] & 15
                row += [(background, first, second, ram)[byte >> (6 - 2 * k) & 3] for k in range(4)]
            else:
                row += [first if byte >> (7 - k) & 1 else second for k in range(8)]
        out.append(row)
    return out


def differences(path, shown, multicolour):
    """Where the PNG's colours don't follow the data's colour numbers one to one."""
    img = Image.open(path).convert("RGB")
    step = 2 if multicolour else 1
    if img.size != (296, LINES):
        return [f"size {img.size}, expected (296, 200)"]
    px = img.load()
    colour_of, number_of, bad = {}, {}, []
    for y in range(LINES):
        for x, number in enumerate(shown[y]):
            rgb = px[x * step, y]
            if step == 2 and px[x * step + 1, y] != rgb:
                bad.append(f"wide pixel ({x}, {y}) not doubled")
            if colour_of.setdefault(number, rgb) != rgb or number_of.setdefault(rgb, number) != number:
                bad.append(f"pixel ({x}, {y}): data colour {number}, PNG {rgb}")
    return bad


def main():
    tool, method = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        photo_like(source)
        for fmt, multicolour, size in (("afli", False, 16383), ("fli", True, 17472)):
            for quality in ("fast", "best"):
                what = f"{fmt} {method} {quality}"
                out, data, described = (os.path.join(tmp, f"{fmt}-{quality}.{e}") for e in ("png", "bin", "json"))
                run = subprocess.run([tool, "convert", source, "-o", out, "--format", fmt, "--dither", method,
                                      "--quality", quality, "--data", data, "--report", described],
                                     capture_output=True, text=True)
                if run.returncode != 0:
                    failures.append(f"{what}: exit {run.returncode}: {run.stderr.strip()}")
                    continue
                line = json.loads(run.stdout)
                if (line["format"], line["w"], line["h"]) != (fmt, 148 if multicolour else 296, LINES):
                    failures.append(f"{what}: unexpected line {run.stdout.strip()}")
                with open(described) as f:
                    shown = json.load(f)["report"]
                if shown["unshown"] != 0:
                    failures.append(f"{what}: {shown['unshown']} pixels unshown")
                if (shown["bg"] is None) == multicolour:
                    failures.append(f"{what}: background {shown['bg']}")
                with open(data, "rb") as f:
                    image = f.read()
                if len(image) != size:
                    failures.append(f"{what}: {len(image)} bytes of data, expected {size}")
                    continue
                bad = differences(out, shown_by_memory(image, multicolour), multicolour)
                if bad:
                    failures.append(f"{what}: {len(bad)} pixels differ from the data, first {bad[:3]}")
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
