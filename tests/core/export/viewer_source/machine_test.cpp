/*
 * Checks the sentence that tells a user what a viewer program shows and which machine it needs.
 * Every case takes a format at its default size, may adjust the settings, and compares the start
 * of program_target_description with the expected text. The formats are chosen so that the wording
 * varies by video standard, open borders, character mode, sprite count, clock speed and
 * accelerator.
 */
#include "core/export/viewer_source/machine.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kelvorin::core {
namespace {

TEST(ProgramTargetDescription, SaysWhatTheProgramNeedsToRun) {
    struct Case {
        Format format;
        std::function<void(Settings&)> adjust;
        std::string starts;
    };
    // The texts are prefixes, so several stop in mid-sentence where the rest adds nothing to the
    // case. The sprite counts follow from the size: at 12 by 21 per sprite, 48 by 42 makes 4
    // across and 2 down, 8 in total.
    const std::vector<Case> cases{
        {Format::fli, {}, "Shows the picture. LOAD and RUN it on any C64, PAL or NTSC (or an emulator)."},
        {Format::koalabdr, {},
         "Shows the picture with the top and bottom borders open. LOAD and RUN it on a PAL C64 (or an emulator set to "
         "PAL); on another it says so on the screen."},
        {Format::hiresfull_ntsc, {},
         "Shows the picture with all four borders open. LOAD and RUN it on an NTSC C64 (the 6567R8, most NTSC C64s; "
         "or an emulator set to NTSC); on another it says so on the screen."},
        {Format::ecm, [](Settings& s) { s.ecm.mode = EcmMode::charset; },
         "Shows the logo centered on the screen in character mode, white letters on black ink. LOAD and RUN"},
        {Format::mcchars, {}, "Shows the picture centered on the screen in multicolor characters, the cells around"},
        {Format::sprites, [](Settings& s) { s.w = 12, s.h = 21; },
         "Shows the 1 sprite edge to edge, 1 across and 1 down, over the transparent color. LOAD"},
        {Format::sprites, [](Settings& s) { s.w = 48, s.h = 42; }, "Shows the 8 sprites edge to edge, 4 across and 2 down"},
        {Format::chunky80, {}, "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II with Turbo Control"},
        {Format::hires240, [](Settings& s) { s.clock = Clock::mhz48; }, "Runs at 48 MHz: made for the C64 Ultimate"},
        {Format::hires16pal, {},
         "Runs at 64 MHz: needs a C64 Ultimate or Ultimate 64 Elite-II with Turbo Control set to its turbo registers "
         "(C64U Turbo Registers, or U64 Turbo Registers on an Ultimate 64), with System Mode PAL. The picture is "
         "packed in the program: the screen stays black for about 6 seconds while the turbo starts and the picture "
         "unpacks, then it shows; when the machine isn't running 64 MHz, or runs NTSC, the viewer says so on the "
         "screen instead."},
        {Format::koalascpu, {}, "Needs a SuperCPU set to Turbo (20 MHz; VICE's xscpu64 runs it), PAL or NTSC;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name()));
        Settings s;
        s.format = c.format;
        // The size must be set before adjust runs, or the sprite cases would lose theirs to the
        // format's default.
        s.w = describe_format(c.format).w, s.h = describe_format(c.format).h;
        // Cases given {} hold an empty std::function, and calling one would throw.
        if (c.adjust) c.adjust(s);
        EXPECT_TRUE(program_target_description(s).starts_with(c.starts)) << program_target_description(s);
    }
}

}  // namespace
}  // namespace kelvorin::core
