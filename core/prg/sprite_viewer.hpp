// The viewer of a 320-wide bitmap with multiplexed sprites (hiresspr, koalaspr, and with open top
// and bottom borders hiresbdr, koalabdr and their NTSC twins): a 1 MHz program driven by the
// raster plan's chain of interrupts, up to 112 sprite blocks a frame.
//
// Memory (VIC bank 1, $D018 = $08): the BASIC line, then from $0830 the set-up, the handlers and
// the colour RAM's bytes, ending by $4000; the screen at $4000 with the sprite pointers at $43F8,
// which the handlers write; sprite block n at $4400 + 64 n (pointer 16 + n); the bitmap at $6000.
// Of the zero page only $01. The handlers save A only; the main loop is a jmp to itself, where code
// of the user's own can run.
//
// With the borders closed, a sprite the frame start turns on with a Y value below 56 would also
// match the low byte of a PAL raster line past 255: there handler 0 leaves such sprites off and a
// wake handler at line 40 turns them on, and on an NTSC chip the program takes the unchanged frame
// start `h0n` instead. With the borders open the program needs the chip the picture was made
// for and shows a message on another.
#pragma once

#include "core/error.hpp"
#include "core/prg/asm.hpp"
#include "core/prg/program.hpp"
#include "core/prg/raster_plan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t MAX_SPRITE_BLOCKS = 112;

using SpriteBlock = std::array<std::uint8_t, 64>;  // 21 rows of 3 bytes, then a 0

struct SpriteOverlayInput {
    std::optional<std::vector<std::uint8_t>> colors;  // 1,000 colour RAM bytes; absent for hires
    std::vector<std::uint8_t> bitmap;                 // 8,000 bytes, cell by cell
    std::vector<std::uint8_t> screen;                 // 1,000 bytes, row by row
    std::vector<SpriteBlock> sprite_blocks;           // at most 112; block n has pointer 16 + n
    std::vector<RasterHandler> handlers;              // the raster plan; handler 0 starts each frame
    std::uint8_t d025 = 0, d026 = 0;                  // the sprite multicolours (low nybble)
    std::uint8_t background = 0, border = 0;          // $D021, $D020 (low nybble)
    std::uint8_t priority = 0;                        // $D01B: sprites behind the foreground
    bool multicolor = false;                          // $D016 bit 4
    bool open_borders = false;                        // the top and bottom borders are open
    bool ntsc = false;                                // made for NTSC (the 6567R8)
};

// The program, or a sentence naming the limit the input breaks.
Result<Program> build_sprite_overlay_viewer(const SpriteOverlayInput& input);

// The sprites handler 0 turns on with a Y value below 56, and the value it writes to $D015.
struct TopBorderSprites {
    std::uint8_t mask = 0;
    std::uint8_t enable = 0;
    friend bool operator==(const TopBorderSprites&, const TopBorderSprites&) = default;
};

// The enable value is handler 0's last write to $D015 (0 without one); a sprite is in the mask when
// its bit is set there and the last value handler 0 writes to its Y register is below 56. Nothing
// for an empty list or an empty mask. The bitmap-with-sprites conversion asks it for its note.
std::optional<TopBorderSprites> find_top_border_sprites(std::span<const RasterHandler> handlers);

// The lowest value `steps` write to the Y register ($D001 + 2 i) of a sprite i in `mask`.
std::optional<std::uint8_t> lowest_sprite_y(std::span<const HandlerStep> steps, std::uint8_t mask);

// The handler that follows one: its raster line and its label.
struct NextHandler {
    std::uint16_t line = 0;
    std::string name;
};

// Appends the raster interrupt `name`: its steps, the acknowledgement, the $D011 write (bit 7 set
// when the next handler's line is past 255), then, unless `next` is empty, the next line and the
// vector, whose two loads are labelled name_lo and name_hi so that their operands can be patched.
// Saves A only. A step of another kind is a programming error.
void emit_raster_handler(Asm& a, std::string_view name, std::span<const HandlerStep> steps, bool writes_d011,
                         std::uint8_t d011, const std::optional<NextHandler>& next);

// Copies the 1,000 colour RAM bytes at the label `colors` to $D800, 4 x 250 (label: copy). The
// bitmap-with-sprites viewers share it.
void emit_color_copy(Asm& a);

// The sprite blocks' data sections, "sprite block {n}: pointer {16 + n}" each.
std::vector<DataSection> sprite_block_sections(std::size_t count);

// Handler 0's steps with each write of the enable value to $D015 turned into one without the
// masked sprites.
std::vector<HandlerStep> mask_top_sprites(std::span<const HandlerStep> steps, TopBorderSprites top);

// The indices, from 1 upward, of the handlers whose next is handler 0.
std::vector<std::size_t> handlers_back_to_frame_start(std::span<const RasterHandler> handlers);

// Handler 0's next as its line and label, or nothing when handler 0 is its own next.
std::optional<NextHandler> frame_start_next(std::span<const RasterHandler> handlers);

}  // namespace kelvorin::core
