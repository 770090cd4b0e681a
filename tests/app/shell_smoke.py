#!/usr/bin/env python3
"""Smoke test of the real program under an X server (run inside xvfb-run and dbus-run-session).

    shell_smoke.py <kelvorin> <built test page folder> <drag source program> <the maker's host>
                   <screenshot program> [scenario ...]

Starts a window manager, then the program several times with the test page served through
KELVORIN_UI_DIR, reads what the page reports in the window titles, closes windows as a user does
(Alt+F4 through the window manager) and checks exit codes and the window-state file. Then the
program with its own interface: the menu's open dialog (a picture of it is kept in a temporary
folder, whose path is printed) and a picture dropped on the window. What the program writes is
read too: no run may log a GTK warning or critical. And what the window shows before a page
paints, and a list's pop-up, are read from the screen.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

PROGRAM, PAGE, DRAG_SOURCE, SITE, SCREENSHOT = sys.argv[1:6]
PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "source")
failures = []
started = []
WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \("kelvorin" "Kelvorin"\)\s+(\d+)x(\d+)')
# What GTK and its libraries log when the program misuses them.
GTK_COMPLAINT = re.compile(r"\b(Gtk|Gdk|GdkPixbuf|GLib|GLib-GObject|GLib-GIO|Pango|Atk)-(WARNING|CRITICAL)\b")
STYLE_SHEET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "src", "style.css")


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def windows():
    """The program's top-level windows that have a title: [(title, id, width, height)]."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=10).stdout
    found = []
    for line in out.splitlines():
        m = WINDOW_LINE.match(line)
        # GTK's hidden 10 x 10 leader window carries the application's name; it is no window of ours.
        if m and (m.group(3), m.group(4)) != ("10", "10"):
            found.append((m.group(2), m.group(1), int(m.group(3)), int(m.group(4))))
    return found


def wait_for(predicate, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        hit = predicate(windows())
        if hit:
            return hit
        time.sleep(0.2)
    return None


def titled(prefix):
    return lambda ws: next((w for w in ws if w[0].startswith(prefix)), None)


def press(window_id, key):
    try:
        subprocess.run(["xdotool", "windowactivate", "--sync", window_id], timeout=10, capture_output=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], timeout=10, capture_output=True)
    except subprocess.TimeoutExpired:
        print(f"xdotool timed out on {window_id}", flush=True)


def close(window_id):
    press(window_id, "alt+F4")


class Run:
    """The program with the test page playing the scenario, or with its own interface for None."""

    def __init__(self, scenario, config, **env):
        # The web view's own storage goes beside the test's configuration, not into the user's folders.
        environment = dict(os.environ, XDG_CONFIG_HOME=config, NO_AT_BRIDGE="1",
                           GTK_A11Y="none", XDG_DATA_HOME=os.path.join(config, "data"),
                           XDG_CACHE_HOME=os.path.join(config, "cache"))
        environment.pop("KELVORIN_NO_WINDOW_STATE", None)
        environment.pop("KELVORIN_UI_DIR", None)
        self.folder = None
        if scenario is not None:
            self.folder = tempfile.mkdtemp(prefix="kelvorin-page-")
            shutil.copytree(PAGE, self.folder, dirs_exist_ok=True)
            with open(os.path.join(self.folder, "scenario.json"), "w") as f:
                json.dump({"name": scenario, "folder": config, "site": SITE}, f)
            environment["KELVORIN_UI_DIR"] = self.folder
        environment.update(env)
        self.name = scenario or "the program's own interface"
        self.complaints = []
        self.process = subprocess.Popen([PROGRAM], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, errors="replace")
        started.append(self.process)
        # Passed on as it comes, and kept where GTK complains.
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            print(line, end="", flush=True)
            if GTK_COMPLAINT.search(line) or "Failed to set text from markup" in line:
                self.complaints.append(line.strip())

    def finish(self, seconds=15):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "still running"
        finally:
            self.reader.join(timeout=10)
            check(not self.complaints, f"{self.name}: GTK logs no warning or critical ({self.complaints[:3]})")
            if self.folder is not None:
                shutil.rmtree(self.folder, ignore_errors=True)


