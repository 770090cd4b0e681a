/*
 * Checks which settings a newly opened picture starts with, and the note that explains them to the
 * user. new_picture_settings weighs the settings in use, the look of the picture, the preset named
 * in presets.json and whether auto tone was asked for. The fixture gives each test its own data
 * folder and App. The App remembers the user's settings while a screenshot is open, so the order
 * of the open calls within a test matters.
 */
#include "api/app.hpp"
#include "api/new_picture.hpp"

#include "core/json/reader.hpp"
#include "test_pictures.hpp"

#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::Format;
using testing::few_colors;
using testing::noise;

constexpr std::string_view SHAPE_NOTE =
    "The picture's shape differs from the format's: it is fitted inside the frame (Crop to fill, in the Frame "
    "panel, fills it instead).";
// Whole when it stands as its own sentence. The note for a preset that works quotes the same words
// in brackets, with a small first letter and no full stop, so a change of wording touches both.
constexpr std::string_view PIXEL_ART_NOTE = "Looks like pixel art: framed to fit, scaled by majority, no dither.";

struct NewPicture : ::testing::Test {
    // Members are built in the order they are declared, so folder must come before data, which
    // takes its path, and app, which works in it. They are destroyed in reverse, so the app goes
    // first.
    core::testing::TempFolder folder;
    fs::path data{folder.path()};
    App app{unavailable_pipeline(), data};

    // The stream is a temporary that closes at the end of the statement, so the text is written
    // before the next open. A second call replaces the file, and as the App stays the same, the
    // tests depend on open seeing the new content.
    void write_presets(std::string_view text) { std::ofstream(data / "presets.json") << text; }
    // The chosen settings are just returned. A test that goes on to another picture has to pass on
    // the current settings itself, and what else carries over lies in app.
    NewPictureSettings open(const core::Settings& current, const core::SourcePicture& picture, bool auto_tone = false) {
        return new_picture_settings(app, current, picture, auto_tone);
    }
};

TEST(NotePieces, JoinSentencesAndAutoTone) {
    EXPECT_EQ(join_sentences(std::nullopt, "B."), "B.");
    EXPECT_EQ(join_sentences("A.", "B."), "A. B.");
    // The flag says whether the note already there reports a failed preset. Such a report stays in
    // front; otherwise the sentence on auto tone leads.
    EXPECT_EQ(auto_tone_note(std::nullopt, false), "Auto tone set its adjustments.");
    EXPECT_EQ(auto_tone_note("Framed.", false), "Auto tone set its adjustments. Framed.");
    EXPECT_EQ(auto_tone_note("The preset failed.", true), "The preset failed. Auto tone set its adjustments.");
}

TEST(PictureLooks, ColoursStopAt65AndRepeatsCountAlongRows) {
    // The count stops at 65, which is enough to say "more than 64" without counting the thousands
    // of colours noise may hold.
    const auto photo = look_at_picture(noise(64, 64));
    EXPECT_EQ(photo.colors, 65u);
    EXPECT_LT(photo.repeat, 0.01);
    // Runs of four: three of every four pixels equal their right neighbour, none across a row's end.
    const auto runs = look_at_picture(few_colors(8, 3, 5, 4));
    EXPECT_EQ(runs.colors, 4u);
    EXPECT_DOUBLE_EQ(runs.repeat, 18.0 / 24.0);
    EXPECT_EQ(look_at_picture(few_colors(16, 16, 10)).repeat, 0.0);
}

