"""An independent decoder of SuperCPU multicolour data files, from the file's layout alone.

    decode_scpu_data.py FILE OUT

FILE is 18,000 bytes: the bitmap (8,000 bytes, 8 a cell, cells row by row, 40 a row, a byte a line
of the cell, its four two-bit codes from the left in bits 7-6, 5-4, 3-2, 1-0), the screen (1,000
bytes, a cell's code-1 colour in the high nybble, code-2 colour in the low), the colour RAM (1,000
bytes, the code-3 colour in the low nybble) and the backgrounds (8,000 bytes, 40 a line from line 0,
the code-0 colour of each 4 x 1 strip in the low nybble). OUT gets the 160 x 200 picture, a byte a
pixel (its C64 colour), row by row.
"""
import sys

BITMAP, SCREEN, COLOR_RAM, BACKGROUNDS, SIZE = 0, 8000, 9000, 10000, 18000


def decode(data):
    if len(data) != SIZE:
        raise ValueError(f"{len(data)} bytes, expected {SIZE}")
    out = bytearray(160 * 200)
    for y in range(200):
        for x in range(160):
            cell = y // 8 * 40 + x // 4
            byte = data[BITMAP + cell * 8 + y % 8]
            code = byte >> (6 - 2 * (x % 4)) & 3
            colours = (
                data[BACKGROUNDS + y * 40 + x // 4] & 15,
                data[SCREEN + cell] >> 4,
                data[SCREEN + cell] & 15,
                data[COLOR_RAM + cell] & 15,
            )
            out[y * 160 + x] = colours[code]
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        picture = decode(f.read())
    with open(argv[2], "wb") as f:
        f.write(picture)


if __name__ == "__main__":
    main(sys.argv)
