/*
 * Builds a C64 program that shows a grid of up to 8 by 9 multicolor sprites by reusing the
 * hardware sprites for each row. A row has its own 1 KB screen in bank 1, holding sprite data and
 * that row's pointers, so one $D018 write changes the pointers of the whole row. One Geometry
 * drives both the setup, which prepares row 0, and the raster handler. Each frame the handler
 * walks down the rows, giving the sprites their next Y and pointers as the beam passes, then
 * restores row 0 for the next frame.
 */
#include "core/prg/element_viewers.hpp"
#include "core/prg/element_viewers/start.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace kelvorin::core {

namespace {

using namespace element;

constexpr std::size_t MAX_ACROSS = 8, MAX_DOWN = 9, SPRITE_LINES = 21, SPRITE_WIDTH = 24;
// A row holds at most 8 sprites and a screen stores 15, so one screen a row always has room for
// the whole sheet.
constexpr std::size_t SCREEN_BYTES = 0x400, BLOCK_BYTES = 64, BLOCKS_A_SCREEN = 15;
constexpr std::uint16_t POINTERS = 0x3F8, IDLE_BYTE = 0x7FFF;
constexpr std::uint8_t IRQ_LINE = 40, DISPLAY_ON_LINE = 49;

// Where the sheet lies: centred in the 320 x 200 window, its rows touching, nine rows kept 6 lines
// below the window's top so that the last one ends by line 246.
struct Geometry {
    std::size_t across = 0, down = 0;

