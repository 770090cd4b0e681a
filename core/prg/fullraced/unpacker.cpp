// The unpacker's main loop and its context routines. The coding's neighbours are built into the
// code: the fast contexts read each neighbour through a pointer set up per column pair, the slow
// ones (the first four pairs, the first eight lines and lines 256-271) through a bounded fetch.
#include "core/prg/fullraced/unpacker.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Acc = AddrMode::Acc, Zp = AddrMode::Zp, Zpx = AddrMode::Zpx,
                   Abs = AddrMode::Abs, Absx = AddrMode::Absx, Indy = AddrMode::Indy, Rel = AddrMode::Rel;

// Where the tables go: fr_tabs offset and destination page, the sixth (class × 16) and the last
// level's copied apart.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 6> TABLE_PAGES{
    {{0x000, 0xDE00}, {0x100, 0xDF00}, {0x200, 0xFB00}, {0x300, 0xFC00}, {0x400, 0xFD00}, {0x600, 0xFE00}}};
constexpr std::uint16_t MOVED_END = 0xD700;

// The two models' contexts and the pixel's fast pointers: neighbour k's left-pixel pointer at
// $41 + 4k, its right-pixel one two bytes on.
constexpr std::uint16_t CONTEXT_1 = 0x1C, CONTEXT_2 = 0x1D, FAST_POINTERS = 0x41;

// Model 1's two neighbours, then model 2's (the aux pair: the high nybble's first).
std::array<PackOffset, 4> neighbors_of(const PackCandidate& coding) {
    const PackAuxPair& aux = PACK_AUX_PAIRS.at(coding.aux);
    return {PACK_NEIGHBORS.at(coding.first), PACK_NEIGHBORS.at(coding.second), aux.high, aux.low};
}

