/*
 * Builds the sentences that tell a user what a picture's program needs to run. One switch over the
 * format picks the text: a fixed sentence, one filled from the settings, or one from the helpers
 * for turbo, packed full-screen and open-border pictures. The helpers share two phrases, so the
 * machine and turbo wording stays the same wherever it appears. Nothing is stored between calls;
 * the result depends on the settings alone.
 */
#include "core/export/viewer_source/machine.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// A whole sentence with its full stop, so the texts below put it last.
constexpr std::string_view ANY_C64 = "LOAD and RUN it on any C64, PAL or NTSC (or an emulator).";

// A phrase for the middle of a sentence: the texts using it supply the comma that follows.
constexpr std::string_view TURBO_REGISTERS =
    "with Turbo Control set to its turbo registers (C64U Turbo Registers, or U64 Turbo Registers on an Ultimate 64)";

// Adds a plain "s" for every count but 1, zero included, so the noun must have a regular plural.
std::string count_text(std::uint64_t n, std::string_view noun) {
    return fmt::format("{} {}{}", format_thousands(n), noun, n == 1 ? "" : "s");
}

// Only mhz48 gets the first text; any other clock value falls through to the 64 MHz one.
std::string raced(Clock clock) {
    if (clock == Clock::mhz48)
        return fmt::format(
            "Runs at 48 MHz: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any other "
            "machine) {}, PAL or NTSC. The screen stays black for about 6 seconds while the turbo starts, then the "
            "picture shows; the viewer measures the speed first and, when it can't race the picture (another Turbo "
            "Control setting, or a 48 MHz that isn't 47 cycles a phi2), says so on the screen instead.",
            TURBO_REGISTERS);
    return fmt::format(
        "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II {}, PAL or NTSC. The screen stays black for "
        "about 6 seconds while the turbo starts, then the picture shows; when the machine isn't running 64 MHz the "
        "viewer says so on the screen instead.",
        TURBO_REGISTERS);
}

// `seconds` is text, not a number, so it can carry a remark: "5.5 (6 on PAL)" reads "about 5.5 (6
// on PAL) seconds". `otherwise` lands directly after "64 MHz" and brings its own punctuation, as
// in ", or runs NTSC,"; empty leaves the sentence whole.
std::string full_screen(std::string_view standard, std::string_view seconds, std::string_view otherwise) {
    return fmt::format(
        "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II {}, {}. The picture is packed in the program: "
        "the screen stays black for about {} seconds while the turbo starts and the picture unpacks, then it shows; "
        "when the machine isn't running 64 MHz{} the viewer says so on the screen instead.",
        TURBO_REGISTERS, standard, seconds, otherwise);
}

// Meant for the eight border formats the switch sends here; any other format would still get a
// text, but a wrong one.
std::string open_borders(Format f) {
    // Depends on the order of the Format enumerators: the NTSC border formats must stand at or
    // after hiresbdr_ntsc and the PAL ones before it. Reordering them swaps the machines named
    // without a build error.
    const bool ntsc = f >= Format::hiresbdr_ntsc;
    const bool all_four = f == Format::hiresfull || f == Format::koalafull || f == Format::hiresfull_ntsc ||
                          f == Format::koalafull_ntsc;
    return fmt::format("Shows the picture with {} open. LOAD and RUN it on {}; on another it says so on the screen.",
                       all_four ? "all four borders" : "the top and bottom borders",
                       ntsc ? "an NTSC C64 (the 6567R8, most NTSC C64s; or an emulator set to NTSC)"
                            : "a PAL C64 (or an emulator set to PAL)");
}

}  // namespace

std::string program_target_description(const Settings& s) {
    const Format f = s.format;
    // There is no default: each listed case returns, and a format without a case reaches the Panic
    // below instead of getting a description that doesn't fit.
    switch (f) {
        case Format::hires:
        case Format::koala:
        case Format::hiresspr:
        case Format::koalaspr:
        case Format::hiresfli:
        case Format::koalafli:
        case Format::afli:
        case Format::fli: return fmt::format("Shows the picture. {}", ANY_C64);
        case Format::hiresbdr:
        case Format::koalabdr:
        case Format::hiresfull:
        case Format::koalafull:
        case Format::hiresbdr_ntsc:
        case Format::koalabdr_ntsc:
        case Format::hiresfull_ntsc:
        case Format::koalafull_ntsc: return open_borders(f);
        case Format::ecm:
            return fmt::format("Shows the logo centered on the screen in {}, white letters on black ink. {}",
                               s.ecm.mode == EcmMode::ecm ? "extended color mode (ECM)" : "character mode", ANY_C64);
        case Format::hireschars:
        case Format::mcchars:
        case Format::ecmchars: {
            const std::string_view mode = f == Format::hireschars ? "hires characters"
                                          : f == Format::mcchars  ? "multicolor characters"
                                                                  : "ECM characters";
            return fmt::format(
                "Shows the picture centered on the screen in {}, the cells around it blank, the border the "
                "background color. {}",
                mode, ANY_C64);
        }
        case Format::sprites: {
            // A sprite covers 12 x 21 pixels of the picture here, and the divisions drop any
            // remainder. A 96 x 42 picture gives 8 across and 2 down, so "16 sprites".
            const std::uint64_t across = s.w / 12, down = s.h / 21;
            return fmt::format("Shows the {} edge to edge, {} across and {} down, over the transparent color. {}",
                               count_text(across * down, "sprite"), across, down, ANY_C64);
        }
        case Format::hires16:
        case Format::mixed:
        case Format::chunky160:
        case Format::chunky80:
        case Format::hires240: return raced(s.clock);
        case Format::hires16full:
            return full_screen("NTSC (the whole screen) or PAL (16 lines of border above and below)", "5.5 (6 on PAL)",
                               "");
        case Format::hires16pal: return full_screen("with System Mode PAL", "6", ", or runs NTSC,");
        case Format::koalascpu:
            return "Needs a SuperCPU set to Turbo (20 MHz; VICE's xscpu64 runs it), PAL or NTSC; without one, or at 1 "
                   "MHz, it says so and returns to BASIC. The timing was measured in VICE only: if the backgrounds "
                   "look 8 pixels off on a real SuperCPU, + and - move them a step right or left, and T shows a test "
                   "pattern (plain 8-pixel columns of one color each when the timing is right; thin stripes of the "
                   "other color in each column when it is off) and T again the picture.";
    }
    throw Panic("a format without a program description");
}

}  // namespace kelvorin::core
