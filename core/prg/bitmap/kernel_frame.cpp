/*
 * Builds the program around a set of kernels as one Asm: the start, the frame loop, two
 * interrupts, the caller's kernels and tables, then the colour RAM. The pieces meet through
 * labels: the start uses the chip index in X to copy an entry from the tables behind the kernels
 * into `kvec` and `sync`, and the second interrupt later runs through both. Control goes from
 * `start` into `frame`, idles until the interrupts, jumps to the kernel, and returns when that
 * kernel jumps to `frame`.
 */
#include "core/prg/bitmap/kernel_frame.hpp"

#include "core/prg/bitmap/waits.hpp"
#include "core/prg/notice.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <map>
#include <string>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Abs = AddrMode::Abs, Absx = AddrMode::Absx,
                   Ind = AddrMode::Ind, Rel = AddrMode::Rel;

constexpr std::uint16_t CODE_ORIGIN = 0x0830;
constexpr std::uint8_t FRAME_LINE = 251;
constexpr std::size_t MAX_PADDING = 255;

// The bytes `sync` gets for a chip's wait, and how the comment above it says them.
struct SyncWait {
    std::array<Operand, 3> bytes;
    std::string_view how;
};

// jmp sync_end (3 cycles), bit $0000 (4) or nop, bit $00 (5).
Result<SyncWait> sync_wait(const FrameChip& chip) {
    // Each wait fills exactly three bytes, the room at `sync`, so `sync_end` stays put whichever
    // is copied in: jmp absolute takes 3 cycles, bit absolute 4, nop and bit zero page 2 + 3 = 5.
    switch (chip.sync) {
        case 3:
            return SyncWait{{Operand::Num{0x4C}, Operand::Lo{"sync_end"}, Operand::Hi{"sync_end"}}, "(jmp sync_end)"};
        case 4:
            return SyncWait{{Operand::Num{0x2C}, Operand::Num{0x00}, Operand::Num{0x00}}, "(bit $0000)"};
        case 5:
            return SyncWait{{Operand::Num{0xEA}, Operand::Num{0x24}, Operand::Num{0x00}}, "(nop, bit $00)"};
        default:
            return std::unexpected(
                EngineError::msg(fmt::format("{}: no stable raster wait of {} cycles", chip.name, chip.sync)));
    }
}

// "the chip's wait (...): 3 cycles (jmp sync_end), 4 (bit $0000) or 5 (nop, bit $00)": each wait the
// chips take once, the shortest first.
std::string sync_comment(std::span<const FrameChip> chips, std::span<const SyncWait> waits) {
    std::map<std::uint64_t, std::string_view> taken;
    for (std::size_t i = 0; i < chips.size(); ++i) taken.emplace(chips[i].sync, waits[i].how);
    std::string list;
    for (auto it = taken.begin(); it != taken.end(); ++it) {
        if (it != taken.begin()) list += std::next(it) == taken.end() ? " or " : ", ";
        list += fmt::format("{}{} {}", it->first, it == taken.begin() ? " cycles" : "", it->second);
    }
    return "the chip's wait (set at the start from sync0-sync2): " + list;
}

void emit_writes(Asm& a, std::span<const FrameWrite> writes) {
    for (const FrameWrite& w : writes) a.op_imm("lda", w.value).op_value("sta", Abs, w.reg);
}

void emit_start(Asm& a, const KernelFrame& f) {
    a.label("start");
    a.comment("the vectors, the ROMs and the interrupts off, 1 MHz on an Ultimate in a turbo register mode");
    a.op("sei", Imp);
    emit_quiet_machine(a, "rti", "rti", {0xD01A, 0xD015, 0xD030, 0xD031});
    emit_chip_detect(a);
    if (f.old_ntsc_kernel) {
        a.comment("the old 6567R56A: 262 lines (its last 261, $05 in $D012), the third kernel");
        a.op_imm("cmp", 5).op_label("bne", Rel, "not_r56a").op_imm("ldx", 2).label("not_r56a");
    } else if (f.old_ntsc_notice) {
        emit_old_ntsc_check(a);
    }
    // X must still hold the kernel index here and through the `sync` copy below; the colour RAM
    // loop reuses X, so it has to come later.
    a.op("lda", Absx, Operand::Label{"kvec_lo"}).op_label("sta", Abs, "kvec");
    a.op("lda", Absx, Operand::Label{"kvec_hi"}).op("sta", Abs, Operand::Off{"kvec", 1});
    for (std::int64_t i = 0; i < 3; ++i) {
        a.op("lda", Absx, Operand::Label{fmt::format("sync{}", i)});
        a.op("sta", Abs, i == 0 ? Operand(Operand::Label{"sync"}) : Operand(Operand::Off{"sync", i}));
    }
    if (!f.registers_comment.empty()) a.comment(std::string(f.registers_comment));
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
    a.op_imm("lda", f.picture.multicolor ? 0x18 : 0x08).op_value("sta", Abs, 0xD016);
    a.op_imm("lda", f.picture.border & 0x0F).op_value("sta", Abs, 0xD020);
    a.op_imm("lda", f.picture.background & 0x0F).op_value("sta", Abs, 0xD021);
    emit_writes(a, f.start_writes);
    if (f.picture.color_ram) {
        a.op_imm("ldx", 0).label("ccopy");
        // Four blocks of 250 make exactly 1,000 bytes: X runs from 0 to 249, so the last byte
        // copied is 750 + 249 = 999, to $DBE7.
        for (std::int64_t j = 0; j < 4; ++j) {
            a.op("lda", Absx, Operand::Off{"color_ram", 250 * j});
            a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 250 * j));
        }
        a.op("inx", Imp).op_imm("cpx", 250).op_label("bne", Rel, "ccopy");
    }
}