std::uint8_t byte_of(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Rounds towards minus infinity: −1 / 2 is −1.
int floor_half(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

void shifts(Asm& a, std::string_view mnemonic) {
    for (int i = 0; i < 4; ++i) a.op(mnemonic, Acc);
}

std::uint16_t fast_pointer(std::size_t k, unsigned side) {
    return static_cast<std::uint16_t>(FAST_POINTERS + 4 * k + 2 * side);
}

// The tables to their working places: six whole pages, then the class × 16 table's 244 bytes
// with, in its last 16 passes, the last level's table into zero page.
void emit_table_copy(Asm& a) {
    a.op_imm("ldx", 0x00).label("fr_tc");
    for (const auto& [offset, page] : TABLE_PAGES)
        a.op("lda", Absx, Operand::Off{"fr_tabs", offset}).op_value("sta", Absx, page);
    a.op("inx", Imp).op_label("bne", Rel, "fr_tc");
    a.op_imm("ldx", 0xF4).label("fr_tb").op("dex", Imp);
    a.op("lda", Absx, Operand::Off{"fr_tabs", 0x500}).op_value("sta", Absx, 0xFF00);
    a.op_imm("cpx", 0x10).op_label("bcs", Rel, "fr_tb");
    a.op("lda", Absx, Operand::Off{"fr_tabs", 0x700}).op_value("sta", Zpx, 0x53);
    a.op("txa", Imp).op_label("bne", Rel, "fr_tb");
}

// A 16-bit decrement of the pair at `zp`.
void emit_decrement(Asm& a, std::uint16_t zp, const std::string& skip) {
    a.op_value("lda", Zp, zp).op_label("bne", Rel, skip).op_value("dec", Zp, static_cast<std::uint16_t>(zp + 1));
    a.label(skip).op_value("dec", Zp, zp);
}

// The packed bytes, last first: the copy ends above its source.
void emit_move(Asm& a, std::uint16_t load, std::size_t n) {
    // The first assembly pass has stand-in addresses, which may wrap.
    const std::size_t end = std::size_t{load} + n;
    a.op_imm("lda", byte_of(static_cast<int>(end))).op_value("sta", Zp, 0x2C);
    a.op_imm("lda", byte_of(static_cast<int>(end >> 8))).op_value("sta", Zp, 0x2D);
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x2E).op_imm("lda", MOVED_END >> 8).op_value("sta", Zp, 0x2F);
    a.op_imm("lda", byte_of(static_cast<int>(n))).op_value("sta", Zp, 0x30);
    a.op_imm("lda", byte_of(static_cast<int>(n >> 8))).op_value("sta", Zp, 0x31);
    a.label("fr_mv");
    emit_decrement(a, 0x2C, fmt::format("fr_mv{}", 0x2C));
    emit_decrement(a, 0x2E, fmt::format("fr_mv{}", 0x2E));
    a.op_imm("ldy", 0x00).op_value("lda", Indy, 0x2C).op_value("sta", Indy, 0x2E);
    emit_decrement(a, 0x30, "fr_mvn");
    a.op_value("lda", Zp, 0x30).op_value("ora", Zp, 0x31).op_label("bne", Rel, "fr_mv");
}

void emit_model_clear(Asm& a) {
    a.op_imm("lda", 0x00).op("tax", Imp).label("fr_clr");
    for (std::uint16_t page = 0xEC; page <= 0xFA; ++page)
        a.op_value("sta", Absx, static_cast<std::uint16_t>(page << 8));
    for (std::uint16_t page = 0xD7; page <= 0xDD; ++page)
        a.op_value("sta", Absx, static_cast<std::uint16_t>(page << 8));
    a.op("inx", Imp).op_label("bne", Rel, "fr_clr");
    for (const std::uint16_t zp : {0x10, 0x20, 0x22, 0x3D, 0x3F, 0x17, 0x1A, 0x1B}) a.op_value("sta", Zp, zp);
}

// fr_cf: each neighbour's page for pair p (4 or more), one lower when it lies on an earlier line,
// whose byte the pointer's low byte dy (two's complement) then reaches with Y the line.
void emit_fast_pointer_pages(Asm& a, const std::array<PackOffset, 4>& neighbors) {
    a.label("fr_cf");
    for (std::size_t k = 0; k < neighbors.size(); ++k) {
        const PackOffset o = neighbors[k];
        for (unsigned side = 0; side < 2; ++side) {
            // A right pixel has no neighbour to its right decoded yet: no pointer.
            if (side == 1 && o.dx > 0) continue;
            a.op_value("lda", Zp, 0x17)
                .op("clc", Imp)
                .op_imm("adc", byte_of(floor_half(o.dx + static_cast<int>(side))));
            emit_pair_page(a, fmt::format("fr_fp{}{}", k, side));
            if (o.dy < 0) a.op("sec", Imp).op_imm("sbc", 0x01);
            a.op_value("sta", Zp, static_cast<std::uint16_t>(fast_pointer(k, side) + 1));
        }
    }
}

// The main loop: pair by pair, line by line, the left pixel then the right one.
void emit_main_loop(Asm& a) {
    a.label("fr_col").op_imm("lda", 0x00).op_value("sta", Zp, 0x18).op_value("sta", Zp, 0x19);
    a.op_value("lda", Zp, 0x17);
    emit_pair_page(a, "fr_col");
    a.op_value("sta", Zp, 0x25);
    // $E000 + 16p for lines 256-271: high byte, then low byte.
    a.op_value("lda", Zp, 0x17);
    shifts(a, "lsr");
    a.op_imm("ora", 0xE0).op_value("sta", Zp, 0x26);
    a.op_value("lda", Zp, 0x17);
    shifts(a, "asl");
    a.op_value("sta", Zp, 0x27);
    a.op_value("lda", Zp, 0x17).op_imm("cmp", 0x04).op_label("bcs", Rel, "fr_cf").op_label("jmp", Abs, "fr_row");
}

void emit_row(Asm& a, std::size_t rows) {
    a.label("fr_row").op_value("lda", Zp, 0x19).op_label("bne", Rel, "fr_rs");
    a.op_value("lda", Zp, 0x25).op_value("sta", Zp, 0x23).op_value("lda", Zp, 0x18).op_value("sta", Zp, 0x24);
    a.op_label("jmp", Abs, "fr_rg");
    a.label("fr_rs").op_value("lda", Zp, 0x26).op_value("sta", Zp, 0x23);
    a.op_value("lda", Zp, 0x27).op_value("ora", Zp, 0x18).op_value("sta", Zp, 0x24);
    a.label("fr_rg");
    // The fast path: pair 4 or more, line 8-255.
    a.op_value("lda", Zp, 0x19).op_label("bne", Rel, "fr_slow");
    a.op_value("lda", Zp, 0x17).op_imm("cmp", 0x04).op_label("bcc", Rel, "fr_slow");
    a.op_value("lda", Zp, 0x18).op_imm("cmp", 0x08).op_label("bcc", Rel, "fr_slow");
    a.op_label("jsr", Abs, "fr_f0").op_label("jsr", Abs, "fr_bits");
    a.op_value("ldy", Zp, 0x24).op_value("sta", Indy, 0x22).op_value("inc", Zp, 0x1A);
    a.op_label("jsr", Abs, "fr_f1").op_label("jmp", Abs, "fr_right");
    a.label("fr_slow").op_label("jsr", Abs, "fr_sc").op_label("jsr", Abs, "fr_bits");
    a.op_value("ldy", Zp, 0x24).op_value("sta", Indy, 0x22).op_value("inc", Zp, 0x1A);
    a.op_label("jsr", Abs, "fr_sc");
    // The left pixel's store replaced the whole byte; the right one's colour goes in on top.
    a.label("fr_right").op_label("jsr", Abs, "fr_bits");
    shifts(a, "asl");
    a.op_value("ldy", Zp, 0x24).op_value("ora", Indy, 0x22).op_value("sta", Indy, 0x22).op_value("dec", Zp, 0x1A);
    // The next line, then the next pair.
    a.op_value("inc", Zp, 0x18).op_label("bne", Rel, "fr_yi").op_value("inc", Zp, 0x19);
    a.label("fr_yi")
        .op_value("lda", Zp, 0x18)
        .op_imm("cmp", byte_of(static_cast<int>(rows)))
        .op_label("bne", Rel, "fr_rw");
    a.op_value("lda", Zp, 0x19).op_imm("cmp", byte_of(static_cast<int>(rows >> 8))).op_label("beq", Rel, "fr_cn");
    a.label("fr_rw").op_label("jmp", Abs, "fr_row");
    a.label("fr_cn").op_value("lda", Zp, 0x1A).op("clc", Imp).op_imm("adc", 0x02).op_value("sta", Zp, 0x1A);
    a.op_label("bcc", Rel, "fr_xi").op_value("inc", Zp, 0x1B);
    a.label("fr_xi")
        .op_value("inc", Zp, 0x17)
        .op_value("lda", Zp, 0x17)
        .op_imm("cmp", 0xC0)
        .op_label("beq", Rel, "fr_dn");
    a.op_label("jmp", Abs, "fr_col");
    a.label("fr_dn").op_imm("lda", 0x35).op_value("sta", Zp, 0x01).op("rts", Imp);
}

// fr_f0 and fr_f1: the fast contexts of the left (side 0) and the right pixel (side 1).
void emit_fast_contexts(Asm& a, const std::array<PackOffset, 4>& neighbors) {
    for (unsigned side = 0; side < 2; ++side) {
        a.label(fmt::format("fr_f{}", side)).op_value("ldy", Zp, 0x18);
        for (std::size_t model = 0; model < 2; ++model) {
            const std::uint16_t context = model == 0 ? CONTEXT_1 : CONTEXT_2;
            for (std::size_t which = 0; which < 2; ++which) {
                const std::size_t k = 2 * model + which;
                const PackOffset o = neighbors[k];
                if (side == 1 && o.dx > 0) {
                    a.op_imm("lda", 0x00);
                } else {
                    a.op_value("lda", Indy, fast_pointer(k, side));
                    // An odd neighbour is a right pixel: its colour stands in the high nybble.
                    const bool right = ((static_cast<int>(side) + o.dx) & 1) != 0;
                    if (which == 0) {
                        if (right)
                            a.op_imm("and", 0xF0);
                        else
                            shifts(a, "asl");
                    } else {
                        if (right)
                            shifts(a, "lsr");
                        else
                            a.op_imm("and", 0x0F);
                    }
                }
                if (which == 1) a.op_value("ora", Zp, context);
                a.op_value("sta", Zp, context);
            }
        }
        a.op("rts", Imp);
    }
}

// fr_sc: either pixel's context through the bounded fetch fr_nb.
void emit_slow_context(Asm& a, const std::array<PackOffset, 4>& neighbors) {
    a.label("fr_sc");
    for (std::size_t k = 0; k < neighbors.size(); ++k) {
        const PackOffset o = neighbors[k];
        const std::uint16_t context = k < 2 ? CONTEXT_1 : CONTEXT_2;
        a.op_imm("lda", byte_of(o.dx))
            .op_value("sta", Zp, 0x39)
            .op_imm("lda", byte_of(o.dx < 0 ? 0xFF : 0))
            .op_value("sta", Zp, 0x3A);
        a.op_imm("lda", byte_of(o.dy))
            .op_value("sta", Zp, 0x3B)
            .op_imm("lda", byte_of(o.dy < 0 ? 0xFF : 0))
            .op_value("sta", Zp, 0x3C);
        a.op_label("jsr", Abs, "fr_nb");
        if (k % 2 == 0) {
            shifts(a, "asl");
        } else {
            a.op_value("ora", Zp, context);
        }
        a.op_value("sta", Zp, context);
    }
    a.op("rts", Imp);
}

// fr_nb: the colour of pixel (x + dx, y + dy), 0 outside the picture and right of a right pixel.
void emit_neighbor_fetch(Asm& a) {
    a.label("fr_nb").op_value("lda", Zp, 0x39).op_label("beq", Rel, "fr_nbo");
    a.op_value("ldy", Zp, 0x3A).op_label("bne", Rel, "fr_nbo");
    a.op_value("lda", Zp, 0x1A).op("lsr", Acc).op_label("bcs", Rel, "fr_nbz");
    a.label("fr_nbo").op_value("lda", Zp, 0x1A).op("clc", Imp).op_value("adc", Zp, 0x39).op_value("sta", Zp, 0x28);
    a.op_value("lda", Zp, 0x1B).op_value("adc", Zp, 0x3A).op_label("bmi", Rel, "fr_nbz").op_value("sta", Zp, 0x29);
    a.op_value("lda", Zp, 0x18).op("clc", Imp).op_value("adc", Zp, 0x3B).op_value("sta", Zp, 0x2A);
    a.op_value("lda", Zp, 0x19).op_value("adc", Zp, 0x3C).op_label("bmi", Rel, "fr_nbz").op_value("sta", Zp, 0x2B);
    // The neighbour's pair in X, its parity kept on the stack's flags.
    a.op_value("lda", Zp, 0x29).op("lsr", Acc).op_value("lda", Zp, 0x28).op("ror", Acc).op("tax", Imp).op("php", Imp);
    a.op_value("lda", Zp, 0x2B).op_label("bne", Rel, "fr_nbs");
    a.op("txa", Imp);
    emit_pair_page(a, "fr_nb");
    a.op_value("sta", Zp, 0x21).op_value("ldy", Zp, 0x2A).op_value("lda", Indy, 0x20).op_label("jmp", Abs, "fr_nbn");
    a.label("fr_nbs").op("txa", Imp);
    shifts(a, "lsr");
    a.op_imm("ora", 0xE0).op_value("sta", Zp, 0x21).op("txa", Imp);
    shifts(a, "asl");
    a.op_value("ora", Zp, 0x2A).op("tay", Imp).op_value("lda", Indy, 0x20);
    a.label("fr_nbn").op("plp", Imp).op_label("bcc", Rel, "fr_nbl");
    shifts(a, "lsr");
    a.op("rts", Imp);
    a.label("fr_nbl").op_imm("and", 0x0F).op("rts", Imp);
    a.label("fr_nbz").op_imm("lda", 0x00).op("rts", Imp);
}

// fr_bits: one pixel, four decisions down the code tree; its colour in A.
void emit_pixel(Asm& a, const PackCandidate& coding) {
    a.label("fr_bits").op("clc", Imp).op_imm("lda", 0x01).op_value("sta", Zp, 0x1E);
    a.op_imm("lda", 0x03).op_value("sta", Zp, 0x38);
    a.label("fr_b2");
    emit_bit_kernel(a, "fr_kx", true);
    a.op_value("dec", Zp, 0x38).op_label("beq", Rel, "fr_b3").op_label("jmp", Abs, "fr_b2");
    a.label("fr_b3");
    emit_bit_kernel(a, "fr_ky", false);
    a.op_value("lda", Zp, 0x1E).op_imm("and", 0x0F).op("tax", Imp).op("lda", Absx, Operand::Label{"fr_colors"});
    a.op("rts", Imp);
    a.comment("the colour of each code");
    const std::array<std::uint8_t, 16> colors = pack16_decode_table(coding);
    a.label("fr_colors").bytes(colors);
}

}  // namespace

