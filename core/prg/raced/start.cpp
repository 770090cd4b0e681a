// What every raced viewer does first: the machine made quiet and the turbo asked for, and, once
// the speed is right, the standard found by the frame's last line.
#include "core/prg/raced/blocks.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Rel = AddrMode::Rel;

}  // namespace

void emit_raced_start(Asm& a, std::string_view rti, std::string comment, const std::vector<std::uint16_t>& zeroed) {
    a.label("start");
    a.comment(std::move(comment));
    a.op("sei", Imp);
    a.op_imm("lda", 0x35).op_value("sta", Zp, 0x01);
    a.op("lda", Imm, Operand::Lo{std::string(rti)}).op_value("sta", Abs, 0xFFFA);
    a.op("lda", Imm, Operand::Hi{std::string(rti)}).op_value("sta", Abs, 0xFFFB);
    emit_cia_interrupts_off(a);
    a.op_imm("lda", 0x8F).op_value("sta", Abs, 0xD031);
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x03);
    for (const std::uint16_t address : {0xD020, 0xD021, 0xD015}) a.op_value("sta", Abs, address);
    for (const std::uint16_t address : zeroed) a.op_value("sta", address < 0x100 ? Zp : Abs, address);
    a.op_imm("lda", 0x0B).op_value("sta", Abs, 0xD011);
}

void emit_raced_standard(Asm& a, std::string_view prefix, std::string comment) {
    const auto at = [&](int k) { return fmt::format("{}_s{}", prefix, k); };
    a.comment(std::move(comment));
    a.label(at(1)).op_value("lda", Abs, 0xD011).op_label("bpl", Rel, at(1));
    // X = the highest low byte of $D012 seen past line 255.
    a.op_imm("ldx", 0x00);
    a.label(at(2)).op_value("lda", Abs, 0xD012).op_value("stx", Zp, 0x05).op_value("cmp", Zp, 0x05);
    a.op_label("bcc", Rel, at(3)).op("tax", Imp);
    a.label(at(3)).op_value("lda", Abs, 0xD011).op_label("bmi", Rel, at(2));
    // Line 288 or more: PAL.
    a.op_imm("lda", 0x00).op_imm("cpx", 0x20).op_label("bcc", Rel, at(4)).op_imm("lda", 0x01);
    a.label(at(4)).op_value("sta", Zp, 0x04);
}

}  // namespace kelvorin::core
