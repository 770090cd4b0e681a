// A cycle-counting model of the C64 that viewer programs run on, to count their cycles and to tell
// where the beam is at each access.
//
// It runs 6510 code with the NMOS cycle counts, derives the raster beam from the cycle count, raises
// the raster interrupt, takes the bus for badlines and sprite fetches, runs CIA 2's timer A, and
// knows the C64 Ultimate's turbo registers and the SuperCPU's speed registers. It is a timing model,
// not an emulator: no ROMs (every read outside the I/O page is RAM), binary arithmetic only, no dummy
// accesses (a read-modify-write writes once, so INC $D019 leaves bit 0 set), interrupt entry without
// write cycles, and the raster compare as the only interrupt source.
//
// Time is counted in phi2 cycles (the 1 MHz bus); a line's cycle 0 is the one in which $D012 shows
// the new line. Video events are processed lazily, when a time is asked for. The whole state is a
// few flat arrays and numbers, so a copy is one memberwise copy; an undo journal lets a caller try
// code from one state again and again for the price of what each try changes.
#pragma once

#include "core/error.hpp"
#include "core/prg/opcodes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

enum class Standard : std::uint8_t { pal, ntsc };

// PAL 6569: 63 cycles a line, 312 lines; NTSC 6567R8: 65 cycles, 263 lines.
constexpr std::uint64_t cycles_per_line(Standard s) { return s == Standard::pal ? 63 : 65; }
constexpr std::uint64_t lines_per_frame(Standard s) { return s == Standard::pal ? 312 : 263; }
constexpr std::uint64_t cycles_per_frame(Standard s) { return cycles_per_line(s) * lines_per_frame(s); }

// One opcode byte as the model decodes it: mnemonic and addressing mode, or mode 13 (no opcode).
inline constexpr std::uint8_t NO_OPCODE = 13;
struct DecodeEntry {
    std::string_view mnemonic;  // empty when the byte is no opcode
    std::uint8_t mode = NO_OPCODE;

    bool is_opcode() const { return mode != NO_OPCODE; }
    AddrMode addr_mode() const { return static_cast<AddrMode>(mode); }
    friend bool operator==(const DecodeEntry&, const DecodeEntry&) = default;
};
using DecodeTable = std::array<DecodeEntry, 256>;

// Every opcode the assembler's table names, in that table's order; 212 of the 256 bytes.
DecodeTable build_decode_table();

// The process's decode table, built on first use by whichever thread asks first.
struct DecodeTableRef {
    static const DecodeTable& table();
    const DecodeEntry& operator[](std::uint8_t opcode) const { return table()[opcode]; }
};
inline constexpr DecodeTableRef DECODE_TABLE{};

// Bus cycles the VIC takes: from `read_from` a read cycle waits, from `write_from` a write cycle
// too, until `until`, the first cycle the processor has the bus again.
struct StallWindow {
    std::uint64_t read_from = 0;
    std::uint64_t write_from = 0;
    std::uint64_t until = 0;
    friend bool operator==(const StallWindow&, const StallWindow&) = default;
};

// Addresses a caller wants to stop at; the model never consults it.
class AddressSet {
public:
    void insert(std::uint16_t a) { bits_[a >> 6] |= std::uint64_t{1} << (a & 63); }
    void erase(std::uint16_t a) { bits_[a >> 6] &= ~(std::uint64_t{1} << (a & 63)); }
    bool contains(std::uint16_t a) const { return (bits_[a >> 6] >> (a & 63)) & 1; }
    void clear() { bits_.fill(0); }

private:
    std::array<std::uint64_t, 1024> bits_{};
};

// A write to the visible I/O page: where, what, and at which phi2 cycle.
struct IoWrite {
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    std::uint64_t phi2 = 0;
    friend bool operator==(const IoWrite&, const IoWrite&) = default;
};

