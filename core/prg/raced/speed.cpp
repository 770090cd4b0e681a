// The speed check of the raced viewers: CIA 2's timer A, which always counts phi2 cycles, timed
// over a fixed number of CPU cycles; and the message screens shown when the speed is wrong.
#include "core/prg/raced/blocks.hpp"

#include "core/prg/notice.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

namespace {

constexpr AddrMode Imp = AddrMode::Imp, Zp = AddrMode::Zp, Abs = AddrMode::Abs, Rel = AddrMode::Rel;

// The delay between the timer's two reads; with sta, lda, sec and sbc around it 6,312 cycles.
constexpr std::uint64_t SPEED_TEST_DELAY = 6300;

std::string at(std::string_view stem, std::string_view what) { return fmt::format("{}.{}", stem, what); }

}  // namespace

void emit_speed_test(RacedAsm& racer, std::string_view stem) {
    Asm& a = racer.assembler;
    a.comment(fmt::format(
        "the speed test: CIA 2's timer A counts phi2 cycles over {} CPU cycles (cycle-exact, on one page)",
        SPEED_TEST_DELAY));
    a.label(at(stem, "speed"));
    a.op_imm("lda", 0xFF).op_value("sta", Abs, 0xDD04).op_value("sta", Abs, 0xDD05);
    a.op_imm("lda", 0x11).op_value("sta", Abs, 0xDD0E);  // start, force load, count phi2, continuous
    a.op_value("lda", Abs, 0xDD04).op_value("sta", Zp, 0x05);
    emit_delay_xy(racer, SPEED_TEST_DELAY);
    // The timer counts down: the first low byte less the last one is the phi2 cycles elapsed.
    a.op_value("lda", Zp, 0x05).op("sec", Imp).op_value("sbc", Abs, 0xDD04);
    a.op_value("ldx", Abs, 0xDD05).op_value("stx", Zp, 0x06);
    a.op_imm("ldx", 0x00).op_value("stx", Abs, 0xDD0E);
    a.op("rts", Imp);
}

void emit_speed_verdict(RacedAsm& racer, std::string_view stem, std::uint8_t lo, std::uint8_t hi,
                        std::uint16_t store) {
    ensure(hi < 0xFF, "a speed window reaching 255");
    const std::string fail = at(stem, "fail");
    Asm& a = racer.assembler;
    a.op_value("sta", Abs, store);
    // At 1 MHz the 6,312 cycles leave the timer's high byte far below $FF.
    a.op_value("ldx", Zp, 0x06).op_imm("cpx", 0xFF).op_label("bne", Rel, fail);
    a.op_imm("cmp", lo).op_label("bcc", Rel, fail);
    a.op_imm("cmp", static_cast<std::uint8_t>(hi + 1)).op_label("bcs", Rel, fail);
}

void emit_speed_failure(RacedAsm& racer, std::string_view stem, std::uint16_t status, const RacedMessages& messages) {
    Asm& a = racer.assembler;
    a.comment("not the speed it races at: a message on the text screen instead, and stop");
    // $D031 reads $FF where the turbo registers are off; any other value: there, but the wrong speed.
    a.label(at(stem, "fail"));
    a.op_value("lda", Abs, 0xD031).op_imm("cmp", 0xFF).op_label("beq", Rel, at(stem, "fr"));
    a.op_label("jmp", Abs, at(stem, "fs"));
    a.label(at(stem, "fr")).op_imm("lda", 0x01).op_value("sta", Abs, status);
    emit_notice(a, at(stem, "mr"), messages.turbo_off);
    a.label(at(stem, "fs")).op_imm("lda", 0x02).op_value("sta", Abs, status);
    emit_notice(a, at(stem, "ms"), messages.wrong_speed);
}

void emit_turbo_registers_check(Asm& a, std::string_view stem, std::uint16_t store) {
    a.comment("no turbo registers ($D031 reads $FF): the message at once, without the hold");
    a.op_value("lda", Abs, 0xD031).op_value("sta", store < 0x100 ? Zp : Abs, store);
    a.op_imm("cmp", 0xFF).op_label("bne", Rel, at(stem, "on")).op_label("jmp", Abs, at(stem, "fr"));
    a.label(at(stem, "on"));
}

const RacedMessages& raced_messages(Clock clock) {
    static const RacedMessages fast{{"THIS PICTURE IS RACED AT 64 MHZ.", "", "SET TURBO CONTROL TO", "C64U TURBO REGISTERS",
                                     "(U64 SPECIFIC SETTINGS IN THE MENU)", "AND RUN IT AGAIN.", "",
                                     "IT NEEDS A C64 ULTIMATE OR AN", "ULTIMATE 64 ELITE-II."},
                                    {"NO 64 MHZ ON THIS MACHINE.", "", "THIS PICTURE IS RACED AT 64 MHZ: IT",
                                     "NEEDS A C64 ULTIMATE OR AN ULTIMATE 64", "ELITE-II WITH TURBO CONTROL SET TO",
                                     "C64U TURBO REGISTERS. (A PLAIN", "ULTIMATE 64 TOPS OUT AT 48 MHZ.)"}};
    static const RacedMessages slow{{"THIS PICTURE IS RACED AT 48 MHZ.", "", "SET TURBO CONTROL TO", "C64U TURBO REGISTERS",
                                     "(U64 SPECIFIC SETTINGS IN THE MENU)", "AND RUN IT AGAIN.", "",
                                     "IT IS MADE FOR THE C64 ULTIMATE AND", "THE ULTIMATE 64 ELITE-II."},
                                    {"48 MHZ ON THIS MACHINE ISN'T 47 CYCLES", "A PHI2: NOT SUPPORTED YET.", "",
                                     "THE 48 MHZ VIEWER IS MADE FOR THE C64", "ULTIMATE AND THE ULTIMATE 64 ELITE-II",
                                     "WITH TURBO CONTROL SET TO", "C64U TURBO REGISTERS."}};
    return clock == Clock::mhz64 ? fast : slow;
}

}  // namespace kelvorin::core
