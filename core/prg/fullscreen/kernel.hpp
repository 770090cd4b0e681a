// The full-screen viewer's kernel: straight-line code at $8000, one block a raster line, each
// making the line's timed register writes, then the 38-column $D016 write that must land on cycle
// 55 of the line, then the 40-column one back.
//
// How long a stretch of code takes depends on the line (badlines and sprite fetches take the bus,
// and the kernel's own writes keep moving the sprites), so the blocks are found, not computed:
// from the model stopped at the kernel's entry, each line's candidate blocks are run on the model
// until one lands every write where it must; the state it leaves is where the next line starts.
//
// Registers while the kernel runs: X holds the 38-column $D016 value, Y holds 0 (the delay loops
// end with Y = 0 too); A is free for the writes.
#pragma once

#include "core/prg/asm.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/raster_plan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

inline constexpr std::uint16_t KERNEL_ORIGIN = 0x8000;
inline constexpr std::uint64_t SIDE_BORDER_CYCLE = 55;  // the 38-column write's cycle in its line

// One instruction of the kernel. The mnemonic is the opcode table's (a literal: it is not copied).
struct KernelOp {
    enum class Kind : std::uint8_t {
        Implied,
        Immediate,
        ZeroPage,
        Absolute,
        AbsoluteY,
        DelayLoop,  // dey, bne back to the dey: 5 cycles a pass, 4 for the last
    };
    Kind kind = Kind::Implied;
    std::string_view mnemonic;
    std::uint16_t operand = 0;  // the byte of Immediate and ZeroPage, the address of the others

    static constexpr KernelOp implied(std::string_view m) { return {Kind::Implied, m, 0}; }
    static constexpr KernelOp immediate(std::string_view m, std::uint8_t v) { return {Kind::Immediate, m, v}; }
    static constexpr KernelOp zero_page(std::string_view m, std::uint8_t a) { return {Kind::ZeroPage, m, a}; }
    static constexpr KernelOp absolute(std::string_view m, std::uint16_t a) { return {Kind::Absolute, m, a}; }
    static constexpr KernelOp absolute_y(std::string_view m, std::uint16_t a) { return {Kind::AbsoluteY, m, a}; }
    static constexpr KernelOp delay_loop() { return {Kind::DelayLoop, {}, 0}; }

    // The machine code: the opcode of the mnemonic in the kind's mode, then the operand, low byte
    // first. A mnemonic without that mode is a programming error (Panic "an opcode").
    struct Bytes {
        std::array<std::uint8_t, 3> data{};
        std::uint8_t size = 0;
        std::span<const std::uint8_t> view() const { return std::span(data).first(size); }
    };
    Bytes bytes() const;

    friend bool operator==(const KernelOp&, const KernelOp&) = default;
};

// A kernel line's block: the raster line it belongs to and its instructions.
struct KernelBlock {
    std::uint16_t line = 0;
    std::vector<KernelOp> ops;
    friend bool operator==(const KernelBlock&, const KernelBlock&) = default;
};

// One shape of block to try: the side-border form (0 stx $D016; 1 lda #38-column, sta $D016,y;
// 2 dec $D016), the delay before the writes, and a fixed delay after them, or none when the
// search measures it.
struct KernelCandidate {
    std::uint8_t form = 0;
    std::uint64_t lead = 0;
    std::optional<std::uint64_t> tail;
    friend bool operator==(const KernelCandidate&, const KernelCandidate&) = default;
};

// The 255 candidates in the order they are tried: each form with the leads 0, 2, 3, 4, 5 and a
// measured tail; then each form with lead 0 and the fixed tails 0, 2, 3, ..., 80.
const std::vector<KernelCandidate>& kernel_candidates();

// Instructions taking exactly n cycles when nothing stalls: none for n = 1 or n < 0, nops (and
// one bit $EA for an odd n) up to 13, from 14 a ldy #d and a delay loop with the rest in bit and
// nops. A delay past one loop's reach is a programming error.
std::optional<std::vector<KernelOp>> kernel_delay(std::int64_t n);

