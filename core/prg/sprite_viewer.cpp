/*
 * Builds a C64 program that shows a bitmap with sprites driven by a chain of raster interrupts,
 * each handler setting the line and vector of the next. The builder checks the input first,
 * because the emitters index the chain without checks of their own, then writes everything into
 * one assembler: setup, an optional chip check, the interrupt start, the handlers and the color
 * bytes. Setup runs straight through to the `main` loop, so its emission order is its run order;
 * the pieces after that are reached through labels. With closed borders and sprites near the top,
 * a "wake" variant of the chain is emitted instead, and the chip check patches it at run time for
 * NTSC.
 */
#include "core/prg/sprite_viewer.hpp"

#include "core/prg/notice.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Imm = AddrMode::Imm, Abs = AddrMode::Abs, Absx = AddrMode::Absx,
                   Rel = AddrMode::Rel;

// The screen, sprite blocks and bitmap must stay inside VIC bank 1 ($4000-$7FFF), while the code
// and color bytes must end by $4000. From $4400 to $6000 there is room for 112 blocks of 64 bytes.
constexpr std::uint16_t CODE_ORIGIN = 0x0830, SCREEN = 0x4000, SPRITE_BLOCKS = 0x4400, BITMAP = 0x6000;
constexpr std::size_t BITMAP_BYTES = 8000, CELLS = 1000;
constexpr std::uint8_t FIRST_POINTER = 16;  // $4400 is the 17th block of bank 1
constexpr std::uint16_t ENABLE = 0xD015;
constexpr std::uint16_t WAKE_LINE = 40, WAKE_END = 42;  // the wake's sprites may start from line 42
constexpr std::uint8_t TOP_Y = 56;                      // a Y below it also matches a PAL line past 255

Result<Program> fail(std::string text) { return std::unexpected(EngineError::msg(std::move(text))); }

std::string handler_name(std::size_t index) { return fmt::format("h{}", index); }

bool is_write(const HandlerStep& step) { return step.kind == HandlerStep::Kind::write; }

// Waits until the raster counter's low byte stops rising: at the wrap to line 0, A holds the low
// byte of the frame's last line.
void emit_last_line_loop(Asm& a) {
    a.label("chip1").op_value("lda", Abs, 0xD012);
    a.label("chip2").op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "chip2").op_label("bmi", Rel, "chip1");
}

void emit_setup(Asm& a, const SpriteOverlayInput& in) {
    a.label("start");
    a.comment("the vectors, the ROMs and the CIA interrupts off, VIC bank 1, the mode and colors");
    a.op("sei", Imp);
    // The vectors are set before the ROMs go: with the KERNAL out, the CPU fetches them from RAM
    // at $FFFA-$FFFF, and sei doesn't hold off an NMI.
    emit_vectors(a, "nmi", "h0");
    a.op_imm("lda", 0x35).op_value("sta", Abs, 0x0001);
    emit_cia_interrupts_off(a);
    // Sprites start disabled and unexpanded in both directions, so none shows until a handler's
    // steps enable it.
    a.op_imm("lda", 0x00).op_value("sta", Abs, 0xD015).op_value("sta", Abs, 0xD017).op_value("sta", Abs, 0xD01D);
    // Only bits 0-1 choose the bank (%10 is $4000-$7FFF); the and keeps the port's other bits,
    // which belong to the serial bus and the user port.
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
    // $D018 = $08 puts the screen at the bank's start and the bitmap $2000 above it, so it must
    // change along with SCREEN and BITMAP. $D011 = $3B is bitmap mode with 25 rows, and its clear
    // bit 7 makes the first raster compare a line below 256.
    const std::pair<std::uint8_t, std::uint16_t> mode[] = {
        {0x08, 0xD018},
        {0x3B, 0xD011},
        {static_cast<std::uint8_t>(in.multicolor ? 0x18 : 0x08), 0xD016},
        {static_cast<std::uint8_t>(in.background & 0x0F), 0xD021},
        {static_cast<std::uint8_t>(in.border & 0x0F), 0xD020},
        {static_cast<std::uint8_t>(in.d025 & 0x0F), 0xD025},
        {static_cast<std::uint8_t>(in.d026 & 0x0F), 0xD026},
        {in.priority, 0xD01B},
    };
    for (const auto& [value, reg] : mode) a.op_imm("lda", value).op_value("sta", Abs, reg);
    if (in.open_borders) {
        a.comment("the open borders show the VIC's idle byte: 0, the background alone");
        // In bank 1 the VIC's idle fetch reads $7FFF. The bitmap's 8,000 bytes end at $7F3F, so
        // this byte belongs to no data block and has to be set here.
        a.op_imm("lda", 0x00).op_value("sta", Abs, 0x7FFF);
    }
    // This must come after $01 = $35, which keeps the I/O area, and so the color RAM, mapped in.
    // The `colors` label it reads is emitted under the same condition.
    if (in.colors) emit_color_copy(a);
}

