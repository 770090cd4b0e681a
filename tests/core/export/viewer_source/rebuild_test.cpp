// Every viewer builder's program, written as ACME source and assembled by the real ACME, rebuilds
// the "C64 program" export byte for byte; a few take their program straight from the builder, on
// made-up data.
#include "core/export/program.hpp"
#include "core/export/viewer_source/viewer_source.hpp"
#include "core/prg/bitmap/lines.hpp"
#include "core/prg/element_viewers.hpp"
#include "core/prg/fullscreen.hpp"
#include "core/prg/scpu_viewer.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/export/viewer_source/fixtures.hpp"
#include "tests/core/prg/fullscreen/plans.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A program with the settings its source is written under. The program may be a failed Result, so
// the test checks it before using it.
struct Built {
    Settings settings;
    Result<Program> program;
};

// The build is held as a function, so the work starts only when the loop reaches the case, and a
// failure is reported under that case's name.
struct Case {
    std::string name;
    std::function<Built()> build;
};

// Repeatable bytes from 0 to below - 1: the C++ standard fixes the sequence of mt19937 for a seed,
// and the plain remainder avoids the library distributions, whose results may differ between
// platforms. The limit must not be 0; 16 gives color values and 64 gives codes for a set of 64
// characters.
Bytes noise(std::size_t n, unsigned seed, unsigned below = 256) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() % below);
    return out;
}

using testing::settings_of;

// Through the conversion and the export's own dispatch, as the "prg" target builds it.
Case converted(std::string name, Format format, std::function<void(Settings&)> adjust = {}) {
    // The name's neighbours are captured by value because the lambda outlives this call. The
    // settings are those the conversion returns, so the source is written under the ones the
    // program was made with.
    return {std::move(name), [format, adjust] {
                const Conversion c = testing::converted_photo(format, adjust);
                return Built{c.settings, export_program(c, c.pixels)};
            }};
}

// No conversion runs here, so the format's defaults stand in for the settings.
Case direct(std::string name, Format format, std::function<Result<Program>()> build) {
    return {std::move(name), [format, build] { return Built{settings_of(format), build()}; }};
}

Result<Program> fullscreen(bool ntsc) {
    FullscreenInput in = testing::blank_input(ntsc);
    // Different seeds keep the sections unlike each other, so bytes placed in the wrong section
    // show up in the comparison.
    in.bitmap = noise(8000, 7);
    in.screen = noise(1000, 8);
    in.colors = noise(1000, 9, 16);
    in.border = 2, in.background = 9;
    return build_fullscreen_program(in);
}

Result<Program> charset_logo(bool ecm) {
    // The charset is 64 characters of 8 bytes, and the map's 60 cells stay below 64, so no cell
    // points past it.
    const Bytes charset = noise(8 * 64, 10), map = noise(12 * 5, 11, 64);
    return build_charset_logo_viewer({.charset = charset, .map = map, .width = 12, .height = 5, .fill = 0, .ink = 1,
                                      .background = 0, .border = 6, .ecm = ecm});
}

Result<Program> chars(CharMode mode) {
    const bool ecm = mode == CharMode::ecm;
    // In ECM the top two bits of a screen code choose one of four backgrounds, which leaves 64
    // characters, or 512 bytes; the other modes use 256 characters, or 2048 bytes. The map can
    // therefore hold any byte in every mode.
    const Bytes charset = noise(ecm ? 512 : 2048, 12), map = noise(40 * 25, 13), colors = noise(40 * 25, 14, 16);
    return build_chars_viewer({.charset = charset, .map = map, .colors = colors, .width = 40, .height = 25,
                               .shared = {0, 2, 5, 11}, .blank = 32, .mode = mode});
}

Result<Program> sprite_sheet() {
    std::vector<std::array<std::uint8_t, 64>> sprites(8 * 9);
    const Bytes bytes = noise(sprites.size() * 64, 15);
    // Cuts one run of 72 * 64 = 4608 bytes into sprites: sprite k takes the 64 bytes from 64 * k.
    for (std::size_t k = 0; k < sprites.size(); ++k) std::copy_n(bytes.begin() + 64 * k, 64, sprites[k].begin());
    const Bytes colors = noise(8, 16, 16);
    return build_sprite_sheet_viewer({.sprites = sprites, .colors = colors, .across = 8, .down = 9, .multicolor1 = 5,
                                      .multicolor2 = 7, .background = 0});
}

