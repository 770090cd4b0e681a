// The viewer program of a picture as one assembly source for KickAssembler or ACME which, assembled
// unchanged, builds the same .prg as the "C64 program" export, byte for byte.
//
// It assembles nothing: it walks the built program's blocks and their assemblers' items and writes
// a line for every byte, in three parts: a comment header documenting the program (format,
// machine, build line, memory map, run-time regions, free RAM, entry, what it assumes), the
// processor and equate lines, then one section per piece of the memory image in address order,
// each at its fixed address and closed by a guard against running into the next, and last a check
// of the BASIC line's SYS address. Page guards turn the program's timing and layout assumptions
// into build errors.
#pragma once

#include "core/error.hpp"
#include "core/export/options.hpp"
#include "core/prg/program.hpp"
#include "core/settings/settings.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core {

// The source of `program` (the one the "C64 program" export writes for the picture of `settings`)
// in `dialect`; `name` is the file name it is saved under (only its last path component counts).
// ca65 is refused; so is a program with no label at its start.
Result<std::string> write_viewer_source(const Settings& settings, const Program& program, Assembler dialect,
                                        const std::optional<std::string>& name);

// The text in ASCII: dashes and dots as "-", "×" as "x", curly quotes straight, "…" as "...",
// "▸" as ">", any other character outside ASCII as "?".
std::string to_ascii_text(std::string_view text);

}  // namespace kelvorin::core