// The open borders' chip check: anything but the picture's own line count gets the message.
void emit_chip_check(Asm& a, bool ntsc) {
    a.comment(ntsc ? "the open borders made for NTSC need the 6567R8's 263 lines: the frame's last line's low byte "
                     "$06, else the message"
                   : "the open borders need PAL's 312 lines: the frame's last line's low byte $37, else the message");
    emit_last_line_loop(a);
    // PAL's last line is 311 = $137 and the 6567R8's is 262 = $106, hence the low bytes $37 and
    // $06. A 262-line NTSC chip ends at $105 and gets the message too. The beq hops over a jmp
    // because the message may lie beyond a branch's reach.
    a.op_imm("cmp", ntsc ? 0x06 : 0x37).op_label("beq", Rel, "pal").op_label("jmp", Abs, "not_pal");
    a.label("pal");
}

// The PAL wake's chip check: an NTSC chip takes h0n as its frame start, in the vector and in every
// handler that returns to the frame start.
void emit_wake_check(Asm& a, std::span<const std::size_t> back_to_start) {
    a.comment("the chip by the frame's last line: on NTSC the frame start is h0n (no PAL wake), patched into the "
              "vector writes");
    emit_last_line_loop(a);
    // PAL leaves $37 in A, so the carry is set and the patches are skipped; NTSC leaves $06 or $05
    // and falls into them.
    a.op_imm("cmp", 0x07).op_label("bcs", Rel, "pal");
    a.op("lda", Imm, Operand::Lo{"h0n"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", Imm, Operand::Hi{"h0n"}).op_value("sta", Abs, 0xFFFF);
    for (const std::size_t n : back_to_start) {
        // The label marks the handler's lda immediate, so label + 1 is its operand byte. Each
        // handler in the list has these labels because its next is 0 and not itself. The patches
        // are made before cli, so no handler can run half patched.
        a.op("lda", Imm, Operand::Lo{"h0n"}).op("sta", Abs, Operand::Off{handler_name(n) + "_lo", 1});
        a.op("lda", Imm, Operand::Hi{"h0n"}).op("sta", Abs, Operand::Off{handler_name(n) + "_hi", 1});
    }
    a.label("pal");
}

void emit_start_interrupts(Asm& a, std::uint16_t first_line) {
    // Only the compare line's low eight bits fit in $D012; the ninth is $D011's bit 7, which setup
    // cleared.
    a.op_imm("lda", static_cast<std::uint8_t>(first_line & 0xFF)).op_value("sta", Abs, 0xD012);
    // The same 1 clears a raster interrupt already latched and then enables the source. Without
    // the first store, an old latch would fire h0 at cli, whatever the line.
    a.op_imm("lda", 0x01).op_value("sta", Abs, 0xD019).op_value("sta", Abs, 0xD01A);
    a.op("cli", Imp);
    a.comment("the raster interrupts do the rest: code of your own can run here instead (they start within 13 "
              "cycles of their line from this jmp; longer instructions or sei delay them)");
    a.label("main").op_label("jmp", Abs, "main");
}

// The next handler of handler `index` as the chain names it, or nothing when it is its own next.
std::optional<NextHandler> next_of(std::span<const RasterHandler> handlers, std::size_t index) {
    const std::size_t k = handlers[index].next;
    // A handler that follows itself needs no new line or vector: both still hold its own.
    if (k == index) return std::nullopt;
    return NextHandler{handlers[k].line, handler_name(k)};
}

// A handler that stays the interrupt past line 255 keeps $D011's bit 7 with its own write, so its
// line stays its own from the second frame on.
std::uint8_t kept_d011(const RasterHandler& h, std::size_t index) {
    return h.next == index && h.line > 255 ? static_cast<std::uint8_t>(h.d011 | 0x80) : h.d011;
}

void emit_handlers(Asm& a, std::span<const RasterHandler> handlers) {
    for (std::size_t n = 0; n < handlers.size(); ++n) {
        const RasterHandler& h = handlers[n];
        emit_raster_handler(a, handler_name(n), h.steps, h.open, kept_d011(h, n), next_of(handlers, n));
    }
}

// h0 without the top sprites, hw at line 40 turning them on, the others without $D011 writes, and
// h0n: the unchanged frame start an NTSC chip uses.
void emit_woken_handlers(Asm& a, std::span<const RasterHandler> handlers, TopBorderSprites top) {
    const RasterHandler& h0 = handlers[0];
    emit_raster_handler(a, "h0", mask_top_sprites(h0.steps, top), false, 0, NextHandler{WAKE_LINE, "hw"});
    const HandlerStep wake[] = {HandlerStep::write(ENABLE, top.enable)};
    emit_raster_handler(a, "hw", wake, false, 0, NextHandler{handlers[h0.next].line, handler_name(h0.next)});
    for (std::size_t n = 1; n < handlers.size(); ++n)
        emit_raster_handler(a, handler_name(n), handlers[n].steps, false, 0, next_of(handlers, n));
    // It keeps the unmasked steps and skips hw. On NTSC nothing leads to h0 or hw any more,
    // because the start vector and the handlers returning to the frame start are all patched to
    // h0n.
    emit_raster_handler(a, "h0n", h0.steps, false, 0, frame_start_next(handlers));
}

// The addresses and register values in these texts are literals, not taken from the constants, so
// a change to the memory map or to emit_setup must be repeated here.
std::vector<std::string> notes(const SpriteOverlayInput& in) {
    std::string machine = "No zero page but $01 (written with sta $0001). Any C64, PAL or NTSC, at 1 MHz.";
    if (in.open_borders)
        machine = fmt::format(
            "No zero page but $01 (written with sta $0001). A{} C64 at 1 MHz (on another the viewer says so).{}",
            in.ntsc ? "n NTSC (6567R8)" : " PAL",
            in.ntsc ? " The top and bottom borders are open: the raster code sets 24 rows from line 248 to the next "
                      "frame's start (at line 5, below the picture, which sets 25 again), so the VIC never closes "
                      "them. NTSC only (the 6567R8)."
                    : " The top and bottom borders are open: the raster code sets 24 rows from line 248 to the "
                      "frame's end at line 283, so the VIC never closes them; their sprites have Y registers of lines "
                      "past 255 too (the handlers write $D011's bit 7 with each line). PAL only.");
    return {
        "$01 = $35: BASIC and the KERNAL switched out (RAM under them), I/O in.",
        "The IRQ vector ($FFFE) points at the raster interrupts (h0 starts each frame; each sets the next one's line "
        "and vector: the lda #< / #> before the sta $FFFE / $FFFF); NMI ($FFFA) at `nmi`, an rti. The handlers save A "
        "only.",
        "VIC bank 1 ($DD00 bits 0-1 %10): the screen at $4000, the sprite blocks from $4400, the bitmap at $6000 "
        "($D018 = $08).",
        std::move(machine),
        "It never returns: the main loop `main` is a jmp to itself.",
    };
}

void mark_sprite_overlay_run_time(Program& program, bool open_borders) {
    // The pointers are the last 8 bytes of the screen's 1 KB. The screen data's 1,000 bytes end at
    // $43E7, so they don't overlap.
    std::vector<RunTimeRegion> regions{{0x43F8, 0x43FF, "the sprite pointers (the interrupts set them)"},
                                       {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}};
    // The VIC shows this byte in the open borders: code of the user's own must leave it alone.
    if (open_borders) regions.push_back({0x7FFF, 0x7FFF, "the VIC's idle byte (0: the open borders show the background)"});
    program.set_written_at_run_time(std::move(regions),
                                    "everything: the raster interrupts are the plan for this picture's sprites, and "
                                    "the blocks, screen, bitmap and colors are its");
}

// The checks of the input's sizes and of the chain, in the order their messages are given.
std::optional<std::string> input_fault(const SpriteOverlayInput& in) {
    // A count equal to MAX_SPRITE_BLOCKS passes.
    if (in.sprite_blocks.size() > MAX_SPRITE_BLOCKS)
        return fmt::format("{} sprites: {} fit", in.sprite_blocks.size(), MAX_SPRITE_BLOCKS);
    if (in.bitmap.size() != BITMAP_BYTES || in.screen.size() != CELLS || (in.colors && in.colors->size() != CELLS))
        return "the viewer needs an 8,000-byte bitmap and 1,000-byte screen and colors";
    // The builder and wake_fault read handlers[0] without a check, so an empty chain must stop
    // here.
    if (in.handlers.empty()) return "the raster code has no frame start";
    for (const RasterHandler& h : in.handlers)
        if (h.line > 255 && !h.open) return "a raster handler past line 255 needs the open borders' $D011 writes";
    // The later lookups of handlers[next] rely on this loop; a handler naming itself is allowed.
    for (std::size_t n = 0; n < in.handlers.size(); ++n)
        if (in.handlers[n].next >= in.handlers.size())
            return fmt::format("raster handler {}'s next ({}) isn't there", n, in.handlers[n].next);
    return std::nullopt;
}

// The PAL wake's limits: the wake handler runs at line 40, so nothing it precedes may start sooner.
std::optional<std::string> wake_fault(std::span<const RasterHandler> handlers, TopBorderSprites top) {
    // When h0 is its own next, what follows hw is the next frame's h0, so the limit doesn't apply.
    const std::size_t k = handlers[0].next;
    if (k != 0 && handlers[k].line < WAKE_END)
        return fmt::format("raster handler {}'s line ({}) is before the PAL wake's end", k, handlers[k].line);
    // Any Y that h0 writes for a top sprite counts, not just the last one: 42 passes and 41 fails.
    const std::optional<std::uint8_t> y = lowest_sprite_y(handlers[0].steps, top.mask);
    if (y && *y < WAKE_END) return fmt::format("a sprite's Y ({}) is above the PAL wake's line", *y);
    return std::nullopt;
}

}  // namespace

void emit_color_copy(Asm& a) {
    a.comment("the color RAM from `colors`, 4 x 250 bytes");
    // X runs from 0 to 249 and each pass copies four bytes, so one 8-bit index covers all 1,000
    // cells. The targets are $D800, $D8FA, $D9F4 and $DAEE; the last byte written is $DBE7, and
    // nothing past the cells is touched.
    a.op_imm("ldx", 0x00).label("copy");
    for (std::uint16_t k = 0; k < 4; ++k) {
        a.op("lda", Absx, k == 0 ? Operand{Operand::Label{"colors"}} : Operand{Operand::Off{"colors", 250 * k}});
        a.op_value("sta", Absx, static_cast<std::uint16_t>(0xD800 + 250 * k));
    }
    a.op("inx", Imp).op_imm("cpx", 0xFA).op_label("bne", Rel, "copy");
}

std::vector<DataSection> sprite_block_sections(std::size_t count) {
    std::vector<DataSection> out;
    // A pointer counts 64-byte steps from the bank's start: block 3 has pointer 19, at $4000 + 19
    // x 64 = $44C0.
    for (std::size_t n = 0; n < count; ++n)
        out.push_back({64, fmt::format("sprite block {}: pointer {}", n, FIRST_POINTER + n)});
    return out;
}

// The lowest Y written for the sprites in the mask, or nothing when the steps write none of
// theirs.
std::optional<std::uint8_t> lowest_sprite_y(std::span<const HandlerStep> steps, std::uint8_t mask) {
    std::optional<std::uint8_t> lowest;
    for (const HandlerStep& s : steps) {
        // Sprite Y registers are the odd addresses $D001 to $D00F; the even ones between them hold
        // X.
        if (!is_write(s) || s.word < 0xD001 || s.word > 0xD00F || s.word % 2 == 0) continue;
        // For $D005 this gives 4 / 2, sprite 2.
        const unsigned sprite = ((s.word - 1) & 0xFF) / 2;
        if ((mask >> sprite & 1) == 0) continue;
        if (!lowest || s.value < *lowest) lowest = s.value;
    }
    return lowest;
}

// Finds the sprites that need the wake: those enabled by h0's last $D015 write whose last Y there
// is below TOP_Y. With enable %101, sprite 0 at Y 50 and sprite 2 at Y 90, the mask is %001.
// Nothing comes back when no sprite qualifies, and the builder then emits the plain chain.
std::optional<TopBorderSprites> find_top_border_sprites(std::span<const RasterHandler> handlers) {
    if (handlers.empty()) return std::nullopt;
    const std::vector<HandlerStep>& steps = handlers[0].steps;
    TopBorderSprites top;
    for (const HandlerStep& s : steps)
        if (is_write(s) && s.word == ENABLE) top.enable = s.value;
    for (unsigned sprite = 0; sprite < 8; ++sprite) {
        if ((top.enable >> sprite & 1) == 0) continue;
        std::optional<std::uint8_t> last_y;
        for (const HandlerStep& s : steps)
            if (is_write(s) && s.word == 0xD001 + 2 * sprite) last_y = s.value;
        if (last_y && *last_y < TOP_Y) top.mask = static_cast<std::uint8_t>(top.mask | 1u << sprite);
    }
    if (top.mask == 0) return std::nullopt;
    return top;
}

// Emits one handler: save A, the steps in order, acknowledge, set up the next interrupt, restore
// A. X and Y are not saved, so code added here may use only A unless it saves them itself.
void emit_raster_handler(Asm& a, std::string_view name, std::span<const HandlerStep> steps, bool writes_d011,
                         std::uint8_t d011, const std::optional<NextHandler>& next) {
    const std::string stem(name);
    const auto writes = std::count_if(steps.begin(), steps.end(), is_write);
    const auto first_wait = std::find_if_not(steps.begin(), steps.end(), is_write);
    a.comment(fmt::format("timed: raster interrupt {}, {} register writes{} (each must land before its sprite's next "
                          "use: keep code added here short)",
                          stem, writes,
                          first_wait == steps.end() ? "" : fmt::format(", waiting for line {} first", first_wait->word)));
    a.label(stem).op("pha", Imp);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const HandlerStep& s = steps[i];
        if (s.kind == HandlerStep::Kind::write) {
            // A holds the value still when the step before wrote the same one.
            const bool loaded = i > 0 && is_write(steps[i - 1]) && steps[i - 1].value == s.value;
            // A wait leaves the raster's low byte in A, so the first write after one loads its
            // value again, even if it repeats an earlier one.
            if (!loaded) a.op_imm("lda", s.value);
            a.op_value("sta", Abs, s.word);
        } else if (s.kind == HandlerStep::Kind::wait) {
            if (s.word > 255) {
                const std::string high = fmt::format("{}_q{}", stem, i);
                a.label(high).op_value("bit", Abs, 0xD011).op_label("bpl", Rel, high);
            }
            const std::string low = fmt::format("{}_p{}", stem, i);
            a.label(low).op_value("lda", Abs, 0xD012).op_imm("cmp", static_cast<std::uint8_t>(s.word & 0xFF));
            // The loop ends at the line or beyond it, so a handler that arrives a little late goes
            // straight on instead of waiting for the next frame.
            a.op_label("bcc", Rel, low);
        } else {
            throw Panic(fmt::format("a raster handler's step of kind {}", static_cast<unsigned>(s.kind)));
        }
    }
    // Without this the interrupt would fire again right after rti. It comes before the new line is
    // set, so a match on that line is latched and not wiped.
    a.op_imm("lda", 0x01).op_value("sta", Abs, 0xD019);
    if (writes_d011) {
        const bool late = next && next->line > 255;
        a.op_imm("lda", static_cast<std::uint8_t>(late ? d011 | 0x80 : d011)).op_value("sta", Abs, 0xD011);
    }
    if (next) {
        a.op_imm("lda", static_cast<std::uint8_t>(next->line & 0xFF)).op_value("sta", Abs, 0xD012);
        // The wake check patches the byte after each of these two labels, so the lda must stay
        // directly behind its label and keep its immediate form.
        a.label(stem + "_lo").op("lda", Imm, Operand::Lo{next->name}).op_value("sta", Abs, 0xFFFE);
        a.label(stem + "_hi").op("lda", Imm, Operand::Hi{next->name}).op_value("sta", Abs, 0xFFFF);
    }
    a.op("pla", Imp).op("rti", Imp);
}

