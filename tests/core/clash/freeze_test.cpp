/*
 * Runs freeze_conversion on small documents and checks the note it returns, the settings and edits
 * it writes, and the undo step it leaves. Frozen supplies the surroundings: a pipeline that hands
 * back one flat conversion, and a `shown` service that lays the document's edits over it. Pixels
 * listed in `refused` keep the conversion's colour, which is how a test makes an edit fail to
 * show. Sprite tests swap in further services before they freeze.
 */
#include "core/clash/freeze.hpp"

#include "tests/core/clash/fake_hires.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace kelvorin::core {
namespace {

// The conversion is captured as a shared pointer, so it lives as long as the pipeline, and each
// convert call returns the same object whatever settings come in.
std::shared_ptr<ConversionPipeline> pipeline_of(std::shared_ptr<Conversion> conversion) {
    auto p = std::make_shared<ConversionPipeline>();
    p->convert = [conversion](const Settings&, std::shared_ptr<const PreparedSource>) -> Result<std::shared_ptr<Conversion>> {
        return conversion;
    };
    p->settings_of = [](Conversion& c) -> Settings& { return testing::settings_of(c); };
    p->background_of = [](const Conversion& c) { return testing::background_of(c); };
    p->line_backgrounds = [](const Conversion& c, ColorNumber b) {
        return std::vector<ColorNumber>(testing::height_of(c), b);
    };
    return p;
}

struct Frozen {
    Document d;
    std::set<std::size_t> refused;  // edited pixels the C64 can't show: they show the conversion's colour
    FreezeServices services;

