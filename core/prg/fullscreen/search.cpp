// The kernel search: each raster line's block found by running candidates on the timing model.
#include "core/prg/fullscreen/kernel.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelvorin::core {

namespace {

// Counted in instructions, not cycles, for a block that doesn't arrive at its end.
constexpr std::size_t MAX_STEPS = 20'000;
constexpr std::uint16_t D016 = 0xD016;
constexpr std::uint64_t RESTORE_BEFORE = 54;  // a restore on the next line must come before this cycle
constexpr unsigned MEASURED_RUNS = 6;         // runs of a candidate whose tail is measured

FullscreenFailure failure(std::string text, std::optional<std::uint16_t> line = std::nullopt) {
    return {std::move(text), line};
}

// The side-border form's instructions; its write is the last one.
std::vector<KernelOp> side_border_form(std::uint8_t form, std::uint8_t d016_38) {
    // The forms take 4, 5 (after the lda) and 6 cycles, which gives the search different ways to
    // reach the cycle. stx needs X to hold the 38-column value and the indexed sta needs Y = 0.
    // dec needs the 40-column value in the register: $08 becomes $07 and $18 becomes $17, both
    // with bit 3 clear.
    switch (form) {
    case 0: return {KernelOp::absolute("stx", D016)};
    case 1: return {KernelOp::immediate("lda", d016_38), KernelOp::absolute_y("sta", D016)};
    default: return {KernelOp::absolute("dec", D016)};
    }
}

void append(std::vector<KernelOp>& out, std::span<const KernelOp> more) {
    out.insert(out.end(), more.begin(), more.end());
}

std::uint16_t byte_length(std::span<const KernelOp> ops) {
    std::size_t n = 0;
    for (const KernelOp& op : ops) n += op.bytes().size;
    return static_cast<std::uint16_t>(n);
}

// One line's search: the candidates for the line's writes, from the current state.
class LineSearch {
public:
    LineSearch(KernelTries& tries, Standard standard, std::uint8_t d016_38, std::uint8_t d016_40)
        : tries_(tries), standard_(standard) {
        restore_ = {KernelOp::immediate("lda", d016_40), KernelOp::absolute("sta", D016)};
        // The indices here must cover the form numbers that build_candidates hands out, 0 to 2.
        for (std::uint8_t form = 0; form < 3; ++form) forms_[form] = side_border_form(form, d016_38);
    }

    // The first accepted block for line t with `writes`, its run's state kept; or nothing.
    std::optional<std::vector<KernelOp>> find(std::uint16_t address, std::uint16_t t,
                                              std::span<const LineWrite> writes) {
        const std::vector<KernelOp> write_ops = timed_write_ops(writes);
        for (const KernelCandidate& c : kernel_candidates()) {
            // A measured candidate starts without a tail and grows it from run to run; a fixed one
            // gets a single run.
            std::uint64_t tail = c.tail.value_or(0);
            for (unsigned run = 0; run < (c.tail ? 1 : MEASURED_RUNS); ++run) {
                const auto lead_ops = kernel_delay(static_cast<std::int64_t>(c.lead));
                const auto tail_ops = kernel_delay(static_cast<std::int64_t>(tail));
                block_.clear();
                append(block_, *lead_ops);
                append(block_, write_ops);
                append(block_, *tail_ops);
                append(block_, forms_[c.form]);
                // Taken before the restore is appended, while the form's write is still the last
                // instruction.
                const std::size_t side = block_.size() - 1;
                append(block_, restore_);
                const std::size_t restore = block_.size() - 1;

                const auto times = tries_.run(address, block_);
                // The block didn't finish on the model, so the next candidate gets its turn.
                if (!times) break;
                const std::int64_t error = line_error((*times)[side], t);
                // The write is already late, and a longer tail wouldn't bring it forward.
                if (error < 0) break;
                if (error > 0) {
                    // The error is added to the tail already there, since stolen cycles can shift
                    // the write again. If it lands on cycle 40 with no tail, the next run has a
                    // tail of 15; if that lands on 53, the one after has 17.
                    tail += static_cast<std::uint64_t>(error);
                    if (tail == 1) tail = 3;  // no instruction takes one cycle
                    continue;
                }
                // The write on its cycle isn't enough: the restore must precede the next line's,
                // and each register write must fall in its range. The lead's instruction count is
                // the index of the first lda.
                if (!restore_in_time((*times)[restore], t) || !writes_in_lines(*times, lead_ops->size(), writes)) break;
                // Without this the next run would undo the block, and the next line would be
                // searched from the wrong state.
                tries_.keep();
                return block_;
            }
        }
        return std::nullopt;
    }

private:
    // How many cycles early the write at time T is for cycle 55 of kernel line t.
    std::int64_t line_error(std::uint64_t T, std::uint16_t t) const {
        // Signed arithmetic, because the write may be early or late, even by whole lines. On PAL,
        // with 63 cycles a line, a write on cycle 50 of line t - 1 gives 55 - (50 - 63) = 68
        // cycles to wait.
        const auto L = static_cast<std::int64_t>(cycles_per_line(standard_));
        const auto line = static_cast<std::int64_t>(kernel_line_of(T, standard_));
        return static_cast<std::int64_t>(SIDE_BORDER_CYCLE) -
               (static_cast<std::int64_t>(T % cycles_per_line(standard_)) + (line - t) * L);
    }

