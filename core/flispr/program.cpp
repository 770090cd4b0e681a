/*
 * Assembles the C64 viewer program from encoded picture blocks. The colours are first cut to four
 * bits and reduced to what the kernels need; from them come the start-up register writes, the
 * writes made every frame and a kernel for each chip. The finished code is checked against the
 * start of the screens, then joined with the screens, sprite blocks and bitmap at fixed addresses.
 * Errors from emitting, linking and building are returned to the caller, and a finished program is
 * marked with the memory it changes while running.
 */
#include "core/flispr/program.hpp"

#include "core/prg/bitmap/kernel_frame.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {

namespace {

constexpr std::uint16_t CODE_ORIGIN = 0x0830;
constexpr std::uint16_t SCREENS = 0x4000;
constexpr std::uint16_t SCREEN_STEP = 0x0400;
constexpr std::uint16_t POINTERS = 0x03F8;  // a screen's sprite pointers
// Sprite pointers count 64-byte blocks from the start of the VIC bank, so $5000 in the bank at
// $4000 is pointer 64. The 36 blocks end at $5900, well below the bitmap.
constexpr std::uint16_t SPRITE_BLOCKS = 0x5000;
constexpr std::uint16_t BITMAP = 0x6000;
constexpr std::uint8_t FIRST_IRQ_LINE = 35;

// What the kernels need of the picture, with the colours cut to their four bits.
struct Colors {
    std::uint8_t border = 0;
    std::uint8_t d025 = 0, d026 = 0;
    FlisprBandColors bands{};
    std::uint8_t first_background = 0;
    std::optional<FlisprLineBackgrounds> changing;  // per-line backgrounds that do change
};

// Masking comes before the comparison, so backgrounds $06 and $F6 count as the same colour.
// `changing` stays empty when the lines all agree, and the kernels then get no line backgrounds;
// without line backgrounds the first one is 0.
Colors colors_of(std::uint16_t sprite_colors, const FlisprBandColors& band_colors,
                 const std::optional<FlisprLineBackgrounds>& line_backgrounds, std::uint8_t border) {
    Colors c;
    c.border = border & 0x0F;
    c.d025 = sprite_colors & 0x0F;
    c.d026 = (sprite_colors >> 8) & 0x0F;
    std::ranges::transform(band_colors, c.bands.begin(), [](std::uint8_t v) { return v & 0x0F; });
    if (line_backgrounds) {
        FlisprLineBackgrounds lines{};
        std::ranges::transform(*line_backgrounds, lines.begin(), [](std::uint8_t v) { return v & 0x0F; });
        c.first_background = lines[0];
        if (std::ranges::any_of(lines, [&](std::uint8_t v) { return v != lines[0]; })) c.changing = lines;
    }
    return c;
}

// Screen 2, sprite 3 gives $4000 + $0800 + $03F8 + 3 = $4BFB.
std::uint16_t pointer(std::size_t screen, unsigned sprite) {
    return static_cast<std::uint16_t>(SCREENS + SCREEN_STEP * screen + POINTERS + sprite);
}

// The sprites' fixed registers and the positions the frame leaves them in, set once at the start.
std::vector<FrameWrite> sprite_registers(bool multicolor, const Colors& c) {
    std::vector<FrameWrite> out{
        {0xD025, c.d025},
        {0xD026, c.d026},
        {0xD01C, 0x7F},                      // sprites 0-6 multicolour
        {0xD017, 0x7F},                      // double height
        {0xD01D, 0x7E},                      // 1-6 double width
        {0xD01B, static_cast<std::uint8_t>(multicolor ? 0x00 : 0x7E)},  // hires: 1-6 behind the bitmap's foreground
        {0xD015, 0x7F},
        {0xD010, 0x40},  // sprite 6's X is 288
    };
    // Sprite 0 starts at X 24, the picture's left edge, and covers 24 pixels. The others are 48
    // pixels wide and stand side by side from 48 to 288. 288 doesn't fit a byte: the cast leaves
    // 32, and bit 6 of $D010 adds the 256.
    for (unsigned s = 0; s < FLISPR_SPRITES; ++s)
        out.push_back({static_cast<std::uint16_t>(0xD000 + 2 * s), static_cast<std::uint8_t>(s == 0 ? 24 : 48 * s)});
    const FirstBandLines bands = first_band_lines();
    // Uses each sprite's `last` value, so the first frame finds the sprites where an earlier frame
    // would have left them.
    for (unsigned s = 0; s < FLISPR_SPRITES; ++s)
        out.push_back({static_cast<std::uint16_t>(0xD001 + 2 * s), static_cast<std::uint8_t>(bands.last[s])});
    return out;
}

// Every sprite's first band, set at line 251: its colour and its pointer in each screen.
std::vector<FrameWrite> first_bands(const Colors& c) {
    std::vector<FrameWrite> out;
    // r counts through all 36 bands, because both the colour and the block are stored by band
    // index. Filtering the list first would pair sprites with the wrong ones.
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        const SpriteBand& band = SPRITE_BANDS[r];
        if (band.band != 0) continue;
        out.push_back({static_cast<std::uint16_t>(0xD027 + band.sprite), c.bands[r]});
        // The VIC fetches pointers from the screen being shown, and FLI changes screens down the
        // picture, so all four need the value. Band 5 gets pointer 69: 69 * 64 = $1140, which is
        // $5140 in this bank.
        for (std::size_t k = 0; k < 4; ++k) out.push_back({pointer(k, band.sprite), static_cast<std::uint8_t>(r + 64)});
    }
    return out;
}

