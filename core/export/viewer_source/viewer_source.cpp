/*
 * Turns a built program into assembly text by appending to one string in a fixed order: header,
 * processor and equate lines, the pieces of the layout, then the check of the start address.
 * Labels, layout and entry are worked out before any text, and the writers share them, so the map,
 * the segments and the guards agree on names and addresses. An error on the way returns in place
 * of the text, never with a partial source. The finished string is put into ASCII in one last
 * pass, so the writers may append any UTF-8.
 */
#include "core/export/viewer_source/viewer_source.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/viewer_source/labels.hpp"
#include "core/export/viewer_source/lines.hpp"
#include "core/export/viewer_source/machine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

// Used only when the program has no BASIC block to give a SYS address.
constexpr std::uint16_t DEFAULT_ENTRY = 0x0830;
constexpr std::size_t BASIC_PER_LINE = 16;

struct Names {
    std::string source;   // the file name, quoted when it holds a space
    std::string program;  // the .prg it builds
};

// Keeps a name with a space one argument in the build command; other characters add no quotes.
std::string quoted_if_spaced(std::string name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// Makes the two file names of the build line. "out/My Pic.ASM" loses its folder, keeps its case
// and gives "My Pic.ASM" and "My Pic.prg", both quoted for the space. No name, or one ending in a
// slash, becomes viewer.asm.
Names build_names(const std::optional<std::string>& name) {
    std::string file = name.value_or("");
    // Both separators count, whatever the platform, so a Windows path is cut as well.
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    if (file.empty()) file = "viewer.asm";
    // A carriage return or line feed would end the comment and turn the rest of the name into code.
    for (char& c : file)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    // A lowered copy serves only to find the extension in any case. It changes ASCII letters one
    // for one, so its length still fits `file` when the last four characters are cut.
    std::string lowered = file;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A name without the extension is kept whole: "pic.txt" builds "pic.txt.prg".
    const std::string stem = lowered.ends_with(".asm") ? file.substr(0, file.size() - 4) : file;
    return {quoted_if_spaced(file), quoted_if_spaced(stem + ".prg")};
}

// Keeps a description that spans several lines within one entry of the map.
std::string one_line(std::string text) {
    std::ranges::replace(text, '\n', ' ');
    return text;
}

// What the map, the sections and the guards call each piece of the memory image.
struct PieceNames {
    // References, not copies: the program and the labels must outlive this object, as they do in
    // write_viewer_source.
    const Program& program;
    const ViewerLabels& labels;

    // The block's name, a Data block's source label instead.
    const std::string& block_name(const Block& block) const {
        if (std::holds_alternative<Block::Data>(block.kind)) return mapped_name(labels.block_labels, block.name);
        return block.name;
    }
    // The first piece of a code block keeps the block's plain name and later ones are numbered
    // from 2, so piece index 1 of "viewer" is "viewer 2".
    std::string piece_name(const LayoutPiece& piece) const {
        const Block& block = program.blocks[piece.block];
        if (std::holds_alternative<Block::Code>(block.kind) && piece.piece > 0)
            return fmt::format("{} {}", block.name, piece.piece + 1);
        return block_name(block);
    }
    // A later code piece is described by its own segment's name, since the block's description
    // belongs to the first piece. The checked at() throws if the layout names a segment the
    // assembler doesn't have.
    std::string what(const LayoutPiece& piece) const {
        const Block& block = program.blocks[piece.block];
        if (const auto* code = std::get_if<Block::Code>(&block.kind); code != nullptr && piece.piece > 0)
            return one_line(code->assembler.segments().at(piece.piece).name);
        return one_line(block.description);
    }
};

struct Entry {
    std::uint16_t address = DEFAULT_ENTRY;
    std::string label;
};

// Finds the start address, then a label to name it by. The label goes out under its source name,
// because the last guard of the file compares that symbol with the SYS address when the source is
// assembled.
Result<Entry> find_entry(const Program& program, const ViewerLabels& labels) {
    Entry entry;
    for (const Block& block : program.blocks)
        if (const auto* basic = std::get_if<Block::Basic>(&block.kind)) {
            // The first BASIC block decides; later ones are ignored.
            entry.address = basic->sys;
            break;
        }
    for (const Block& block : program.blocks) {
        const auto* code = std::get_if<Block::Code>(&block.kind);
        if (code == nullptr) continue;
        const Asm& a = code->assembler;
        // Walks the items rather than the label table, so when several labels share the address,
        // the first one in program order wins. Labels set by LabelAt items aren't looked at.
        for (const AsmItem& item : a.items()) {
            const auto* label = std::get_if<AsmItem::Label>(&item.value);
            if (label == nullptr) continue;
            const auto at = a.labels().find(label->name);
            if (at != a.labels().end() && at->second == entry.address) {
                entry.label = mapped_name(labels.source_names, label->name);
                return entry;
            }
        }
    }
    return std::unexpected(
        EngineError::msg(fmt::format("no label at the program's start (${:04X})", entry.address)));
}

// The wording of code comments is data here: one that starts with "cycle-exact" or "timed"
// switches the header to its warning about edits. Rewording such a comment in a viewer's code can
// turn the header's text to "Nothing is timed".
bool is_timed(const Program& program) {
    for (const Block& block : program.blocks)
        if (const auto* code = std::get_if<Block::Code>(&block.kind))
            for (const AsmItem& item : code->assembler.items())
                if (const auto* comment = std::get_if<AsmItem::Comment>(&item.value))
                    if (comment->text.starts_with("cycle-exact") || comment->text.starts_with("timed")) return true;
    return false;
}

// One such code block is enough to restrict the whole source, since the processor line is written
// once for all blocks.
bool is_documented_only(const Program& program) {
    return std::ranges::any_of(program.blocks, [](const Block& block) {
        const auto* code = std::get_if<Block::Code>(&block.kind);
        return code != nullptr && code->assembler.documented_only;
    });
}

void write_header(std::string& out, Assembler dialect, const Settings& settings, const Program& program,
                  const std::vector<LayoutPiece>& layout, const PieceNames& names, const Entry& entry,
                  const std::optional<std::string>& name) {
    const bool kickass = dialect == Assembler::kickass;
    const std::string_view prefix = source_dialect(dialect).prefix;
    const auto comment = [&](std::string_view text) { write_comment(out, dialect, "", text); };
    const auto prefix_line = [&] { out += fmt::format("{}\n", prefix); };

    comment(fmt::format("{}, {} x {}: Kelvorin viewer source for {}", describe_format(settings.format).name,
                        settings.w, settings.h, kickass ? "KickAssembler" : "ACME"));
    comment("The viewer of Kelvorin's \"C64 program\" export as source: assembled unchanged, it builds the same .prg, "
            "byte for byte.");
    prefix_line();
    comment(fmt::format("Machine: {}", program_target_description(settings)));
    prefix_line();
    const Names files = build_names(name);
    comment(kickass ? fmt::format("Build: java -jar KickAss.jar {} -o {}", files.source, files.program)
                    : fmt::format("Build: acme -f cbm -o {} --strict-segments {}", files.program, files.source));
    if (!program.per_picture.empty()) {
        prefix_line();
        comment(fmt::format("Per picture: {}.", program.per_picture));
    }
    prefix_line();
    out += fmt::format("{} Memory map, loaded (each part at its fixed address; zeros between):\n", prefix);
    for (const LayoutPiece& piece : layout) {
        // The map shows inclusive ends: 47 bytes at $0801 end at $082F. An empty piece shows its
        // own address twice, where subtracting 1 would put its end before its start.
        const std::size_t last = piece.length == 0 ? piece.address : piece.address + piece.length - 1;
        comment(fmt::format("  ${:04X}-${:04X}  {:<14} {}", piece.address, last,
                            names.block_name(program.blocks[piece.block]), names.what(piece)));
    }
    if (!program.written_at_run_time.empty()) {
        // Sorted in a copy, since the program is const: by start, then end, then text, so the
        // listing doesn't depend on the order in which the regions were recorded.
        std::vector<RunTimeRegion> regions = program.written_at_run_time;
        std::ranges::sort(regions, {}, [](const RunTimeRegion& r) { return std::tie(r.from, r.to, r.what); });
        out += fmt::format("{} Written at run time:\n", prefix);
        for (const RunTimeRegion& r : regions) comment(fmt::format("  ${:04X}-${:04X}  {}", r.from, r.to, one_line(r.what)));
    }
    // Collected first so that they can be joined with commas; without a free run the sentence says
    // "none".
    std::vector<std::string> runs;
    for (const FreeRun& run : program.free_ram()) runs.push_back(fmt::format("${:04X}-${:04X}", run.first, run.last));
    comment(fmt::format(
        "Free RAM (with $01 = $35: RAM under BASIC and the KERNAL; I/O at $D000-$DFFF; zero page below): {}.",
        runs.empty() ? std::string("none") : fmt::format("{}", fmt::join(runs, ", "))));
    prefix_line();
    comment(fmt::format("Entry: {} (${:04X}), from the BASIC line: LOAD and RUN the .prg.", entry.label, entry.address));
    prefix_line();
    out += fmt::format("{} What it uses and assumes:\n", prefix);
    for (const std::string& use : program.notes) comment("  - " + use);
    prefix_line();
    // Only the name of the directive for the header's prose; the real checks are written by
    // guard_line.
    const std::string_view check = kickass ? ".errorif" : "!if ... !error";
    const std::string sizes = fmt::format("Operand sizes are forced ({}, {}) where the assembler could choose another.",
                                          source_dialect(dialect).abs, source_dialect(dialect).zp);
    if (is_timed(program))
        comment(fmt::format(
            "Code marked cycle-exact counts cycles, and code marked timed must land on its raster lines: don't edit "
            "it, or move it across a page. The {} lines fail the build when an edit breaks what the program needs (a "
            "part grown into the next, a loop moved across a page, a table moved off its page's start). {}",
            check, sizes));
    else
        comment(fmt::format("Nothing is timed. The {} lines fail the build when a part grows into the next. {}", check,
                            sizes));
}

// Writes the processor line, then the equates. For a program limited to documented opcodes it
// picks the stricter processor, so that an undocumented one added in an edit stops the build.
void write_setup(std::string& out, Assembler dialect, const Program& program, const ViewerLabels& labels) {
    const bool documented = is_documented_only(program);
    constexpr std::string_view WHY = "documented opcodes only: a 65816 runs the others as other instructions";
    if (dialect == Assembler::kickass)
        out += documented ? fmt::format("\n.cpu _6502NoIllegals   // {}\n", WHY) : "\n.cpu _6502\n";
    else
        out += documented ? fmt::format("\n    !cpu 6502   ; {}\n", WHY) : "\n    !cpu 6510\n";
    bool first = true;
    // Gathers the equates of all code blocks ahead of the first segment, so each fixed address is
    // defined before the code that uses it.
    for (const Block& block : program.blocks) {
        const auto* code = std::get_if<Block::Code>(&block.kind);
        if (code == nullptr) continue;
        for (const AsmItem& item : code->assembler.items()) {
            const auto* equate = std::get_if<AsmItem::LabelAt>(&item.value);
            if (equate == nullptr) continue;
            // Puts one blank line before the first equate, and none when there are no equates.
            if (std::exchange(first, false)) out += '\n';
            out += equate_line(dialect, mapped_name(labels.source_names, equate->name), equate->address) + "\n";
        }
    }
}

// Splits the stub's bytes around the SYS digits so the address can be read in the source. The
// three parts together must give every byte of the stub once, in order.
void write_basic(std::string& out, Assembler dialect, const Block::Basic& basic) {
    const auto stub = basic_stub(basic.sys);
    const std::string digits = std::to_string(basic.sys);
    const std::span<const std::uint8_t> bytes(stub);
    write_comment(out, dialect, "    ", "10 SYS: the next line's address, the line number, the SYS token");
    // Two bytes of next-line address, two of line number and the SYS token: the digits start at
    // offset 5.
    write_data_lines(out, dialect, bytes.first(5), BASIC_PER_LINE);
    out += text_line(dialect, digits) + "\n";
    write_comment(out, dialect, "    ", fmt::format(":REM{}, the program's end, zeros to the code", version_text()));
    // The rest starts where the digits end, which depends on the address: SYS 2096 has four
    // digits, so it starts at offset 9.
    write_data_lines(out, dialect, bytes.subspan(5 + digits.size()), BASIC_PER_LINE);
}

void write_data(std::string& out, Assembler dialect, const Block& block, const Block::Data& data,
                const std::string& label) {
    write_comment(out, dialect, "", block.description);
    out += label_line(dialect, label) + "\n";
    // A block with a note must start a page: the guard fails the build, with the note as its
    // message, when the label's low byte isn't 0. A table at $2000 passes, one at $2010 doesn't.
    if (block.note) out += "    " + guard_line(dialect, fmt::format("(<{}) != 0", label), *block.note) + "\n";
    const std::span<const std::uint8_t> bytes(data.bytes);
    std::size_t at = 0;
    for (const DataSection& section : data.sections) {
        write_comment(out, dialect, "    ", section.text);
        // Cut to the bytes left, so `at` never passes the end and the subspans stay valid even
        // when the sections claim more than the data holds.
        const std::size_t n = std::min(section.length, bytes.size() - at);
        write_data_lines(out, dialect, bytes.subspan(at, n), data.per_line);
        at += n;
    }
    // Bytes after the last section still have to be written, or everything behind them would
    // assemble at the wrong place. With 10 bytes and sections of 4 and 4, this writes the last 2.
    write_data_lines(out, dialect, bytes.subspan(at), data.per_line);
}

// The characters the header's texts use, in ASCII; anything else outside ASCII shows as "?".
constexpr std::array<std::pair<char32_t, std::string_view>, 10> ASCII_FORMS{{
    {U'\u00B7', "-"},
    {U'\u2013', "-"},
    {U'\u2014', "-"},
    {U'\u00D7', "x"},
    {U'\u2018', "'"},
    {U'\u2019', "'"},
    {U'\u201C', "\""},
    {U'\u201D', "\""},
    {U'\u2026', "..."},
    {U'\u25B8', ">"},
}};

// The code point of the UTF-8 sequence at `i` and its length; a malformed byte is one "?".
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. A continuation byte (0x80-0xBF) can't start a sequence and
    // gives 0; 0xF8 and above get 3 here but are turned away on the next line.
    const std::size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Taking one byte only lets the caller go on with the very next one, so an ASCII character
    // after a broken sequence isn't lost.
    if (n == 0 || i + n > text.size() || lead >= 0xF8) return {U'?', 1};
    // The shift leaves the lead byte's payload: 5 bits for a length of 2, 4 for 3, 3 for 4. For
    // the bytes C3 97, C3 gives 3, and 3 << 6 with 0x17 from the second byte makes U+00D7.
    char32_t c = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return {U'?', 1};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, n};
}

}  // namespace