void emit_frame_loop(Asm& a, const KernelFrame& f, std::size_t padding) {
    const unsigned first = f.first_irq_line, second = first + 1u;
    const std::string at_251 = f.frame_writes_about.empty()
                                   ? std::string("line 0's registers at line 251")
                                   : fmt::format("at line 251 {}, line 0's registers", f.frame_writes_about);
    a.comment(fmt::format("each frame: {}, then interrupts at lines {} and {} for a stable raster, then the kernel",
                          at_251, first, second));
    a.label("frame").op_imm("ldx", 0xFF).op("txs", Imp);
    a.label("w0").op_value("lda", Abs, 0xD012).op_imm("cmp", FRAME_LINE).op_label("bne", Rel, "w0");
    emit_writes(a, f.frame_writes);
    a.op_imm("lda", 0x3B).op_value("sta", Abs, 0xD011);
    a.op_imm("lda", 0x08).op_value("sta", Abs, 0xD018);
    emit_writes(a, f.line0_writes);
    a.op("lda", Imm, Operand::Lo{"irq1"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"irq1"}).op_value("sta", Abs, 0xFFFF);
    a.op_imm("lda", static_cast<std::uint8_t>(first)).op_value("sta", Abs, 0xD012);
    // Writing 1 to $D019 clears a raster flag left from before; with it still set, the interrupt
    // would fire at the cli instead of at its line.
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
bool emit_stable_raster(Asm& a, const KernelFrame& f, const std::string& sync_comment) {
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
    // Two-cycle nops leave the second interrupt only two cycles to arrive on; 30 of them, after
    // the 28 cycles above, outlast a 65-cycle line.
    for (int i = 0; i < 30; ++i) a.op("nop", Imp);
    // The second interrupt's stack frame is dropped: neither returns.
    a.label("irq2").op("txs", Imp).op_imm("ldx", 8);
    // Eight passes take 8 × 5 − 1 = 39 cycles; a page crossing would add a cycle to each of the
    // seven taken branches.
    const std::uint16_t d1 = a.current_address();
    a.label("d1").op("dex", Imp).op_label("bne", Rel, "d1");
    a.guard_page("d1", std::string(DELAY_LOOP_GUARD));
    // d1 + 3 is the address after the bne, from which the CPU judges a crossing: a `d1` at $09FC
    // passes ($09FF), one at $09FD fails ($0A00).
    if (d1 >> 8 != static_cast<std::uint16_t>(d1 + 3) >> 8) return false;
    a.comment(sync_comment);
    a.label("sync").bytes(std::vector<std::uint8_t>{0xEA, 0xEA, 0xEA});
    // The two reads are 4 cycles apart. Arriving early, both see the same line and the taken beq
    // costs 3 cycles; arriving late, the second sees the next line and the beq costs 2, which
    // evens out the difference. The branch leads to the very next address, so it cannot cross a
    // page.
    a.label("sync_end").op_value("lda", Abs, 0xD012).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "stable");
    // From here to the kernel is 2 + 2 + 4 + 2 + 4 + 5 = 19 cycles, which turns cycle 3 into 22;
    // an instruction added here shifts every kernel.
    a.label("stable").op("sei", Imp);
    a.op_imm("lda", 0).op_value("sta", Abs, 0xD01A);
    a.op_imm("lda", 1).op_value("sta", Abs, 0xD019);
    if (f.kernel_x) a.op_imm("ldx", *f.kernel_x);
    a.op_label("jmp", Ind, "kvec");
    return true;
}

void emit_chip_tables(Asm& a, const KernelFrame& f, std::span<const SyncWait> syncs) {
    a.label("rti").op("rti", Imp);
    // A `kvec` at $0BFF would have its high byte at $0C00; one byte of padding moves both to $0C00
    // and $0C01.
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
    // One table per byte position lets a single X pick a chip's three bytes: waits of 3, 5 and 4
    // give sync0 = $4C, $EA, $2C.
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<Operand> column;
        for (const SyncWait& wait : syncs) column.push_back(wait.bytes[i]);
        a.label(fmt::format("sync{}", i)).label_table(std::move(column));
    }
}

}  // namespace

Result<Asm> emit_kernel_frame(const KernelFrame& frame, const std::function<Result<void>(Asm&)>& kernels,
                              const std::function<void(Asm&)>& tables) {
    std::vector<SyncWait> syncs;
    for (const FrameChip& chip : frame.chips) {
        Result<SyncWait> wait = sync_wait(chip);
        if (!wait) return std::unexpected(std::move(wait.error()));
        syncs.push_back(std::move(*wait));
    }
    const std::string comment = sync_comment(frame.chips, syncs);
    // Each try starts from an empty Asm, and a rejected one ends before the callbacks, so
    // `kernels` and `tables` run at most once. A `d1` at $09FD without padding is accepted at
    // padding 3, where it lies at $0A00.
    for (std::size_t padding = 0; padding <= MAX_PADDING; ++padding) {
        Asm a(CODE_ORIGIN);
        emit_start(a, frame);
        emit_frame_loop(a, frame, padding);
        if (!emit_stable_raster(a, frame, comment)) continue;
        if (Result<void> emitted = kernels(a); !emitted) return std::unexpected(std::move(emitted.error()));
        emit_chip_tables(a, frame, syncs);
        tables(a);
        if (frame.old_ntsc_notice) emit_old_ntsc_notice(a);
        if (frame.picture.color_ram) {
            a.label("color_ram");
            a.comment("color RAM, a byte a cell; copied to $D800");
            a.bytes(*frame.picture.color_ram, 40);
        }
        return a;
    }
    return std::unexpected(EngineError::msg("the viewer's loop crosses a page with every padding"));
}

}  // namespace kelvorin::core
