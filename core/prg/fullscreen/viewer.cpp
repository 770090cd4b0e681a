// The full-screen viewer's code and data blocks, and the builder that runs the set-up on the model
// and has the kernel found line by line.
#include "core/prg/fullscreen.hpp"

#include "core/prg/notice.hpp"
#include "core/prg/startup.hpp"

#include <fmt/format.h>

#include <utility>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Zp = AddrMode::Zp, Abs = AddrMode::Abs, Rel = AddrMode::Rel;

// All but the code lies in VIC bank 1, $4000-$7FFF. The screen and bitmap must agree with the
// $D018 value in emit_setup, and the sprite blocks with pointers that count from 16: ($4400 -
// $4000) / 64.
constexpr std::uint16_t CODE_ORIGIN = 0x0830, SCREEN = 0x4000, SPRITE_BLOCKS = 0x4400, BITMAP = 0x6000;
constexpr std::size_t BITMAP_BYTES = 8000, CELLS = 1000;

// What differs between the PAL and the NTSC build: the chip it serves.
struct Chip {
    Standard standard;
    std::uint8_t irq_line;  // irq1's line; irq2 comes a line later
    const char* needs;      // the message's second line
    const char* note;
};

// Both chips' irq1 lines are six above the kernel's first line: 12 for 18 on PAL, 28 for 34 on
// NTSC.
constexpr Chip PAL_CHIP{Standard::pal, 0x0C, "IT NEEDS A PAL C64.", "PAL only: all four borders open."};
constexpr Chip NTSC_CHIP{Standard::ntsc, 0x1C, "IT NEEDS AN NTSC C64.",
                         "NTSC only (the 6567R8): all four borders open."};

const Chip& chip_of(const FullscreenInput& in) { return in.ntsc ? NTSC_CHIP : PAL_CHIP; }

constexpr std::uint64_t SETUP_FRAMES = 6;  // the set-up must reach the kernel within six frames

// A keeps the value afterwards; X and Y stay as they are.
void store(Asm& a, std::uint8_t value, std::uint16_t address) { a.op_imm("lda", value).op_value("sta", Abs, address); }

void emit_setup(Asm& a, const FullscreenInput& in, std::uint8_t d016_40) {
    a.label("start");
    a.comment("the vectors, the ROMs and the CIA interrupts off, VIC bank 1, the mode and colors");
    // Interrupts must be off before the vectors and the memory map change beneath them.
    a.op("sei", Imp);
    emit_quiet_machine(a, "nmi", "irq1", {0xD015, 0xD017, 0xD01D, 0xD01A, 0x7FFF});
    // The bank bits are inverted, so %10 selects bank 1; the mask keeps the port's other bits.
    a.op_value("lda", Abs, 0xDD00).op_imm("and", 0xFC).op_imm("ora", 0x02).op_value("sta", Abs, 0xDD00);
    // The screen at the bank's offset 0 and the bitmap at $2000, which makes $4000 and $6000.
    store(a, 0x08, 0xD018);
    // Bitmap mode with the display on, 25 rows and a vertical scroll of 3.
    store(a, 0x3B, 0xD011);
    store(a, d016_40, 0xD016);
    store(a, static_cast<std::uint8_t>(in.background & 0x0F), 0xD021);
    store(a, static_cast<std::uint8_t>(in.border & 0x0F), 0xD020);
    store(a, static_cast<std::uint8_t>(in.sprite_multicolor0 & 0x0F), 0xD025);
    store(a, static_cast<std::uint8_t>(in.sprite_multicolor1 & 0x0F), 0xD026);
    store(a, in.sprite_priority, 0xD01B);
    if (in.colors) emit_color_copy(a);
}

void emit_chip_check(Asm& a, bool ntsc) {
    if (!ntsc) {
        emit_chip_detect(a);
        // emit_chip_detect leaves X = 0 for a PAL 6569 and 1 for NTSC or a Drean. The beq hops
        // over a jmp because the message may lie beyond a branch's reach.
        a.op_imm("cpx", 0x00).op_label("beq", Rel, "frame").op_label("jmp", Abs, "not_pal");
        return;
    }
    a.comment("the chip by the frame's last line: NTSC's 6567R8 ($06), else the message");
    a.label("t1").op_value("lda", Abs, 0xD012);
    a.label("t2").op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "t2").op_label("bmi", Rel, "t1");
    a.op_imm("cmp", 0x06).op_label("beq", Rel, "frame").op_label("jmp", Abs, "not_pal");
}

