#include "core/flispr/program.hpp"

#include "core/prg/notice.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Absx = AddrMode::Absx, Ind = AddrMode::Ind, Rel = AddrMode::Rel;

constexpr std::uint16_t CODE_ORIGIN = 0x0830;
constexpr std::uint16_t SCREENS = 0x4000;
constexpr std::uint16_t SCREEN_STEP = 0x0400;
constexpr std::uint16_t POINTERS = 0x03F8;  // a screen's sprite pointers
constexpr std::uint16_t SPRITE_BLOCKS = 0x5000;
constexpr std::uint16_t BITMAP = 0x6000;
constexpr std::uint8_t FRAME_LINE = 251;
constexpr std::uint8_t FIRST_IRQ_LINE = 35;
constexpr std::size_t MAX_PADDING = 255;

// What the kernels need of the picture, with the colours cut to their four bits.
struct Colors {
    std::uint8_t border = 0;
    std::uint8_t d025 = 0, d026 = 0;
    FlisprBandColors bands{};
    std::uint8_t first_background = 0;
    std::optional<FlisprLineBackgrounds> changing;  // per-line backgrounds that do change
};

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

void store(Asm& a, std::uint16_t reg, std::uint8_t value) { a.op_imm("lda", value).op_value("sta", Abs, reg); }

std::uint16_t pointer(std::size_t screen, unsigned sprite) {
    return static_cast<std::uint16_t>(SCREENS + SCREEN_STEP * screen + POINTERS + sprite);
}

// The bytes `sync` gets: jmp sync_end (3 cycles) or nop, bit $00 (5).
Result<std::array<Operand, 3>> sync_bytes(const FlisprKernelChip& chip) {
    if (chip.wait == 3)
        return std::array<Operand, 3>{Operand::Num{0x4C}, Operand::Lo{"sync_end"}, Operand::Hi{"sync_end"}};
    if (chip.wait == 5) return std::array<Operand, 3>{Operand::Num{0xEA}, Operand::Num{0x24}, Operand::Num{0x00}};
    return std::unexpected(
        EngineError::msg(fmt::format("{}: no stable raster wait of {} cycles", chip.name, chip.wait)));
}

void emit_start(Asm& a, bool multicolor, const Colors& c) {
    a.label("start");
    a.comment("the vectors, the ROMs and the interrupts off, 1 MHz on an Ultimate in a turbo register mode");
    a.op("sei", Imp);
    emit_vectors(a, "rti", "rti");
    a.op_imm("lda", 0x35).op_value("sta", Zp, 0x01);
    emit_cia_interrupts_off(a);
    a.op_imm("lda", 0x00);
    for (const std::uint16_t reg : {0xD01A, 0xD015, 0xD030, 0xD031}) a.op_value("sta", Abs, reg);
    emit_chip_detect(a);
    emit_old_ntsc_check(a);
    a.op("lda", Absx, Operand::Label{"kvec_lo"}).op_label("sta", Abs, "kvec");
    a.op("lda", Absx, Operand::Label{"kvec_hi"}).op("sta", Abs, Operand::Off{"kvec", 1});
    for (std::int64_t i = 0; i < 3; ++i) {
        a.op("lda", Absx, Operand::Label{fmt::format("sync{}", i)});
        a.op("sta", Abs, i == 0 ? Operand(Operand::Label{"sync"}) : Operand(Operand::Off{"sync", i}));
    }

    a.comment("VIC bank 1, the mode, the colors, the sprites' fixed registers");
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
    store(a, 0xD016, multicolor ? 0x18 : 0x08);
    store(a, 0xD020, c.border);
    store(a, 0xD021, c.first_background);
    store(a, 0xD025, c.d025);
    store(a, 0xD026, c.d026);
    store(a, 0xD01C, 0x7F);                      // sprites 0-6 multicolour
    store(a, 0xD017, 0x7F);                      // double height
    store(a, 0xD01D, 0x7E);                      // 1-6 double width
    store(a, 0xD01B, multicolor ? 0x00 : 0x7E);  // hires: 1-6 behind the bitmap's foreground
    store(a, 0xD015, 0x7F);
    store(a, 0xD010, 0x40);  // sprite 6's X is 288
    for (unsigned s = 0; s < FLISPR_SPRITES; ++s)
        store(a, static_cast<std::uint16_t>(0xD000 + 2 * s), static_cast<std::uint8_t>(s == 0 ? 24 : 48 * s));
    const FirstBandLines bands = first_band_lines();
    for (unsigned s = 0; s < FLISPR_SPRITES; ++s)
        store(a, static_cast<std::uint16_t>(0xD001 + 2 * s), static_cast<std::uint8_t>(bands.last[s]));

    if (multicolor) {
        a.op_imm("ldx", 0).label("ccopy");
        for (std::int64_t k = 0; k < 4; ++k) {
            a.op("lda", Absx, Operand::Off{"color_ram", 250 * k});
            a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 250 * k));
        }
        a.op("inx", Imp).op_imm("cpx", 250).op_label("bne", Rel, "ccopy");
    }
}

