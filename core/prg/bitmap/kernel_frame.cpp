#include "core/prg/bitmap/kernel_frame.hpp"

#include "core/prg/bitmap/waits.hpp"
#include "core/prg/notice.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Absx = AddrMode::Absx, Ind = AddrMode::Ind, Rel = AddrMode::Rel;

constexpr std::uint16_t CODE_ORIGIN = 0x0830;
constexpr std::uint8_t FRAME_LINE = 251;
constexpr std::size_t MAX_PADDING = 255;

// The bytes `sync` gets: jmp sync_end (3 cycles), bit $0000 (4) or nop, bit $00 (5).
Result<std::array<Operand, 3>> sync_bytes(const FrameChip& chip) {
    switch (chip.sync) {
        case 3:
            return std::array<Operand, 3>{Operand::Num{0x4C}, Operand::Lo{"sync_end"}, Operand::Hi{"sync_end"}};
        case 4:
            return std::array<Operand, 3>{Operand::Num{0x2C}, Operand::Num{0x00}, Operand::Num{0x00}};
        case 5:
            return std::array<Operand, 3>{Operand::Num{0xEA}, Operand::Num{0x24}, Operand::Num{0x00}};
        default:
            return std::unexpected(
                EngineError::msg(fmt::format("{}: no stable raster wait of {} cycles", chip.name, chip.sync)));
    }
}

void emit_start(Asm& a, const KernelFrame& f) {
    a.label("start");
    a.comment("the vectors, the ROMs and the interrupts off, 1 MHz on an Ultimate in a turbo register mode");
    a.op("sei", Imp);
    emit_vectors(a, "rti", "rti");
    a.op_imm("lda", 0x35).op_value("sta", Zp, 0x01);
    emit_cia_interrupts_off(a);
    a.op_imm("lda", 0x00);
    for (const std::uint16_t reg : {0xD01A, 0xD015, 0xD030, 0xD031}) a.op_value("sta", Abs, reg);
    emit_chip_detect(a);
    if (f.old_ntsc_kernel) {
        a.comment("the old 6567R56A: 262 lines (its last 261, $05 in $D012), the third kernel");
        a.op_imm("cmp", 5).op_label("bne", Rel, "not_r56a").op_imm("ldx", 2).label("not_r56a");
    } else if (f.old_ntsc_notice) {
        emit_old_ntsc_check(a);
    }
    a.op("lda", Absx, Operand::Label{"kvec_lo"}).op_label("sta", Abs, "kvec");
    a.op("lda", Absx, Operand::Label{"kvec_hi"}).op("sta", Abs, Operand::Off{"kvec", 1});
    for (std::int64_t i = 0; i < 3; ++i) {
        a.op("lda", Absx, Operand::Label{fmt::format("sync{}", i)});
        a.op("sta", Abs, i == 0 ? Operand(Operand::Label{"sync"}) : Operand(Operand::Off{"sync", i}));
    }
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
    a.op_imm("lda", f.multicolor ? 0x18 : 0x08).op_value("sta", Abs, 0xD016);
    a.op_imm("lda", f.border & 0x0F).op_value("sta", Abs, 0xD020);
    a.op_imm("lda", f.background & 0x0F).op_value("sta", Abs, 0xD021);
    if (f.color_ram) {
        a.op_imm("ldx", 0).label("ccopy");
        for (std::int64_t j = 0; j < 4; ++j) {
            a.op("lda", Absx, Operand::Off{"color_ram", 250 * j});
            a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 250 * j));
        }
        a.op("inx", Imp).op_imm("cpx", 250).op_label("bne", Rel, "ccopy");
    }
}

void emit_frame_loop(Asm& a, const KernelFrame& f, std::size_t padding) {
    const unsigned first = f.first_irq_line, second = first + 1u;
    a.comment(fmt::format(
        "each frame: line 0's registers at line 251, then interrupts at lines {} and {} for a stable raster, "
        "then the kernel",
        first, second));
    a.label("frame").op_imm("ldx", 0xFF).op("txs", Imp);
    a.label("w0").op_value("lda", Abs, 0xD012).op_imm("cmp", FRAME_LINE).op_label("bne", Rel, "w0");
    a.op_imm("lda", 0x3B).op_value("sta", Abs, 0xD011);
    a.op_imm("lda", 0x08).op_value("sta", Abs, 0xD018);
    a.op("lda", Imm, Operand::Lo{"irq1"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"irq1"}).op_value("sta", Abs, 0xFFFF);
    a.op_imm("lda", static_cast<std::uint8_t>(first)).op_value("sta", Abs, 0xD012);
    a.op_imm("lda", 1).op_value("sta", Abs, 0xD019).op_value("sta", Abs, 0xD01A);
    a.op("cli", Imp);
    a.comment(fmt::format("free time until line {}: code of your own can run here", first));
    a.label("idle").op_label("jmp", Abs, "idle");
    if (padding > 0) {
        a.comment("(padding: keeps d1's loop below on one page)");
        a.bytes(std::vector<std::uint8_t>(padding, 0));
    }
}