void emit_frame(Asm& a, const FullscreenInput& in, const Chip& chip) {
    a.comment("every frame: the stack, the sprites off and 25 rows, then the frame's first sprite writes");
    // The kernel is entered from an interrupt and leaves by jmp, not rti, so irq1's three bytes
    // are still on the stack; resetting the pointer keeps them from piling up.
    a.label("frame").op_imm("ldx", 0xFF).op("txs", Imp);
    store(a, 0x00, 0xD015);
    store(a, 0x3B, 0xD011);
    if (!in.ntsc) {
        a.comment("wait for line 0: past line 255, then below it again");
        a.label("fw0").op_value("bit", Abs, 0xD011).op_label("bpl", Rel, "fw0");
        a.label("fw1").op_value("bit", Abs, 0xD011).op_label("bmi", Rel, "fw1");
    }
    const RegisterWrite* previous = nullptr;
    for (const RegisterWrite& w : in.initial_writes) {
        // An equal value is still in A from the write before, so its lda is left out.
        if (previous == nullptr || previous->value != w.value) a.op_imm("lda", w.value);
        a.op_value("sta", Abs, w.address);
        previous = &w;
    }
    // Set anew each frame, because irq1 points the vector at irq2.
    a.op("lda", AddrMode::Imm, Operand::Lo{"irq1"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", AddrMode::Imm, Operand::Hi{"irq1"}).op_value("sta", Abs, 0xFFFF);
    store(a, chip.irq_line, 0xD012);
    // The pending flag is cleared before the interrupt is enabled, or an old raster match would
    // fire at once after the cli.
    a.op_imm("lda", 0x01).op_value("sta", Abs, 0xD019).op_value("sta", Abs, 0xD01A);
    a.op("cli", Imp);
    a.comment("the raster interrupt takes the frame from here: the kernel ends with jmp frame");
    a.label("idle").op_label("jmp", Abs, "idle");
}

// Two raster interrupts a line apart: the second arrives during nops, so within one cycle; the
// two reads of $D012 across the line's end take that cycle away.
void emit_stable_raster(Asm& a, bool ntsc, std::uint8_t d016_38) {
    a.comment("timed: irq1 sets irq2 a line later and waits in nops for it");
    a.label("irq1");
    a.op("lda", AddrMode::Imm, Operand::Lo{"irq2"}).op_value("sta", Abs, 0xFFFE);
    a.op("lda", AddrMode::Imm, Operand::Hi{"irq2"}).op_value("sta", Abs, 0xFFFF);
    // Reading $D012 gives the current line and writing it sets the compare line, so the inc asks
    // for the next line as long as it runs on irq1's own.
    a.op_value("inc", Abs, 0xD012);
    // Acknowledged before the cli below; otherwise the same interrupt would come straight back in.
    store(a, 0x01, 0xD019);
    // X keeps the stack pointer for irq2's txs, which drops the second interrupt's three bytes, so
    // X must stay untouched during the nops.
    a.op("tsx", Imp).op("cli", Imp);
    // 60 cycles of nops, to still be running when the next line's interrupt comes.
    for (int i = 0; i < 30; ++i) a.op("nop", Imp);
    a.comment("timed: irq2 drops its own interrupt frame and waits to the line's end");
    a.label("irq2").op("txs", Imp);
    // 2 cycles for ldx and 39 for the eight passes, 41 in all.
    a.op_imm("ldx", 0x08).label("d1").op("dex", Imp).op_label("bne", Rel, "d1");
    a.guard_page("d1", "a timed loop: its branch must not cross a page", true);
    // NTSC waits 5 cycles here and PAL 3, a jmp to the very next instruction: the difference
    // between lines of 65 and 63 cycles.
    if (ntsc)
        a.op("nop", Imp).op_value("bit", Zp, 0x00);
    else
        a.op_label("jmp", Abs, "sync_end");
    // The beq leads to the next instruction whether taken or not; only its time matters. Equal
    // reads take 3 cycles and differing ones 2, which evens out the one cycle left.
    a.label("sync_end").op_value("lda", Abs, 0xD012).op_value("cmp", Abs, 0xD012).op_label("beq", Rel, "stable");
    a.label("stable").op("sei", Imp);
    store(a, 0x00, 0xD01A);
    store(a, 0x01, 0xD019);
    a.comment("the kernel relies on X = the 38-column $D016 value and Y = 0");
    // Nothing in the kernel changes X, and a delay loop brings Y back to 0, so both hold for the
    // whole frame.
    a.op_imm("ldx", d016_38).op_imm("ldy", 0x00);
    a.op_value("jmp", Abs, KERNEL_ORIGIN);
}

void mark_run_time(Program& program) {
    program.set_written_at_run_time({{0x43F8, 0x43FF, "the sprite pointers (the raster plan's writes set them)"},
                                     {0x7FFF, 0x7FFF, "the VIC's idle byte (0)"},
                                     {0xFFFA, 0xFFFF, "the NMI and IRQ vectors"}},
                                    "everything: the kernel is found for this picture's raster plan, and the screen, "
                                    "sprite blocks, bitmap and colors are its");
}

// The line is kept apart from the error because only build_fullscreen_viewer reports it.
struct Failed {
    EngineError error;
    std::optional<std::uint16_t> line;
};

std::unexpected<Failed> fail(EngineError error, std::optional<std::uint16_t> line = std::nullopt) {
    return std::unexpected(Failed{std::move(error), line});
}

// Runs the set-up, frame code and both interrupts of the trial program (no kernel: $8000 holds
// zeros) until the processor arrives at $8000.
Result<Machine> run_to_kernel(const Program& trial, const Chip& chip) {
    Machine m(chip.standard, false);
    m.load_prg(trial.prg);
    // Arrival at the kernel's address is the normal end. It is checked before the cycle limit, so
    // getting there on the last step still counts.
    m.watched.insert(KERNEL_ORIGIN);
    const std::uint64_t limit = m.cpu_cycles() + SETUP_FRAMES * cycles_per_frame(chip.standard);
    for (;;) {
        if (Result<void> r = m.step(); !r) return std::unexpected(std::move(r.error()));
        if (m.watched.contains(m.pc)) break;
        if (m.cpu_cycles() >= limit) return std::unexpected(EngineError::msg("the model never reached the kernel"));
    }
    m.watched.clear();
    // The machine stands at the kernel's first byte with the frame's timing as the set-up leaves
    // it, which is the state the search starts from.
    return m;
}

std::expected<Program, Failed> build(const FullscreenInput& in, KernelTries& tries) {
    if (in.bitmap.size() != BITMAP_BYTES || in.screen.size() != CELLS || (in.colors && in.colors->size() != CELLS))
        return fail(EngineError::msg("the viewer needs an 8,000-byte bitmap and 1,000-byte screen and colors"));
    const Chip& chip = chip_of(in);
    const std::uint8_t d016_38 = d016_38_columns(in.multicolor), d016_40 = d016_40_columns(in.multicolor);

    Result<FullscreenCode> code = emit_fullscreen_code(in, d016_38, d016_40);
    if (!code) return fail(std::move(code.error()));
    ensure(code->frame.has_value(), "the full-screen code has a frame label");
    // The blocks are copied here, since the final program is built from the same ones plus the
    // kernel. That keeps the code the model ran and the code delivered alike, and with it the
    // timing found.
    Result<Program> trial = Program::build(code->blocks, {});
    if (!trial) return fail(std::move(trial.error()));
    Result<Machine> start = run_to_kernel(*trial, chip);
    if (!start) return fail(std::move(start.error()));

    // The search must have its model before the first run, which JournalTries checks.
    tries.start(std::move(*start));
    auto blocks = search_kernel(tries, chip.standard, in.timed_writes, d016_38, d016_40);
    if (!blocks) return fail(EngineError::msg(std::move(blocks.error().text)), blocks.error().line);
    Result<Block> kernel = Block::code("kernel", "the kernel: a block a line, the side border's write on cycle 55",
                                       assemble_kernel(*blocks, *code->frame));
    if (!kernel) return fail(std::move(kernel.error()));

    code->blocks.push_back(std::move(*kernel));
    Result<Program> program = Program::build(std::move(code->blocks), {chip.note});
    if (!program) return fail(std::move(program.error()));
    mark_run_time(*program);
    return std::move(*program);
}

}  // namespace

std::uint8_t d016_40_columns(bool multicolor) { return multicolor ? 0x18 : 0x08; }
// It differs from the 40-column value only in bit 3; bit 4, multicolor, is the same in both, so
// the border writes leave the mode alone.
std::uint8_t d016_38_columns(bool multicolor) { return multicolor ? 0x10 : 0x00; }

Result<FullscreenCode> emit_fullscreen_code(const FullscreenInput& in, std::uint8_t d016_38, std::uint8_t d016_40) {
    const Chip& chip = chip_of(in);
    Asm a(CODE_ORIGIN);
    emit_setup(a, in, d016_40);
    emit_chip_check(a, in.ntsc);
    emit_frame(a, in, chip);
    a.label("not_pal");
    emit_notice(a, "np", {"THIS PICTURE OPENS THE BORDERS:", chip.needs});
    a.label("nmi").op("rti", Imp);
    // The timed code starts on a fresh page, and the colors come after it, so their size can't
    // shift it.
    a.align(256);
    a.guard_page_start("irq1", "the interrupts' timing counts no page crossed");
    emit_stable_raster(a, in.ntsc, d016_38);
    if (in.colors) {
        a.label("colors");
        a.comment("color RAM, a byte a cell: its third color (low nybble); copied to $D800");
        a.bytes(*in.colors, 40);
    }
    // Read now, because the assembler is moved into its block below.
    const std::optional<std::uint16_t> frame = a.labels().at("frame");

    FullscreenCode out{{}, frame};
    out.blocks.push_back(Block::basic(CODE_ORIGIN));
    Result<Block> block = Block::code("code", "the setup, the frame's code and the stable raster", std::move(a));
    if (!block) return std::unexpected(std::move(block.error()));
    out.blocks.push_back(std::move(*block));
    out.blocks.push_back(Block::data(
        SCREEN, "screen", "the screen (the bitmap's cell colors; the sprite pointers at $43F8)", in.screen, 40));
    // Without sprites there is no block at all. Between $4400 and the bitmap there is room for 112
    // blocks of 64 bytes.
    if (!in.sprite_blocks.empty()) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(64 * in.sprite_blocks.size());
        for (const SpriteBlock& s : in.sprite_blocks) bytes.insert(bytes.end(), s.begin(), s.end());
        out.blocks.push_back(
            Block::with_sections(Block::data(SPRITE_BLOCKS, "sprite_blocks",
                                             "the sprites' 64-byte blocks, pointers 16 on", std::move(bytes), 3),
                                 sprite_block_sections(in.sprite_blocks.size())));
    }
    out.blocks.push_back(Block::data(BITMAP, "bitmap", "the bitmap", in.bitmap, 16));
    return out;
}

// With the caller's own tries; of a failure only the error is passed on, without its line.
Result<Program> build_fullscreen_program(const FullscreenInput& input, KernelTries& tries) {
    auto program = build(input, tries);
    if (!program) return std::unexpected(std::move(program.error().error));
    return std::move(*program);
}

Result<Program> build_fullscreen_program(const FullscreenInput& input) {
    JournalTries tries;
    return build_fullscreen_program(input, tries);
}

std::expected<Program, FullscreenFailure> build_fullscreen_viewer(const FullscreenInput& input) {
    JournalTries tries;
    auto program = build(input, tries);
    if (!program) return std::unexpected(FullscreenFailure{program.error().error.display(), program.error().line});
    return std::move(*program);
}

}  // namespace kelvorin::core
