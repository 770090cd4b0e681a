#include "core/prg/notice.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Abs = AddrMode::Abs, Absx = AddrMode::Absx, Rel = AddrMode::Rel;

constexpr std::size_t MAX_LINE = 39;   // from column 1 to column 39
constexpr std::size_t MAX_LINES = 23;  // rows 2 to 24

}  // namespace

void emit_chip_detect(Asm& a) {
    a.comment("the chip by the frame's last line, and PAL or a Drean by one frame's cycles: X its kernel");
    // Wait for the line number to wrap to 0: the old line minus the new one is negative for every
    // other step, also from $FF to $00 at line 256. A then holds the low byte of the last line.
    a.label("t1").op_value("lda", Abs, 0xD012);
    a.label("t2").op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "t2").op_label("bmi", Rel, "t1");
    a.op_imm("ldx", 1).op_imm("cmp", 7).op_label("bcc", Rel, "chip");  // $06 or $05: NTSC
    // $37, line 311: a 6569 or a Drean. Time one frame from line 0 with CIA 2 timer A.
    a.op_imm("lda", 0xFF).op_value("sta", Abs, 0xDD04).op_value("sta", Abs, 0xDD05);
    a.op_imm("lda", 0x11).op_value("sta", Abs, 0xDD0E);  // start, force load, continuous, phi2
    a.label("f1").op_value("lda", Abs, 0xD012).op_label("beq", Rel, "f1");
    a.label("f2").op_value("lda", Abs, 0xD012).op_label("bne", Rel, "f2");
    a.op_value("lda", Abs, 0xD011).op_label("bmi", Rel, "f2");
    // 312 x 63 = 19,656 cycles leave the high byte at $B3; a Drean's 312 x 65 = 20,280 at $B0.
    a.op_value("lda", Abs, 0xDD05).op_imm("cmp", 0xB2).op_label("bcc", Rel, "chip");
    a.op("dex", Imp);
    a.label("chip");
}

std::vector<std::uint8_t> screen_codes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<std::uint8_t>(c - 0x40));
        else if (c == '@')
            out.push_back(0);
        else if (c >= 0x20 && c <= 0x3F)
            out.push_back(static_cast<std::uint8_t>(c));
        else
            throw Panic(fmt::format("no screen code for '{}' in a viewer's message", c));
    }
    return out;
}

void emit_notice(Asm& a, std::string_view name, const std::vector<std::string>& lines) {
    const std::string stem(name);
    if (lines.size() > MAX_LINES)
        throw Panic(fmt::format("a message of {} lines: the screen has room for 23", lines.size()));
    std::vector<std::vector<std::uint8_t>> codes;
    for (const std::string& line : lines) {
        if (line.size() > MAX_LINE) throw Panic(fmt::format("a message line of {} characters", line.size()));
        codes.push_back(screen_codes(line));
    }

    a.op_imm("lda", 0x00).op_value("sta", Abs, 0xD020).op_value("sta", Abs, 0xD021).op_value("sta", Abs, 0xD015);
    a.op_value("lda", Abs, 0xDD02).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD02);
    a.op_value("lda", Abs, 0xDD00).op_imm("ora", 0x03).op_value("sta", Abs, 0xDD00);
    a.op_imm("lda", 0x15).op_value("sta", Abs, 0xD018);  // the screen at $0400, upper case at $1000
    a.op_imm("lda", 0x08).op_value("sta", Abs, 0xD016);

    // The last quarter overlaps the third so that $07E8-$07FF (the sprite pointers) stay untouched.
    a.op_imm("ldx", 0x00).label(stem + ".clr").op_imm("lda", 0x20);
    for (const std::uint16_t at : {0x0400, 0x0500, 0x0600, 0x06E8}) a.op_value("sta", Absx, at);
    a.op_imm("lda", 0x01);
    for (const std::uint16_t at : {0xD800, 0xD900, 0xDA00, 0xDAE8}) a.op_value("sta", Absx, at);
    a.op("inx", Imp).op_label("bne", Rel, stem + ".clr");

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::string loop = fmt::format("{}.l{}", stem, i);
        a.op_imm("ldx", static_cast<std::uint8_t>(lines[i].size() - 1)).label(loop);
        a.op("lda", Absx, Operand::Label{fmt::format("{}.t{}", stem, i)});
        a.op_value("sta", Absx, static_cast<std::uint16_t>(0x0451 + 40 * i));
        a.op("dex", Imp).op_label("bpl", Rel, loop);
    }

    a.op_imm("lda", 0x1B).op_value("sta", Abs, 0xD011);
    a.label(stem + ".stop").op_label("jmp", Abs, stem + ".stop");

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        a.label(fmt::format("{}.t{}", stem, i));
        a.comment(fmt::format("\"{}\" (screen codes)", lines[i]));
        a.bytes(codes[i], 40);
    }
}

void emit_old_ntsc_check(Asm& a) {
    a.comment("the old 6567R56A (its last line's low byte $05): 64-cycle lines no kernel here is timed for");
    a.op_imm("cmp", 5).op_label("bne", Rel, "not_r56a").op_label("jmp", Abs, "old_ntsc").label("not_r56a");
}

void emit_old_ntsc_notice(Asm& a) {
    a.label("old_ntsc");
    emit_notice(a, "on", OLD_NTSC_NOTICE);
}

}  // namespace kelvorin::core
