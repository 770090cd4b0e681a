// One assembly pass of the full-screen viewer's code, in address order: the start, the standard
// (a PAL-only picture on NTSC stops there), the turbo's reset hold, the unpacker, the line-routine
// writer, the speed test and its check, the message screens, the frame loops, fr_hi and the
// coder's tables.
#include "core/prg/fullraced.hpp"

#include "core/prg/fullraced/unpacker.hpp"
#include "core/prg/notice.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Acc = AddrMode::Acc, Zp = AddrMode::Zp, Abs = AddrMode::Abs,
                   Indy = AddrMode::Indy, Rel = AddrMode::Rel;

constexpr std::uint16_t CODE_ORIGIN = 0x0830;
// The picture's pages from pair 6 on start here; "fr_hi" must end below.
constexpr std::size_t PAGES_START = 0x1600;
constexpr std::size_t PAGED_LINES = 256;
constexpr std::uint16_t STATUS = 0xFE, SPEED_COUNT = 0xFD, TURBO_READ = 0xFC;

std::size_t here(const Asm& a) { return std::size_t{a.origin()} + a.code().size(); }

void shifts(Asm& a, std::string_view mnemonic) {
    for (int i = 0; i < 4; ++i) a.op(mnemonic, Acc);
}

// Without turbo registers the turbo-off screen at once; else once a frame at raster line 100 the
// speed test, until it counts 99-101 (64 MHz) or 400 frames have passed; then the check, which
// stops the program at any other speed.
void emit_hold(Asm& a) {
    emit_turbo_registers_check(a, "fr", TURBO_READ);
    a.comment(
        fmt::format("the turbo's reset hold (about 4.2 s after a reset, at 1 MHz): the speed test once a frame "
                    "until it runs at 64 MHz, {} frames at most",
                    FULLRACED_HOLD_FRAMES));
    a.op_imm("lda", FULLRACED_HOLD_FRAMES % 256)
        .op_value("sta", Zp, 0x51)
        .op_imm("lda", FULLRACED_HOLD_FRAMES / 256 + 1)
        .op_value("sta", Zp, 0x52);
    a.label("fr_hold").op_value("lda", Abs, 0xD011).op_label("bmi", Rel, "fr_hold");
    a.op_value("lda", Abs, 0xD012).op_imm("cmp", 0x64).op_label("bne", Rel, "fr_hold");
    a.label("fr_h2").op_value("lda", Abs, 0xD012).op_imm("cmp", 0x64).op_label("beq", Rel, "fr_h2");
    a.op_label("jsr", Abs, "fr.speed");
    a.op_value("ldx", Zp, 0x06).op_imm("cpx", 0xFF).op_label("bne", Rel, "fr_hn");
    a.op_imm("cmp", 99).op_label("bcc", Rel, "fr_hn").op_imm("cmp", 102).op_label("bcc", Rel, "fr_held");
    a.label("fr_hn").op_value("dec", Zp, 0x51).op_label("bne", Rel, "fr_hold");
    a.op_value("dec", Zp, 0x52).op_label("bne", Rel, "fr_hold");
    a.label("fr_held").op_label("jsr", Abs, "fr_check");
}

void emit_put(Asm& a, std::uint8_t byte) { a.op_imm("lda", byte).op_label("jsr", Abs, "fr_emit"); }

