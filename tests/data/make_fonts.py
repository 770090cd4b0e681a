#!/usr/bin/python3
"""Writes the font fixtures of the text tool's tests into fonts/.

Every fixture is a small real TrueType font (fontTools' FontBuilder) with one square glyph; those
that test naming get a naming table packed by hand here, so records keep the order, the languages
and the bytes the tests need (fontTools would sort and re-encode them). Run it again only to change
the fixtures; the tests read the committed files and need no Python.
"""
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.ttCollection import TTCollection

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fonts")

MAC, WIN = 1, 3
US, GERMAN = 0x0409, 0x0407


def square_font(family="Square Test", style="Regular", side=1000):
    """upem 1000, ascender 1000, descender 0: at size s one em is s pixels each way. The square
    (`side` units wide, the em tall) starts at the pen; "A" and "B" map to it, every other
    character to the empty .notdef. Every glyph advances one em."""
    fb = FontBuilder(1000, isTTF=True)
    fb.updateHead(created=0, modified=0)  # the same bytes on every run
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder([".notdef", "square"])
    fb.setupCharacterMap({0x41: "square", 0x42: "square"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((0, 1000))
    pen.lineTo((side, 1000))
    pen.lineTo((side, 0))
    pen.closePath()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "square": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (1000, 0), "square": (1000, 0)})
    fb.setupHorizontalHeader(ascent=1000, descent=0, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=1000, sTypoDescender=0, sTypoLineGap=0, usWinAscent=1000, usWinDescent=0)
    fb.setupPost()
    return fb.font


def name_table(records):
    """records: (platform, language, name id, raw bytes or text), kept in this order. Text is encoded
    as the platform would (Mac Roman bytes as given, Windows UTF-16 big-endian)."""
    storage = b""
    packed = b""
    for platform, language, name_id, value in records:
        raw = value if isinstance(value, bytes) else value.encode("utf-16-be" if platform == WIN else "latin-1")
        encoding = 1 if platform == WIN else 0
        packed += struct.pack(">HHHHHH", platform, encoding, language, name_id, len(raw), len(storage))
        storage += raw
    header = struct.pack(">HHH", 0, len(records), 6 + len(packed))
    return header + packed + storage


def with_names(records):
    font = square_font()
    table = DefaultTable("name")
    table.data = name_table(records)
    font["name"] = table
    return font


def save(name, font):
    font.save(os.path.join(HERE, name))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# One file per naming case; the tests hold the label each must give.
NAMING = {
    "mac-only.ttf": [(MAC, 0, 1, b"Caf\x8e Cr\xe8me")],
    "mac-then-german.ttf": [(MAC, 0, 1, "Mac Family"), (WIN, GERMAN, 1, "Windows Familie")],
    "german-then-mac.ttf": [(WIN, GERMAN, 1, "Windows Familie"), (MAC, 0, 1, "Mac Family")],
    "german-then-us.ttf": [(WIN, GERMAN, 1, "Deutsch"), (WIN, US, 1, "English")],
    "us-then-german.ttf": [(WIN, US, 1, "English"), (WIN, GERMAN, 1, "Deutsch")],
    "two-us.ttf": [(WIN, US, 1, "First"), (WIN, US, 1, "Second")],
    "mac-other-language.ttf": [(MAC, 2, 1, "Deutsch Mac"), (MAC, 0, 1, "Mac English")],
    "other-platform.ttf": [(0, 0, 1, "Unicode Platform")],
    "typographic.ttf": [(WIN, US, 1, "Family One"), (WIN, US, 16, "Typo Family"), (WIN, US, 2, "Bold"),
                        (WIN, US, 17, "Semibold")],
    "blank-top.ttf": [(MAC, 0, 1, "Hidden"), (WIN, US, 1, " \t "), (WIN, US, 2, "Regular")],
    "padded.ttf": [(WIN, US, 1, "\u3000 Padded Sans  "), (WIN, US, 2, " Italic\n")],
    "style-regular.ttf": [(WIN, US, 1, "Styled"), (WIN, US, 2, "Regular")],
    "style-lower.ttf": [(WIN, US, 1, "Styled"), (WIN, US, 2, "regular")],
    "style-upper.ttf": [(WIN, US, 1, "Styled"), (WIN, US, 2, "REGULAR")],
    "style-italic.ttf": [(WIN, US, 1, "Styled"), (WIN, US, 2, "Italic")],
    "style-only.ttf": [(WIN, US, 2, "Bold")],
    "utf16.ttf": [(WIN, US, 1, "Sm\u00f6rg".encode("utf-16-be") + b"\xd8\x00" + "\U0001F600".encode("utf-16-be") + b"!")],
    # Names that sort by their lower case, and one equal to another but for case.
    "eclair.ttf": [(WIN, US, 1, "\u00c9clair")],
    "ebene.ttf": [(WIN, US, 1, "\u00e9b\u00e8ne")],
    "ezard.ttf": [(WIN, US, 1, "\u00e9zard")],
    "styled-caps.ttf": [(WIN, US, 1, "STYLED")],
    # A record whose string runs past the table.
    "record-past-end.ttf": [(WIN, US, 1, "Cut")],
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, records in NAMING.items():
        font = with_names(records)
        if name == "record-past-end.ttf":
            data = bytearray(font["name"].data)
            data[6 + 8:6 + 10] = struct.pack(">H", 400)  # the string's length, far past the storage
            font["name"].data = bytes(data)
        save(name, font)

    save("square.ttf", square_font())
    # The faces of the collection tell themselves apart by their squares' widths; the first has no
    # naming table.
    faces = [square_font("Unnamed", side=1000), square_font("Collected", "Bold", side=800),
             square_font("Collected", "Italic", side=600)]
    del faces[0]["name"]
    collection = TTCollection()
    collection.fonts = faces
    collection.save(os.path.join(HERE, "three.ttc"))

    # Collections by hand: face counts 0, 1 and 100, every offset at one face's table directory.
    single = open(os.path.join(HERE, "square.ttf"), "rb").read()
    for count, name in ((0, "count0.ttc"), (1, "count1.ttc"), (100, "count100.ttc")):
        header = b"ttcf" + struct.pack(">HHI", 1, 0, count)
        offsets_end = 12 + 4 * count
        face = relocated(single, offsets_end)
        write(name, header + struct.pack(">%dI" % count, *([offsets_end] * count)) + face)

    write("eleven.ttf", single[:11])
    short_name = with_names([])
    short_name["name"].data = b"\x00\x00\x00\x01\x00"
    save("five-byte-name.ttf", short_name)


def relocated(font_bytes, base):
    """A single font's bytes with every table offset moved by `base`, to sit after a collection header."""
    data = bytearray(font_bytes)
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        at = 12 + 16 * i + 8
        offset = struct.unpack(">I", data[at:at + 4])[0]
        data[at:at + 4] = struct.pack(">I", offset + base)
    return bytes(data)


if __name__ == "__main__":
    main()
