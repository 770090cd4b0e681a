"""kelvorin-dev writes the same bytes for koala with floyd at best with one worker and with eight, a
failed conversion or write prints the program's message on standard error and exits 1, and a
picture too busy for the full-screen 16-colour viewers is fitted until it packs, with a note that
says how."""
import json
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image


def check_exports(tool, tmp, source):
    """--data, --program and --report: the data's size, a PRG at $0801, the report's members, and
    the same bytes with one worker and with eight (hires16full's data is packed in parallel)."""
    failures = []
    for fmt, size in (("hires", 9000), ("koala", 10001), ("hires16full", 192 * 240)):
        outputs = []
        for threads in ("1", "8"):
            names = {k: os.path.join(tmp, f"{fmt}{threads}.{k}") for k in ("png", "bin", "prg", "json")}
            env = dict(os.environ, KELVORIN_THREADS=threads)
            args = [tool, "convert", source, "-o", names["png"], "--format", fmt, "--dither", "floyd",
                    "--data", names["bin"], "--report", names["json"], "--program", names["prg"]]
            run = subprocess.run(args, env=env, capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{fmt}, {threads} threads: {run.stderr.strip()}")
                break
            got = {}
            for k in ("bin", "prg", "json"):
                if os.path.exists(names[k]):
                    with open(names[k], "rb") as f:
                        got[k] = f.read()
            outputs.append(got)
        if len(outputs) != 2:
            continue
        got = outputs[0]
        report = json.loads(got["json"])
        if len(got["bin"]) != size:
            failures.append(f"{fmt}: {len(got['bin'])} bytes of data, not {size}")
        elif got["prg"][:2] != b"\x01\x08" or report["viewer"]["blocks"][0]["name"] != "basic":
            failures.append(f"{fmt}: the program or its report is wrong: {report['viewer']}")
        elif sorted(report) != ["report", "usage", "viewer"]:
            failures.append(f"{fmt}: report members {sorted(report)}")
        elif outputs[0] != outputs[1]:
            failures.append(f"{fmt}: one and eight workers give different bytes")
    return failures


def check_export_command(tool, tmp, source):
    """export: the targets listed, a Koala Painter file of 10,003 bytes named after the output's stem,
    a PNG that Pillow reads at the picture's size, and a bad option refused with its message."""
    failures = []
    run = subprocess.run([tool, "export", source, "--list", "--format", "koala"], capture_output=True, text=True)
    ids = [t["id"] for t in json.loads(run.stdout)] if run.returncode == 0 else run.stderr
    if ids != ["prg", "koala", "ocp", "ipt", "bin", "asm", "png", "png-screen", "png-display", "gif-display",
               "viewer-asm"]:
        failures.append(f"export --list: {ids}")
    koa = os.path.join(tmp, "pic.koa")
    run = subprocess.run([tool, "export", source, "--format", "koala", "--target", "koala", "-o", koa],
                         capture_output=True, text=True)
    if run.returncode != 0 or json.loads(run.stdout) != {"name": "pic.koa", "size": 10003} \
            or os.path.getsize(koa) != 10003:
        failures.append(f"export koala: exit {run.returncode}, {run.stdout!r} {run.stderr!r}")
    png = os.path.join(tmp, "pic.png")
    run = subprocess.run([tool, "export", source, "--format", "koala", "--target", "png-screen", "-o", png,
                          "--opts", '{"scale": 3}'], capture_output=True, text=True)
    if run.returncode != 0 or Image.open(png).size != (960, 600):
        failures.append(f"export png-screen: exit {run.returncode}, {run.stderr!r}")
    run = subprocess.run([tool, "export", source, "--format", "koala", "--target", "png", "-o", png,
                          "--opts", '{"aspect": "wide"}'], capture_output=True, text=True)
    if run.returncode != 1 or not run.stderr.startswith("opts: unknown variant `wide`"):
        failures.append(f"export with a bad option: exit {run.returncode}, {run.stderr!r}")
    return failures


def check_failed_writes(tool, tmp, source):
    """A write that fails, the picture's, the data's or the line's on standard output, fails the
    command with its message, however late in the run it comes."""
    failures = []
    out = os.path.join(tmp, "written.png")
    cases = (
        ("picture", ["-o", "/dev/full"], None, "cannot write /dev/full\n"),
        ("data", ["-o", out, "--data", "/dev/full"], None, "cannot write /dev/full\n"),
        ("line", ["-o", out], "/dev/full", "cannot write the result to standard output\n"),
    )
    for name, args, stdout_path, expected in cases:
        with open(stdout_path or os.devnull, "w") as stdout:
            run = subprocess.run([tool, "convert", source, "--format", "koala"] + args, stdout=stdout,
                                 stderr=subprocess.PIPE, text=True)
        if run.returncode != 1 or run.stderr != expected:
            failures.append(f"failed write of the {name}: exit {run.returncode}, stderr {run.stderr!r}")
    return failures


def check_written_over(tool, tmp, source):
    """An output that is already there is written over: an ordinary file by the picture, and a link
    through to the file it names, which stays a link."""
    failures = []
    plain, target, link = (os.path.join(tmp, n) for n in ("old.png", "target.png", "link.png"))
    for path in (plain, target):
        with open(path, "wb") as f:
            f.write(b"old bytes")
    os.symlink(target, link)
    for path, read in ((plain, plain), (link, target)):
        run = subprocess.run([tool, "convert", source, "-o", path, "--format", "koala"], capture_output=True,
                             text=True)
        with open(read, "rb") as f:
            head = f.read(8)
        if run.returncode != 0 or head != b"\x89PNG\r\n\x1a\n":
            failures.append(f"written over {os.path.basename(path)}: exit {run.returncode}, {head!r}, {run.stderr!r}")
    if not os.path.islink(link):
        failures.append("the link written through is no longer a link")
    return failures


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
        colodore = [0x000000, 0xffffff, 0x813338, 0x75cec8, 0x8e3c97, 0x56ac4d, 0x2e2c9b, 0xedf171, 0x8e5029,
                    0x553800, 0xc46c71, 0x4a4a4a, 0x7b7b7b, 0xa9ff9f, 0x706deb, 0xb2b2b2]
        # The picture's pixels are the C64's colour numbers: its palette holds the 16 colours in their order.
        shown = Image.open(os.path.join(tmp, "out1.png"))
        wanted = [v for c in colodore for v in (c >> 16, (c >> 8) & 255, c & 255)]
        if shown.mode != "P" or shown.size != (320, 200) or shown.getpalette() != wanted:
            failures.append(f"the picture's mode {shown.mode}, size {shown.size}, palette {shown.getpalette()}")
        settings = os.path.join(tmp, "settings.json")
        with open(settings, "w") as f:
            f.write('{"format": "koalafli", "quality": "slow"}')
        run = subprocess.run([tool, "convert", source, "-o", os.path.join(tmp, "x.png"), "--settings", settings],
                             capture_output=True, text=True)
        expected = "settings: unknown variant `slow`, expected `fast` or `best`\n"
        if run.returncode != 1 or run.stdout != "" or run.stderr != expected:
            failures.append(f"failure: exit {run.returncode}, stdout {run.stdout!r}, stderr {run.stderr!r}")
        run = subprocess.run([tool, "convert", source, "-o", os.path.join(tmp, "y.png"), "--dither", "zigzag"],
                             capture_output=True, text=True)
        if run.returncode != 1 or "unknown variant `zigzag`" not in run.stderr:
            failures.append(f"bad method: exit {run.returncode}, stderr {run.stderr!r}")
        # Every pixel a random colour of the default palette: more than the viewer's room.
        rng = random.Random(5)
        for fmt, rows in (("hires16full", 240), ("hires16pal", 272)):
            noise = Image.new("RGB", (384, rows))
            px = noise.load()
            for y in range(rows):
                for x in range(384):
                    c = rng.choice(colodore)
                    px[x, y] = (c >> 16, (c >> 8) & 255, c & 255)
            busy = os.path.join(tmp, f"busy{rows}.png")
            noise.save(busy)
            run = subprocess.run([tool, "convert", busy, "-o", os.path.join(tmp, f"{fmt}.png"), "--format", fmt,
                                  "--dither", "floyd"], capture_output=True, text=True)
            note = json.loads(run.stdout)["note"] if run.returncode == 0 else None
            if not (note or "").startswith("Too busy to pack for its C64 program: ") or "isn't available" in note:
                failures.append(f"{fmt}: exit {run.returncode}, note {note!r}, stderr {run.stderr!r}")
        failures += check_exports(tool, tmp, source)
        failures += check_export_command(tool, tmp, source)
        failures += check_failed_writes(tool, tmp, source)
        failures += check_written_over(tool, tmp, source)
    for f in failures:
        print(f)
    print(f"{19 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