    bool restore_in_time(std::uint64_t R, std::uint16_t t) const {
        const std::uint64_t line = kernel_line_of(R, standard_);
        // The next line's own side-border write comes on cycle 55 and needs the 40-column value
        // back by then.
        return line == t || (line == t + 1u && R % cycles_per_line(standard_) < RESTORE_BEFORE);
    }

    // Each write's sta (op first + 2i + 1) on a kernel line of its range.
    bool writes_in_lines(std::span<const std::uint64_t> times, std::size_t first,
                         std::span<const LineWrite> writes) const {
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const std::uint64_t line = kernel_line_of(times[first + 2 * i + 1], standard_);
            // Both ends of the range are included, and both count in kernel lines, so a range may
            // run past the frame's last raster line.
            if (line < writes[i].first || line > writes[i].last) return false;
        }
        return true;
    }

    KernelTries& tries_;
    Standard standard_;
    std::array<std::vector<KernelOp>, 3> forms_;
    std::vector<KernelOp> restore_;
    // Rebuilt for each run; the accepted one is copied out to the caller.
    std::vector<KernelOp> block_;
};

}  // namespace

// The model's pc must already be at address, and it stands just behind the block afterwards, where
// the next block goes. The result has one time per op, the last cycle of its last execution; for a
// store that is the cycle of its write. A delay loop's time is that of its last dey, as the bne
// inside it has no entry in starts.
std::optional<std::vector<std::uint64_t>> run_kernel_block(Machine& model, std::uint16_t address,
                                                           std::span<const KernelOp> ops) {
    std::vector<std::uint16_t> starts;
    starts.reserve(ops.size());
    std::uint16_t at = address;
    for (const KernelOp& op : ops) {
        starts.push_back(at);
        for (const std::uint8_t b : op.bytes().view()) model.poke(at++, b);
    }
    const std::uint16_t end = at;
    // Reaching this byte ends the run before it is executed, and the next block's first byte
    // replaces it.
    model.poke(end, 0x00);

    std::vector<std::uint64_t> times(ops.size(), 0);
    for (std::size_t n = 0; model.pc != end; ++n) {
        if (n == MAX_STEPS) return std::nullopt;
        const std::uint16_t before = model.pc;
        if (!model.step()) return std::nullopt;
        // The starts rise strictly, as each op has at least one byte, so a binary search finds the
        // op or shows that pc is inside one.
        const auto found = std::lower_bound(starts.begin(), starts.end(), before);
        if (found != starts.end() && *found == before)
            times[static_cast<std::size_t>(found - starts.begin())] = model.phi2() - 1;
    }
    return times;
}

void JournalTries::start(Machine model) { model_ = std::move(model); }