// ASCII bytes are copied as they are, line feeds included. A character of several bytes becomes
// one replacement, not one for each byte.
std::string to_ascii_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const auto [c, n] = decode_at(text, i);
        i += n;
        const auto form = std::ranges::find(ASCII_FORMS, c, &std::pair<char32_t, std::string_view>::first);
        out += form == ASCII_FORMS.end() ? std::string_view("?") : form->second;
    }
    return out;
}

Result<std::string> write_viewer_source(const Settings& settings, const Program& program, Assembler dialect,
                                        const std::optional<std::string>& name) {
    // Past this check the writers know two dialects only: whatever isn't kickass is written as
    // ACME.
    if (dialect == Assembler::ca65)
        return std::unexpected(EngineError::msg(
            "The viewer source is for KickAssembler or ACME: the assemblers it is checked with, byte for byte (64tass "
            "and ca65 aren't)."));
    const ViewerLabels labels = name_viewer_labels(program.blocks);
    const Result<Entry> entry = find_entry(program, labels);
    if (!entry) return std::unexpected(entry.error());
    // The guards below compare each piece with the one after it, so the layout has to be in
    // address order.
    const std::vector<LayoutPiece> layout = Program::layout(program.blocks);
    const PieceNames names{program, labels};

    std::string out;
    write_header(out, dialect, settings, program, layout, names, *entry, name);
    write_setup(out, dialect, program, labels);
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const LayoutPiece& piece = layout[k];
        const Block& block = program.blocks[piece.block];
        out += "\n" + segment_line(dialect, piece.address, names.piece_name(piece)) + "\n";
        if (const auto* basic = std::get_if<Block::Basic>(&block.kind))
            write_basic(out, dialect, *basic);
        else if (const auto* data = std::get_if<Block::Data>(&block.kind))
            write_data(out, dialect, block, *data, names.block_name(block));
        else if (Result<void> written =
                     write_code_piece(out, dialect, labels, std::get<Block::Code>(block.kind), piece.piece);
                 !written)
            return std::unexpected(written.error());
        // The last piece has nothing to run into and gets no guard.
        if (k + 1 == layout.size()) continue;
        const LayoutPiece& next = layout[k + 1];
        // Greater than, not equal: a piece may end right before the next. With the next at $0830,
        // a last byte at $082F leaves the program counter at $0830 and passes; one more byte makes
        // it $0831 and fails.
        out += guard_line(dialect, fmt::format("* > ${:04x}", next.address),
                          fmt::format("{} runs into {} at ${:04X}", names.piece_name(piece),
                                      names.block_name(program.blocks[next.block]), next.address)) +
               "\n";
    }
    // The SYS digits are fixed text, so code that moves the entry label would leave BASIC jumping
    // to the old address; this turns that into a build error.
    out += "\n" +
           guard_line(dialect, fmt::format("{} != ${:04x}", entry->label, entry->address),
                      fmt::format("the BASIC line's SYS {} must be {}'s address", entry->address, entry->label)) +
           "\n";
    return to_ascii_text(out);
}

}  // namespace kelvorin::core
