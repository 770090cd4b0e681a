// A viewer program: named blocks at fixed C64 addresses, laid into one memory image behind the
// BASIC start line and wrapped as a PRG file.
//
// Every builder walks one road: one `Asm` per code block, then `Block::basic` (SYS 2096), its
// `Block::code` and `Block::data` blocks, `Program::build` with the program's notes, and last
// `Program::set_written_at_run_time`. Beside the PRG bytes the program keeps what the viewer-source
// export prints about it: each block's name, description, note and sections, the notes (what the
// program uses and assumes), the ranges it writes while running, and what differs per picture.
//
// The PRG file and the BASIC line are external interfaces: load address $0801 little-endian, then
// the memory image; at $0801 the line 10 SYS{address}:REM KELVORIN V1.5.7, 47 bytes up to $082F, so
// a viewer's code starts at $0830.
#pragma once

#include "core/error.hpp"
#include "core/prg/asm.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvorin::core {

inline constexpr std::uint16_t BASIC_START = 0x0801;
inline constexpr std::size_t BASIC_STUB_BYTES = 47;

// The text after the REM of every viewer's BASIC line, leading blank included.
constexpr std::string_view version_text() { return " KELVORIN V1.5.7"; }

// The BASIC line 10 SYS{sys}:REM{version}, its end-of-program bytes and zeros up to $082F.
std::array<std::uint8_t, BASIC_STUB_BYTES> basic_stub(std::uint16_t sys);

// The PRG file: the load address, little-endian, then the bytes.
std::vector<std::uint8_t> prg_bytes(std::uint16_t load_address, std::span<const std::uint8_t> bytes);

// A stretch of a data block's bytes with the comment the export writes above it.
struct DataSection {
    std::size_t length = 0;
    std::string text;
    friend bool operator==(const DataSection&, const DataSection&) = default;
};

// The bytes of one piece of a block at their address (a Basic piece has none: it is `basic_stub`).
struct BlockPiece {
    std::uint16_t address = 0;
    std::span<const std::uint8_t> bytes;
};

// One part of a program.
struct Block {
    // The BASIC start line at $0801; its bytes come from `basic_stub`.
    struct Basic {
        std::uint16_t sys = 0;
    };
    // A linked assembler, kept whole for the export; its pieces are the assembler's segments.
    struct Code {
        Asm assembler;
        std::vector<std::uint8_t> bytes;
    };
    // Raw bytes; `sections` cut them from the start into commented stretches (the bytes after the
    // last one go without a comment); `per_line` is the listing width.
    struct Data {
        std::vector<std::uint8_t> bytes;
        std::vector<DataSection> sections;
        std::size_t per_line = 16;
    };
    using Kind = std::variant<Basic, Code, Data>;

    std::string name;                 // short, unique in its program: "basic", "code", "screen", ...
    std::string description;          // one line saying what the block holds
    std::optional<std::string> note;  // a longer remark for the export; builders set it directly
    std::uint16_t address = 0;
    Kind kind;

    // "basic" at $0801: "the BASIC line: 10 SYS{sys}:REM{version}".
    static Block basic(std::uint16_t sys);
    // A code block at the assembler's origin, linked now; a link failure comes back unchanged.
    static Result<Block> code(std::string name, std::string description, Asm assembler);
    static Block data(std::uint16_t address, std::string name, std::string description, std::vector<std::uint8_t> bytes,
                      std::size_t per_line);
    // A data block with its sections replaced; any other block unchanged.
    static Block with_sections(Block block, std::vector<DataSection> sections);

    // Basic: one empty piece; Data: one piece of all its bytes; Code: one piece per segment.
    std::vector<BlockPiece> pieces() const;
};

// An address range a program writes while it runs, both ends inclusive.
struct RunTimeRegion {
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    std::string what;
    friend bool operator==(const RunTimeRegion&, const RunTimeRegion&) = default;
};

// One stretch of the memory image: piece `piece` of block `block`.
struct LayoutPiece {
    std::size_t length = 0;
    std::size_t block = 0;
    std::size_t piece = 0;
    std::uint16_t address = 0;
    friend bool operator==(const LayoutPiece&, const LayoutPiece&) = default;
};

// A run of free memory, both ends inclusive.
struct FreeRun {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    friend bool operator==(const FreeRun&, const FreeRun&) = default;
};

struct Program {
    std::vector<Block> blocks;  // as the builder gave them, not reordered
    std::vector<std::string> notes;
    std::vector<RunTimeRegion> written_at_run_time;
    std::string per_picture;  // what differs from picture to picture
    std::vector<std::uint8_t> prg;

    // Every block's pieces, sorted by address (ties in block order).
    static std::vector<LayoutPiece> layout(std::span<const Block> blocks);
    // Checks that the program starts at $0801, that no two pieces overlap and none runs past
    // $FFFF, and lays them out (gaps are zeros). Failures name the blocks and addresses.
    static Result<Program> build(std::vector<Block> blocks, std::vector<std::string> notes);

    // Replaces the run-time regions (from ≤ to, else Panic) and the per-picture text.
    Program& set_written_at_run_time(std::vector<RunTimeRegion> regions, std::string per_picture_text);

    // The runs of at least 16 bytes from $0200 up that no piece, no run-time region and no byte of
    // $D000-$DFFF covers, ascending.
    std::vector<FreeRun> free_ram() const;
};

}  // namespace kelvorin::core