    // Nine rows take 189 lines, and (200 - 189) / 2 = 5 is raised to 6; eight rows take 168 and
    // start at 16.
    std::size_t top() const { return std::max<std::size_t>(6, (200 - SPRITE_LINES * down) / 2); }
    // The largest value is 50 + 6 + 21 x 8 = 224, for the ninth row, so the cast loses nothing.
    std::uint8_t row_y(std::size_t r) const { return static_cast<std::uint8_t>(50 + top() + SPRITE_LINES * r); }
    // 24 is the X of the window's left edge. Eight across start at 24 + 64 = 88, and the last one
    // lies at 88 + 168 = 256.
    std::size_t x(std::size_t s) const { return 24 + (320 - SPRITE_WIDTH * across) / 2 + SPRITE_WIDTH * s; }
    // Gathers the ninth X bits for $D010, one a sprite. With eight across only sprite 7 reaches
    // 256, which gives $80.
    std::uint8_t x_high() const {
        std::uint8_t bits = 0;
        for (std::size_t s = 0; s < across; ++s)
            if (x(s) >= 256) bits = static_cast<std::uint8_t>(bits | 1u << s);
        return bits;
    }
    // One bit a sprite in use: three across give %111, and eight give 256 - 1 = $FF.
    std::uint8_t mask() const { return static_cast<std::uint8_t>((1u << across) - 1); }
    // The line after the last row's last line.
    std::uint8_t end_line() const { return static_cast<std::uint8_t>(row_y(down - 1) + SPRITE_LINES + 1); }
};

// Sprite i's place: its screen and block there, 15 a screen in sheet order (block 15 holds pointers).
std::size_t screen_of(std::size_t i) { return i / BLOCKS_A_SCREEN; }
// Pointers count 64-byte blocks from the bank's start, 16 to a screen, so each screen's sixteenth
// block is skipped. Sprite 17 is on screen 1 at index 2: block 18, address $4480.
std::uint8_t vic_block(std::size_t i) { return static_cast<std::uint8_t>(16 * screen_of(i) + i % BLOCKS_A_SCREEN); }
std::uint8_t d018_of_row(std::size_t k) { return static_cast<std::uint8_t>((k << 4) + 2); }

void emit_setup(Asm& a, const SpriteSheetInput& in, const Geometry& g) {
    a.comment("the raster interrupt `irq`, the sprites' registers for the first row, the colors");
    // This must follow the shared start, which points the vector at `rti`, and come before the cli
    // below, or the first raster interrupt would miss the handler.
    a.op("lda", AddrMode::Imm, Operand::Lo{"irq"}).op_value("sta", AddrMode::Abs, 0xFFFE);
    a.op("lda", AddrMode::Imm, Operand::Hi{"irq"}).op_value("sta", AddrMode::Abs, 0xFFFF);
    const std::uint8_t background = in.background & 0x0F;
    store(a, 0xD018, d018_of_row(0));
    store(a, 0xD016, 0x08);
    store(a, 0xD020, background);
    store(a, 0xD021, background);
    store(a, 0xD025, in.multicolor1 & 0x0F);
    store(a, 0xD026, in.multicolor2 & 0x0F);
    store(a, 0xD01C, g.mask());
    for (std::size_t s = 0; s < g.across; ++s) {
        store(a, static_cast<std::uint16_t>(0xD000 + 2 * s), static_cast<std::uint8_t>(g.x(s) & 0xFF));
        store(a, static_cast<std::uint16_t>(0xD001 + 2 * s), g.row_y(0));
        // The color belongs to a column: the handler rewrites only Y and pointers between rows, so
        // every row shows the same colors.
        store(a, static_cast<std::uint16_t>(0xD027 + s), in.colors[s] & 0x0F);
    }
    store(a, 0xD010, g.x_high());
    store(a, 0xD015, g.mask());
    store(a, IDLE_BYTE, 0);  // the idle display draws bank 1's last byte: nothing
    // The compare's ninth bit is bit 7 of $D011, which is 0 in both values this program writes
    // there, so the line is 40 and not 296.
    store(a, 0xD012, IRQ_LINE);
    // The 1 clears a raster flag that may already be latched, then enables the raster source, so
    // no old event fires at the cli.
    a.op_imm("lda", 1).op_value("sta", AddrMode::Abs, 0xD019).op_value("sta", AddrMode::Abs, 0xD01A);
    a.op("cli", AddrMode::Imp);
    a.comment("the interrupt does the rest: code of your own can run here instead");
    a.label("main").op_label("jmp", AddrMode::Abs, "main");
    a.label("rti").op("rti", AddrMode::Imp);
}

void emit_handler(Asm& a, const SpriteSheetInput& in, const Geometry& g) {
    a.comment(
        "timed (polls of $D012), line 40 each frame: the display on (no badline), then each row's Y and pointers as "
        "the beam passes; each write must land on its line, so code added here must stay short");
    a.label("irq").op("pha", AddrMode::Imp);
    // Line 48 has passed with the display off, so no line of this frame is a badline.
    emit_raster_wait(a, DISPLAY_ON_LINE, "den");
    store(a, 0xD011, 0x1B);
    for (std::size_t r = 0; r < g.down; ++r) {
        // The row's sprites have started: their Y can already say where they start again.
        emit_raster_wait(a, static_cast<std::uint8_t>(g.row_y(r) + 1), fmt::format("y{}", r));
        // After the last row the sprites get row 0's Y again, ready for the next frame.
        a.op_imm("lda", r + 1 < g.down ? g.row_y(r + 1) : g.row_y(0));
        // A is loaded once for the whole row, so eight sprites cost 2 + 8 x 4 = 34 cycles besides
        // what the VIC takes.
        for (std::size_t s = 0; s < in.across; ++s)
            a.op_value("sta", AddrMode::Abs, static_cast<std::uint16_t>(0xD001 + 2 * s));
        if (r + 1 == g.down) break;
        // On the row's last line, after its last pointer fetch and before the next row's.
        emit_raster_wait(a, g.row_y(r + 1), fmt::format("p{}", r));
        store(a, 0xD018, d018_of_row(r + 1));
    }
    emit_raster_wait(a, g.end_line(), "end");
    store(a, 0xD018, d018_of_row(0));
    store(a, 0xD011, 0x0B);  // off again before line 48 of the next frame
    // Acknowledges the raster interrupt; with the flag still set, the handler would be entered
    // again right after its rti.
    store(a, 0xD019, 1);
    a.op("pla", AddrMode::Imp).op("rti", AddrMode::Imp);
}

// Screen k: the sprite blocks packed into it, row k's pointers at +$3F8, zeros elsewhere.
Block sprite_screen(const SpriteSheetInput& in, std::size_t k) {
    std::vector<std::uint8_t> bytes(SCREEN_BYTES, 0);
    std::vector<DataSection> sections;
    const std::size_t count = in.across * in.down;
    for (std::size_t j = 0; j < 16; ++j) {
        // Storage order is independent of rows: a full 8 x 9 sheet ends at sprite 71 on screen 4,
        // and screens 5 to 8 carry pointers alone.
        const std::size_t i = k * BLOCKS_A_SCREEN + j;
        if (j == BLOCKS_A_SCREEN)
            sections.push_back({BLOCK_BYTES, fmt::format("(unused), then sprite row {}'s pointers at +$3F8 ($D018 = "
                                                         "${:02X} shows them)",
                                                         k, d018_of_row(k))});
        else if (i < count) {
            std::ranges::copy(in.sprites[i], bytes.begin() + static_cast<std::ptrdiff_t>(j * BLOCK_BYTES));
            sections.push_back({BLOCK_BYTES, fmt::format("sprite {} (row {}, column {}): block {}", i, i / in.across,
                                                         i % in.across, vic_block(i))});
        } else
            sections.push_back({BLOCK_BYTES, "(unused)"});
    }
    // A row's sprites may be stored on another row's screen, since block numbers reach across the
    // bank. With eight across, row 2 begins with sprite 16, which is block 17.
    for (std::size_t s = 0; s < in.across; ++s) bytes[POINTERS + s] = vic_block(k * in.across + s);
    return Block::with_sections(
        Block::data(static_cast<std::uint16_t>(BANK_START + k * SCREEN_BYTES), fmt::format("sprites_{}", k),
                    fmt::format("sprite row {}'s screen: sprite blocks (64 bytes: 21 rows of 3, then a 0) and the "
                                "row's pointers",
                                k),
                    std::move(bytes), 3),
        std::move(sections));
}

}  // namespace