// Describes the frame as data and lets emit_kernel_frame lay out the code, calling back for the
// kernels. A kernel's failure comes out as this function's error.
Result<Asm> emit_code(bool multicolor, const Colors& c, const std::array<std::uint8_t, 1000>& color_ram,
                      std::span<const FlisprKernelChip> chips) {
    KernelFrame frame;
    frame.picture = {multicolor, std::nullopt, c.border, c.first_background};
    // Left unset for hires, where the bitmap's colours come from the screens alone.
    if (multicolor) frame.picture.color_ram = std::span(color_ram);
    frame.first_irq_line = FIRST_IRQ_LINE;
    frame.old_ntsc_notice = true;
    frame.chips = frame_chips(chips);
    frame.registers_comment = "VIC bank 1, the mode, the colors, the sprites' fixed registers";
    frame.start_writes = sprite_registers(multicolor, c);
    frame.frame_writes_about = "every sprite's first band";
    frame.frame_writes = first_bands(c);
    if (c.changing) frame.line0_writes.push_back({0xD021, c.first_background});
    frame.kernel_x = 0;  // the kernels store through absolute,X to take a cycle more

    const auto kernels = [&](Asm& a) -> Result<void> {
        // Emitted in the order of `chips`; the first failure ends the loop.
        for (const FlisprKernelChip& chip : chips)
            if (Result<void> kernel = emit_flispr_kernel(a, chip, c.bands, c.changing); !kernel) return kernel;
        return {};
    };
    return emit_kernel_frame(frame, kernels, [](Asm&) {});
}

// A sprite's data is 63 bytes, but pointers step by 64. The added 0 keeps block r at $5000 + 64 r,
// and the total is 2,304 bytes.
std::vector<std::uint8_t> sprite_block_bytes(const FlisprBlocks& blocks) {
    std::vector<std::uint8_t> out;
    out.reserve(64 * SPRITE_BAND_COUNT);
    for (const auto& block : blocks.sprite_blocks) {
        out.insert(out.end(), block.begin(), block.end());
        out.push_back(0);
    }
    return out;
}

}  // namespace

