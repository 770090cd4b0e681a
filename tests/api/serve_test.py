#!/usr/bin/env python3
"""kelvorin-serve answered through curl, framed as the shell frames replies.

Usage: serve_test.py PATH-TO-kelvorin-serve
"""
import json
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

SERVE = sys.argv[1]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {repr(got)[:300]}, expected {repr(expected)[:300]}")


def curl(port, name=None, args=None, raw_args=None, body=b"", headers=()):
    cmd = ["curl", "-s", "--max-time", "60", "-o", "-", "-w", "\n%{http_code}", "--data-binary", "@-"]
    if name is not None:
        cmd += ["-H", f"x-cmd: {name}"]
    if args is not None:
        cmd += ["-H", "x-args: " + urllib.parse.quote(json.dumps(args, ensure_ascii=False), safe="")]
    if raw_args is not None:
        cmd += ["-H", b"x-args: ".decode() + raw_args]
    for h in headers:
        cmd += ["-H", h]
    cmd.append(f"http://127.0.0.1:{port}/call")
    out = subprocess.run(cmd, input=body, capture_output=True, check=True).stdout
    raw, _, status = out.rpartition(b"\n")
    return int(status), raw


def png(w, h, rgb):
    """A w x h PNG of RGB pixels, one row after another."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def call(port, name, args=None, **kw):
    status, raw = curl(port, name, args, **kw)
    check(f"{name} status", status, 200)
    (n,) = struct.unpack("<I", raw[:4])
    return json.loads(raw[4:4 + n]), raw[4 + n:]


with tempfile.TemporaryDirectory() as data:
    # hiresfli's conversions fail, for the render that fails below.
    server = subprocess.Popen([SERVE, "--port", "0", "--data", data, "--fail-format", "hiresfli"],
                              stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline().split()
        port = int(line[1])

        init, extra = call(port, "init")
        check("init bytes", extra, b"")
        ids = [f["id"] for f in init["formats"]]
        check("format order", ids, [
            "hires", "koala", "afli", "fli", "hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull",
            "koalafull", "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc", "hiresfli",
            "koalafli", "hireschars", "mcchars", "ecmchars", "ecm", "sprites", "hires16", "hires16full",
            "hires16pal", "hires240", "mixed", "chunky160", "chunky80", "koalascpu"])

        state, _ = call(port, "state")
        for key, value in {"source": None, "history": [], "can_undo": False, "can_redo": False, "made": 0,
                           "path": None, "dirty": False, "edits": 0, "imported": None, "source_lost": None,
                           "refine_held": False, "sketch": 0, "see_through": None, "selections": [],
                           "guides": [], "history_note": None}.items():
            check(f"state {key}", state.get(key, "missing"), value)
        check("state settings", state["settings"], init["defaults"])
        check("state format", state["settings"]["format"], "koala")

        for name in ["Undo", "undo ", "und", ""]:
            reply, extra = call(port, name)
            check(f"unknown {name!r}", (reply, extra), ({"error": f"unknown command {name}"}, b""))

        # A raw byte above 0x7E makes the arguments null: goto then lacks its `done`.
        reply, _ = call(port, "goto", raw_args='{"done":0}\udc80'.encode("utf-8", "surrogateescape").decode("latin-1"))
        check("raw byte in x-args", reply, {"error": "done: invalid type: null, expected usize"})
        reply, _ = call(port, "goto", args={"done": 0})
        check("goto", reply.get("made"), 0)

        # The blank koala picture.
        render, planes = call(port, "render")
        check("render keys", sorted(render), sorted([
            "bg", "border", "clash", "crop", "edges", "frame", "h", "has_sketch", "lines", "ms", "note",
            "packed", "palette", "px", "refined", "report", "screen", "src_size", "usage", "used", "w"]))
        check("render size", (render.get("w"), render.get("h")), (160, 200))
        check("render planes", len(planes), 3 * 160 * 200)
        check("render edit plane", planes[2 * 160 * 200:], b"\xff" * (160 * 200))
        check("render shown is the conversion", planes[:160 * 200], planes[160 * 200:2 * 160 * 200])

        # The blank koala picture's exports.
        targets, extra = call(port, "export_targets")
        check("export_targets", ([t["id"] for t in targets["targets"]], extra), (
            ["prg", "koala", "ocp", "ipt", "bin", "asm", "png", "png-screen", "png-display", "gif-display",
             "viewer-asm"], b""))
        check("export_targets members", sorted(targets["targets"][0]), ["description", "ext", "id", "kind", "name"])
        plain, plain_bytes = call(port, "export", {"target": "png-screen"})
        defaults, default_bytes = call(port, "export", {"target": "png-screen", "opts": {
            "scale": 2, "aspect": "square", "asm": "kickass", "border": None, "ntsc": None}})
        check("export without opts", (plain, plain_bytes), (defaults, default_bytes))
        check("export reply", plain, {"clash": 0, "name": "picture.screen.png", "size": len(plain_bytes)})
        check("export png-screen is the screen at scale 2", struct.unpack(">II", plain_bytes[16:24]), (640, 400))
        check("export name_only", call(port, "export", {"target": "bin", "name_only": True, "stem": "pic"}),
              ({"clash": 0, "name": "pic.bin"}, b""))
        written = f"{data}/pic.koa"
        reply, extra = call(port, "export", {"target": "koala", "path": written})
        check("export to a path", (reply, extra), ({"clash": 0, "name": "picture.koa", "path": written,
                                                     "size": 10003}, b""))
        with open(written, "rb") as f:
            check("exported koala file", len(f.read()), 10003)
        before, _ = call(port, "state")
        for args, error in [({"target": "zzz"}, "zzz isn't an export this picture can have"),
                            ({"target": "png", "opts": 5}, "opts: invalid type: integer `5`, expected struct ExportOptions"),
                            ({"target": "png", "opts": "big"},
                             'opts: invalid type: string "big", expected struct ExportOptions')]:
            check(f"export {args}", call(port, "export", args), ({"error": error}, b""))
        check("export changes nothing", call(port, "state")[0], before)

        # A change, then a render that fails while it holds the document: the state still answers
        # and shows the document as the change left it.
        settings = dict(state["settings"], format="hiresfli")
        changed, _ = call(port, "set_settings", {"settings": settings, "label": "Format"})
        check("set_settings history", changed.get("history"), [{"done": True, "label": "Format"}])
        failed, planes = call(port, "render")
        check("failed render", ("error" in failed, planes), (True, b""))
        after, _ = call(port, "state")
        check("state after a failure", after["settings"]["format"], "hiresfli")
        check("undo", call(port, "undo")[0]["settings"]["format"], "koala")

        # A dropped file travels in the body.
        opened, _ = call(port, "open_file_bytes", {"name": "dot.png"},
                         body=png(2, 2, [255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255]))
        check("open_file_bytes note", opened.get("note"),
              "Opened dot.png (2 \u00d7 2). Looks like pixel art: framed to fit, scaled by majority, no dither.")
        check("open_file_bytes source", (opened.get("source") or {}).get("name"), "dot.png")
        check("open_file_bytes to_frame", opened.get("to_frame"), True)

        # off_thread commands are routed as the shell routes them; render is not among them.
        # The built-in site of an unconfigured build can't be reached; the reply says so.
        reply, _ = call(port, "check_update")
        check("check_update", (reply.get("status"), reply.get("reached")), ("failed", False))

        # A long settings header reaches the engine whole.
        long_settings = dict(state["settings"], border=7)
        long_settings["lines"] = {"bg": [None] * 8000, "border": []}
        reply, _ = call(port, "set_settings", {"settings": long_settings, "label": "Line colors \u201c\u00e4\u201d 100%"})
        check("long header", reply.get("history", [{}])[-1].get("label"), "Line colors \u201c\u00e4\u201d 100%")

        # Another host or origin is refused.
        status, _ = curl(port, "state", headers=["Host: example.com"])
        check("foreign host", status, 403)
        status, _ = curl(port, "state", headers=["Origin: http://example.com"])
        check("foreign origin", status, 403)
        status, _ = curl(port, "state", headers=[f"Origin: http://127.0.0.1:{port}"])
        check("own origin", status, 200)
    finally:
        server.terminate()
        server.wait(timeout=30)

# The monitor port of runs in VICE and the Ultimate's FTP port are port numbers; 0 and words are
# refused before anything listens.
for option in ["--vice-monitor-port", "--ultimate-ftp-port"]:
    for bad in ["0", "65536", "port"]:
        refused = subprocess.run([SERVE, option, bad], capture_output=True, text=True, timeout=30)
        check(f"{option} {bad}", (refused.returncode, refused.stderr), (2, f"kelvorin-serve: not a port: {bad}\n"))
    with tempfile.TemporaryDirectory() as data:
        server = subprocess.Popen([SERVE, "--port", "0", "--data", data, option, "65001"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            check(f"{option} 65001", server.stdout.readline().split()[0], "port")
        finally:
            server.terminate()
            server.wait(timeout=30)

for f in failures:
    print("FAIL", f)
print(f"{'FAILED' if failures else 'passed'}: kelvorin-serve through curl ({len(failures)} failures)")
sys.exit(1 if failures else 0)