def state_file(config):
    return os.path.join(config, "Kelvorin", ".window-state.json")


def start_window_manager():
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 10
    while time.time() < end:
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        if "window id" in out:
            break
        time.sleep(0.1)
    return wm


def install_browser(config):
    """A stand-in for the user's browser: writes the address it was given to a file."""
    opened = os.path.join(config, "opened.txt")
    script = os.path.join(config, "browser.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf %s "$1" > "{opened}"\n')
    os.chmod(script, 0o755)
    os.makedirs(os.path.join(config, "data", "applications"))
    with open(os.path.join(config, "data", "applications", "kelvorin-test-browser.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Test browser\nExec={script} %u\n"
                "MimeType=x-scheme-handler/https;\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=kelvorin-test-browser.desktop\n")
    return opened


def basic(config):
    opened = install_browser(config)
    run = Run("basic", config)
    main = wait_for(lambda ws: titled("2")(ws) or titled("failed")(ws))
    check(main is not None, "the page sets the title from init through the bridge")
    if main is None:
        run.finish(1)
        return
    title, wid, width, height = main
    check(title == "29 refused-ok open-ok off-ok event-ok undecorated-ok csp-ok storage-ok",
          f"the page's checks pass (title {title!r})")
    for _ in range(50):
        if os.path.exists(opened):
            break
        time.sleep(0.1)
    try:
        with open(opened) as f:
            address = f.read()
    except OSError:
        address = None
    check(address == f"https://{SITE}/kelvorin/help", f"the opener hands the maker's page to the browser ({address!r})")
    check((width, height) == (1440, 900), f"main opens at 1440 x 900 (got {width} x {height})")
    hints = subprocess.run(["xprop", "-id", wid, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    check("minimum size: 960 by 600" in hints, "main's minimum size is 960 x 600")
    stranger = wait_for(titled("stranger"), 10)
    time.sleep(1.5)
    stranger = titled("stranger")(windows())
    check(stranger is not None and stranger[0] == "stranger",
          f"a window the shell doesn't know may ask for nothing (title {stranger and stranger[0]!r})")
    preview = wait_for(titled("preview-ready"), 10)
    check(preview is not None, "the page opens the preview window, which has main's grants")
    if preview:
        close(preview[1])
        time.sleep(1)
        check(run.process.poll() is None and titled("29")(windows()) is not None,
              "closing the preview window leaves the program running")
    close(wid)
    check(run.finish() == 0, "closing main (the page asked, then destroyed it) ends the program with 0, stranger still open")
    try:
        with open(state_file(config)) as f:
            kept = json.load(f)["main"]
        check(kept["width"] == 1440 and kept["height"] == 900 and kept["maximized"] is False,
              f"the window state is kept ({kept})")
    except (OSError, ValueError, KeyError) as error:
        check(False, f"the window state is kept ({error})")


def no_state(config):
    # Two instances at once: the program is not a single-instance application.
    runs = [Run("ready", config, KELVORIN_NO_WINDOW_STATE=""), Run("ready", config, KELVORIN_NO_WINDOW_STATE="")]
    ready = wait_for(lambda ws: [w for w in ws if w[0] == "ready"] if len([w for w in ws if w[0] == "ready"]) == 2 else None)
    check(ready is not None, "two instances run side by side with KELVORIN_NO_WINDOW_STATE empty")
    for window in ready or []:
        close(window[1])
    check([run.finish() for run in runs] == [0, 0], "closing each main ends its program with 0")
    check(not os.path.exists(os.path.join(config, "Kelvorin")), "with KELVORIN_NO_WINDOW_STATE empty no state is written")


def maximized(config):
    run = Run("maximize", config)
    hit = wait_for(lambda ws: titled("maximized")(ws) or titled("failed")(ws))
    check(hit is not None and hit[0] == "maximized-on", f"the page maximises its window ({hit and hit[0]!r})")
    if hit:
        close(hit[1])
    check(run.finish() == 0, "closing the maximised main ends the program with 0")
    try:
        with open(state_file(config)) as f:
            kept = json.load(f)["main"]
        check(kept["maximized"] is True and (kept["width"], kept["height"]) == (1440, 900),
              f"a maximised window keeps its size from before ({kept})")
    except (OSError, ValueError, KeyError) as error:
        check(False, f"a maximised window keeps its size from before ({error})")
    run = Run("report", config)
    hit = wait_for(titled("maximized"))
    check(hit is not None and hit[0] == "maximized true", f"a window maximised at exit opens maximised ({hit and hit[0]!r})")
    if hit:
        close(hit[1])
    check(run.finish() == 0, "and closes with 0")


def dialogs(config):
    run = Run("dialogs", config, KELVORIN_NO_WINDOW_STATE="1")
    steps = (("Smoke open", "Escape"), ("Smoke save", "Return"), ("Kelvorin", "Escape"))
    for waiting, (title, key) in zip(("waiting-open", "waiting-save", "waiting-confirm"), steps):
        dialog = wait_for(lambda ws: titled(waiting)(ws) and next((w for w in ws if w[0] == title), None), 15)
        check(dialog is not None, f"the page's question {title!r} shows as a native dialog")
        if dialog is None:
            run.finish(1)
            return
        press(dialog[1], key)
    expected = f"dialogs null {config}/out.kelvorin false"
    done = wait_for(titled("dialogs"), 15)
    check(done is not None and done[0] == expected,
          f"cancelled open gives null, save gives the path, a cancelled confirm false ({done and done[0]!r})")
    if done:
        close(done[1])
    check(run.finish() == 0, "and the program ends with 0")


def xdo(*args):
    subprocess.run(["xdotool", *args], timeout=10, capture_output=True)


def drag_files(target, paths):
    """Drags the files from another program's window onto the target window as a user does (XDND);
    gives the drag source's process, to end once the drop is seen, or None when it did not come up."""
    source = subprocess.Popen([DRAG_SOURCE, *paths])
    started.append(source)
    wait_for(lambda ws: next((w for w in ws if w[0] == "drag-source"), None), 10)
    out = subprocess.run(["xdotool", "search", "--name", "^drag-source$"], capture_output=True, text=True).stdout.split()
    check(target is not None and bool(out), "the drop target and the drag source are up")
    if not (target and out):
        return source
    xdo("windowmove", "--sync", out[0], "0", "0")
    geometry = subprocess.run(["xdotool", "getwindowgeometry", target[1]], capture_output=True, text=True).stdout
    m = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
    tx, ty = (int(m.group(1)) + 700, int(m.group(2)) + 400) if m else (900, 500)
    xdo("mousemove", "--sync", "100", "100")
    xdo("mousedown", "1")
    for step in range(1, 11):
        xdo("mousemove", "--sync", str(100 + (tx - 100) * step // 10), str(100 + (ty - 100) * step // 10))
        time.sleep(0.05)
    time.sleep(0.3)
    xdo("mouseup", "1")
    return source


def drops(config):
    run = Run("drops", config, KELVORIN_NO_WINDOW_STATE="1")
    target = wait_for(titled("waiting-drop"))
    paths = [os.path.join(config, "a b.png"), os.path.join(config, "c.kelvorin")]
    source = drag_files(target, paths)
    if target:
        done = wait_for(titled("drop "), 10)
        expected = "drop enter,over,drop " + json.dumps(paths, separators=(",", ":"))
        check(done is not None and done[0] == expected,
              f"dropped files reach the page with all their paths in one drop ({done and done[0]!r})")
        if done:
            close(done[1])
    source.terminate()
    source.wait(timeout=10)
    check(run.finish() == 0, "and the program ends with 0")


def framed_geometry(window_id):
    """The window's place and size on the screen with the window manager's frame: (x, y, width, height)."""
    out = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True, timeout=10).stdout
    names = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    values = dict(re.findall(rf"^\s*({'|'.join(names)}):\s+(-?\d+)", out, re.M))
    x, y, width, height = (int(values.get(name, 0)) for name in names)
    out = subprocess.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"],
                         capture_output=True, text=True, timeout=10).stdout
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
    left, right, top, bottom = (int(g) for g in m.groups()) if m else (0, 0, 0, 0)
    return x - left, y - top, width + left + right, height + top + bottom


def png_size(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError:
        return None
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def png_pixels(path):
    """The pixels of a PNG as the screenshot program writes them (8-bit RGB or RGBA): rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, kind = 8, b"", 0, 0, 2
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        name, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if name == b"IHDR":
            width, height, kind = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big"), body[9]
        elif name == b"IDAT":
            idat += body
        pos += 12 + length
    n = 4 if kind == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * n, [], bytearray(width * n)
    for y in range(height):
        kind_of_filter, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = previous[i]
            c = previous[i - n] if i >= n else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * n:x * n + 3]) for x in range(width)])
        previous = line
    return rows


def shot(x, y, width, height, keep=None):
    """The screen's pixels in a rectangle, or None when it can't be read; `keep` names a picture of it to keep."""
    with tempfile.TemporaryDirectory(prefix="kelvorin-shot-") as folder:
        path = keep or os.path.join(folder, "shot.png")
        subprocess.run([SCREENSHOT, path, str(x), str(y), str(width), str(height)], timeout=20, capture_output=True)
        return png_pixels(path) if png_size(path) == (width, height) else None


def interface_background():
    with open(STYLE_SHEET) as f:
        value = re.search(r"--bg0:\s*#([0-9a-fA-F]{6})", f.read()).group(1)
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


def viewable_geometry(window_id):
    """The window's place and size on the screen while it is viewable, else None."""
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True, timeout=10).stdout
    if "IsViewable" not in info:
        return None
    names = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    values = dict(re.findall(rf"^\s*({'|'.join(names)}):\s+(-?\d+)", info, re.M))
    return tuple(int(values.get(name, 0)) for name in names)


def viewable_toplevels():
    """The screen's viewable top-level windows (frames and pop-ups alike): {id: (x, y, width, height)}."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=10).stdout
    found = {}
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M):
        geometry = viewable_geometry(wid)
        if geometry is not None:
            found[wid] = geometry
    return found


def first_paint(config):
    """From the moment it shows until a page paints, the window shows the interface's background."""
    run = Run("blank", config, KELVORIN_NO_WINDOW_STATE="1")
    background = interface_background()
    pictures, settled = [], 0
    end = time.time() + 30
    while time.time() < end and settled < 2:
        main = next((w for w in windows() if w[0] in ("Kelvorin", "blank")), None)
        if main is None:
            time.sleep(0.02)
            continue
        geometry = viewable_geometry(main[1])
        if geometry is None:
            time.sleep(0.02)
            continue
        x, y, width, height = geometry
        # The middle and a corner of the window: what the user sees of it at once.
        for left, top in ((x + width // 2 - 40, y + height // 2 - 40), (x, y)):
            pixels = shot(left, top, 80, 80)
            if pixels is not None:
                pictures.append({p for row in pixels for p in row})
        if main[0] == "blank":
            settled += 1
    check(len(pictures) >= 4, f"the window was read from the screen as it started ({len(pictures)} pictures)")
    off = [sorted(colors)[:3] for colors in pictures
           if any(max(abs(c - b) for c, b in zip(color, background)) > 3 for color in colors)]
    check(not off, f"the window shows the interface's background {background} before the page paints (saw {off[:2]})")
    main = titled("blank")(windows())
    if main:
        close(main[1])
    check(run.finish() == 0, "and the program ends with 0")


def new_toplevel(before, tries=50):
    """The largest viewable top-level window that wasn't there before, once one shows (or None)."""
    for _ in range(tries):
        new = {wid: g for wid, g in viewable_toplevels().items() if wid not in before and g[2] > 20 and g[3] > 20}
        if new:
            return max(new.values(), key=lambda g: g[2] * g[3])
        time.sleep(0.1)
    return None


def open_list(scenario, config, what):
    """Runs the page's list scenario and clicks its list: (run, main window, window geometry, pop-up), the last
    three None when it went wrong."""
    run = Run(scenario, config, KELVORIN_NO_WINDOW_STATE="1")
    main = wait_for(lambda ws: titled(scenario + " ")(ws) or titled("failed")(ws))
    shown = main is not None and main[0].startswith(scenario + " ")
    check(shown, f"the page shows {what} ({main and main[0]!r})")
    if not shown:
        run.finish(1)
        return run, None, None, None
    left, top, width, height, ratio = (float(v) for v in main[0].split()[1:])
    window = viewable_geometry(main[1])
    before = viewable_toplevels()
    xdo("mousemove", "--sync", str(int(window[0] + (left + width / 2) * ratio)), str(int(window[1] + (top + height / 2) * ratio)))
    xdo("click", "1")
    popup = new_toplevel(before)
    check(popup is not None, f"a click on {what} opens its pop-up")
    return run, main, window, popup


def option_list(config):
    """A list's pop-up: inside the window, dark, its group titles as written, its options chosen."""
    run, main, window, popup = open_list("options", config, "the list")
    if main is None:
        return
    wx, wy, ww, wh = window
    if popup is not None:
        px, py, pw, ph = popup
        check(px >= wx and px + pw <= wx + ww, f"the pop-up stays inside the window ({popup} in {(wx, wy, ww, wh)})")
        # Kept after the test: a picture of the pop-up as the user sees it.
        kept = os.path.join(tempfile.mkdtemp(prefix="kelvorin-shots-"), "option-list.png")
        pixels = shot(px, py, pw, ph, kept)
        print(f"the option list's picture: {kept}", flush=True)
        check(pixels is not None, "a picture of the pop-up is read from the screen")
        if pixels is not None:
            light = sum(1 for row in pixels for (r, g, b) in row if 0.2126 * r + 0.7152 * g + 0.0722 * b > 160)
            share = light / (pw * ph)
            check(share < 0.25, f"the pop-up is dark like the interface ({share:.0%} of it light)")
        # From the chosen first row, past the group title, to the last option.
        for key in ("Down", "Down", "Return"):
            xdo("key", key)
            time.sleep(0.2)
        done = wait_for(titled("chose "), 10)
        check(done is not None and done[0] == "chose ecm", f"the option under the second group title is chosen ({done and done[0]!r})")
    close(main[1])
    check(run.finish() == 0, "and the program ends with 0")


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def edge_list(config):
    """A side panel's list by the window's right edge: its pop-up stays inside, a tooltip covers none of its rows."""
    run, main, window, popup = open_list("edge", config, "the list by the edge")
    if main is None:
        return
    wx, wy, ww, wh = window
    if popup is not None:
        px, py, pw, ph = popup
        check(px >= wx and px + pw <= wx + ww, f"the pop-up of a list by the edge stays inside the window ({popup} in {(wx, wy, ww, wh)})")
        # The pointer rests on the second of the four rows: its tooltip comes, and covers no row.
        shown = set(viewable_toplevels())
        xdo("mousemove", "--sync", str(px + pw // 2), str(py + ph * 3 // 8))
        tip = new_toplevel(shown, 40)
        check(tip is not None, "an option's tooltip shows while the pointer rests on it")
        if tip is not None:
            kept = os.path.join(tempfile.mkdtemp(prefix="kelvorin-shots-"), "option-tooltip.png")
            everything = (min(tip[0], px), min(tip[1], py), max(tip[0] + tip[2], px + pw), max(tip[1] + tip[3], py + ph))
            shot(everything[0], everything[1], everything[2] - everything[0], everything[3] - everything[1], kept)
            print(f"the list and its tooltip: {kept}", flush=True)
            check(not overlap(tip, popup), f"the tooltip lies beside the list's rows, not over them ({tip} and {popup})")
        xdo("key", "Escape")
        time.sleep(0.3)
    close(main[1])
    check(run.finish() == 0, "and the program ends with 0")


UNTITLED = "Untitled — Kelvorin"


def the_program(config):
    """The program with its own interface, once it has started with its blank picture (or None)."""
    run = Run(None, config, KELVORIN_NO_WINDOW_STATE="1")
    main = wait_for(titled("Untitled"), 30)
    check(main is not None and main[0] == UNTITLED,
          f"the program's own interface starts on a blank picture, named in the title ({main and main[0]!r})")
    return run, main


def open_picture(main, keys):
    """Gives Open picture… with these keys; the native open dialog once it shows (or None)."""
    for key in keys:
        press(main[1], key)
    return wait_for(lambda ws: next((w for w in ws if w[0] == "Open a picture"), None), 15)


# Alt+F opens File on its first item; Open picture… comes third.
FROM_THE_MENU = ("alt+f", "Down", "Down", "Return")


def open_dialog(config):
    run, main = the_program(config)
    if main is None:
        run.finish(1)
        return
    dialog = open_picture(main, FROM_THE_MENU)
    check(dialog is not None, "File ▸ Open picture… shows the native open dialog \"Open a picture\"")
    if dialog is None:
        run.finish(1)
        return
    # Kept after the test: a picture of the dialog as the user sees it.
    shots = tempfile.mkdtemp(prefix="kelvorin-shots-")
    shot = os.path.join(shots, "open-a-picture.png")
    x, y, width, height = framed_geometry(dialog[1])
    time.sleep(1)  # the dialog lists its folder after it shows
    subprocess.run([SCREENSHOT, shot, str(x), str(y), str(width), str(height)], timeout=20)
    check(png_size(shot) == (width, height), f"a picture of the open dialog ({width} x {height}) is saved")
    print(f"the open dialog's picture: {shot}", flush=True)
    press(dialog[1], "Escape")
    gone = wait_for(lambda ws: not any(w[0] == "Open a picture" for w in ws) and ws, 10)
    time.sleep(0.5)
    check(gone is not None and [w[0] for w in windows()] == [UNTITLED],
          "cancelling the open dialog closes it and opens nothing")
    # Chosen this time: the path typed into the dialog's location field.
    picture = os.path.join(config, "chosen picture.png")
    shutil.copy(os.path.join(PICTURES, "bilevel.png"), picture)
    dialog = open_picture(main, ("ctrl+o",))
    check(dialog is not None, "Ctrl+O shows the open dialog too")
    if dialog:
        press(dialog[1], "ctrl+l")
        xdo("type", "--delay", "20", picture)
        time.sleep(0.5)
        press(dialog[1], "Return")
        done = wait_for(titled("chosen picture.png"), 20)
        check(done is not None and done[0] == "chosen picture.png — Kelvorin",
              f"the chosen picture opens and names the window ({done and done[0]!r})")
    close(main[1])
    check(run.finish() == 0, "closing the window ends the program with 0")


def real_drop(config):
    run, main = the_program(config)
    if main is None:
        run.finish(1)
        return
    # Two pictures dropped at once: the first opens.
    pictures = [os.path.join(config, "dropped picture.png"), os.path.join(config, "second.png")]
    for picture, copied in zip(pictures, ("bilevel.png", "grey-alpha.png")):
        shutil.copy(os.path.join(PICTURES, copied), picture)
    source = drag_files(main, pictures)
    done = wait_for(titled("dropped picture.png"), 10)
    source.terminate()
    source.wait(timeout=10)
    check(done is not None and done[0] == "dropped picture.png — Kelvorin",
          f"the first of two pictures dropped on the window opens and names it ({done and done[0]!r})")
    close(main[1])
    check(run.finish() == 0, "closing the window ends the program with 0")


def main():
    wm = start_window_manager()
    try:
        scenarios = (basic, no_state, maximized, dialogs, drops, first_paint, option_list, edge_list, open_dialog, real_drop)
        # Names after the arguments run those scenarios only, while working on one.
        chosen = sys.argv[6:]
        for scenario in (s for s in scenarios if not chosen or s.__name__ in chosen):
            # The web view's helper processes may still be writing their caches as a scenario ends.
            with tempfile.TemporaryDirectory(prefix="kelvorin-config-", ignore_cleanup_errors=True) as config:
                scenario(config)
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
        wm.terminate()
        wm.wait(timeout=10)
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