// fr_gen: the two line routines, byte by byte: 48 zero-page copies (lda pair,y; sta $B0 + k), then
// for every pair its left pixel (ldx pair,y or, for every fourth, ldx zp; stx $D020) and its right
// one (lda fr_hi,x; sta $D020), then the border colour 0 again and rts.
void emit_routine_writer(Asm& a, std::size_t rows) {
    a.comment("the line routines, written at run time (they're the same for every picture of the shape)");
    a.label("fr_gen").op_imm("lda", 0x00).op_value("sta", Zp, 0x32).op_imm("lda", 0xEC).op_value("sta", Zp, 0x33);
    a.op_imm("lda", 0x00).op_value("sta", Zp, 0x34).op_label("jsr", Abs, "fr_g1");
    if (rows > PAGED_LINES) a.op_value("inc", Zp, 0x34).op_label("jsr", Abs, "fr_g1");
    a.op("rts", Imp);

    a.label("fr_g1").op_imm("ldx", 0x03);
    a.label("fr_gc");
    emit_put(a, 0xB9);
    a.op_label("jsr", Abs, "fr_cad")
        .op_label("jsr", Abs, "fr_emit")
        .op_value("lda", Zp, 0x1F)
        .op_label("jsr", Abs, "fr_emit");
    emit_put(a, 0x85);
    a.op_label("jsr", Abs, "fr_zp").op_label("jsr", Abs, "fr_emit");
    a.op("inx", Imp).op("inx", Imp).op("inx", Imp).op("inx", Imp).op_imm("cpx", 0xC3).op_label("bne", Rel, "fr_gc");
    a.op_imm("ldx", 0x00);
    a.label("fr_gk").op("txa", Imp).op_imm("and", 0x03).op_imm("cmp", 0x03).op_label("bne", Rel, "fr_ga");
    emit_put(a, 0xA6);
    a.op_label("jsr", Abs, "fr_zp").op_label("jsr", Abs, "fr_emit").op_label("jmp", Abs, "fr_gr");
    a.label("fr_ga");
    emit_put(a, 0xBE);
    a.op_label("jsr", Abs, "fr_cad")
        .op_label("jsr", Abs, "fr_emit")
        .op_value("lda", Zp, 0x1F)
        .op_label("jsr", Abs, "fr_emit");
    a.label("fr_gr");
    for (const std::uint8_t b : {0x8E, 0x20, 0xD0, 0xBD, 0x00}) emit_put(a, b);
    a.op("lda", AddrMode::Imm, Operand::Hi{"fr_hi"}).op_label("jsr", Abs, "fr_emit");
    for (const std::uint8_t b : {0x8D, 0x20, 0xD0}) emit_put(a, b);
    a.op("inx", Imp).op_imm("cpx", 0xC0).op_label("bne", Rel, "fr_gk");
    for (const std::uint8_t b : {0xA5, 0x03, 0x8D, 0x20, 0xD0, 0x60}) emit_put(a, b);
    a.op("rts", Imp);

    // One byte of the routine at ($32), on.
    a.label("fr_emit").op_imm("ldy", 0x00).op_value("sta", Indy, 0x32).op_value("inc", Zp, 0x32);
    a.op_label("bne", Rel, "fr_e1").op_value("inc", Zp, 0x33);
    a.label("fr_e1").op("rts", Imp);
    // The zero-page pair of column pair X: $B0 + X / 4.
    a.label("fr_zp").op("txa", Imp).op("lsr", Acc).op("lsr", Acc).op("clc", Imp).op_imm("adc", 0xB0).op("rts", Imp);
    // Pair X's address in the routine being written: low byte in A, high byte in $1F.
    a.label("fr_cad").op_value("lda", Zp, 0x34).op_label("bne", Rel, "fr_cs");
    a.op("txa", Imp);
    emit_pair_page(a, "fr_cad");
    a.op_value("sta", Zp, 0x1F).op_imm("lda", 0x00).op("rts", Imp);
    a.label("fr_cs").op("txa", Imp);
    shifts(a, "lsr");
    a.op_imm("ora", 0xE0).op_value("sta", Zp, 0x1F).op("txa", Imp);
    shifts(a, "asl");
    a.op("rts", Imp);
}

void emit_speed_test_piece(RacedAsm& racer, LayoutFixes& fixes) {
    Asm& a = racer.assembler;
    if (fixes.aligned.contains("fr.speed")) a.align(256);
    const std::size_t first = here(a);
    emit_speed_test(racer, "fr");
    a.guard_page("fr.speed", "the speed test: its delay's timing", true);
    if (first / 256 != (here(a) - 1) / 256) fixes.crossed.emplace_back("fr.speed");
}

}  // namespace

