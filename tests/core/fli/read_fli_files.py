"""An independent reader of the AFLI, FLI Designer and Blackmail FLI files, from their published layouts.

    read_fli_files.py FILE.EXT OUT.raw [FILE.EXT OUT.raw ...]

Each file is loaded into a 64 KB memory at its load address and shown as the C64 shows FLI: one
screen a raster line (screen y mod 8 at $4000 + $400 (y mod 8) for lines 0-196; lines 197-199 keep
line 196's colours), the bitmap at $6000, multicolour colour RAM at $3C00 and a background a line at
$3B00 (Blackmail only; the others show black). OUT.raw is the picture's C64 colour numbers, one byte
a pixel, row by row: 320 x 200 hires, 160 x 200 multicolour, the FLI bug's columns as the data
holds them.
"""
import os
import sys

# extension: (load address, size, multicolour, line backgrounds)
KINDS = {
    "afl": (0x4000, 16385, False, False),
    "fli": (0x3C00, 17409, True, False),
    "bml": (0x3B00, 17474, True, True),
}


def decode(data, kind):
    load, size, multicolour, backgrounds = kind
    if len(data) != size or data[0] | data[1] << 8 != load:
        raise ValueError(f"{len(data)} bytes at ${data[0] | data[1] << 8:04X}, expected {size} at ${load:04X}")
    memory = bytearray(65536)
    memory[load:load + size - 2] = data[2:]
    width = 160 if multicolour else 320
    out = bytearray(width * 200)
    for y in range(200):
        line = min(y, 196)
        screen = 0x4000 + 0x400 * (line % 8) + 40 * (line // 8)
        background = memory[0x3B00 + y] & 15 if backgrounds else 0
        for column in range(40):
            hi, lo = memory[screen + column] >> 4, memory[screen + column] & 15
            ram = memory[0x3C00 + 40 * (y // 8) + column] & 15
            byte = memory[0x6000 + 320 * (y // 8) + 8 * column + y % 8]
            if multicolour:
                for k in range(4):
                    out[y * width + 4 * column + k] = (background, hi, lo, ram)[byte >> (6 - 2 * k) & 3]
            else:
                for k in range(8):
                    out[y * width + 8 * column + k] = hi if byte >> (7 - k) & 1 else lo
    return out


def main(args):
    if len(args) % 2 or not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path, out in zip(args[::2], args[1::2]):
        ext = os.path.splitext(path)[1][1:].lower()
        with open(path, "rb") as f:
            picture = decode(f.read(), KINDS[ext])
        with open(out, "wb") as f:
            f.write(picture)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