std::vector<HandlerStep> mask_top_sprites(std::span<const HandlerStep> steps, TopBorderSprites top) {
    std::vector<HandlerStep> out(steps.begin(), steps.end());
    // Only writes of the final enable value change, for example $07 with mask $01 becomes $06;
    // other $D015 writes stay. Working on a copy leaves the original steps for h0n.
    for (HandlerStep& s : out)
        if (is_write(s) && s.word == ENABLE && s.value == top.enable)
            s.value = static_cast<std::uint8_t>(top.enable & ~top.mask);
    return out;
}

std::vector<std::size_t> handlers_back_to_frame_start(std::span<const RasterHandler> handlers) {
    std::vector<std::size_t> out;
    // h0 is left out: if it follows itself, h0n has no vector writes and the patched vector simply
    // stays.
    for (std::size_t n = 1; n < handlers.size(); ++n)
        if (handlers[n].next == 0) out.push_back(n);
    return out;
}

std::optional<NextHandler> frame_start_next(std::span<const RasterHandler> handlers) {
    if (handlers.empty()) return std::nullopt;
    return next_of(handlers, 0);
}

Result<Program> build_sprite_overlay_viewer(const SpriteOverlayInput& in) {
    if (const auto fault = input_fault(in)) return fail(*fault);
    const std::span<const RasterHandler> handlers = in.handlers;
    std::optional<TopBorderSprites> wake;
    // The wake handlers are emitted without $D011 writes, which open borders depend on, so the two
    // are kept apart.
    if (!in.open_borders) wake = find_top_border_sprites(handlers);
    if (wake)
        if (const auto fault = wake_fault(handlers, *wake)) return fail(*fault);

    Asm a(CODE_ORIGIN);
    emit_setup(a, in);
    if (in.open_borders) emit_chip_check(a, in.ntsc);
    if (wake) emit_wake_check(a, handlers_back_to_frame_start(handlers));
    emit_start_interrupts(a, handlers[0].line);
    if (in.open_borders) {
        // Placed behind the jmp of `main`, so only the chip check's jmp gets here. The label keeps
        // its name in the NTSC build too.
        a.label("not_pal");
        emit_notice(a, "np", {"THIS PICTURE OPENS THE BORDERS:", in.ntsc ? "IT NEEDS AN NTSC C64." : "IT NEEDS A PAL C64."});
    }
    a.label("nmi").op("rti", Imp);
    if (wake)
        emit_woken_handlers(a, handlers, *wake);
    else
        emit_handlers(a, handlers);
    if (in.colors) {
        a.label("colors");
        a.comment("color RAM, a byte a cell: its third color (low nybble); copied to $D800");
        a.bytes(*in.colors, 40);
    }
    // This is the address after the last byte, so code and colors that end exactly at $4000 still
    // fit: $37D0 bytes from $0830. The sum is made in size_t because 16 bits could wrap. It has to
    // be taken before the assembler is moved into its block.
    const std::size_t end = std::size_t{a.origin()} + a.code().size();
    if (end > SCREEN)
        return fail(fmt::format("the viewer's code reaches ${:04X}, past the screen at ${:04X}", end, SCREEN));

    std::vector<Block> blocks;
    blocks.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> code = Block::code("code",
                                     in.colors ? "the viewer and its raster interrupts, then the color RAM's bytes"
                                               : "the viewer and its raster interrupts",
                                     std::move(a));
    if (!code) return std::unexpected(std::move(code.error()));
    blocks.push_back(std::move(*code));
    blocks.push_back(Block::data(SCREEN, "screen",
                                 "the screen, a byte a cell, row by row: the bitmap's cell colors (the sprite pointers "
                                 "at $43F8, set by the interrupts)",
                                 in.screen, 40));
    if (!in.sprite_blocks.empty()) {
        std::vector<std::uint8_t> bytes;
        // The blocks are joined in input order, so block n lands at the address its pointer,
        // FIRST_POINTER + n, selects; the section list is made from the same count.
        for (const SpriteBlock& block : in.sprite_blocks) bytes.insert(bytes.end(), block.begin(), block.end());
        blocks.push_back(Block::with_sections(
            Block::data(SPRITE_BLOCKS, "sprite_blocks",
                        fmt::format("the sprites' 64-byte blocks (21 rows of 3 bytes, then a 0), pointers {} on",
                                    FIRST_POINTER),
                        std::move(bytes), 3),
            sprite_block_sections(in.sprite_blocks.size())));
    }
    blocks.push_back(
        Block::data(BITMAP, "bitmap", "the bitmap, cell by cell (8 bytes a cell, 40 cells a row)", in.bitmap, 16));

    Result<Program> program = Program::build(std::move(blocks), notes(in));
    if (!program) return program;
    mark_sprite_overlay_run_time(*program, in.open_borders);
    return program;
}

}  // namespace kelvorin::core
