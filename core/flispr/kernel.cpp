/*
 * Turns the sprite band table into timed register writes and emits them as 6502 code that is
 * padded to a fixed cycle count for each pair of lines. band_writes gives a write its window of
 * rows, schedule_flispr_writes puts it in the first row with room, and emit_flispr_kernel walks
 * the pairs, adds the screen, scroll and background writes and fills up what is left. Overrun
 * cycles and the current background pass from one pair to the next. row_capacity must agree with
 * the writes the emitter adds itself, or rows run out of cycles.
 */
#include "core/flispr/kernel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Absx = AddrMode::Absx, Rel = AddrMode::Rel;

constexpr std::int32_t PAIRS = 99;
constexpr std::int32_t LAST_ROW = 2 * (PAIRS - 1) + 1;  // 197, the last pair's line between
constexpr std::int32_t LAST_LINE = 199;
constexpr std::int32_t Y_OFFSET = 50;  // a sprite Y of line + 50 starts the sprite on that picture line
constexpr std::int32_t STORE = 6;      // lda #, sta abs: the write on its last cycle, 5 after its start
constexpr std::int32_t LOOP_MIN = 59;  // a shorter delay is filler only

constexpr std::uint16_t D011 = 0xD011, D018 = 0xD018, D021 = 0xD021, D027 = 0xD027;

std::int32_t floor_div(std::int32_t a, std::int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Every write but those of the badline pair's own and the per-line background.
std::int32_t row_capacity(const FlisprKernelChip& chip, std::int32_t row, bool line_backgrounds) {
    // One slot goes to $D018 and one stays free for the waits before colour writes. A budget of 46
    // has 7 slots, so a row takes 5 band writes, or 3 with line backgrounds where j mod 4 is 3.
    const std::int32_t j = (row - 1) / 2;
    const std::int32_t budget = j % 4 == 0 ? chip.plain_budget : chip.fli_budget;
    return budget / STORE - 2 - (line_backgrounds ? 1 : 0) - (j % 4 == 3 ? 1 : 0);
}

// The colour may change once the beam has left the sprite's right edge on its old band's last line.
std::int32_t color_cycle(unsigned sprite) {
    const std::int32_t width = sprite == 0 ? 24 : 48;
    return std::min((SPRITE_X[sprite] + width + 134) / 8, 54) + 1;
}

std::vector<BandWrite> band_writes() {
    std::vector<BandWrite> out;
    for (std::size_t r = 0; r < SPRITE_BAND_COUNT; ++r) {
        const SpriteBand& band = SPRITE_BANDS[r];
        if (band.band == 0) continue;
        const auto s = static_cast<std::uint16_t>(band.sprite);
        const std::int32_t line = band.first_line;
        // Y: after the old band has started (its DMA runs on whatever Y says), before the new one's line.
        out.push_back({line - 40 < 2 ? 1 : line - 40, line - 3, 0, static_cast<std::uint16_t>(0xD001 + 2 * s),
                       static_cast<std::uint8_t>(line + Y_OFFSET)});
        // Each screen's pointer: after the old band's last line pair on that screen, before the new
        // band's first.
        const std::int32_t h = floor_div(line, 2);
        for (std::int32_t k = 0; k < 4; ++k) {
            const std::int32_t e = h + k;
            out.push_back({2 * e - 5, 2 * e - 1, 0, static_cast<std::uint16_t>(0x4000 + 0x400 * (e % 4) + 0x3F8 + s),
                           static_cast<std::uint8_t>(r + 64)});
        }
        // The window is a single row, so line - 1 must be odd: the schedule places nothing in even
        // rows.
        out.push_back({line - 1, line - 1, color_cycle(band.sprite), static_cast<std::uint16_t>(D027 + s), {}});
    }
    return out;
}

// The band colour a colour write of row `row` opens: the row's band of the register's sprite.
std::uint8_t opened_color(std::uint16_t reg, std::int32_t row,
                          const std::array<std::uint8_t, SPRITE_BAND_COUNT>& colors) {
    const unsigned s = reg - D027;
    std::int32_t before = 0, first = 0;
    for (const SpriteBand& band : SPRITE_BANDS) {
        if (band.sprite < s) ++before;
        if (band.sprite == s && band.band == 0) first = band.first_line;
    }
    // row + 1 is the new band's first line, so the quotient is its band number. The index relies
    // on the colours lying sprite by sprite, bands ascending.
    const std::int32_t index = before + floor_div(row + 1 - first, BAND_LINES);
    ensure(index >= 0 && index < static_cast<std::int32_t>(SPRITE_BAND_COUNT), "a colour write outside the bands");
    return colors[static_cast<std::size_t>(index)] & 0x0F;
}

void store(Asm& a, std::uint16_t reg, std::uint8_t value, bool indexed = false) {
    a.op_imm("lda", value).op_value("sta", indexed ? Absx : Abs, reg);
}

void nops(Asm& a, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a.op("nop", Imp);
}

// The taken branch of `ldy #n` at `at`, then dey, bne: it crosses when its target (at + 2) and the
// instruction after it (at + 5) lie in different pages.
bool loop_crosses(std::uint16_t at) { return ((at + 2) >> 8) != ((at + 5) >> 8); }

// Waits of the first bands' Y stores, the jmp (kvec) and the delay from the chip's lead-in.
void emit_delay(Asm& a, const FlisprKernelChip& chip) {
    std::int32_t d = chip.lead_in - STORE * static_cast<std::int32_t>(FLISPR_SPRITES) - 5;
    if (d > LOOP_MIN) {
        // One nop is not always enough: the loop may start one, two or three bytes before a page's end.
        while (loop_crosses(a.current_address())) {
            a.op("nop", Imp);
            d -= 2;
        }
        // n rounds take 5n + 1 cycles, as the last bne isn't taken. Rounding down from d - 4
        // leaves at least 3 cycles, never the 1 that emit_filler refuses: d = 683 gives 135
        // rounds, 676 cycles and 7 left.
        const std::int32_t rounds = std::min((d - 4) / 5, 255);
        const std::string loop = fmt::format("dl_{}", chip.name);
        a.op_imm("ldy", static_cast<std::uint8_t>(rounds));
        a.label(loop).op("dey", Imp).op_label("bne", Rel, loop);
        a.guard_page(loop, std::string(DELAY_LOOP_GUARD));
        d -= 5 * rounds + 1;
    }
    emit_filler(a, d);
}

struct Timed {
    KernelWrite write;
    std::int32_t wait = 0;  // filler before it
    bool indexed = false;   // sta abs,X: one cycle more
};

}  // namespace

