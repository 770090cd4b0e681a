"""Reads the picture exports with Pillow, as any other program would.

    read_exports.py show FILE [FILE ...]
        One line per file: its name, format, width, height, frame count, its "Kelvorin" text (or
        "-") and its pixel aspect (or "-"), tab-separated. The RGB pixels of the first frame are
        written to FILE.rgb.
    read_exports.py enlarge IN OUT AX AY
        Saves IN enlarged AX times across and AY times down (nearest neighbour) as the PNG OUT,
        without any of IN's text.
"""
import sys

from PIL import Image


def show(paths):
    for path in paths:
        with Image.open(path) as image:
            note = image.info.get("Kelvorin", "-")
            aspect = image.info.get("aspect")
            aspect = "-" if aspect is None else f"{aspect[0]},{aspect[1]}"
            frames = getattr(image, "n_frames", 1)
            fields = [path.rsplit("/", 1)[-1], image.format, str(image.width), str(image.height), str(frames), note,
                      aspect]
            print("\t".join(fields))
            with open(path + ".rgb", "wb") as out:
                out.write(image.convert("RGB").tobytes())


def enlarge(source, target, ax, ay):
    with Image.open(source) as image:
        big = image.convert("RGB").resize((image.width * ax, image.height * ay), Image.NEAREST)
    big.save(target, "PNG")


def main(argv):
    if len(argv) >= 3 and argv[1] == "show":
        show(argv[2:])
    elif len(argv) == 6 and argv[1] == "enlarge":
        enlarge(argv[2], argv[3], int(argv[4]), int(argv[5]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
