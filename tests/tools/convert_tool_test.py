"""kelvorin-dev writes the same bytes for koala with floyd at best with one worker and with eight, and a
failed conversion prints the program's message on standard error and exits 1."""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "photo.png")
        img = Image.new("RGB", (240, 150))
        px = img.load()
        for y in range(150):
            for x in range(240):
                px[x, y] = ((x * 7 + y * 3) % 256, (x ^ y) % 256, ((x // 16 + y // 16) * 40) % 256)
        img.save(source)
        outputs = []
        for threads in ("1", "8"):
            out = os.path.join(tmp, f"out{threads}.png")
            env = dict(os.environ, KELVORIN_THREADS=threads)
            run = subprocess.run([tool, "convert", source, "-o", out, "--format", "koala", "--dither", "floyd",
                                  "--quality", "best"], env=env, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{threads} threads: {run.stderr.strip()}")
                print("0 passed, 1 failed")
                return 1
            with open(out, "rb") as f:
                outputs.append(f.read())
        failures = []
        if outputs[0] != outputs[1]:
            failures.append("the pictures of one and eight workers differ")
        settings = os.path.join(tmp, "settings.json")
        with open(settings, "w") as f:
            f.write('{"format": "koalascpu"}')
        run = subprocess.run([tool, "convert", source, "-o", os.path.join(tmp, "x.png"), "--settings", settings],
                             capture_output=True, text=True)
        expected = ("Converting to Multicolor, background per 4 \u00d7 1 isn't available in this version yet: "
                    "choose another format.\n")
        if run.returncode != 1 or run.stdout != "" or run.stderr != expected:
            failures.append(f"failure: exit {run.returncode}, stdout {run.stdout!r}, stderr {run.stderr!r}")
        run = subprocess.run([tool, "convert", source, "-o", os.path.join(tmp, "y.png"), "--dither", "zigzag"],
                             capture_output=True, text=True)
        if run.returncode != 1 or "unknown variant `zigzag`" not in run.stderr:
            failures.append(f"bad method: exit {run.returncode}, stderr {run.stderr!r}")
    for f in failures:
        print(f)
    print(f"{3 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