    Frozen(Format format, ColorNumber colour, OptionalColor background) : d(Document::blank(format)) {
        auto c = testing::flat_hires_conversion(d.settings, colour);
        testing::set_background(*c, background);
        d.pipeline = pipeline_of(c);
        // Holds `this`, so a Frozen must stay where it was built: a copy or move would leave the
        // service reading the old object's `refused`. A test may fill `refused` after
        // construction, since the set is read at each call.
        services.shown = [this](const Conversion& conv, const EditLayer& edits) {
            ShownPicture shown{testing::pixels_of(conv), nlohmann::json::object()};
            // The mask keeps the colour and drops the tie, so EDIT_PICTURE_BG | 3 shows as 3.
            for (std::size_t i = 0; i < edits.data.size(); ++i)
                if (edits.data[i] != EDIT_UNSET && !refused.contains(i)) shown.pixels.data[i] = edits.data[i] & 0x0F;
            return shown;
        };
    }
};

TEST(Freeze, AKoalaBackgroundIsFixedAndOneUndoBringsEverythingBack) {
    Frozen f(Format::koala, 6, 6);
    const Settings before = f.d.settings;
    auto frozen = freeze_conversion(f.d, f.services);
    ASSERT_TRUE(frozen) << frozen.error().display();
    EXPECT_EQ(*frozen, "Frozen: the background at 6 blue, so later settings leave the picture as it is.");
    EXPECT_EQ(f.d.settings.cells.bg, 6);
    EXPECT_EQ(f.d.edits.edited_count(), f.d.edits.data.size());
    ASSERT_EQ(f.d.history().size(), 1u);
    EXPECT_EQ(f.d.history()[0].label, "Freeze conversion into edits");

    // Frozen again: nothing left to fix.
    auto again = freeze_conversion(f.d, f.services);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_EQ(f.d.history().size(), 1u);

    ASSERT_TRUE(f.d.undo_step());
    EXPECT_EQ(f.d.settings, before);
    EXPECT_FALSE(f.d.edits.any_edited());
}

TEST(Freeze, EditsThatCantShowAreCountedByCellWhereTheFormatHasThem) {
    const struct {
        Format format;
        std::size_t pixels;
        const char* note;
    } cases[] = {
        {Format::hires, 1, "1 clashing cell recolored to what it shows (1 painted pixel)."},
        {Format::hires, 1234, "40 clashing cells recolored to what they show (1,234 painted pixels)."},
        {Format::ecm, 1234, "1,234 painted pixels that couldn't show as painted took what the C64 shows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        Frozen f(c.format, 0, std::nullopt);
        const std::size_t w = f.d.edits.w;
        // 30 pixels in each of 40 cells along the top, the rest in the first cell.
        std::vector<PixelEdit> paint;
        // k walks a cell in rows of eight, so k = 29 in cell 2 lands on row 3, column 2 * 8 + 5 =
        // 21. A count of 1 stops both loops at once, while 1,234 runs through the 40 cells and
        // leaves 34.
        for (std::size_t cell = 0; cell < 40 && paint.size() < c.pixels; ++cell)
            for (std::size_t k = 0; k < 30 && paint.size() < c.pixels; ++k)
                paint.push_back({static_cast<std::uint32_t>((k / 8) * w + cell * 8 + k % 8), 1});
        // Starting at 30 avoids painting a pixel twice: the 34 left over take k = 30 to 63, which
        // fills the first cell exactly and adds no 41st cell to the count.
        for (std::size_t k = 30; paint.size() < c.pixels; ++k)
            paint.push_back({static_cast<std::uint32_t>((k / 8) * w + k % 8), 1});
        f.d.apply_pixel_edits("Paint", paint);
        for (const auto& p : paint) f.refused.insert(p.pos);
        auto note = freeze_conversion(f.d, f.services);
        ASSERT_TRUE(note);
        EXPECT_EQ(*note, c.note);
        // The edit now holds the 0 that was shown; it isn't cleared back to EDIT_UNSET.
        EXPECT_EQ(f.d.edits.data[paint[0].pos], 0);
    }
}

// Pixel 0 shows 3, the colour in its edit, so freezing has no reason to rewrite it as a plain 3.
// Pixel 2 was never painted and takes the conversion's 0.
TEST(Freeze, ABackgroundTiedEditShowingItsColourKeepsItsTie) {
    Frozen f(Format::hires, 0, std::nullopt);
    const std::array<PixelEdit, 2> paint{{{0, EDIT_PICTURE_BG | 3}, {1, 5}}};
    f.d.apply_pixel_edits("Paint", paint);
    ASSERT_TRUE(freeze_conversion(f.d, f.services));
    EXPECT_EQ(f.d.edits.data[0], EDIT_PICTURE_BG | 3);
    EXPECT_EQ(f.d.edits.data[1], 5);
    EXPECT_EQ(f.d.edits.data[2], 0);
}

TEST(Freeze, PinnedSpritesAndTheJoiningOfParts) {
    for (const std::size_t pins : {std::size_t{1}, std::size_t{12}}) {
        Frozen f(Format::koalaspr, 6, 6);
        // Returns the document's own sprite settings with pins added, so the freeze has a
        // difference to store. `f` and `pins` are captured by reference and outlive the call,
        // which comes in the same pass of the loop.
        f.services.ks_with_placed_pins = [&](const Conversion&) {
            KoalaSprites ks = f.d.settings.ks;
            ks.pins.resize(pins);
            for (std::size_t i = 0; i < pins; ++i) ks.pins[i].x = static_cast<std::int32_t>(i * 24);
            ks.d025 = 1;
            ks.d026 = 2;
            return std::optional<KoalaSprites>(ks);
        };
        auto note = freeze_conversion(f.d, f.services);
        ASSERT_TRUE(note);
        EXPECT_EQ(*note, pins == 1 ? "Frozen: the background at 6 blue and the 1 sprite where it is, so later settings "
                                     "leave the picture as it is."
                                   : "Frozen: the background at 6 blue and the 12 sprites where they are, so later "
                                     "settings leave the picture as it is.");
        EXPECT_EQ(f.d.settings.ks.pins.size(), pins);
        EXPECT_EQ(f.d.settings.ks.d025, 1);
    }
    Frozen three(Format::koalaspr, 6, 6);
    three.services.ks_with_placed_pins = [&](const Conversion&) {
        KoalaSprites ks = three.d.settings.ks;
        ks.pins.resize(2);
        ks.pins[1].x = 40;
        return std::optional<KoalaSprites>(ks);
    };
    three.services.sheet_roles = [&](const Conversion&) {
        SpriteSheet sheet = three.d.settings.sprites;
        sheet.auto_ = false;
        return std::optional<SpriteSheet>(sheet);
    };
    auto note = freeze_conversion(three.d, three.services);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "Frozen: the background at 6 blue, the 2 sprites where they are and the sprite colors, so later "
                     "settings leave the picture as it is.");
}

TEST(Freeze, AutomaticFliSpriteColoursTakeWhatThePictureShows) {
    Frozen f(Format::hiresfli, 0, std::nullopt);
    Settings s = f.d.settings;
    // Two slots are given by hand, owns[0] and d025. With 36 own colours and two shared ones in
    // the report, that leaves 35 + 1 = 36 automatic, the number in the note.
    s.fli.owns.assign(Fli::band_slots, std::nullopt);
    s.fli.owns[0] = 3;
    s.fli.d025 = 1;
    f.d.settings = s.effective();
    f.d.conversion_cache.reset();
    nlohmann::json owns = nlohmann::json::array();
    for (int j = 0; j < 36; ++j) owns.push_back(j % 16);
    // A copy taken before the service is replaced; the new lambda would otherwise call itself
    // without end.
    const auto plain = f.services.shown;
    f.services.shown = [&](const Conversion& c, const EditLayer& e) {
        ShownPicture shown = plain(c, e);
        // The first shared value belongs to d025 and the second to d026, so 14 goes unused and 15
        // is picked.
        shown.report = {{"owns", owns}, {"shared", {14, 15}}};
        return shown;
    };
    auto note = freeze_conversion(f.d, f.services);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "Frozen: the 36 sprite colors that were Automatic, so later settings leave the picture as it is.");
    const auto& picked = f.d.settings.fli.picked;
    ASSERT_EQ(picked.size(), Fli::slots);
    EXPECT_FALSE(picked[0]);
    EXPECT_EQ(picked[1], 1);
    EXPECT_EQ(picked[35], 35 % 16);
    EXPECT_FALSE(picked[Fli::d025_slot]);
    EXPECT_EQ(picked[Fli::d026_slot], 15);

    // A report without both lists leaves the slots automatic.
    Frozen bare(Format::hiresfli, 0, std::nullopt);
    auto quiet = freeze_conversion(bare.d, bare.services);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(bare.d.settings.fli.picked.empty() ||
                std::ranges::none_of(bare.d.settings.fli.picked, [](OptionalColor c) { return c.has_value(); }));
}

TEST(Freeze, ByteLists) {
    const auto v = nlohmann::json::parse(R"({"owns": [1, -2, 300, "x", 4.0, 7], "shared": 3})");
    // -2, the string and the floating-point 4.0 are dropped, while 300 is kept as its low byte,
    // 300 - 256 = 44.
    EXPECT_EQ(json_byte_list(v, "owns"), (std::vector<std::uint8_t>{1, 44, 7}));
    // A key that holds a lone number, or a value with no keys at all, gives an empty list instead
    // of an exception.
    EXPECT_TRUE(json_byte_list(v, "shared").empty());
    EXPECT_TRUE(json_byte_list(nlohmann::json::array(), "owns").empty());
}

}  // namespace
}  // namespace kelvorin::core