// Variants of one format are listed where a setting leads to different viewer code, such as line
// colors, a pinned sprite or the 48 MHz clock. A new builder needs an entry here to be covered.
std::vector<Case> every_builder() {
    const auto mhz48 = [](Settings& s) { s.clock = Clock::mhz48; };
    return {
        converted("hires", Format::hires),
        converted("koala", Format::koala),
        converted("koala with a line background", Format::koala,
                  [](Settings& s) {
                      // The list has 200 entries, one per picture line, and a single color among
                      // empty entries is enough to ask for line colors.
                      s.lines.bg.assign(200, std::nullopt);
                      s.lines.bg[100] = 3;
                  }),
        converted("hires with a line border", Format::hires,
                  [](Settings& s) {
                      // Entry 0 puts the color on the picture's very first line, where no line
                      // before it can prepare the change.
                      s.lines.border.assign(200, std::nullopt);
                      s.lines.border[0] = 7;
                  }),
        converted("afli", Format::afli),
        converted("afli with line borders", Format::afli,
                  [](Settings& s) {
                      s.lines.border.assign(200, std::nullopt);
                      s.lines.border[40] = 2;
                  }),
        converted("fli", Format::fli),
        converted("fli with a line background", Format::fli,
                  [](Settings& s) {
                      s.lines.bg.assign(200, std::nullopt);
                      s.lines.bg[100] = 3;
                  }),
        converted("sprites, borders closed", Format::koalaspr),
        converted("sprites, PAL wake", Format::hiresspr,
                  [](Settings& s) { s.ks.pins = {{100, 2, PinKind::hires, std::nullopt, 0}}; }),
        converted("sprites, open PAL", Format::koalabdr),
        converted("sprites, open NTSC", Format::hiresbdr_ntsc),
        converted("full screen PAL", Format::koalafull),
        converted("full screen NTSC", Format::koalafull_ntsc),
        converted("full screen PAL, hires", Format::hiresfull),
        direct("charset logo, ECM", Format::ecm, [] { return charset_logo(true); }),
        direct("charset logo, plain", Format::ecm, [] { return charset_logo(false); }),
        direct("hires characters", Format::hireschars, [] { return chars(CharMode::hires); }),
        direct("multicolor characters", Format::mcchars, [] { return chars(CharMode::multicolor); }),
        direct("ECM characters", Format::ecmchars, [] { return chars(CharMode::ecm); }),
        direct("sprite sheet", Format::sprites, sprite_sheet),
        direct("SuperCPU", Format::koalascpu, [] { return build_scpu_viewer(noise(SCPU_DATA_BYTES, 17, 16), 0); }),
        direct("SuperCPU with a border", Format::koalascpu,
               [] { return build_scpu_viewer(noise(SCPU_DATA_BYTES, 18, 16), 10); }),
        converted("hires16", Format::hires16),
        converted("mixed", Format::mixed),
        converted("chunky160", Format::chunky160),
        converted("chunky80", Format::chunky80),
        converted("hires240", Format::hires240),
        converted("chunky160 at 48 MHz", Format::chunky160, mhz48),
        converted("mixed at 48 MHz", Format::mixed, mhz48),
        converted("full screen 16", Format::hires16full),
        converted("full screen PAL 16", Format::hires16pal),
        converted("FLI + sprites, hires", Format::hiresfli),
        converted("FLI + sprites, multicolor", Format::koalafli),
        converted("FLI + sprites, multicolor with line backgrounds", Format::koalafli,
                  [](Settings& s) {
                      s.lines.bg.assign(200, std::nullopt);
                      s.lines.bg[41] = 6;
                  }),
    };
}

TEST(ViewerSourceRebuild, AcmeBuildsTheSamePrgForEveryBuilder) {
    testing::TempFolder scratch;
    // The skip comes before every_builder, so without the assembler no conversion is run.
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    for (const Case& c : every_builder()) {
        SCOPED_TRACE(c.name);
        const Built built = c.build();
        // Must stop here on failure, because the program is dereferenced next. The EXPECT checks
        // further down let the remaining builders run.
        ASSERT_TRUE(built.program) << built.program.error().display();
        const Result<std::string> source =
            write_viewer_source(built.settings, *built.program, Assembler::acme, "pic.viewer.asm");
        ASSERT_TRUE(source) << source.error().display();
        const testing::AcmeBuild rebuilt = testing::acme_build(*source, scratch);
        EXPECT_TRUE(rebuilt.run.ok()) << rebuilt.run.out << rebuilt.run.err;
        // The scratch folder is reused between cases, but acme_build reads the .prg only after a
        // successful run, so an older file can't pass for this one. Comparing inside EXPECT_TRUE
        // makes a mismatch print the two sizes instead of both byte lists.
        EXPECT_TRUE(rebuilt.prg == built.program->prg)
            << "rebuilt " << rebuilt.prg.size() << " bytes, want " << built.program->prg.size();
    }
}