void emit_frame(Asm& a, const Colors& c, std::size_t padding) {
    a.comment(
        "each frame: at line 251 every sprite's first band, line 0's registers, then interrupts at lines 35 and 36 "
        "for a stable raster, then the kernel");
    a.label("frame").op_imm("ldx", 0xFF).op("txs", Imp);
    a.label("w0").op_value("lda", Abs, 0xD012).op_imm("cmp", FRAME_LINE).op_label("bne", Rel, "w0");
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        const SpriteBand& band = SPRITE_BANDS[r];
        if (band.band != 0) continue;
        store(a, static_cast<std::uint16_t>(0xD027 + band.sprite), c.bands[r]);
        for (std::size_t k = 0; k < 4; ++k) store(a, pointer(k, band.sprite), static_cast<std::uint8_t>(r + 64));
    }
    store(a, 0xD011, 0x3B);
    store(a, 0xD018, 0x08);
    if (c.changing) store(a, 0xD021, c.first_background);
    a.op("lda", Imm, Operand::Lo{"irq1"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"irq1"}).op_value("sta", Abs, 0xFFFF);
    store(a, 0xD012, FIRST_IRQ_LINE);
    a.op_imm("lda", 1).op_value("sta", Abs, 0xD019).op_value("sta", Abs, 0xD01A);
    a.op("cli", Imp);
    a.label("idle").op_label("jmp", Abs, "idle");
    if (padding > 0) {
        a.comment("(padding: keeps d1's loop below on one page)");
        a.bytes(std::vector<std::uint8_t>(padding, 0));
    }
}

// Up to `stable`'s jmp (kvec); false when `d1`'s loop would cross a page here.
bool emit_stable_raster(Asm& a) {
    a.comment(
        "cycle-exact from here: interrupt 1 at line 35 sets interrupt 2 at 36 and waits in nops; the last cycle by "
        "comparing $D012 across the line's end");
    a.label("irq1");
    a.op("lda", Imm, Operand::Lo{"irq2"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"irq2"}).op_value("sta", Abs, 0xFFFF);
    a.op_value("inc", Abs, 0xD012);
    store(a, 0xD019, 1);
    a.op("tsx", Imp).op("cli", Imp);
    for (int i = 0; i < 30; ++i) a.op("nop", Imp);
    a.label("irq2").op("txs", Imp).op_imm("ldx", 8);
    const std::uint16_t d1 = a.current_address();
    if ((d1 ^ static_cast<std::uint16_t>(d1 + 3)) >= 256) return false;
    a.label("d1").op("dex", Imp).op_label("bne", Rel, "d1");
    a.guard_page("d1", std::string(DELAY_LOOP_GUARD));
    a.label("sync");
    a.comment("the chip's wait (set at the start from sync0-sync2): 3 cycles (jmp sync_end) or 5 (nop, bit $00)");
    a.bytes(std::vector<std::uint8_t>{0xEA, 0xEA, 0xEA});
    a.label("sync_end").op_value("lda", Abs, 0xD012).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "stable");
    a.label("stable").op("sei", Imp);
    store(a, 0xD01A, 0);
    store(a, 0xD019, 1);
    a.op_imm("ldx", 0).op_label("jmp", Ind, "kvec");
    return true;
}