// The order matters: the code must be emitted before its end is known, and it is moved into its
// block only after that check.
Result<Program> build_flispr_viewer(const FlisprBlocks& blocks, bool multicolor, std::uint16_t sprite_colors,
                                    const FlisprBandColors& band_colors,
                                    const std::optional<FlisprLineBackgrounds>& line_backgrounds, std::uint8_t border,
                                    std::span<const FlisprKernelChip> chips) {
    // A wrong number of chips is a caller's mistake, so it stops here and is not returned as an
    // error.
    ensure(chips.size() == 2, "the FLI + sprites viewer has a kernel for PAL and one for NTSC");
    const Colors c = colors_of(sprite_colors, band_colors, line_backgrounds, border);
    // Hires pictures pass zeros too, which emit_code then ignores. The temporary array lives until
    // the call returns, so the span taken of it inside stays valid.
    Result<Asm> code = emit_code(multicolor, c, blocks.color_ram.value_or(std::array<std::uint8_t, 1000>{}), chips);
    if (!code) return std::unexpected(std::move(code.error()));
    const std::size_t end = std::size_t{code->origin()} + code->code().size();
    // `end` is one past the last byte, so code that ends exactly at $4000 still fits.
    if (end > SCREENS)
        return std::unexpected(
            EngineError::msg(fmt::format("the viewer reaches ${:04X}, past the screens at ${:04X}", end, SCREENS)));

    std::vector<Block> out;
    out.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> linked = Block::code(
        "code", multicolor ? "the viewer and its kernels, then the color RAM's bytes" : "the viewer and its kernels",
        std::move(*code));
    if (!linked) return std::unexpected(std::move(linked.error()));
    out.push_back(std::move(*linked));
    for (std::size_t k = 0; k < 4; ++k)
        out.push_back(Block::data(
            static_cast<std::uint16_t>(SCREENS + SCREEN_STEP * k), fmt::format("screen{}", k),
            fmt::format("screen {0}: line pairs 4n + {0}'s colors (the sprite pointers at +$3F8 set by the kernels)",
                        k),
            {blocks.screens[k].begin(), blocks.screens[k].end()}, 40));
    std::vector<DataSection> parts;
    // One 64-byte section a band, in the same order as sprite_block_bytes writes them, so each
    // label names the pointer that selects its block.
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r)
        parts.push_back({64, fmt::format("band block {}: pointer {}", r, r + 64)});
    out.push_back(Block::with_sections(
        Block::data(SPRITE_BLOCKS, "sprite_blocks", "the sprite bands' 64-byte blocks (21 rows of 3 bytes, then a 0)",
                    sprite_block_bytes(blocks), 3),
        std::move(parts)));
    out.push_back(Block::data(BITMAP, "bitmap",
                              fmt::format("the {} bitmap, cell by cell", multicolor ? "multicolor" : "hires"),
                              {blocks.bitmap.begin(), blocks.bitmap.end()}, 16));

    Result<Program> program = Program::build(
        std::move(out),
        {"$01 = $35: BASIC and the KERNAL switched out, I/O in. The IRQ vector ($FFFE) is set each frame (irq1, "
         "irq2: interrupts at lines 35 and 36 for a stable raster); NMI ($FFFA) points at `rti`. The interrupts "
         "never return: the stack is reset each frame.",
         "$D030 and $D031 written 0: 1 MHz on an Ultimate in a turbo register mode (a stock C64 has no such "
         "registers).",
         "VIC bank 1 ($DD00 bits 0-1 %10): four screens at $4000-$4FFF, the sprite blocks from $5000, the bitmap at "
         "$6000; sprites 0-6 expanded, multiplexed in bands.",
         "No zero page but $01. Any PAL (6569) or NTSC (6567R8) C64 at 1 MHz, or a Drean (the 6567R8's kernel; "
         "checked in VICE's model of it): the program finds its chip and runs that kernel. The old NTSC 6567R56A "
         "(64-cycle lines, which no kernel here is timed for) shows a message instead.",
         "The kernels hold the CPU from line 35 to the picture's end; the rest of the frame is the wait in `idle`, "
         "but the frame's code at line 251 must stay on time.",
         "It never returns."});
    if (!program) return program;
    return mark_flispr_run_time_writes(std::move(*program));
}

// Both ends of a region belong to it: the pointers of screen 0 are $43F8 to $43FE, one byte for
// each of the seven sprites.
Program mark_flispr_run_time_writes(Program program) {
    std::vector<RunTimeRegion> regions;
    for (std::size_t k = 0; k < 4; ++k)
        regions.push_back(
            {pointer(k, 0), pointer(k, FLISPR_SPRITES - 1), "the sprite pointers (the kernels set them)"});
    regions.push_back({0xFFFA, 0xFFFF, "the NMI and IRQ vectors"});
    program.set_written_at_run_time(
        std::move(regions),
        "everything: the kernels write each sprite band's colors as immediates, and the blocks, screens, bitmap and "
        "colors are the picture's");
    return program;
}

}  // namespace kelvorin::core
