"""An independent reader of the C64 standard picture files, from their published layouts alone.

    read_standard_files.py FILE.EXT OUT.png [FILE.EXT OUT.png ...]

Each file is decoded by the layout its extension names into a picture of C64 colour numbers, one
Pillow "L" pixel a C64 pixel (320 x 200 hires, 160 x 200 multicolour), saved as OUT.png. Prints one
line per file: its name, the background and the border colour it holds ("-" where it has none).
"""
import os
import sys

from PIL import Image

# extension: (load address, size, multicolour, bitmap, screen, colour RAM, background, border)
LAYOUTS = {
    "koa": (0x6000, 10003, True, 2, 8002, 9002, 10002, None),
    "ocp": (0x2000, 10018, True, 2, 8002, 9018, 9003, 9002),
    "ipt": (0x4000, 10003, True, 2, 8002, 9002, 10002, None),
    "art": (0x2000, 9009, False, 2, 8002, None, None, 9002),
    "dd": (0x5C00, 9218, False, 1026, 2, None, None, None),
    "hed": (0x2000, 9218, False, 2, 8194, None, None, None),
    "iph": (0x4000, 9002, False, 2, 8002, None, None, None),
}


def decode(data, layout):
    load, size, multicolour, bitmap, screen, color_ram, background, border = layout
    if len(data) != size or data[0] | data[1] << 8 != load:
        raise ValueError(f"{len(data)} bytes at ${data[0] | data[1] << 8:04X}, expected {size} at ${load:04X}")
    bg = data[background] & 15 if background is not None else None
    bd = data[border] & 15 if border is not None else None
    width = 160 if multicolour else 320
    img = Image.new("L", (width, 200))
    for cell in range(1000):
        cx, cy = cell % 40, cell // 40
        hi, lo = data[screen + cell] >> 4, data[screen + cell] & 15
        ram = data[color_ram + cell] & 15 if color_ram is not None else 0
        for row in range(8):
            byte = data[bitmap + cell * 8 + row]
            y = cy * 8 + row
            if multicolour:
                for k in range(4):
                    pair = byte >> (6 - 2 * k) & 3
                    img.putpixel((cx * 4 + k, y), (bg or 0, hi, lo, ram)[pair])
            else:
                for k in range(8):
                    img.putpixel((cx * 8 + k, y), hi if byte >> (7 - k) & 1 else lo)
    return img, bg, bd


def main(args):
    if len(args) % 2 or not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path, out in zip(args[::2], args[1::2]):
        ext = os.path.splitext(path)[1][1:].lower()
        with open(path, "rb") as f:
            img, bg, bd = decode(f.read(), LAYOUTS[ext])
        img.save(out)
        print(os.path.basename(path), "-" if bg is None else bg, "-" if bd is None else bd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