// The source with `insert` put in front of line `before` (counted from 0).
std::string inserted(const std::string& source, std::size_t before, const std::string& insert) {
    // Steps past one line end per round, so before = 0 inserts at the very top. The source must
    // have at least that many line ends, and the inserted text must bring its own.
    std::size_t at = 0;
    for (std::size_t k = 0; k < before; ++k) at = source.find('\n', at) + 1;
    return source.substr(0, at) + insert + source.substr(at);
}

// The first line `line` at or after line `from` (counted from 0).
std::size_t line_index(const std::string& source, const std::string& line, std::size_t from = 0) {
    std::size_t start = 0;
    for (std::size_t k = 0; k < from; ++k) start = source.find('\n', start) + 1;
    // The line ends on both sides make this a whole-line match, so d1 finds the label and not a
    // branch to it. The search begins one character before the starting line, at the line end
    // ahead of it; otherwise that line itself could not match.
    const std::size_t at = source.find("\n" + line + "\n", start == 0 ? 0 : start - 1);
    if (at == std::string::npos) throw std::logic_error("no line " + line);
    // Counts the line ends up to and including the one before the match. In "a\nb\n" the line b is
    // found at 1, with one line end so far, so its index is 1.
    return static_cast<std::size_t>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n'));
}

std::string acme_source(const Program& program, Format format) {
    Result<std::string> source = write_viewer_source(settings_of(format), program, Assembler::acme, std::nullopt);
    if (!source) throw std::runtime_error(source.error().display());
    return *source;
}

TEST(ViewerSourceRebuild, AnEditThatBreaksAnAssumptionFailsTheBuild) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    const Result<Program> program = fullscreen(false);
    ASSERT_TRUE(program) << program.error().display();
    const std::string source = acme_source(*program, Format::koalafull);
    // The unedited source must build first; only then can a later failure be put down to the edit.
    ASSERT_TRUE(testing::acme_build(source, scratch).run.ok());

    // Nops in front of the delay loop push it along until its branch crosses a page.
    const std::size_t loop = line_index(source, "d1");
    std::string pushed;
    std::size_t nops = 0;
    for (;;) {
        // A nop is one byte, so fewer than 256 of them must bring the loop across a page; reaching
        // the limit means that the guard never fired.
        ASSERT_LT(nops, 256u) << "the loop never crossed a page";
        pushed += "    nop\n";
        ++nops;
        const testing::AcmeBuild built = testing::acme_build(inserted(source, loop, pushed), scratch);
        if (built.run.ok()) continue;
        // The message is checked as well, since a build that fails for another reason would prove
        // nothing about this guard.
        EXPECT_NE(built.run.err.find("a timed loop: its branch must not cross a page"), std::string::npos)
            << built.run.err;
        break;
    }
    // The loop takes three bytes, so its last lies at d1 + nops + 2. With a d1 ending in $80, 126
    // nops bring that byte to the start of the next page: 128 + 126 + 2 = 256. An exact match also
    // shows that the guard didn't fire a nop too early.
    const std::uint16_t d1 = std::get<Block::Code>(program->blocks[1].kind).assembler.labels().at("d1");
    EXPECT_EQ((d1 + nops + 2) % 256, 0u) << "the loop's last byte is the first past its page";

    // One nop between the alignment and the interrupt that must start its page.
    const testing::AcmeBuild misaligned =
        testing::acme_build(inserted(source, line_index(source, "irq1"), "    nop\n"), scratch);
    EXPECT_FALSE(misaligned.run.ok());
    EXPECT_NE(misaligned.run.err.find("the interrupts' timing counts no page crossed"), std::string::npos)
        << misaligned.run.err;

    // A section grown past the gap to the next one.
    const std::vector<LayoutPiece> layout = Program::layout(program->blocks);
    ASSERT_GE(layout.size(), 3u);
    const LayoutPiece& code = layout[1];
    // The free bytes between the code's end and the next section. If the code ended at $0900 and
    // the next section began at $0910, the gap would be 16: a fill of 16 leaves * at $0910, which
    // the guard's * > $0910 still allows, and 17 trips it.
    const std::size_t gap = layout[2].address - (code.address + code.length);
    // Must equal the written guard to the letter, with lowercase digits in the condition and
    // uppercase in the message, or line_index throws.
    const std::string guard = fmt::format("!if * > ${:04x} {{ !error \"code runs into {} at ${:04X}\" }}",
                                          layout[2].address, program->blocks[layout[2].block].name, layout[2].address);
    const testing::AcmeBuild grown =
        testing::acme_build(inserted(source, line_index(source, guard), fmt::format("    !fill {}, 0\n", gap + 1)), scratch);
    EXPECT_FALSE(grown.run.ok());
    EXPECT_NE(grown.run.err.find(fmt::format("code runs into {} at ${:04X}", program->blocks[layout[2].block].name,
                                             layout[2].address)),
              std::string::npos)
        << grown.run.err;
    // The other side of the limit: a section that fills the gap exactly must still build.
    const testing::AcmeBuild filled =
        testing::acme_build(inserted(source, line_index(source, guard), fmt::format("    !fill {}, 0\n", gap)), scratch);
    EXPECT_TRUE(filled.run.ok()) << filled.run.err;
}

