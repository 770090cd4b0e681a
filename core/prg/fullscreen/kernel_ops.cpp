// The kernel's vocabulary: its instructions and their bytes, the exact delays, the candidate
// shapes of a line's block, and the found blocks written out as code.
#include "core/prg/fullscreen/kernel.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

// A pass takes 5 cycles, 2 for dey and 3 for the taken bne; the last takes 4, as its bne falls
// through. A branch across a page would add a cycle per pass, which shows up in the search because
// blocks run at their real address.
constexpr std::array<std::uint8_t, 3> DELAY_LOOP{0x88, 0xD0, 0xFD};  // dey; bne back to the dey

// Both callers handle DelayLoop before they ask, so the closing Rel isn't reached for it.
AddrMode mode_of(KernelOp::Kind kind) {
    switch (kind) {
    case KernelOp::Kind::Implied: return AddrMode::Imp;
    case KernelOp::Kind::Immediate: return AddrMode::Imm;
    case KernelOp::Kind::ZeroPage: return AddrMode::Zp;
    case KernelOp::Kind::Absolute: return AddrMode::Abs;
    case KernelOp::Kind::AbsoluteY: return AddrMode::Absy;
    case KernelOp::Kind::DelayLoop: break;
    }
    return AddrMode::Rel;
}

// Nops, with one bit $EA first when n is odd: exactly n cycles for n = 0 or 2 and up.
void append_short_delay(std::vector<KernelOp>& out, std::int64_t n) {
    // n must not be 1: it would become -2 and the insert count a huge unsigned number. For n = 7,
    // bit takes 3 cycles and two nops the other 4.
    if (n % 2 == 1) {
        out.push_back(KernelOp::zero_page("bit", 0xEA));
        n -= 3;
    }
    out.insert(out.end(), static_cast<std::size_t>(n / 2), KernelOp::implied("nop"));
}

std::vector<KernelCandidate> build_candidates() {
    std::vector<KernelCandidate> out;
    // These 15 shapes come first; without a tail of their own, they have it measured by the
    // search.
    for (std::uint8_t form = 0; form < 3; ++form)
        for (const std::uint64_t lead : {0, 2, 3, 4, 5}) out.push_back({form, lead, std::nullopt});
    // The fallback is 240 fixed tails. 1 is left out, as it is among the leads, because
    // kernel_delay gives nothing for it and the search dereferences the result.
    for (std::uint8_t form = 0; form < 3; ++form)
        for (std::uint64_t tail = 0; tail <= 80; ++tail)
            if (tail != 1) out.push_back({form, 0, tail});
    return out;
}

}  // namespace

KernelOp::Bytes KernelOp::bytes() const {
    Bytes out;
    if (kind == Kind::DelayLoop) {
        out.data = DELAY_LOOP;
        out.size = 3;
        return out;
    }
    const AddrMode mode = mode_of(kind);
    const OpcodeLookup found = find_opcode(mnemonic, mode);
    if (found.row == nullptr) throw Panic("an opcode");
    // The operand goes low byte first, so sta $D016 becomes 8D 16 D0. All three bytes are filled
    // in; size tells how many belong to the instruction.
    out.data = {found.opcode, static_cast<std::uint8_t>(operand & 0xFF), static_cast<std::uint8_t>(operand >> 8)};
    out.size = static_cast<std::uint8_t>(1 + operand_bytes(mode));
    return out;
}

const std::vector<KernelCandidate>& kernel_candidates() {
    static const std::vector<KernelCandidate> candidates = build_candidates();
    return candidates;
}

// The loop form changes Y but leaves it at 0, which the side border's sta $D016,y counts on.
std::optional<std::vector<KernelOp>> kernel_delay(std::int64_t n) {
    if (n < 0 || n == 1) return std::nullopt;
    std::vector<KernelOp> out;
    if (n <= 13) {
        append_short_delay(out, n);
        return out;
    }
    // ldy #d and the loop take 5d + 1 cycles; d is cut by one where the rest would be 1.
    std::int64_t d = (n - 1) / 5;
    // For n = 17, d drops from 3 to 2: ldy and the loop take 11 cycles and three nops the other 6.
    // From n = 14 up d is at least 2, so it can't be 0, which dey would turn into 256 passes.
    if ((n - 1) % 5 == 1) --d;
    if (d > 255) throw Panic(fmt::format("a delay of {} cycles needs more than a loop's 255 passes", n));
    out.push_back(KernelOp::immediate("ldy", static_cast<std::uint8_t>(d)));
    out.push_back(KernelOp::delay_loop());
    append_short_delay(out, n - 5 * d - 1);
    return out;
}

// Two instructions a write, even where a value repeats: writes_in_lines finds the i-th sta at
// offset 2i + 1.
std::vector<KernelOp> timed_write_ops(std::span<const LineWrite> writes) {
    std::vector<KernelOp> out;
    out.reserve(2 * writes.size());
    for (const LineWrite& w : writes) {
        out.push_back(KernelOp::immediate("lda", w.value));
        out.push_back(KernelOp::absolute("sta", w.address));
    }
    return out;
}

std::vector<std::uint8_t> kernel_bytes(std::span<const KernelOp> ops) {
    std::vector<std::uint8_t> out;
    for (const KernelOp& op : ops) {
        const KernelOp::Bytes b = op.bytes();
        out.insert(out.end(), b.view().begin(), b.view().end());
    }
    return out;
}

std::uint16_t first_kernel_line(Standard standard) { return standard == Standard::pal ? 18 : 34; }
std::uint16_t last_kernel_line(Standard standard) { return standard == Standard::pal ? 282 : 266; }

std::uint64_t kernel_line_of(std::uint64_t t, Standard standard) {
    const std::uint64_t line = (t / cycles_per_line(standard)) % lines_per_frame(standard);
    const std::uint64_t next_frame_below = standard == Standard::pal ? 7 : 23;
    return line < next_frame_below ? line + lines_per_frame(standard) : line;
}

Asm assemble_kernel(std::span<const KernelBlock> blocks, std::uint16_t frame) {
    Asm a(KERNEL_ORIGIN);
    a.label("kernel");
    std::size_t loops = 0;
    for (const KernelBlock& block : blocks) {
        a.comment(fmt::format("line {}", block.line));
        for (const KernelOp& op : block.ops) {
            if (op.kind == KernelOp::Kind::DelayLoop) {
                // The counter runs across all blocks, so each loop gets a label of its own.
                const std::string loop = fmt::format("w{}", loops++);
                a.label(loop).op("dey", AddrMode::Imp).op_label("bne", AddrMode::Rel, loop);
            } else if (op.kind == KernelOp::Kind::Implied) {
                a.op(op.mnemonic, AddrMode::Imp);
            } else {
                a.op_value(op.mnemonic, mode_of(op.kind), op.operand);
            }
        }
    }
    a.op_value("jmp", AddrMode::Abs, frame);
    return a;
}

}  // namespace kelvorin::core
