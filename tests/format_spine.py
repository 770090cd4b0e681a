#!/usr/bin/env python3
"""Keeps the format spine whole: a format is its catalogue row, its family's folder and its row of the
format table, so no engine or command-layer code compares formats by their place in the enumeration
(nor does arithmetic on it), none outside those places compares a format with a named one or switches
on formats (a fact about formats is a row field), and the conversion layer includes nothing above it.

    format_spine.py ROOT      checks the source tree under ROOT; prints each fault as FILE:LINE: text
    format_spine.py --self    checks that the rules catch the faults they are for
"""
import pathlib
import re
import sys

# A comparison of a format (or an enumeration index) by order; Format::count() is a size, not a place.
FORMAT = r"Format::(?!count\(\))[a-z0-9_]+"
ORDER = re.compile(
    rf"({FORMAT}|\.index\(\)) *(<=|>=|<|>)(?!>)|(?<![<-])(<=|>=|<|>) *({FORMAT}|Format\()")
# A comparison with one named format, or a case of a switch on formats.
NAMED_FORMAT = r"(?<![\w])(core::)?" + FORMAT
NAMED = re.compile(rf"(==|!=) *{NAMED_FORMAT}|{NAMED_FORMAT} *(==|!=)|\bcase +{NAMED_FORMAT} *:")
# Where a format may be told by its name: the catalogue's rows, the format table, and the family
# folders, whose code is their own formats'.
NAMED_ALLOWED = ("core/catalogue/", "core/formats/table.cpp")
FAMILY_FOLDERS = {"koalaspr", "fli", "flispr", "chars", "ecm", "sprites", "hires16", "pack16", "mixed", "hires240",
                  "scpu"}

# Arithmetic on an enumeration's index or on a format's enumerator.
ARITHMETIC = re.compile(r"\.index\(\) *[-+%/] *\w|\w *[-+] *" + FORMAT)

# What the conversion layer may include of the engine: the components below it.
BELOW_CONVERT = {"catalogue", "source", "color", "settings", "frame", "dither", "cells", "optimize", "layers",
                 "convert", "json", "text"}
BELOW_CONVERT_FILES = {"core/error.hpp", "core/image.hpp", "core/parallel.hpp", "core/prg/program.hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(core/[^"]+)"')


def code_of(line):
    """The line without its comment and string literals, so that text never counts as code."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def order_faults(path, text):
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        code = code_of(line)
        if "template" in code or "#include" in code:
            continue
        if ORDER.search(code) or ARITHMETIC.search(code):
            faults.append(f"{path}:{number}: compares or counts formats by their order: {line.strip()}")
    return faults


def named_faults(path, text):
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        if NAMED.search(code_of(line)):
            faults.append(f"{path}:{number}: tells a format by its name, not by a catalogue row field: {line.strip()}")
    return faults


def may_name_formats(relative):
    parts = relative.split("/")
    return relative.startswith(NAMED_ALLOWED) or (parts[0] == "core" and len(parts) > 2 and parts[1] in FAMILY_FOLDERS)


def include_faults(path, text):
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(1)
        folder = target.split("/")[1] if target.count("/") >= 2 else None
        if target in BELOW_CONVERT_FILES or folder in BELOW_CONVERT:
            continue
        faults.append(f"{path}:{number}: the conversion layer includes {target}, which stands above it")
    return faults


def check(root):
    root = pathlib.Path(root)
    faults = []
    for top in ("core", "api"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".cpp", ".hpp") or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            # The catalogue's own table checks its rows are in format order.
            if not relative.startswith("core/catalogue/"):
                faults += order_faults(relative, text)
            if not may_name_formats(relative):
                faults += named_faults(relative, text)
            if relative.startswith("core/convert/"):
                faults += include_faults(relative, text)
    return faults


def self_check():
    bad_order = [
        "if (f.index() >= Format::hiresspr && f.index() <= Format::koalafull_ntsc)",
        "return format.index() < Format(Format::ecm).index();",
        "const bool ntsc = f.index() >= Format::hiresbdr_ntsc;",
        "return tags.at(f.index() - Format::hiresspr);",
        "const bool hires = f.index() % 2 == 0;",
        "if (Format::hires < format) return;",
    ]
    good_order = [
        "for (std::size_t i = 0; i < Format::count(); ++i)",
        "if (format == Format::koala) return;",
        'out.push_back("a < Format::x");  // f.index() < 3 in a comment',
        "std::vector<Format> formats;",
        "static_cast<std::size_t>(info.family) < FORMAT_FAMILY_NAMES.size()",
        "auto p = std::make_shared<const Format>(Format::koala);",
    ]
    bad_named = [
        "if (format == Format::hiresfli) return;",
        "const bool fli = core::Format::fli != settings.format;",
        "        case Format::koalascpu: {",
        "        case core::Format::afli:",
        "return f == Format::ecm || f == Format::sprites;",
    ]
    good_named = [
        "if (info.family == FormatFamily::fli) return;",
        "case FormatFamily::bitmap: break;",
        "return OpenedFile(Format::koala, std::move(picture));",
        "const Format f = multicolor ? Format::koala : Format::hires;",
        "if (format == ImageFormat::png) return;",
        'note = "format == Format::fli";  // case Format::fli: in a comment',
    ]
    failures = []
    for rule, bad, good in ((order_faults, bad_order, good_order), (named_faults, bad_named, good_named)):
        failures += [f"not caught: {line}" for line in bad if not rule("x.cpp", line)]
        failures += [f"caught wrongly: {line}" for line in good if rule("x.cpp", line)]
    if may_name_formats("core/export/x.cpp") or may_name_formats("api/x.cpp") or may_name_formats("core/formats/x.cpp"):
        failures.append("named formats allowed outside the catalogue, the table and the family folders")
    if not (may_name_formats("core/fli/x.cpp") and may_name_formats("core/catalogue/catalogue.cpp")):
        failures.append("named formats refused in a family folder or the catalogue")
    if not include_faults("core/convert/x.cpp", '#include "core/export/mod.hpp"'):
        failures.append("not caught: the conversion layer including core/export")
    if not include_faults("core/convert/x.cpp", '#include "core/mixed/mixed.hpp"'):
        failures.append("not caught: the conversion layer including a family folder")
    if include_faults("core/convert/x.cpp", '#include "core/cells/solve.hpp"\n#include "core/prg/program.hpp"'):
        failures.append("caught wrongly: the conversion layer including what stands below it")
    return failures


def main(argv):
    if argv[1:] == ["--self"]:
        failures = self_check()
    elif len(argv) == 2:
        failures = check(argv[1])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