// Everything of a machine but its memory (RAM, the I/O bytes) and the watched addresses: the
// registers, the clocks, the beam, the stall windows and the timer, a few hundred bytes in all. An
// undo journal keeps this part whole and the memory byte by byte.
class MachineState {
public:
    std::array<std::uint8_t, 64> vic{};    // $D000-$D03F as last written
    std::uint8_t latch = 0;                // $D019's flags; only bit 0 (raster) is ever set
    std::uint8_t a = 0, x = 0, y = 0, s = 0xFF, p = 0x24;
    std::uint16_t pc = 0;

    MachineState(Standard standard, bool scpu)
        : standard_(standard),
          scpu_(scpu),
          line_cycles_(cycles_per_line(standard)),
          frame_lines_(lines_per_frame(standard)) {}

    friend bool operator==(const MachineState&, const MachineState&) = default;

protected:
    static constexpr std::size_t MAX_WINDOWS = 16;

    Standard standard_;
    bool scpu_;
    std::uint64_t line_cycles_;
    std::uint64_t frame_lines_;

    std::uint64_t cpu_ = 0;
    std::uint64_t per_phi2_ = 1;
    std::uint64_t base_cpu_ = 0;
    std::uint64_t base_phi2_ = 0;
    std::uint64_t next_line_ = 1;
    std::uint64_t next_sprite_line_ = 0;
    std::uint64_t next_event_ = 0;  // the earlier of the two streams' next times
    std::uint64_t raster_event_time_ = 0;
    bool display_latch_ = false;
    std::optional<std::uint64_t> last_badline_;
    std::array<std::uint8_t, 8> sprite_dma_{};
    std::array<StallWindow, MAX_WINDOWS> windows_{};
    std::size_t window_count_ = 0;
    std::uint64_t stolen_ = 0;

    std::uint16_t timer_latch_ = 0xFFFF;
    std::uint16_t timer_counter_ = 0xFFFF;
    std::uint64_t timer_start_ = 0;
    bool timer_running_ = false;

    std::optional<IoWrite> last_io_write_;
};

// One byte an open journal saw written: where (RAM, or the I/O bytes at $D000 + address) and what
// it held before.
struct JournalEntry {
    std::uint16_t address = 0;
    std::uint8_t old = 0;
    bool in_io = false;
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

class Machine : public MachineState {
public:
    static constexpr std::uint8_t FLAG_N = 0x80, FLAG_V = 0x40, FLAG_5 = 0x20, FLAG_B = 0x10, FLAG_D = 0x08,
                                  FLAG_I = 0x04, FLAG_Z = 0x02, FLAG_C = 0x01;

    Machine(Standard standard, bool scpu);

    // The memory and registers (`MachineState`), read and set by callers directly. $01 is the
    // processor port, a plain RAM byte whose two low bits show the I/O page.
    std::array<std::uint8_t, 65536> ram{};
    std::array<std::uint8_t, 4096> io{};   // $D000-$DFFF for whatever the model does not treat itself
    AddressSet watched;

    // Copies the PRG behind its load address (cut at $FFFF) and sets PC from a SYS in its BASIC
    // line: the token $9E among file bytes 2-17 followed directly by digits of at most 65535.
    // Fewer than two bytes load nothing.
    void load_prg(std::span<const std::uint8_t> prg);

    // One instruction, or one interrupt entry. Fails with "no opcode ${:02X} at ${:04X}" on a byte
    // that is no opcode; the machine is not used further then.
    Result<void> step();

    // The undo journal, for trying code from one state many times without copying 64 KiB each
    // time. While it is open, every RAM and I/O byte that `step`, `write` and `poke` change is
    // noted with its old value, and the `MachineState` of the moment it opened is kept;
    // `undo_journal` puts the machine back into that state and leaves the journal open for the
    // next try; `close_journal` keeps the machine as it is. Direct writes to `ram`, `io` and
    // `watched` go unnoted. Opening an open journal is a programming error.
    void open_journal();
    void undo_journal();
    void close_journal();
    bool journal_open() const { return journal_open_; }
    // The bytes noted since the journal opened or was last undone.
    std::size_t journal_entries() const { return journal_.size(); }
    // A RAM byte written as the processor would write it, noted by an open journal (no I/O).
    void poke(std::uint16_t address, std::uint8_t value) {
        note(address, false);
        ram[address] = value;
    }

