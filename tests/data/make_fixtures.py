#!/usr/bin/python3
"""Writes the source-picture fixtures and what Pillow decodes from each.

For every decoder fixture NAME the file NAME.rgba holds Pillow's decoding: the width and height as
32-bit little-endian numbers, then 8-bit RGBA pixels row by row. logo.png, the charset logo's
picture, is read by the engine's own decoder and has none. Run it again only to change the
fixtures (`make_fixtures.py logo` writes the logo alone); the tests read the committed files and
need no Python.
"""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageOps

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "source")
W, H = 23, 17


def rgba_picture():
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            a = 255
            if x == 0:
                a = 0
            elif y == H - 1:
                a = (x * 11) % 256
            im.putpixel((x, y), ((x * 11) % 256, (y * 15) % 256, ((x + y) * 7) % 256, a))
    return im


def save(name, im, **options):
    path = os.path.join(HERE, name)
    im.save(path, **options)
    return path


def write_expected(path, decoded):
    decoded = decoded.convert("RGBA")
    with open(path + ".rgba", "wb") as f:
        f.write(struct.pack("<II", decoded.width, decoded.height))
        f.write(decoded.tobytes())


# What turns a picture stored with each EXIF orientation upright, as ImageOps.exif_transpose does.
EXIF_TRANSPOSE = {
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_270,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_90,
}


def exif_with_orientation(value):
    exif = Image.Exif()
    exif[0x0112] = value
    return exif.tobytes()


def logo_picture():
    """Black block letters "C64" on white, 320 x 200, their corners rounded and their strokes off
    the 8 x 8 grid so that their cells need a few dozen glyphs."""
    im = Image.new("RGB", (320, 200), "white")
    draw = ImageDraw.Draw(im)
    black = (0, 0, 0)
    top, bottom, stroke = 43, 157, 21
    # C
    draw.rounded_rectangle((29, top, 109, bottom), radius=27, fill=black)
    draw.rounded_rectangle((29 + stroke, top + stroke, 109 - stroke, bottom - stroke), radius=9, fill="white")
    draw.rectangle((75, top + 37, 110, bottom - 37), fill="white")
    # 6
    draw.rounded_rectangle((123, top, 199, bottom), radius=27, fill=black)
    draw.rounded_rectangle((123 + stroke, top + stroke, 199 - stroke, 93), radius=9, fill="white")
    draw.rectangle((165, top + stroke, 200, 93), fill="white")
    draw.rounded_rectangle((123 + stroke, 112, 199 - stroke, bottom - stroke), radius=9, fill="white")
    # 4
    draw.polygon([(213, 122), (262, top), (283, top), (234, 122)], fill=black)
    draw.rectangle((213, 109, 293, 128), fill=black)
    draw.rectangle((259, 81, 279, bottom), fill=black)
    return im


def main(which):
    os.makedirs(HERE, exist_ok=True)
    if "logo" in which or not which:
        save("logo.png", logo_picture())
    if which and "decoders" not in which:
        return
    src = rgba_picture()

    for name, im, options in [
        ("rgba.png", src, {}),
        ("palette.png", src.convert("RGB").quantize(16), {"transparency": bytes([0, 128] + [255] * 14)}),
        ("picture.gif", src.convert("RGB").quantize(32), {"transparency": 3}),  # interlaced
        ("flat.gif", src.convert("RGB").quantize(32), {"interlace": False}),
        ("grey-alpha.png", src.convert("LA"), {}),
        ("bilevel.png", src.convert("1"), {}),
        ("palette.bmp", src.convert("RGB").quantize(16), {}),
        ("progressive.jpg", src.convert("RGB"), {"progressive": True, "quality": 90}),
        ("picture.bmp", src.convert("RGB"), {}),
        ("picture.webp", src, {"lossless": True, "exact": True}),
        ("picture.tiff", src, {"compression": "tiff_lzw"}),
        ("palette.tiff", src.convert("RGB").quantize(16), {}),
        ("picture.tga", src, {"compression": "tga_rle"}),
    ]:
        path = save(name, im, **options)
        write_expected(path, Image.open(path))

    # 16-bit grey: Pillow keeps the 16-bit samples; the expected 8-bit value is the high byte.
    grey = Image.new("I;16", (W, H))
    grey.putdata([(x * 2851 + y * 977) % 65536 for y in range(H) for x in range(W)])
    path = save("grey16.png", grey)
    samples = list(Image.open(path).getdata())
    eight = Image.new("L", (W, H))
    eight.putdata([v >> 8 for v in samples])
    write_expected(path, eight)

    # A quarter turn in the EXIF orientation: stored 24 x 16, shown 16 x 24.
    photo = src.convert("RGB").resize((24, 16))
    path = save("orient6.jpg", photo, quality=95, exif=exif_with_orientation(6))
    write_expected(path, ImageOps.exif_transpose(Image.open(path)))

    # The orientation tag of the other formats that carry one, TIFF both through the plain reader
    # and through libtiff's RGBA reader (a palette picture). Pillow turns a TIFF upright as it
    # loads it, and exif_transpose would turn it once more; these are lossless, so the expected
    # picture is the one written, turned once.
    for name, im, options in [
        ("orient6.webp", src.crop((0, 0, 7, 5)), {"lossless": True, "exact": True}),
        ("orient6.tiff", src.convert("RGB").crop((0, 0, 7, 5)), {}),
        ("orient8.tiff", src.convert("RGB").crop((0, 0, 7, 5)).quantize(8), {}),
    ]:
        value = int(name[6])
        path = save(name, im, exif=exif_with_orientation(value), **options)
        write_expected(path, im.convert("RGBA").transpose(EXIF_TRANSPOSE[value]))

    # Adobe's inverted CMYK.
    path = save("cmyk.jpg", src.convert("RGB").convert("CMYK"), quality=95)
    write_expected(path, Image.open(path))

    # Every orientation on a tiny PNG, so the eight transforms are checked exactly.
    tiny = src.crop((1, 1, 6, 4))
    for value in range(1, 9):
        path = save(f"orient{value}.png", tiny, exif=exif_with_orientation(value))
        write_expected(path, ImageOps.exif_transpose(Image.open(path)))


if __name__ == "__main__":
    main(sys.argv[1:])