TEST_F(NewPicture, TheShapeNoteStartsJustPastAQuarterWider) {
    struct Case {
        std::uint32_t w, h;
        bool fitted;
    };
    // The koala canvas is 320 x 200 screen pixels with square pixels.
    const core::Settings defaults;
    // The canvas has the shape 320 / 200 = 1.6. 400 x 200 is 2.0, just 1.25 times that, and still
    // fills the frame; 401 x 200 is past it and is fitted. The taller side works alike: 320 x 256
    // is 1.25 and 1.6 / 1.25 = 1.28 is too far, while 320 x 249 gives about 1.245 and fills.
    for (const Case c : {Case{400, 200, false}, Case{401, 200, true}, Case{320, 256, true}, Case{320, 249, false}}) {
        SCOPED_TRACE(fmt::format("{} x {}", c.w, c.h));
        const auto chosen = open(defaults, noise(c.w, c.h));
        EXPECT_EQ(chosen.note, c.fitted ? std::optional<std::string>(SHAPE_NOTE) : std::nullopt);
        EXPECT_EQ(chosen.settings.frame.mode, c.fitted ? core::FrameMode::fit : core::FrameMode::fill);
        EXPECT_TRUE(chosen.to_frame);
    }
}

TEST_F(NewPicture, TheLastPicturesFramingGoesTheUsersStays) {
    core::Settings current;
    // Everything set here differs from its default, so the checks below can tell a reset from a
    // value that was kept. Of these just the pixel aspect survives, and so it is the one thing the
    // note lists.
    current.frame.place = std::array<double, 4>{0.1, 0.1, 0.9, 0.9};
    current.frame.zoom = 3;
    current.frame.matte = "#ff0000";
    current.frame.filter = core::ResampleFilter::majority;
    current.frame.aspect = core::PixelAspect::ntsc;
    current.border = 4;
    current.ks.zone_dma = false;
    current.lines.bg = {std::optional<std::uint8_t>(3)};
    current.tone.curve = {{0, 0}, {50, 60}, {100, 100}};
    const auto chosen = open(current, noise(320, 240));
    const core::Settings& s = chosen.settings;
    EXPECT_EQ(s.frame.place, std::nullopt);
    EXPECT_EQ(s.frame.zoom, 1);
    EXPECT_EQ(s.frame.matte, "#000000");
    EXPECT_EQ(s.frame.filter, core::ResampleFilter::lanczos);
    EXPECT_EQ(s.frame.aspect, core::PixelAspect::ntsc);
    EXPECT_EQ(s.border, std::nullopt);
    EXPECT_TRUE(s.ks.zone_dma);
    EXPECT_TRUE(s.lines.bg.empty());
    EXPECT_TRUE(s.tone.curve.empty());  // no preset holds the adjustments
    // 320 x 240 on a 320 x 200 canvas with NTSC pixels: within a quarter either way.
    EXPECT_EQ(chosen.note, "Kept from the last picture: its pixel aspect (NTSC).");
}