// Ends at `stable`'s jmp (kvec); false when `d1`'s branch crosses a page here.
bool emit_stable_raster(Asm& a, const KernelFrame& f) {
    const unsigned first = f.first_irq_line, second = first + 1u;
    a.comment(fmt::format(
        "cycle-exact from here: interrupt 1 at line {} sets interrupt 2 at {} and waits in nops; the last cycle "
        "by comparing $D012 across the line's end",
        first, second));
    a.label("irq1");
    a.op("lda", Imm, Operand::Lo{"irq2"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"irq2"}).op_value("sta", Abs, 0xFFFF);
    a.op_value("inc", Abs, 0xD012);
    a.op_imm("lda", 1).op_value("sta", Abs, 0xD019);
    a.op("tsx", Imp).op("cli", Imp);
    for (int i = 0; i < 30; ++i) a.op("nop", Imp);
    // The second interrupt's stack frame is dropped: neither returns.
    a.label("irq2").op("txs", Imp).op_imm("ldx", 8);
    const std::uint16_t d1 = a.current_address();
    a.label("d1").op("dex", Imp).op_label("bne", Rel, "d1");
    a.guard_page("d1", std::string(DELAY_LOOP_GUARD));
    if (d1 >> 8 != static_cast<std::uint16_t>(d1 + 3) >> 8) return false;
    a.comment(std::string(f.sync_comment));
    a.label("sync").bytes(std::vector<std::uint8_t>{0xEA, 0xEA, 0xEA});
    a.label("sync_end").op_value("lda", Abs, 0xD012).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "stable");
    a.label("stable").op("sei", Imp);
    a.op_imm("lda", 0).op_value("sta", Abs, 0xD01A);
    a.op_imm("lda", 1).op_value("sta", Abs, 0xD019);
    a.op_label("jmp", Ind, "kvec");
    return true;
}

void emit_chip_tables(Asm& a, const KernelFrame& f, std::span<const std::array<Operand, 3>> syncs) {
    a.label("rti").op("rti", Imp);
    if ((a.current_address() & 0xFF) == 0xFF) {
        a.comment("(padding: kvec not at $xxFF)");
        a.bytes(std::vector<std::uint8_t>{0});
    }
    a.label("kvec");
    a.comment("the chip's kernel (jmp (kvec)), then the kernels' addresses and the chips' waits");
    a.bytes(std::vector<std::uint8_t>{0, 0});
    a.guard_page("kvec", "jmp (kvec) reads its high byte from kvec's page (the 6502's indirect jmp bug)", true);
    std::vector<Operand> lo, hi;
    for (const FrameChip& chip : f.chips) {
        lo.emplace_back(Operand::Lo{fmt::format("k_{}", chip.name)});
        hi.emplace_back(Operand::Hi{fmt::format("k_{}", chip.name)});
    }
    a.label("kvec_lo").label_table(std::move(lo));
    a.label("kvec_hi").label_table(std::move(hi));
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<Operand> column;
        for (const auto& bytes : syncs) column.push_back(bytes[i]);
        a.label(fmt::format("sync{}", i)).label_table(std::move(column));
    }
}

}  // namespace

Result<Asm> emit_kernel_frame(const KernelFrame& frame, const std::function<void(Asm&)>& kernels,
                              const std::function<void(Asm&)>& tables) {
    std::vector<std::array<Operand, 3>> syncs;
    for (const FrameChip& chip : frame.chips) {
        auto bytes = sync_bytes(chip);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        syncs.push_back(std::move(*bytes));
    }
    for (std::size_t padding = 0; padding <= MAX_PADDING; ++padding) {
        Asm a(CODE_ORIGIN);
        emit_start(a, frame);
        emit_frame_loop(a, frame, padding);
        if (!emit_stable_raster(a, frame)) continue;
        kernels(a);
        emit_chip_tables(a, frame, syncs);
        tables(a);
        if (frame.old_ntsc_notice) emit_old_ntsc_notice(a);
        if (frame.color_ram) {
            a.label("color_ram");
            a.comment("color RAM, a byte a cell; copied to $D800");
            a.bytes(*frame.color_ram, 40);
        }
        return a;
    }
    return std::unexpected(EngineError::msg("the viewer's loop crosses a page with every padding"));
}

}  // namespace kelvorin::core
