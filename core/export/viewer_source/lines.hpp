// The lines of the viewer source in each dialect: comments, data, instructions and the other items
// of an assembler, labels, equates, segment starts and build-time checks.
//
// Each line makes KickAssembler or ACME emit exactly the bytes our own assembler emitted for the
// item: where the assembler could choose another encoding (zero page or absolute, a whole label or
// its low byte) the line forces the one used. Every writer appends whole lines, each ended by one
// line feed.
#pragma once

#include "core/error.hpp"
#include "core/export/options.hpp"
#include "core/export/viewer_source/labels.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::core {

// What differs between the two dialects; ca65 has none (the viewer source refuses it first).
struct SourceDialect {
    std::string_view prefix;  // comments
    std::string_view byte, fill, text;
    std::string_view abs, zp;  // forced operand sizes
    std::string_view label_colon;
};
const SourceDialect& source_dialect(Assembler dialect);

// The lines of `text` as comments, wrapped at 110 columns after `indent`; a list item ("- ")
// continues two spaces further in.
void write_comment(std::string& out, Assembler dialect, std::string_view indent, std::string_view text);

// Byte lines of `bytes`, or one fill line for a run of more than 7 zeros.
void write_data_lines(std::string& out, Assembler dialect, std::span<const std::uint8_t> bytes,
                      std::size_t per_line);

// An operand in source form; `wide` (the absolute and indirect modes) writes numbers with four digits.
std::string operand_text(const Operand& operand, bool wide, const LabelNames& names);

// A build-time check that stops the build with `message` when `condition` holds (no indent, no
// line feed).
std::string guard_line(Assembler dialect, std::string_view condition, std::string_view message);

std::string equate_line(Assembler dialect, std::string_view name, std::uint16_t value);
std::string segment_line(Assembler dialect, std::uint16_t address, std::string_view name);
std::string label_line(Assembler dialect, std::string_view name);
std::string text_line(Assembler dialect, std::string_view text);

// The items of piece `piece` of a code block (those after exactly `piece` Org items), each as its
// kind is written. Fails only when an instruction's operand doesn't resolve.
Result<void> write_code_piece(std::string& out, Assembler dialect, const ViewerLabels& labels,
                              const Block::Code& code, std::size_t piece);

}  // namespace kelvorin::core