std::string_view flispr_chip_text(const FlisprKernelChip& chip) {
    return chip.name == "pal" ? "PAL (6569)" : "NTSC (6567R8)";
}

Result<FlisprSchedule> schedule_flispr_writes(const FlisprKernelChip& chip, bool line_backgrounds) {
    std::vector<BandWrite> writes = band_writes();
    // The earliest deadline goes first, so a write that can wait doesn't take the slot of one that
    // can't.
    std::ranges::stable_sort(writes, {}, [](const BandWrite& w) { return std::pair(w.last_row, w.first_row); });
    FlisprSchedule out;
    for (const BandWrite& w : writes) {
        // Rows are odd, so a window from row 2 starts at row 3.
        const std::int32_t from = w.first_row < 2 ? 1 : (w.first_row | 1);
        const std::int32_t to = std::min(w.last_row, LAST_ROW);
        bool placed = false;
        for (std::int32_t row = from; row <= to && !placed; row += 2) {
            const auto found = out.find(row);
            const std::size_t held = found == out.end() ? 0 : found->second.size();
            if (static_cast<std::int32_t>(held) >= row_capacity(chip, row, line_backgrounds)) continue;
            out[row].push_back({w.cycle, w.reg, w.value.has_value(), w.value.value_or(0)});
            placed = true;
        }
        if (!placed && w.last_row <= LAST_ROW)
            return std::unexpected(EngineError::msg(
                fmt::format("{}: no line for ${:04X} (rows {}-{})", chip.name, w.reg, w.first_row, w.last_row)));
    }
    return out;
}

FirstBandLines first_band_lines() {
    FirstBandLines out;
    std::size_t n = 0;
    for (const SpriteBand& band : SPRITE_BANDS) {
        const std::int32_t line = band.first_line + Y_OFFSET;
        if (band.band == 0) out.first[n++] = {band.sprite, line};
        std::int32_t& last = out.last[band.sprite];
        last = band.band == 0 ? line : std::max(last, line);
    }
    std::ranges::sort(out.first, {}, [](const FirstBandLines::Start& s) { return std::pair(s.line, s.sprite); });
    return out;
}

void emit_filler(Asm& a, std::int32_t n) {
    ensure(n >= 0 && n != 1, "no filler of one cycle or less than none");
    // Stopping at 3 leaves an odd count to the three-cycle bit: 7 becomes nop, nop, bit. The bit
    // changes flags but no register.
    while (n > 3 || n == 2) {
        a.op("nop", Imp);
        n -= 2;
    }
    if (n == 3) a.op_value("bit", Zp, 0x00);
}