    // The phi2 time now.
    std::uint64_t phi2() const {
        return base_phi2_ + (per_phi2_ == 1 ? cpu_ - base_cpu_ : (cpu_ - base_cpu_) / per_phi2_);
    }

    // One bus access at phi2 time `t`, with the I/O page's behaviour. The video is brought up to `t`
    // first.
    std::uint8_t read(std::uint16_t address, std::uint64_t t);
    void write(std::uint16_t address, std::uint8_t value, std::uint64_t t);

    // The processor sits in a JMP to itself and no interrupt is due before its next instruction.
    bool in_idle_loop() const;

    // Processes every video event at or before phi2 time `t`.
    void advance_video(std::uint64_t t) {
        if (t >= next_event_) run_video_events(t);
    }

    // Accounts an instruction of `n` cycles whose last `w` are write cycles, and returns the phi2
    // time of its last cycle, at which its data access (at `address`, if any) happens.
    std::uint64_t spend_cycles(unsigned n, unsigned w, std::optional<std::uint16_t> address);

    // A = A + value + C in binary, with C, V, N and Z.
    void add_with_carry(std::uint8_t value);

    Standard standard() const { return standard_; }
    bool scpu() const { return scpu_; }
    std::uint64_t cpu_cycles() const { return cpu_; }
    std::uint64_t cycles_per_phi2() const { return per_phi2_; }
    std::uint64_t base_cpu_cycles() const { return base_cpu_; }
    std::uint64_t base_phi2() const { return base_phi2_; }
    std::uint64_t stolen() const { return stolen_; }
    bool display_latch() const { return display_latch_; }
    std::uint64_t raster_event_time() const { return raster_event_time_; }
    std::span<const StallWindow> stall_windows() const { return std::span(windows_).first(window_count_); }
    std::span<const std::uint8_t, 8> sprite_dma() const { return sprite_dma_; }
    // The last write to the visible I/O page made during the last step (or by a direct write since).
    const std::optional<IoWrite>& last_io_write() const { return last_io_write_; }

private:
    bool io_visible() const { return (ram[1] & 3) != 0; }
    bool is_scpu_register(std::uint16_t address) const;
    std::uint8_t read_io(std::uint16_t address, std::uint64_t t) const;
    void write_io(std::uint16_t address, std::uint8_t value, std::uint64_t t);
    void write_vic(std::uint8_t r, std::uint8_t value, std::uint64_t t);
    void set_per_phi2(std::uint64_t per_phi2);
    std::uint16_t timer_a(std::uint64_t t) const;

    void run_video_events(std::uint64_t t);
    void line_start(std::uint64_t line);
    void sprite_check(std::uint64_t line);
    bool creates_windows() const { return per_phi2_ == 1 || scpu_; }
    void add_window(const StallWindow& w);
    const StallWindow* blocking_window(std::uint64_t t, bool write_cycle) const;

    void note(std::uint16_t address, bool in_io) {
        if (journal_open_) journal_.push_back({address, in_io ? io[address - 0xD000] : ram[address], in_io});
    }
    void push(std::uint8_t v) {
        note(static_cast<std::uint16_t>(0x100 + s), false);
        ram[0x100 + s--] = v;
    }
    std::uint8_t pull() { return ram[0x100 + ++s]; }
    void set_nz(std::uint8_t v) { p = (p & ~(FLAG_N | FLAG_Z)) | (v & FLAG_N) | (v == 0 ? FLAG_Z : 0); }
    void set_flag(std::uint8_t flag, bool on) { p = on ? (p | flag) : (p & ~flag); }
    void compare(std::uint8_t reg, std::uint8_t m);
    bool interrupt_due(std::uint64_t now) const;

    bool journal_open_ = false;
    MachineState kept_;  // the state the open journal returns to
    std::vector<JournalEntry> journal_;
};

}  // namespace kelvorin::core