TEST_F(NewPicture, TheKeptListNamesWhatTheUserHadSet) {
    struct Case {
        std::string name;
        std::function<void(core::Settings&)> set;
        bool auto_tone;
        // Empty means that no note is expected at all, not a note with an empty list.
        std::string kept;
    };
    const Case cases[] = {
        {"koala",
         [](core::Settings& s) {
             s.tone.brightness = 0.1f;
             // Colour 0 is a real choice and must not be taken for "unset": the note names it as
             // "0 black".
             s.cells.bg = 0;
             s.allowed[3] = false;
             s.frame.aspect = core::PixelAspect::pal;
         },
         false, "its adjustments, its background (0 black), its allowed colors and its pixel aspect (PAL)"},
        {"auto tone keeps hue and sharpen",
         [](core::Settings& s) {
             // Auto tone sets the brightness anew, so the user's 0.1 goes back to 0 and isn't
             // listed. Hue and sharpen stay, and the note then names them singly instead of saying
             // "its adjustments".
             s.tone.brightness = 0.1f;
             s.tone.hue = 5;
             s.tone.sharpen = 1;
         },
         true, "its Hue and Sharpen"},
        {"auto tone, sharpen only", [](core::Settings& s) { s.tone.sharpen = 1; }, true, "its Sharpen"},
        {"hires has no background to keep", [](core::Settings& s) { s.format = Format::hires; s.cells.bg = 6; }, false, ""},
        {"sprites over koala",
         [](core::Settings& s) {
             // The sprite count is named as a limit, and the two shared colours, though kept in
             // different groups of the settings, make one item of the note.
             s.format = Format::koalaspr;
             s.ks.auto_ = 8;
             s.ks.d026 = 2;
             s.fli.d025 = 1;
         },
         false, "its sprite count (up to 8) and its sprites' shared colors"},
        {"koalafli",
         [](core::Settings& s) {
             // The same count of 8 is set here, but in this format it isn't named; the shared
             // colour is.
             s.format = Format::koalafli;
             s.ks.auto_ = 8;
             s.fli.d025 = 1;
         },
         false, "its sprites' shared colors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Settings current;
        c.set(current);
        // effective() is applied first, so the settings go in as they hold for the chosen format.
        // A background set under hires then yields no note.
        const auto chosen = open(current.effective(), noise(320, 200), c.auto_tone);
        EXPECT_EQ(chosen.note, c.kept.empty() ? std::nullopt
                                              : std::optional(fmt::format("Kept from the last picture: {}.", c.kept)));
        EXPECT_EQ(chosen.run_auto_tone, c.auto_tone);
        if (c.auto_tone) {
            EXPECT_EQ(chosen.settings.tone.brightness, 0);
            EXPECT_EQ(chosen.settings.tone.hue, current.tone.hue);
            EXPECT_EQ(chosen.settings.tone.sharpen, current.tone.sharpen);
        }
    }
}

TEST_F(NewPicture, AScreenshotOpensInItsOwnFormatAndTheNextPictureTakesTheUsersBack) {
    core::Settings user;
    user.palette = "pepto";
    user.dither.method = core::DitherMethod::floyd;
    user.tone.contrast = 1.5f;
    user = user.effective();
    // The screenshot brings its own format, palette and framing, and the user's settings are put
    // aside in the App. The settings returned therefore show neither the pepto palette nor the
    // contrast of 1.5.
    const auto shot = open(user, testing::hires_screenshot());
    ASSERT_FALSE(shot.to_frame);
    EXPECT_EQ(shot.note, "Already a hires picture, Colodore (2017) colors: opened in that format, a pixel each and "
                         "undithered, so it converts back exactly.");
    const core::Settings& s = shot.settings;
    EXPECT_EQ(s.format, Format::hires);
    EXPECT_EQ(s.palette, "colodore");
    EXPECT_EQ(s.dither.method, core::DitherMethod::none);
    EXPECT_EQ(s.tone, core::Tone{});
    EXPECT_EQ(s.frame.filter, core::ResampleFilter::majority);
    EXPECT_EQ(s.frame.place, (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_FALSE(shot.run_auto_tone);
    ASSERT_TRUE(*app.lock_carried());

    // The user changes the dither of the screenshot's document; the rest goes back.
    core::Settings after = s.effective();
    // One field is changed against what the screenshot brought. That change wins over the floyd
    // the user had before, while the untouched palette returns from colodore to pepto.
    after.dither.method = core::DitherMethod::atkinson;
    const auto next = open(after, noise(320, 200));
    EXPECT_EQ(next.settings.format, Format::koala);
    EXPECT_EQ(next.settings.w, 160u);
    EXPECT_EQ(next.settings.palette, "pepto");
    EXPECT_EQ(next.settings.tone.contrast, 1.5f);
    EXPECT_EQ(next.settings.dither.method, core::DitherMethod::atkinson);
    EXPECT_EQ(next.note, "Kept from the last picture: its adjustments.");
    // The photograph adjusted nothing of its own: nothing is carried further.
    EXPECT_FALSE(*app.lock_carried());

    // In a free-size format a screenshot is framed as any picture.
    core::Settings chars;
    chars.format = Format::hireschars;
    const auto framed = open(chars.effective(), testing::hires_screenshot());
    EXPECT_TRUE(framed.to_frame);
    EXPECT_EQ(framed.note, "Sized from the picture: 320 × 200, one source pixel per pixel.");
}

TEST_F(NewPicture, PresetsForNewPictures) {
    // "for_new" names the preset that new pictures start from. The other two presets lie in the
    // file without having an effect.
    write_presets(R"({"presets": [
        {"name": "Crisp", "groups": ["framing"], "values": {"frame": {"filter": "box", "mode": "fill"}}},
        {"name": "Warm", "groups": ["adjust"], "values": {"tone": {"brightness": 0.25}}},
        {"name": "Broken", "groups": ["dither"], "values": {"dither": {"strength": "lots"}}}],
        "for_new": "Crisp"})");
    core::Settings current;
    current.frame.aspect = core::PixelAspect::pal;
    // Applied over the pixel-art framing, the preset changes it: the note says over what.
    const auto crisp = open(current, few_colors(16, 16, 10));
    EXPECT_EQ(crisp.note, "Started from the preset Crisp, over the framing this picture would get (looks like pixel "
                          "art: framed to fit, scaled by majority, no dither).");
    EXPECT_EQ(crisp.settings.frame.filter, core::ResampleFilter::box);
    EXPECT_EQ(crisp.settings.frame.mode, core::FrameMode::fill);
    // A photograph gets no framing of its own: the plain sentence, and no aspect item (the preset holds the framing).
    EXPECT_EQ(open(current, noise(320, 200)).note, "Started from the preset Crisp.");

    write_presets(R"({"presets": [{"name": "Warm", "groups": ["adjust"], "values": {"tone": {"brightness": 0.25}}}],
                     "for_new": "Warm"})");
    core::Settings toned;
    toned.tone.hue = 10;
    toned.tone.curve = {{0, 0}, {50, 60}, {100, 100}};
    // Auto tone is asked for, but the preset holds the adjustments, so it is not run. The preset
    // sets just the brightness: the curve set above keeps its three points.
    const auto warm = open(toned, noise(320, 200), true);
    EXPECT_EQ(warm.note, "Started from the preset Warm.");
    EXPECT_FALSE(warm.run_auto_tone);
    EXPECT_EQ(warm.settings.tone.brightness, 0.25f);
    EXPECT_EQ(warm.settings.tone.curve.size(), 3u);

    write_presets(R"({"presets": [{"name": "Broken", "groups": ["dither"], "values": {"dither": {"strength": "lots"}}}],
                     "for_new": "Broken"})");
    // A strength of "lots" can't be read, so the picture opens as if without a preset, with its
    // pixel-art framing and the kept aspect, and preset_failed is set.
    core::Settings pal;
    pal.frame.aspect = core::PixelAspect::pal;
    const auto broken = open(pal, few_colors(16, 16, 10), true);
    EXPECT_TRUE(broken.preset_failed);
    ASSERT_TRUE(broken.note);
    // The beginning and the end of the note are checked and the reason between them is left open.
    // The order is the failure, then the framing, then what was kept.
    EXPECT_TRUE(broken.note->starts_with("The preset Broken doesn't fit these settings: ")) << *broken.note;
    EXPECT_TRUE(broken.note->ends_with(fmt::format(". {} Kept from the last picture: its pixel aspect (PAL).",
                                                   PIXEL_ART_NOTE)))
        << *broken.note;
    EXPECT_EQ(broken.settings.dither, core::Dither{});
    // Majority scaling never dithers, so auto tone has nothing to do.
    EXPECT_FALSE(broken.run_auto_tone);

    // A name no preset has, or a file that can't be read, is simply no preset.
    const core::Settings defaults;
    // Unlike a preset that is found but doesn't fit, a missing one leaves no note and opens the
    // picture with the plain settings.
    write_presets(R"({"presets": [], "for_new": "Gone"})");
    EXPECT_EQ(open(defaults, noise(320, 200)).note, std::nullopt);
    write_presets("{ not json");
    EXPECT_EQ(open(defaults, noise(320, 200)).note, std::nullopt);
}

}  // namespace
}  // namespace kelvorin::api