void emit_unpacker(Asm& a, std::uint16_t load, std::uint16_t moved, std::size_t n, const PackCandidate& coding,
                   std::size_t rows) {
    check_candidate(coding);
    ensure(rows >= 1 && rows <= 272, "emit_unpacker: a picture of 1-272 lines");
    const std::array<PackOffset, 4> neighbors = neighbors_of(coding);
    a.comment(
        "the unpacking (at 64 MHz, the I/O switched out): the coder's tables to their places, the packed bytes "
        "to the top of the columns' pages, then decoded into them");
    a.label("fr_unpack").op_imm("lda", 0x34).op_value("sta", Zp, 0x01);
    emit_table_copy(a);
    emit_move(a, load, n);
    emit_model_clear(a);
    // The fast pointers' low bytes: each neighbour's line offset.
    for (std::size_t k = 0; k < neighbors.size(); ++k)
        for (unsigned side = 0; side < 2; ++side)
            a.op_imm("lda", byte_of(neighbors[k].dy)).op_value("sta", Zp, fast_pointer(k, side));
    // The range $FF00; the code value the first two packed bytes, the first one high.
    a.op_imm("lda", 0xFF).op_value("sta", Zp, 0x11);
    a.op_value("lda", Abs, moved).op_value("sta", Zp, 0x13);
    a.op_value("lda", Abs, static_cast<std::uint16_t>(moved + 1)).op_value("sta", Zp, 0x12);
    a.op_imm("lda", byte_of(moved + 2)).op_value("sta", Zp, 0x15);
    a.op_imm("lda", byte_of((moved + 2) >> 8)).op_value("sta", Zp, 0x16);
    a.op_imm("lda", 0x80).op_value("sta", Zp, 0x14);
    emit_main_loop(a);
    emit_fast_pointer_pages(a, neighbors);
    emit_row(a, rows);
    emit_fast_contexts(a, neighbors);
    emit_slow_context(a, neighbors);
    emit_neighbor_fetch(a);
    emit_pixel(a, coding);
}

}  // namespace kelvorin::core