Result<void> emit_flispr_kernel(Asm& a, const FlisprKernelChip& chip,
                                const std::array<std::uint8_t, SPRITE_BAND_COUNT>& band_colors,
                                const std::optional<std::array<std::uint8_t, 200>>& line_backgrounds) {
    a.label(fmt::format("k_{}", chip.name));
    Result<FlisprSchedule> schedule = schedule_flispr_writes(chip, line_backgrounds.has_value());
    if (!schedule) return std::unexpected(std::move(schedule.error()));
    a.comment(fmt::format(
        "cycle-exact: the {} kernel, from the stable raster's jmp: the first bands' Y, a delay, then the 99 line "
        "pairs (an FLI line's $D011 write, then the line between's $D018 and the sprite bands' changes)",
        flispr_chip_text(chip)));
    for (const FirstBandLines::Start& first : first_band_lines().first)
        store(a, static_cast<std::uint16_t>(0xD001 + 2 * first.sprite), static_cast<std::uint8_t>(first.line));
    emit_delay(a, chip);

    auto background = [&](std::int32_t line) { return static_cast<std::uint8_t>((*line_backgrounds)[line] & 0x0F); };
    std::int32_t carried = 0;
    std::uint8_t current = line_backgrounds ? background(0) : 0;
    for (std::int32_t j = 0; j < PAIRS; ++j) {
        const std::int32_t row = 2 * j + 1;
        std::int32_t start = 0, budget = 0;
        if (j % 4 != 0) {
            // A carried cycle comes out of the filler, so the $D011 write keeps its cycle: a lead
            // of 2 is a nop and a six-cycle store, a lead of 1 the seven-cycle indexed store.
            const std::int32_t lead = chip.fli_lead - carried;
            nops(a, lead >= 2 ? lead / 2 : 0);
            store(a, D011, static_cast<std::uint8_t>(((2 * j + 3) % 8) | 0x38), lead % 2 != 0);
            start = chip.fli_start;
            budget = chip.fli_budget;
        } else {
            // The carry moves the start and shortens the budget, so the end stays put: 9 + 1 + 45
            // = 55, as 9 + 46 in an FLI pair.
            nops(a, chip.plain_nops);
            start = carried + chip.fli_start + chip.plain_extra;
            budget = chip.plain_budget - carried;
        }

        std::vector<KernelWrite> writes{{0, D018, true, static_cast<std::uint8_t>(((j + 1) % 4) * 16 + 8)}};
        if (j % 4 == 3) writes.push_back({0, D011, true, 0x3B});
        if (const auto found = schedule->find(row); found != schedule->end())
            for (KernelWrite w : found->second) {
                if (!w.has_value) w = {w.cycle, w.reg, true, opened_color(w.reg, row, band_colors)};
                writes.push_back(w);
            }
        std::ranges::sort(writes, {}, [](const KernelWrite& w) { return std::tuple(w.cycle, w.reg, w.value); });
        // Inserted after the sort so that it is the row's first store; sorted by register it would
        // follow $D018.
        if (line_backgrounds && background(row) != current) {
            current = background(row);
            writes.insert(writes.begin(), {0, D021, true, current});
        }

        std::vector<Timed> timed;
        std::int32_t t = start;
        for (const KernelWrite& w : writes) {
            // A store started at t writes at t + 5, so cycle 55 at t = 45 needs a wait of 5. A
            // wait of 1 can't be filler; the indexed store's extra cycle replaces it.
            const std::int32_t wait = w.cycle != 0 ? std::max(w.cycle - t - 5, 0) : 0;
            if (wait == 1) {
                timed.push_back({w, 0, true});
                t += STORE + 1;
            } else {
                timed.push_back({w, wait, false});
                t += wait + STORE;
            }
        }
        std::int32_t rest = budget + start - t;
        carried = 0;
        // A write at cycle 55, the latest color_cycle gives, ends one past the budget. That is
        // accepted, and overrun_carry is what the next pair must make up: 0 for pal, 1 for r8.
        if (rest == -1) {
            carried = chip.overrun_carry;
            rest = 0;
        } else if (rest < -1) {
            return std::unexpected(
                EngineError::msg(fmt::format("{} row {}: {} cycles too many", chip.name, row, -rest)));
        } else if (rest == 1) {
            if (timed.empty() || timed.back().indexed)
                return std::unexpected(EngineError::msg(fmt::format("{} row {}: an odd cycle left", chip.name, row)));
            timed.back().indexed = true;
            rest = 0;
        }
        for (const Timed& w : timed) {
            emit_filler(a, w.wait);
            store(a, w.write.reg, w.write.value, w.indexed);
        }
        emit_filler(a, rest);
    }

    if (line_backgrounds) {
        a.comment("line 198, then line 199's background");
        emit_filler(a, chip.fli_budget - carried);
        if (background(LAST_LINE) != current) store(a, D021, background(LAST_LINE));
    }
    a.op_label("jmp", Abs, "frame");
    return {};
}

}  // namespace kelvorin::core