Result<void> emit_chip_tables(Asm& a, std::span<const FlisprKernelChip> chips) {
    a.label("rti").op("rti", Imp);
    if ((a.current_address() & 0xFF) == 0xFF) {
        a.comment("(padding: kvec not at $xxFF)");
        a.bytes(std::vector<std::uint8_t>{0});
    }
    a.label("kvec");
    a.comment("the chip's kernel (jmp (kvec)), then the kernels' addresses and the chips' waits");
    a.bytes(std::vector<std::uint8_t>{0, 0});
    a.guard_page("kvec", "jmp (kvec) reads its high byte from kvec's page (the 6502's indirect jmp bug)", true);
    std::vector<Operand> lo, hi;
    std::array<std::vector<Operand>, 3> syncs;
    for (const FlisprKernelChip& chip : chips) {
        lo.emplace_back(Operand::Lo{fmt::format("k_{}", chip.name)});
        hi.emplace_back(Operand::Hi{fmt::format("k_{}", chip.name)});
        auto bytes = sync_bytes(chip);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        for (std::size_t i = 0; i < 3; ++i) syncs[i].push_back((*bytes)[i]);
    }
    a.label("kvec_lo").label_table(std::move(lo));
    a.label("kvec_hi").label_table(std::move(hi));
    for (std::size_t i = 0; i < 3; ++i) a.label(fmt::format("sync{}", i)).label_table(std::move(syncs[i]));
    return {};
}

Result<Asm> emit_code(bool multicolor, const Colors& c, const std::array<std::uint8_t, 1000>& color_ram,
                      std::span<const FlisprKernelChip> chips) {
    for (std::size_t padding = 0; padding <= MAX_PADDING; ++padding) {
        Asm a(CODE_ORIGIN);
        emit_start(a, multicolor, c);
        emit_frame(a, c, padding);
        if (!emit_stable_raster(a)) continue;
        for (const FlisprKernelChip& chip : chips)
            if (Result<void> kernel = emit_flispr_kernel(a, chip, c.bands, c.changing); !kernel)
                return std::unexpected(std::move(kernel.error()));
        if (Result<void> tables = emit_chip_tables(a, chips); !tables)
            return std::unexpected(std::move(tables.error()));
        emit_old_ntsc_notice(a);
        if (multicolor) {
            a.label("color_ram");
            a.comment("color RAM, a byte a cell; copied to $D800");
            a.bytes(color_ram, 40);
        }
        return a;
    }
    return std::unexpected(EngineError::msg("the viewer's loop crosses a page with every padding"));
}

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

Result<Program> build_flispr_viewer(const FlisprBlocks& blocks, bool multicolor, std::uint16_t sprite_colors,
                                    const FlisprBandColors& band_colors,
                                    const std::optional<FlisprLineBackgrounds>& line_backgrounds, std::uint8_t border,
                                    std::span<const FlisprKernelChip> chips) {
    ensure(chips.size() == 2, "the FLI + sprites viewer has a kernel for PAL and one for NTSC");
    const Colors c = colors_of(sprite_colors, band_colors, line_backgrounds, border);
    Result<Asm> code = emit_code(multicolor, c, blocks.color_ram.value_or(std::array<std::uint8_t, 1000>{}), chips);
    if (!code) return std::unexpected(std::move(code.error()));
    const std::size_t end = std::size_t{code->origin()} + code->code().size();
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