std::optional<std::vector<std::uint64_t>> JournalTries::run(std::uint16_t address, std::span<const KernelOp> ops) {
    ensure(model_.has_value(), "the kernel's tries have no model");
    // An open journal means the last run wasn't kept: it is undone first, so each try starts from
    // the last kept state.
    if (model_->journal_open()) {
        bytes_ += sizeof(MachineState) + model_->journal_entries() * sizeof(JournalEntry);
        model_->undo_journal();
    } else {
        bytes_ += sizeof(MachineState);
        model_->open_journal();
    }
    ++runs_;
    return run_kernel_block(*model_, address, ops);
}

// Closing the journal without undoing it makes the run's end the starting point of the next one.
void JournalTries::keep() {
    ensure(model_.has_value() && model_->journal_open(), "the kernel's tries keep a run they never made");
    model_->close_journal();
}

std::expected<std::vector<KernelBlock>, FullscreenFailure> search_kernel(KernelTries& tries, Standard standard,
                                                                         std::span<const LineWrite> writes,
                                                                         std::uint8_t d016_38, std::uint8_t d016_40) {
    const std::uint16_t first_line = first_kernel_line(standard), last_line = last_kernel_line(standard);
    std::vector<LineWrite> pending(writes.begin(), writes.end());
    // The most urgent writes come first, and the stable sort leaves writes with the same range in
    // the order given.
    std::ranges::stable_sort(pending, [](const LineWrite& a, const LineWrite& b) {
        return a.last != b.last ? a.last < b.last : a.first < b.first;
    });

    std::vector<KernelBlock> blocks;
    std::uint16_t address = KERNEL_ORIGIN;
    // Sorted by last line, the writes due before the kernel's first line come first.
    const auto early = std::ranges::find_if(pending, [&](const LineWrite& w) { return w.last >= first_line; });
    if (early != pending.begin()) {
        // This block only has to run; its writes have no cycle to meet. It is filed under the line
        // before the first, 17 on PAL.
        const std::vector<KernelOp> ops = timed_write_ops(std::span(pending.begin(), early));
        if (!tries.run(address, ops)) return std::unexpected(failure("the kernel's first writes didn't run"));
        tries.keep();
        address = static_cast<std::uint16_t>(address + byte_length(ops));
        blocks.push_back({static_cast<std::uint16_t>(first_line - 1), ops});
        pending.erase(pending.begin(), early);
    }

    LineSearch search(tries, standard, d016_38, d016_40);
    std::vector<LineWrite> chosen;
    for (std::uint16_t t = first_line; t <= last_line; ++t) {
        chosen.clear();
        std::vector<LineWrite> optional;
        // Writes whose range hasn't begun stay in pending. None is overdue here, because a line
        // that can't take all its due writes ends the search.
        for (const LineWrite& w : pending) {
            if (w.last == t)
                chosen.push_back(w);
            else if (w.first <= t && t < w.last)
                optional.push_back(w);
        }
        const std::size_t due = chosen.size();
        std::optional<std::vector<KernelOp>> found;
        // As many optional writes as possible are tried first, then one fewer each time, down to
        // the due ones alone: with two optional writes k is 2, 1, 0. Placing them early leaves
        // later lines less to fit in.
        for (std::size_t k = optional.size() + 1; k-- > 0 && !found;) {
            chosen.resize(due);
            chosen.insert(chosen.end(), optional.begin(), optional.begin() + static_cast<std::ptrdiff_t>(k));
            found = search.find(address, t, chosen);
        }
        if (!found)
            return std::unexpected(failure(
                fmt::format("line {}: the side border's write can't be made to land on cycle {}", t, SIDE_BORDER_CYCLE),
                t));
        address = static_cast<std::uint16_t>(address + byte_length(*found));
        blocks.push_back({t, std::move(*found)});
        // Optional writes that didn't fit stay pending for the following lines, at the latest
        // until their last line makes them due.
        std::erase_if(pending, [&](const LineWrite& w) { return std::ranges::find(chosen, w) != chosen.end(); });
    }
    // What is left has a last line beyond the kernel's, so it never became due and no line had
    // room for it.
    if (!pending.empty())
        return std::unexpected(failure(
            fmt::format("a write for lines {}-{} couldn't be placed", pending.front().first, pending.front().last)));
    return blocks;
}

}  // namespace kelvorin::core
