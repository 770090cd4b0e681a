"""kelvorin-dev converts a photo-like picture to each character format, with and without one colour a
character: the same bytes with one worker and with eight; the C64 data, decoded here on its own,
draws exactly the written PNG; every cell of the PNG keeps to its mode (hires: the background and one
ink; multicolour: the three shared colours and one own colour 0-7; ECM: one of the four backgrounds
and one ink); and multicolour characters fitted into 128 glyphs have at most that many, the cells
the report calls changed being exactly those that differ from the unfitted picture."""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

from convert_cells_test import photo_like

# The default palette, colodore, as the PNG shows it.
PALETTE = [0x000000, 0xffffff, 0x813338, 0x75cec8, 0x8e3c97, 0x56ac4d, 0x2e2c9b, 0xedf171, 0x8e5029,
           0x553800, 0xc46c71, 0x4a4a4a, 0x7b7b7b, 0xa9ff9f, 0x706deb, 0xb2b2b2]
INDEX = {((c >> 16) & 255, (c >> 8) & 255, c & 255): i for i, c in enumerate(PALETTE)}
# mode: (cell width in the format's pixels, PNG pixels a format pixel, charset capacity)
MODES = {"hireschars": (8, 1, 256), "mcchars": (4, 2, 256), "ecmchars": (8, 1, 64)}


def convert(tool, tmp, source, name, settings, threads):
    paths = {k: os.path.join(tmp, f"{name}-{threads}.{k}") for k in ("png", "bin", "json", "settings")}
    with open(paths["settings"], "w") as f:
        json.dump(settings, f)
    run = subprocess.run([tool, "convert", source, "-o", paths["png"], "--settings", paths["settings"],
                          "--data", paths["bin"], "--report", paths["json"]],
                         env=dict(os.environ, KELVORIN_THREADS=threads), capture_output=True, text=True)
    if run.returncode != 0:
        return None, f"{name}, {threads} workers: exit {run.returncode}: {run.stderr.strip()}"
    out = {}
    for k in ("png", "bin", "json"):
        with open(paths[k], "rb") as f:
            out[k] = f.read()
    return out, None


def png_indices(path_bytes, tmp, scale):
    path = os.path.join(tmp, "read.png")
    with open(path, "wb") as f:
        f.write(path_bytes)
    img = Image.open(path).convert("RGB")
    px = img.load()
    w, h = img.size
    return [[INDEX[px[x * scale, y]] for x in range(w // scale)] for y in range(h)]


def decode(data, fmt, across, down):
    """The picture the C64 data draws: charset, screen codes, colour RAM and the four shared colours."""
    cw, _, capacity = MODES[fmt]
    charset = data[:capacity * 8]
    cells = across * down
    screen = data[capacity * 8:capacity * 8 + cells]
    colours = data[capacity * 8 + cells:capacity * 8 + 2 * cells]
    shared = data[capacity * 8 + 2 * cells:]
    assert len(shared) == 4, len(shared)
    picture = [[0] * (across * cw) for _ in range(down * 8)]
    for i in range(cells):
        cx, cy = i % across, i // across
        code = screen[i]
        background = shared[0]
        if fmt == "ecmchars":
            background = shared[code >> 6]
            code &= 63
        for row in range(8):
            byte = charset[code * 8 + row]
            for x in range(cw):
                if fmt == "mcchars":
                    pair = (byte >> (6 - 2 * x)) & 3
                    if not colours[i] & 8:
                        raise ValueError(f"cell {i} lacks the multicolour bit")
                    colour = colours[i] & 7 if pair == 3 else shared[pair]
                else:
                    colour = colours[i] & 15 if (byte >> (7 - x)) & 1 else background
                picture[cy * 8 + row][cx * cw + x] = colour & 15
    return picture, shared


def outside_mode(picture, fmt, shared, across, down):
    cw = MODES[fmt][0]
    bad = []
    for cy in range(down):
        for cx in range(across):
            seen = {picture[cy * 8 + y][cx * cw + x] for y in range(8) for x in range(cw)}
            if fmt == "hireschars":
                ok = len(seen - {shared[0]}) <= 1
            elif fmt == "mcchars":
                own = seen - set(shared[:3])
                ok = len(own) <= 1 and all(c < 8 for c in own)
            else:
                ok = len(seen) <= 2 and (len(seen) == 1 or any(c in seen for c in shared))
            if not ok:
                bad.append((cx, cy, sorted(seen)))
    return bad


def check_format(tool, tmp, source, fmt, per_char):
    name = f"{fmt}{'-per-char' if per_char else ''}"
    settings = {"format": fmt, "chars": {"per_char": per_char}, "dither": {"method": "floyd"}}
    runs = []
    for threads in ("1", "8"):
        out, error = convert(tool, tmp, source, name, settings, threads)
        if error:
            return [error]
        runs.append(out)
    failures = []
    if runs[0] != runs[1]:
        failures.append(f"{name}: one and eight workers give different bytes")
    report = json.loads(runs[0]["json"])["report"]
    across, down = report["cells"]
    shown = png_indices(runs[0]["png"], tmp, MODES[fmt][1])
    picture, shared = decode(runs[0]["bin"], fmt, across, down)
    if picture != shown:
        failures.append(f"{name}: the data draws another picture than the PNG")
    if list(shared[:len(report["shared"])]) != report["shared"]:
        failures.append(f"{name}: shared colours {list(shared)} against the report's {report['shared']}")
    bad = outside_mode(shown, fmt, shared, across, down)
    if bad:
        failures.append(f"{name}: {len(bad)} cells outside the mode, first {bad[:3]}")
    if report["glyphs"] > report["limit"]:
        failures.append(f"{name}: {report['glyphs']} glyphs over the limit {report['limit']}")
    return failures


def check_fitted(tool, tmp, source):
    """mcchars in 128 glyphs: the changed cells are exactly those the fit drew anew. The picture is
    20 x 12 cells, so that unfitted it still fits a charset, whose data the tool writes."""
    pictures = {}
    for reduce in (True, False):
        settings = {"format": "mcchars", "w": 80, "h": 96, "chars": {"limit": 128, "reduce": reduce}}
        out, error = convert(tool, tmp, source, f"fit-{reduce}", settings, "8")
        if error:
            return [error]
        pictures[reduce] = (png_indices(out["png"], tmp, 2), json.loads(out["json"])["report"])
    fitted, report = pictures[True]
    unfitted, loose = pictures[False]
    failures = []
    if report["glyphs"] > 128 or loose["glyphs"] <= 128:
        failures.append(f"fit: {report['glyphs']} glyphs fitted, {loose['glyphs']} without the fit")
    across, down = report["cells"]
    differ = sorted([cx, cy] for cy in range(down) for cx in range(across)
                    if any(fitted[cy * 8 + y][cx * 4:cx * 4 + 4] != unfitted[cy * 8 + y][cx * 4:cx * 4 + 4]
                           for y in range(8)))
    changed = sorted(report["changed"])
    if not changed or changed != differ:
        failures.append(f"fit: {len(changed)} cells reported changed, {len(differ)} differ")
    if loose["changed"]:
        failures.append(f"fit: without the fit {len(loose['changed'])} cells are reported changed")
    return failures


def main():
    tool = sys.argv[1]
    failures = []
    checks = 0
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        photo_like(source)
        for fmt in MODES:
            for per_char in (False, True):
                checks += 1
                failures += check_format(tool, tmp, source, fmt, per_char)
        checks += 1
        failures += check_fitted(tool, tmp, source)
    for f in failures:
        print(f)
    failed = len({f.split(":")[0] for f in failures})
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
