// The machine's bus, beam and clocks: I/O reads and writes, the two video event streams, the stall
// windows and the accounting of an instruction's cycles at 1 MHz, at turbo speeds and on a SuperCPU.
#include "core/prg/emu.hpp"

#include <algorithm>

namespace kelvorin::core {

namespace {

constexpr std::uint64_t BADLINE_READ = 11;    // the VIC wants the bus: reads wait from here
constexpr std::uint64_t WRITES_LATER = 3;     // writes go on for three more cycles
constexpr std::uint64_t BADLINE_UNTIL = 54;   // the processor has the bus again
constexpr std::uint64_t SPRITE_CHECK = 54;    // the cycle of a line's sprite check
constexpr std::uint64_t SPRITE_FETCH = 57;    // sprite 0's fetch (PAL; one later on NTSC)

}  // namespace

Machine::Machine(Standard standard, bool scpu) : MachineState(standard, scpu), kept_(standard, scpu) {
    ram[1] = 0x37;
    vic[0x11] = 0x1B;
    next_event_ = std::min(next_line_ * line_cycles_, next_sprite_line_ * line_cycles_ + SPRITE_CHECK);
}

void Machine::load_prg(std::span<const std::uint8_t> prg) {
    if (prg.size() < 2) return;
    const std::size_t at = prg[0] | (std::size_t{prg[1]} << 8);
    const std::size_t n = std::min(prg.size() - 2, ram.size() - at);
    std::copy_n(prg.begin() + 2, n, ram.begin() + static_cast<std::ptrdiff_t>(at));

    // The SYS of the BASIC line: the token among the first 16 bytes after the load address.
    const std::size_t last = std::min<std::size_t>(17, prg.size() - 1);
    for (std::size_t i = 2; i <= last; ++i) {
        if (prg[i] != 0x9E) continue;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // The cap stops a long run of digits from wrapping round to a plausible address: once past
        // 65535 the value stays at 65536 and is refused below. The first token found decides, even
        // if no digits follow it.
        for (std::size_t j = i + 1; j < prg.size() && prg[j] >= '0' && prg[j] <= '9'; ++j, ++digits)
            value = std::min<std::uint32_t>(value * 10 + (prg[j] - '0'), 0x10000);
        if (digits > 0 && value <= 0xFFFF) pc = static_cast<std::uint16_t>(value);
        return;
    }
}

// ---- the undo journal ----

void Machine::open_journal() {
    ensure(!journal_open_, "the timing model's journal is already open");
    // Only the MachineState part is copied; RAM and I/O bytes are covered by the journal's
    // entries, which keeps opening cheap.
    kept_ = *this;
    journal_.clear();
    journal_open_ = true;
}

void Machine::undo_journal() {
    ensure(journal_open_, "the timing model's journal isn't open");
    // Backwards, so a byte written twice gets the value it had first.
    for (auto e = journal_.rbegin(); e != journal_.rend(); ++e)
        (e->in_io ? io[e->address - 0xD000] : ram[e->address]) = e->old;
    journal_.clear();
    static_cast<MachineState&>(*this) = kept_;
}

void Machine::close_journal() {
    ensure(journal_open_, "the timing model's journal isn't open");
    journal_.clear();
    journal_open_ = false;
}

// ---- the beam ----

void Machine::run_video_events(std::uint64_t t) {
    for (;;) {
        const std::uint64_t line_at = next_line_ * line_cycles_;
        const std::uint64_t sprite_at = next_sprite_line_ * line_cycles_ + SPRITE_CHECK;
        if (line_at < sprite_at) {
            if (line_at > t) break;
            line_start(next_line_++);
        } else {
            if (sprite_at > t) break;
            sprite_check(next_sprite_line_++);
        }
    }
    next_event_ = std::min(next_line_ * line_cycles_, next_sprite_line_ * line_cycles_ + SPRITE_CHECK);
}

void Machine::line_start(std::uint64_t line) {
    const std::uint64_t f = line % frame_lines_;
    const std::uint64_t start = line * line_cycles_;
    if (f == 0) display_latch_ = false;
    if (f == 48 && (vic[0x11] & 0x10)) display_latch_ = true;
    // Nine bits: bit 7 of $D011 moves up to bit 8, above the byte in $D012.
    const std::uint64_t compare = ((vic[0x11] & 0x80u) << 1) | vic[0x12];
    if (f == compare) {
        latch |= 1;
        raster_event_time_ = start;
    }
    // With $D011 = $1B the scroll is 3, so the first badline is 51, then every eighth line. The
    // line is remembered so that a later write to $D011 can't add a second window to it.
    if (creates_windows() && display_latch_ && f >= 48 && f <= 247 && (f & 7) == (vic[0x11] & 7u)) {
        last_badline_ = line;
        add_window({start + BADLINE_READ, start + BADLINE_READ + WRITES_LATER, start + BADLINE_UNTIL});
    }
    const auto kept = std::remove_if(windows_.begin(), windows_.begin() + static_cast<std::ptrdiff_t>(window_count_),
                                     [&](const StallWindow& w) { return w.until <= start; });
    window_count_ = static_cast<std::size_t>(kept - windows_.begin());
}

void Machine::sprite_check(std::uint64_t line) {
    const std::uint64_t f = line % frame_lines_;
    for (unsigned i = 0; i < 8; ++i)
        if (sprite_dma_[i] == 0 && ((vic[0x15] >> i) & 1) && vic[1 + 2 * i] == (f & 0xFF))
            sprite_dma_[i] = ((vic[0x17] >> i) & 1) ? 42 : 21;
    if (creates_windows()) {
        // Sprites with at most one idle sprite between them share one window.
        std::optional<StallWindow> building;
        const std::uint64_t first = line * line_cycles_ + SPRITE_FETCH + (standard_ == Standard::ntsc ? 1 : 0);
        for (unsigned i = 0; i < 8; ++i) {
            if (sprite_dma_[i] == 0) continue;
            const std::uint64_t b = first + 2 * i;
            // Sprites 0 and 2 merge on PAL: sprite 2's reads wait from 58, before sprite 0's
            // window ends at 59. Sprite 3 would wait only from 60 and gets its own window. A
            // merged window keeps the first write_from, so writes wait through the gap too.
            const StallWindow own{b - 3, b, b + 2};
            if (building && own.read_from <= building->until) {
                building->until = own.until;
            } else {
                if (building) add_window(*building);
                building = own;
            }
        }
        if (building) add_window(*building);
    }
    for (unsigned i = 0; i < 8; ++i) sprite_dma_[i] = static_cast<std::uint8_t>(sprite_dma_[i] - (sprite_dma_[i] > 0));
}

void Machine::add_window(const StallWindow& w) {
    // A line adds at most four windows and each is gone two line starts later.
    ensure(window_count_ < MAX_WINDOWS, "the timing model has too many stall windows");
    windows_[window_count_++] = w;
}

// Windows are half open, so the cycle `until` is free again. Callers ask again after skipping one,
// since another may cover that cycle.
const StallWindow* Machine::blocking_window(std::uint64_t t, bool write_cycle) const {
    for (std::size_t i = 0; i < window_count_; ++i) {
        const StallWindow& w = windows_[i];
        if ((write_cycle ? w.write_from : w.read_from) <= t && t < w.until) return &w;
    }
    return nullptr;
}

// ---- the processor's clock ----

void Machine::set_per_phi2(std::uint64_t per_phi2) {
    if (per_phi2 == per_phi2_) return;
    // The time so far is fixed as the new base before the ratio changes. Otherwise 1,000 cycles
    // spent at 1 MHz would be divided by 20 after a switch, and the clock would jump back to 50.
    base_phi2_ = phi2();
    base_cpu_ = cpu_;
    per_phi2_ = per_phi2;
}

std::uint64_t Machine::spend_cycles(unsigned n, unsigned w, std::optional<std::uint16_t> address) {
    if (per_phi2_ == 1) {
        std::uint64_t t = phi2();
        const std::uint64_t last = t + n - 1;
        // The quick path: if no video event falls due by the last cycle and no window overlaps the
        // instruction, the cycles can be added in one go. It needs n to be at least 1.
        bool clear = last < next_event_;
        for (std::size_t i = 0; clear && i < window_count_; ++i)
            clear = windows_[i].read_from > last || windows_[i].until <= t;
        if (clear) {
            cpu_ += n;
            return last;
        }
        for (unsigned k = 0; k < n; ++k) {
            // The writes are the last w cycles: with n = 6 and w = 2 they are k = 4 and 5.
            const bool write_cycle = k + w >= n;
            // Repeats after each stall because the skipped time can bring new video events, and
            // with them a window that covers the next cycle as well.
            for (;;) {
                t = phi2();
                advance_video(t);
                const StallWindow* window = blocking_window(t, write_cycle);
                if (!window) break;
                stolen_ += window->until - t;
                cpu_ += window->until - t;
            }
            ++cpu_;
        }
        return t;
    }

    // The last cycle is held back, as the data access happens in it and may first have to wait for
    // the bus.
    cpu_ += n - 1;
    const bool vic_read = address && *address >= 0xD000 && *address <= 0xD3FF;
    if (per_phi2_ == 63 && w == 0 && !scpu_ && vic_read) ++cpu_;
    // CIA accesses, and on a SuperCPU those to the rest of the I/O page except its own registers,
    // wait for the next phi2 cycle and for any stall window. Other accesses run on at full speed.
    if (address && *address >= 0xD000 && *address <= 0xDFFF && io_visible() &&
        !(scpu_ && is_scpu_register(*address)) && ((*address >= 0xDC00 && *address <= 0xDDFF) || scpu_)) {
        std::uint64_t t = phi2() + 1;
        advance_video(t);
        while (const StallWindow* window = blocking_window(t, w > 0)) {
            t = window->until;
            advance_video(t);
        }
        // Turns the bus time back into processor cycles. At 20 a phi2 cycle with both bases 0, t =
        // 5 gives 100; the increment below makes it 101, and (101 - 1) / 20 is 5 again.
        cpu_ = base_cpu_ + (t - base_phi2_) * per_phi2_;
    }
    ++cpu_;
    const std::uint64_t t = base_phi2_ + (cpu_ - 1 - base_cpu_) / per_phi2_;
    advance_video(t);
    return t;
}

// ---- memory and I/O ----

bool Machine::is_scpu_register(std::uint16_t address) const {
    return (address >= 0xD070 && address <= 0xD07F) || (address >= 0xD0B0 && address <= 0xD0BF);
}

std::uint8_t Machine::read(std::uint16_t address, std::uint64_t t) {
    // The beam comes first, so that a read sees a raster flag raised at or before this very cycle.
    advance_video(t);
    if (address >= 0xD000 && address <= 0xDFFF && io_visible()) return read_io(address, t);
    return ram[address];
}

void Machine::write(std::uint16_t address, std::uint8_t value, std::uint64_t t) {
    advance_video(t);
    if (address >= 0xD000 && address <= 0xDFFF && io_visible()) {
        last_io_write_ = IoWrite{address, value, t};
        write_io(address, value, t);
    } else {
        note(address, false);
        ram[address] = value;
    }
}

std::uint8_t Machine::read_io(std::uint16_t address, std::uint64_t t) const {
    if (scpu_ && is_scpu_register(address)) {
        if (address == 0xD0B8) return per_phi2_ == 1 ? 0xC0 : 0x80;
        if (address == 0xD0BC) return 0x7F;
        return 0xFF;
    }
    if (address <= 0xD3FF) {
        const std::uint8_t r = address & 0x3F;
        const std::uint64_t f = (t / line_cycles_) % frame_lines_;
        switch (r) {
        case 0x11: return static_cast<std::uint8_t>((vic[0x11] & 0x7F) | ((f >> 8) << 7));
        case 0x12: return static_cast<std::uint8_t>(f);
        // Bits 4-6 read as 1, and bit 7 is set when a latched flag is also enabled: a raster flag
        // with $D01A = 1 reads $F1.
        case 0x19: return latch | 0x70 | ((latch & vic[0x1A] & 0x0F) ? 0x80 : 0);
        case 0x1E:
        case 0x1F: return 0;
        case 0x31: return scpu_ ? 0xFF : vic[0x31];
        default: return r <= 0x2E ? vic[r] : 0xFF;
        }
    }
    switch (address) {
    case 0xDC00:
    case 0xDC01: return 0xFF;  // no key pressed
    case 0xDC0D:
    case 0xDD0D: return 0;
    case 0xDD04: return static_cast<std::uint8_t>(timer_a(t));
    case 0xDD05: return static_cast<std::uint8_t>(timer_a(t) >> 8);
    default: return io[address - 0xD000];
    }
}

void Machine::write_io(std::uint16_t address, std::uint8_t value, std::uint64_t t) {
    if (scpu_ && is_scpu_register(address)) {
        // The address alone selects the speed; the value written is ignored.
        if (address == 0xD07A) set_per_phi2(1);
        if (address == 0xD07B) set_per_phi2(20);
        return;
    }
    if (address <= 0xD3FF) return write_vic(address & 0x3F, value, t);
    switch (address) {
    case 0xDD04: timer_latch_ = (timer_latch_ & 0xFF00) | value; break;
    case 0xDD05: timer_latch_ = static_cast<std::uint16_t>((timer_latch_ & 0x00FF) | (value << 8)); break;
    case 0xDD0E:
        // Bit 4 loads the latch; otherwise the count goes on from its present value. This has to
        // be read before the start time and the running flag change, since timer_a depends on
        // both.
        timer_counter_ = (value & 0x10) ? timer_latch_ : timer_a(t);
        timer_start_ = t;
        timer_running_ = value & 1;
        break;
    default:
        // Only these plain bytes need a note: the VIC registers, the flags and the timer belong to
        // MachineState, which the journal restores whole.
        note(address, true);
        io[address - 0xD000] = value;
    }
}

void Machine::write_vic(std::uint8_t r, std::uint8_t value, std::uint64_t t) {
    vic[r] = value;
    switch (r) {
    case 0x11: {
        const std::uint64_t line = t / line_cycles_;
        const std::uint64_t f = line % frame_lines_;
        if ((value & 0x10) && f == 48) display_latch_ = true;
        // A YSCROLL matching the line before cycle 54 makes a badline at once.
        if (creates_windows() && last_badline_ != line && t % line_cycles_ <= 53 && display_latch_ && f >= 48 &&
            f <= 247 && (f & 7) == (value & 7u)) {
            last_badline_ = line;
            const std::uint64_t start = line * line_cycles_;
            // The stall can't begin before the cycle after the write. A write in cycle 20 holds
            // reads from 21 and writes from 24, both until 54; one in cycle 53 gives an empty
            // window.
            const std::uint64_t from = std::max(start + BADLINE_READ, t + 1);
            add_window({from, from + WRITES_LATER, start + BADLINE_UNTIL});
        }
        break;
    }
    case 0x19: latch &= static_cast<std::uint8_t>(~value); break;
    case 0x30:
    case 0x31:
        if (!scpu_) set_per_phi2(vic[0x31] == 0x8F ? 63 : vic[0x31] == 0x8E ? 47 : 1);
        break;
    default: break;
    }
}

std::uint16_t Machine::timer_a(std::uint64_t t) const {
    if (!timer_running_) return timer_counter_;
    const std::uint64_t period = std::uint64_t{timer_latch_} + 1;
    const std::uint64_t e = t >= timer_start_ ? t - timer_start_ : 0;
    // The count passes 0 and reloads, so a period is latch + 1. With latch and counter 9, three
    // cycles give (9 + 10 - 3) % 10 = 6, nine give 0 and ten give 9. Adding the period keeps the
    // unsigned difference from going below zero.
    return static_cast<std::uint16_t>((timer_counter_ + period - e % period) % period);
}

}  // namespace kelvorin::core