Result<FullracedCode> emit_fullraced_code(const PackedPicture& packed, const FullScreenLayout& shape,
                                          std::uint16_t load, std::uint16_t moved, LayoutFixes& fixes) {
    const bool ntsc = shape.ntsc != 0;
    const std::size_t rows = shape.lines;
    RacedAsm racer(CODE_ORIGIN);
    Asm& a = racer.assembler;
    emit_raced_start(a, "fr_rti",
                     "the ROMs, the interrupts and the display off, the turbo on ($D031 = $8F: 64 MHz, badline timing "
                     "off)",
                     {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE});
    // The standard first: a PAL-only picture on NTSC says so before anything about the speed.
    emit_raced_standard(a, "fr", "the standard by the frame's last line (262 NTSC, 311 PAL)");
    if (!ntsc)
        a.op_value("lda", Zp, 0x04).op_label("bne", Rel, "fr_pal").op_label("jmp", Abs, "fr_ntsc").label("fr_pal");
    emit_hold(a);
    a.op_label("jsr", Abs, "fr_unpack").op_label("jsr", Abs, "fr_gen");
    a.label("fr_go");
    if (ntsc)
        a.op_value("lda", Zp, 0x04).op_label("bne", Rel, "fr_gp").op_label("jmp", Abs, "fr_n.frame").label("fr_gp");
    a.op_label("jmp", Abs, "fr_p.frame");
    a.label("fr_rti").op("rti", Imp);

    emit_unpacker(a, load, moved, packed.bytes.size(), packed.candidate, rows);
    emit_routine_writer(a, rows);
    emit_speed_test_piece(racer, fixes);
    a.comment("the speed check: $D031 and the test's count kept; on to the picture only at 63 CPU cycles a phi2");
    a.label("fr_check").op_value("lda", Abs, 0xD031).op_value("sta", Zp, TURBO_READ).op_label("jsr", Abs, "fr.speed");
    emit_speed_verdict(racer, "fr", 99, 101, SPEED_COUNT);
    a.op_imm("lda", 0x00).op_value("sta", Zp, STATUS).op("rts", Imp);
    emit_speed_failure(racer, "fr", STATUS, raced_messages(Clock::mhz64));

    if (ntsc)
        emit_frame_loop(racer, fixes, "fr_n", raced_line_cycles(Clock::mhz64, false), shape.first_ntsc, rows, 263);
    emit_frame_loop(racer, fixes, "fr_p", raced_line_cycles(Clock::mhz64, true), shape.first_pal, rows, 312);
    if (!ntsc) {
        a.label("fr_ntsc").op_imm("lda", 0x03).op_value("sta", Zp, STATUS);
        emit_notice(a, "fr_np",
                    {"THIS PICTURE IS PAL'S WHOLE SCREEN:", "IT NEEDS A PAL MACHINE.", "", "SET SYSTEM MODE TO PAL",
                     "AND RUN IT AGAIN."});
    }

    a.align(256);
    a.label("fr_hi").guard_page_start("fr_hi", "the routines' lda hi,x must not cross a page");
    std::array<std::uint8_t, 256> high{};
    for (std::size_t v = 0; v < high.size(); ++v) high[v] = static_cast<std::uint8_t>(v >> 4);
    a.bytes(high);
    if (here(a) > PAGES_START)
        return std::unexpected(EngineError::msg(
            fmt::format("the viewer's code reaches ${:04X}, past ${:02X}00 where the picture's pages start", here(a),
                        PAGES_START >> 8)));

    a.comment(
        "the coder's and the models' tables: the less probable bit's range by the range's quarter x 64 + the "
        "state (low, high), the models' next states after a 0 and after a 1, each state's bucket, its bucket x "
        "16, the combiner (model 1's bucket x 16 + model 2's; bit 7 the more probable bit, bits 0-5 the coder's "
        "state), the last level's (model 1's bucket); copied to $DE00-$DFFF, $FB00-$FFF3 and $53-$62 to unpack");
    a.label("fr_tabs").bytes(unpacker_tables());
    const auto end = static_cast<std::uint16_t>(here(a));
    return FullracedCode{std::move(racer.assembler), end};
}

}  // namespace kelvorin::core
