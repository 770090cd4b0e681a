"""kelvorin-dev converts a photo-like picture to koala and hires with one dither method at both
qualities; every cell of the written PNG holds no more colours than the format allows."""
import json
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image

# format: (cell width and height in PNG pixels, colours a cell may hold)
# koala's cells are 4 x 8 wide pixels, doubled in the PNG; its shared background is one of the 4.
FORMATS = {"koala": (8, 8, 4, 320, 200), "hires": (8, 8, 2, 320, 200)}


def photo_like(path, w=400, h=300):
    img = Image.new("RGB", (w, h))
    px = img.load()
    seed = 12345
    for y in range(h):
        for x in range(w):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (seed >> 16) % 24 - 12
            sky = 1.0 - y / h
            r = 60 + 150 * sky + 40 * math.sin(x / 23.0)
            g = 90 + 100 * sky + 50 * math.cos(y / 17.0 + x / 41.0)
            b = 120 + 120 * sky
            # A sun and a dark hill for edges, where they stand in a 400 x 300 picture.
            if (x - w * 29 // 40) ** 2 + (y - h * 4 // 15) ** 2 < (w // 10) ** 2:
                r, g, b = 250, 220, 90
            if y > h * 2 // 3 + h // 10 * math.sin(x / 50.0):
                r, g, b = 40 + x / 8, 90 + (x % 37), 30
            px[x, y] = tuple(max(0, min(255, int(c + noise))) for c in (r, g, b))
    img.save(path)


def over_limit(path, cw, ch, colours, expect_w, expect_h):
    img = Image.open(path).convert("RGB")
    if img.size != (expect_w, expect_h):
        return [f"size {img.size}, expected {(expect_w, expect_h)}"]
    px = img.load()
    bad = []
    for cy in range(expect_h // ch):
        for cx in range(expect_w // cw):
            seen = {px[cx * cw + x, cy * ch + y] for y in range(ch) for x in range(cw)}
            if len(seen) > colours:
                bad.append((cx, cy, len(seen)))
    return bad


def main():
    tool, method = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        photo_like(source)
        for fmt, (cw, ch, colours, ew, eh) in FORMATS.items():
            for quality in ("fast", "best"):
                out = os.path.join(tmp, f"{fmt}-{quality}.png")
                run = subprocess.run([tool, "convert", source, "-o", out, "--format", fmt, "--dither", method,
                                      "--quality", quality], capture_output=True, text=True)
                what = f"{fmt} {method} {quality}"
                if run.returncode != 0:
                    failures.append(f"{what}: exit {run.returncode}: {run.stderr.strip()}")
                    continue
                line = json.loads(run.stdout)
                if line["format"] != fmt or set(line) != {"format", "w", "h", "ms", "error", "note"}:
                    failures.append(f"{what}: unexpected line {run.stdout.strip()}")
                if not (line["error"] >= 0):
                    failures.append(f"{what}: error {line['error']}")
                bad = over_limit(out, cw, ch, colours, ew, eh)
                if bad:
                    failures.append(f"{what}: {len(bad)} cells over the limit, first {bad[:3]}")
                # Koala pixels are two PNG pixels wide: both halves must be equal.
                if fmt == "koala":
                    img = Image.open(out).convert("RGB")
                    p = img.load()
                    if any(p[x, y] != p[x + 1, y] for y in range(0, eh, 7) for x in range(0, ew, 2)):
                        failures.append(f"{what}: a wide pixel is not doubled")
    return report(failures)


def report(failures, cases=4):
    """Prints the failures, each "case: what", and how many of the cases passed; the exit status."""
    for f in failures:
        print(f)
    failed = len({f.split(":")[0] for f in failures})
    print(f"{cases - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