void emit_raster_wait(Asm& a, std::uint8_t line, std::string label) {
    std::string back = label;
    a.label(std::move(label));
    a.op_value("lda", AddrMode::Abs, 0xD012)
        .op_imm("cmp", line)
        .op("bcc", AddrMode::Rel, Operand::Label{std::move(back)});
}

Result<Program> build_sprite_sheet_viewer(const SpriteSheetInput& in) {
    if (in.across < 1 || in.across > MAX_ACROSS || in.down < 1 || in.down > MAX_DOWN ||
        in.sprites.size() != in.across * in.down || in.colors.size() < in.across)
        return std::unexpected(EngineError::msg("a sprite sheet viewer shows 1 to 8 sprites across, 1 to 9 down"));
    const Geometry g{in.across, in.down};
    Asm a(CODE_ORIGIN);
    emit_element_start(a);
    emit_setup(a, in, g);
    emit_handler(a, in, g);
    Result<std::vector<Block>> blocks = basic_and_code(std::move(a));
    if (!blocks) return std::unexpected(std::move(blocks.error()));

    for (std::size_t k = 0; k < in.down; ++k) blocks->push_back(sprite_screen(in, k));

    Result<Program> program = Program::build(
        std::move(*blocks),
        {std::string(ROMS_NOTE),
         "The IRQ vector ($FFFE) points at `irq`, a raster interrupt at line 40; NMI ($FFFA) at `rti`; the CIA "
         "interrupts off. `irq` saves A only (it uses no other register).",
         "VIC bank 1 ($DD00 bits 0-1 %10): a screen a sprite row from $4000 ($D018 switched between rows), the "
         "sprites' blocks in them; $7FFF (the idle state's byte) is 0.",
         "No badlines: $D011's display bit is set on line 49 and cleared after the last row, so the CPU loses only "
         "the sprites' cycles.",
         "No zero page but $01. Any C64, PAL or NTSC.", "It never returns: the main loop `main` is a jmp to itself."});
    if (!program) return program;
    program->set_written_at_run_time(
        {RunTimeRegion{IDLE_BYTE, IDLE_BYTE, "the idle state's byte (0)"}, vectors_region()},
        "the sprites blocks; the colors and the sheet's grid are immediates in the code "
        "(the same code for any sheet of the same grid and colors)");
    return program;
}

}  // namespace kelvorin::core
