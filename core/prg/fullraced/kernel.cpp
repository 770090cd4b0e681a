// One binary decision of the C64's decoder, and the column pair's page, both emitted where the
// unpacker needs them.
#include "core/prg/fullraced/unpacker.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Acc = AddrMode::Acc, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Absx = AddrMode::Absx, Indx = AddrMode::Indx, Indy = AddrMode::Indy, Zpx = AddrMode::Zpx,
                   Rel = AddrMode::Rel;

}  // namespace

void emit_pair_page(Asm& a, std::string_view stem) {
    const std::string lo = fmt::format("{}.lo", stem), done = fmt::format("{}.pd", stem);
    // The compare leaves the carry set for pairs 6-191, so adc #$0F adds 16; never 0, so bne jumps.
    a.op_imm("cmp", 0x06).op_label("bcc", Rel, lo).op_imm("adc", 0x0F).op_label("bne", Rel, done);
    a.label(lo).op_imm("adc", 0x02);
    a.label(done);
}

void emit_bit_kernel(Asm& a, std::string_view stem, bool two_models) {
    const auto at = [&](char what) { return fmt::format("{}{}", stem, what); };
    // Model 1's state for (node, its context): its page $EB + node.
    a.op_value("lda", Zp, 0x1E).op_imm("adc", 0xEB).op_value("sta", Zp, 0x3E);
    a.op_value("ldy", Zp, 0x1C).op_value("lda", Indy, 0x3D).op_value("sta", Zp, 0x35).op("tax", Imp);
    if (two_models) {
        // Model 1's class × 16 with model 2's class (page $D6 + node) picks the combiner's byte.
        a.op_value("lda", Absx, 0xFF00).op_value("sta", Zp, 0x1F);
        a.op_value("lda", Zp, 0x1E).op_imm("adc", 0xD6).op_value("sta", Zp, 0x40);
        a.op_value("ldy", Zp, 0x1D).op_value("lda", Indy, 0x3F).op_value("sta", Zp, 0x36).op("tax", Imp);
        a.op_value("lda", Absx, 0xFD00).op_value("ora", Zp, 0x1F).op("tax", Imp).op_value("lda", Absx, 0xFE00);
    } else {
        a.op_value("lda", Absx, 0xFD00).op("tax", Imp).op_value("lda", Zpx, 0x53);
    }
    // X = the range's quarter (bits 13-14) × 64 + the coder's row.
    a.op_value("sta", Zp, 0x37).op_imm("and", 0x3F).op_value("sta", Zp, 0x1F);
    a.op_value("lda", Zp, 0x11).op_imm("and", 0x60).op("asl", Acc).op_value("ora", Zp, 0x1F).op("tax", Imp);
    // The more probable bit's range: the range less the other bit's.
    a.op_value("lda", Zp, 0x10).op("sec", Imp).op_value("sbc", Absx, 0xDE00).op_value("sta", Zp, 0x10);
    a.op_value("lda", Zp, 0x11).op_value("sbc", Absx, 0xDF00).op_value("sta", Zp, 0x11);
    // A code value below it: the more probable bit.
    a.op_value("lda", Zp, 0x13).op_value("cmp", Zp, 0x11).op_label("bcc", Rel, at('m')).op_label("bne", Rel, at('l'));
    a.op_value("lda", Zp, 0x12).op_value("cmp", Zp, 0x10).op_label("bcc", Rel, at('m'));
    // The less probable bit: the code value less the range, the range the other bit's.
    a.label(at('l'));
    a.op_value("lda", Zp, 0x12).op("sec", Imp).op_value("sbc", Zp, 0x10).op_value("sta", Zp, 0x12);
    a.op_value("lda", Zp, 0x13).op_value("sbc", Zp, 0x11).op_value("sta", Zp, 0x13);
    a.op_value("lda", Absx, 0xDE00).op_value("sta", Zp, 0x10).op_value("lda", Absx, 0xDF00).op_value("sta", Zp, 0x11);
    a.op_value("lda", Zp, 0x37).op_imm("eor", 0x80).op("asl", Acc).op_label("jmp", Abs, at('b'));
    a.label(at('m')).op_value("lda", Zp, 0x37).op("asl", Acc);
    // The carry is the bit: each model's state learns it.
    a.label(at('b')).op_label("bcs", Rel, at('1'));
    for (const auto& [label, next] : {std::pair{'0', 0xFB00}, std::pair{'1', 0xFC00}}) {
        a.label(at(label));
        a.op_value("ldx", Zp, 0x35).op_value("lda", Absx, static_cast<std::uint16_t>(next));
        a.op_value("ldy", Zp, 0x1C).op_value("sta", Indy, 0x3D);
        if (two_models) {
            a.op_value("ldx", Zp, 0x36).op_value("lda", Absx, static_cast<std::uint16_t>(next));
            a.op_value("ldy", Zp, 0x1D).op_value("sta", Indy, 0x3F);
        }
        if (label == '0') a.op_label("jmp", Abs, at('r'));
    }
    // The node takes the bit; below 32, so the carry leaves clear.
    a.label(at('r')).op_value("rol", Zp, 0x1E).op_value("lda", Zp, 0x11).op_label("bmi", Rel, at('d'));
    // While the range is below $8000: double it and shift the next packed bit into the code value.
    // $14 holds the byte's unread bits over a marker 1; when only the marker is left, a new byte.
    a.label(at('n')).op_value("asl", Zp, 0x10).op_value("rol", Zp, 0x11);
    a.op_value("asl", Zp, 0x14).op_label("bne", Rel, at('g'));
    a.op_imm("ldx", 0x00).op_value("lda", Indx, 0x15).op_value("inc", Zp, 0x15).op_label("bne", Rel, at('i'));
    a.op_value("inc", Zp, 0x16);
    a.label(at('i')).op("sec", Imp).op("rol", Acc).op_value("sta", Zp, 0x14);
    a.label(at('g')).op_value("rol", Zp, 0x12).op_value("rol", Zp, 0x13);
    a.op_value("lda", Zp, 0x11).op_label("bpl", Rel, at('n')).op("clc", Imp);
    a.label(at('d'));
}

}  // namespace kelvorin::core