// lda #value, sta address for each write, in order.
std::vector<KernelOp> timed_write_ops(std::span<const LineWrite> writes);

// The instructions' bytes one after the other.
std::vector<std::uint8_t> kernel_bytes(std::span<const KernelOp> ops);

// Writes the ops at `address` and a $00 after them (the end), and steps the model until PC is the
// end, at most 20,000 steps. The result is, for each op, the phi2 time of its instruction's last
// cycle (a store's write; a delay loop's last dey), or nothing when the end was never reached.
// The model is changed in place: a caller that tries several blocks from one state undoes each
// try under the model's journal, or runs each on a copy.
std::optional<std::vector<std::uint64_t>> run_kernel_block(Machine& model, std::uint16_t address,
                                                           std::span<const KernelOp> ops);

// How the search tries blocks from its current state: every run starts from the current state,
// and `keep` makes the last run's state the current one.
class KernelTries {
public:
    virtual ~KernelTries() = default;
    virtual void start(Machine model) = 0;
    virtual std::optional<std::vector<std::uint64_t>> run(std::uint16_t address, std::span<const KernelOp> ops) = 0;
    virtual void keep() = 0;
};

// The tries under the model's undo journal: a run costs the few hundred bytes of the machine's
// state and the bytes it wrote, not a copy of the machine.
class JournalTries final : public KernelTries {
public:
    void start(Machine model) override;
    std::optional<std::vector<std::uint64_t>> run(std::uint16_t address, std::span<const KernelOp> ops) override;
    void keep() override;

    std::size_t runs() const { return runs_; }
    // What the tries copied: the kept state at each opening and each undo, and every noted byte.
    std::size_t bytes_copied() const { return bytes_; }

private:
    std::optional<Machine> model_;
    std::size_t runs_ = 0;
    std::size_t bytes_ = 0;
};

// A failed build of the full-screen viewer: its text, and the kernel line when the search found no
// block for one (the sprite-plan check blames the sprite nearest to it).
struct FullscreenFailure {
    std::string text;
    std::optional<std::uint16_t> line;
    friend bool operator==(const FullscreenFailure&, const FullscreenFailure&) = default;
};

// The kernel lines: PAL 18-282, NTSC 34-266 (263-266 being the next frame's lines 0-3).
std::uint16_t first_kernel_line(Standard standard);
std::uint16_t last_kernel_line(Standard standard);

// The kernel's line of phi2 time t: its frame line, counted on past the frame's end for the
// next frame's lines below 7 (PAL) or 23 (NTSC).
std::uint64_t kernel_line_of(std::uint64_t t, Standard standard);

// Finds the blocks, in line order, from the model `tries` was started with (stopped at $8000).
// Writes whose last line is before the first kernel line come first, in a block of their own
// (given the line before the first kernel line) with no timing. Each kernel line then makes the
// writes whose last line it is and as many as fit of those whose range it lies in (in order of
// last, then first line), trying the candidates in their order; a placed write leaves the list
// with every write equal to it. Fails with "the kernel's first writes didn't run", "line {}: the
// side border's write can't be made to land on cycle 55" (carrying the line) or "a write for
// lines {}-{} couldn't be placed".
std::expected<std::vector<KernelBlock>, FullscreenFailure> search_kernel(KernelTries& tries, Standard standard,
                                                                         std::span<const LineWrite> writes,
                                                                         std::uint8_t d016_38, std::uint8_t d016_40);

// The kernel's code at $8000: label `kernel`, a comment "line {}" before each block, the delay
// loops labelled w0, w1, ... through the whole kernel, and a last jmp to `frame`.
Asm assemble_kernel(std::span<const KernelBlock> blocks, std::uint16_t frame);

}  // namespace kelvorin::core