// The line-colour kernels' last-row branch, taken, counts no page crossed. Each kernel's end is
// moved along by nops in front of its cpx and beq, the rest of the code by a whole page (so that
// the other guards hold): once the jmp after the beq and its target lie in two pages, the source
// no longer builds.
TEST(ViewerSourceRebuild, ALineKernelsBranchAcrossAPageFailsTheBuild) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    LineList borders(200);
    // Neighbouring lines always differ in color, as 15 is followed by 0, so the border changes on
    // every line.
    for (std::size_t y = 0; y < borders.size(); ++y) borders[y] = static_cast<std::uint8_t>(y % 16);
    const Result<Program> program = build_line_colors_viewer(noise(8000, 21), noise(1000, 22), std::nullopt, 0, 6,
                                                             ResolvedLines{std::nullopt, borders}, LINE_KERNEL_CHIPS);
    ASSERT_TRUE(program) << program.error().display();
    const std::string source = acme_source(*program, Format::hires);
    ASSERT_TRUE(testing::acme_build(source, scratch).run.ok());
    const Asm& code = std::get<Block::Code>(program->blocks[1].kind).assembler;
    const auto nops = [](std::size_t n) {
        std::string out;
        for (std::size_t k = 0; k < n; ++k) out += "    nop\n";
        return out;
    };
    for (const std::string chip : {"pal", "r8", "r56a"}) {
        SCOPED_TRACE(chip);
        const std::string next = "next_" + chip;
        // The cpx and beq are the two lines right above the next_ label. The nops go before the
        // pair, so both instructions move together.
        const std::size_t branch = line_index(source, next) - 2;  // its cpx
        // The line after the first jmp frame that follows this kernel's end label, where the nops
        // that complete the page are put.
        const std::size_t rest = line_index(source, "    jmp frame", line_index(source, "end_" + chip)) + 1;
        std::size_t moved = 1;
        for (; moved < 256; ++moved) {
            // The later place is edited first, so the line number of the earlier one still holds.
            // The two runs of nops always add up to 256, so the code after the kernel keeps its
            // low address bytes whatever moved is.
            const std::string edited = inserted(inserted(source, rest, nops(256 - moved)), branch, nops(moved));
            const testing::AcmeBuild built = testing::acme_build(edited, scratch);
            if (built.run.ok()) continue;
            EXPECT_NE(built.run.err.find("the last row's beq: taken, it counts 3 cycles"), std::string::npos)
                << built.run.err;
            break;
        }
        ASSERT_LT(moved, 256u) << "the branch never crossed a page";
        // The jmp takes the three bytes from next, and the beq jumps just past it. The first
        // crossing comes when next ends in $fd: the jmp fills $fd to $ff and the target lands on
        // $00. A next ending in $c0 would need 61 nops, 192 + 61 = 253.
        EXPECT_EQ((code.labels().at(next) + moved) % 256, 0xFDu) << "the jmp's last byte is the last of its page";
    }
}

}  // namespace
}  // namespace kelvorin::core
