// Suggesting sprite colours for a stroke on an FLI + sprites picture: when it already shows, which
// band or shared colour lets it show, and what the user's own colours and other pixels hold back.
#include "core/flispr/suggest.hpp"

#include "tests/core/flispr/painting_fixture.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::striped_flispr_picture;

}  // namespace

void PrintTo(const FliForReply& r, std::ostream* os) {
    *os << "{owns";
    for (const auto& o : r.owns) *os << " " << int(o.band) << ":" << int(o.color);
    *os << "; blocked";
    for (const auto b : r.blocked) *os << " " << int(b);
    *os << "; kept";
    for (const auto& k : r.kept) *os << " " << int(k.band) << ":" << k.pixels << ":" << int(k.color);
    *os << "; d025 " << (r.d025 ? int(*r.d025) : -1) << "; d026 " << (r.d026 ? int(*r.d026) : -1) << "; fits " << r.fits
        << "}";
}

namespace {

std::vector<PixelEdit> block(std::size_t width, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                             std::uint8_t color) {
    std::vector<PixelEdit> out;
    for (std::size_t y = y0; y < y0 + h; ++y)
        for (std::size_t x = x0; x < x0 + w; ++x) out.push_back({static_cast<std::uint32_t>(y * width + x), color});
    return out;
}

// One hires cell (8 x 2 at x, y) holding three colours: `color` on its first sprite pixel, 6 and 7
// on the second, so it shows only with `color` as a sprite colour.
std::vector<PixelEdit> cell_of_three(std::size_t x, std::size_t y, std::uint8_t color) {
    std::vector<PixelEdit> out = block(320, x, y, 4, 2, color);
    for (const PixelEdit& p : block(320, x + 4, y, 2, 2, 6)) out.push_back(p);
    for (const PixelEdit& p : block(320, x + 6, y, 2, 2, 7)) out.push_back(p);
    return out;
}

void paint_into(FlisprPicture& picture, const std::vector<PixelEdit>& pixels) {
    for (const PixelEdit& p : pixels) picture.image.data[p.pos] = p.value;
}

FliForReply make_reply(bool fits, std::vector<FliForReply::Own> owns = {}, std::vector<std::uint8_t> blocked = {},
                       std::vector<FliForReply::Kept> kept = {}, OptionalColor d025 = {}, OptionalColor d026 = {}) {
    FliForReply r;
    r.owns = std::move(owns);
    r.blocked = std::move(blocked);
    r.kept = std::move(kept);
    r.d025 = d025;
    r.d026 = d026;
    r.fits = fits;
    return r;
}

std::vector<std::uint8_t> nobody(const FlisprPicture& picture) { return std::vector<std::uint8_t>(picture.image.data.size(), 0); }

FliForReply suggest(const FlisprPicture& picture, const std::vector<PixelEdit>& stroke, const Fli& fli = {},
                    std::optional<std::span<const std::uint8_t>> selection = std::nullopt, std::uint16_t allowed = 0) {
    const auto hand = nobody(picture);
    return suggest_flispr_colors(picture, picture.image, stroke, selection, allowed, fli, hand);
}

// A stroke in a colour no cell offers, on one sprite pixel of band 6 (hires x 48-51, lines 50-51;
// multicolour x 24-25, lines 48-49), into a cell that holds two more colours (three in multicolour).
struct BandSix {
    FlisprPicture picture;
    std::vector<PixelEdit> stroke;
};
BandSix band_six(FlisprKind kind) {
    BandSix out{striped_flispr_picture(kind), {}};
    if (kind == FlisprKind::hires) {
        paint_into(out.picture, cell_of_three(48, 50, 6));
        out.stroke = block(320, 48, 50, 4, 2, 5);
        return out;
    }
    for (const auto& [x, y, c] : {std::array<std::size_t, 3>{26, 48, 6}, {27, 48, 7}, {26, 49, 9}, {27, 49, 6}})
        out.picture.image.data[y * 160 + x] = static_cast<std::uint8_t>(c);
    out.stroke = block(160, 24, 48, 2, 2, 5);
    return out;
}

TEST(SuggestFlisprColors, BandOfAPixelFollowsTheSprites) {
    EXPECT_EQ(flispr_band_of_pixel(0, 0, FlisprKind::hires), 0u);
    EXPECT_EQ(flispr_band_of_pixel(23, 40, FlisprKind::hires), 1u);  // sprite 0's band 1 starts at 40
    EXPECT_EQ(flispr_band_of_pixel(24, 41, FlisprKind::hires), 5u);
    EXPECT_EQ(flispr_band_of_pixel(48, 50, FlisprKind::hires), 6u);
    EXPECT_EQ(flispr_band_of_pixel(24, 50, FlisprKind::multicolor), 6u);
    EXPECT_EQ(flispr_band_of_pixel(311, 199, FlisprKind::hires), 35u);
    EXPECT_EQ(flispr_band_of_pixel(312, 0, FlisprKind::hires), std::nullopt);
    EXPECT_EQ(flispr_band_of_pixel(156, 0, FlisprKind::multicolor), std::nullopt);
}

TEST(SuggestFlisprColors, CandidatesByCountThenColorAllowedAndNotExcluded) {
    std::array<std::size_t, 16> counts{};
    counts[3] = 2;
    counts[9] = 5;
    counts[1] = 2;
    counts[4] = 7;
    const std::array<std::uint8_t, 1> excluded{4};
    EXPECT_EQ(slot_color_candidates(0, counts, excluded), (std::vector<std::uint8_t>{9, 1, 3}));
    EXPECT_EQ(slot_color_candidates(1 << 3 | 1 << 9, counts, excluded), (std::vector<std::uint8_t>{9, 3}));
    EXPECT_EQ(slot_color_candidates(0, counts, {}), (std::vector<std::uint8_t>{4, 9, 1, 3}));
}

TEST(SuggestFlisprColors, StrokesThatChangeNothing) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        FlisprPicture picture = striped_flispr_picture(kind);
        const std::size_t w = flispr_width(kind);
        EXPECT_EQ(suggest(picture, {}), make_reply(true));
        // A clash far from the stroke doesn't stop it fitting.
        for (const PixelEdit& p : block(w, w - 4, 100, 4, 1, 0)) picture.image.data[p.pos] = static_cast<std::uint8_t>(5 + p.pos % 4 * 2);
        EXPECT_EQ(suggest(picture, block(w, 40, 20, 2, 2, 0)), make_reply(true));
        // A stroke into a cell that clashed already doesn't fit, and past the sprites nothing helps.
        EXPECT_EQ(suggest(picture, block(w, w - 4, 101, 1, 1, 1)), make_reply(false));
        // Indices past the picture are ignored.
        EXPECT_EQ(suggest(picture, {{static_cast<std::uint32_t>(w * 200), 5}}), make_reply(true));
    }
    // A clashing stroke past every sprite: nothing can help.
    std::vector<PixelEdit> past = block(320, 312, 60, 8, 1, 0);
    for (PixelEdit& p : past) p.value = static_cast<std::uint8_t>(5 + p.pos % 8);
    EXPECT_EQ(suggest(striped_flispr_picture(FlisprKind::hires), past), make_reply(false));
}

TEST(SuggestFlisprColors, GivesTheBandTheStrokesColorAndThenItFits) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        auto [picture, stroke] = band_six(kind);
        const FliForReply reply = suggest(picture, stroke);
        EXPECT_EQ(reply, make_reply(false, {{6, 5}})) << static_cast<int>(kind);
        // The shared colours show sprite 0's columns, so neither is offered; a colour the settings
        // don't allow isn't either.
        EXPECT_EQ(suggest(picture, stroke, {}, std::nullopt, 1 << 6 | 1 << 7), make_reply(false));
        picture.owns[6] = 5;
        EXPECT_EQ(suggest(picture, stroke), make_reply(true));
    }
}

TEST(SuggestFlisprColors, AUserSetBandIsBlockedWhileItsPixelsCantShow) {
    auto [picture, stroke] = band_six(FlisprKind::hires);
    Fli fli;
    fli.owns.assign(7, std::nullopt);
    fli.owns[6] = 2;
    EXPECT_EQ(suggest(picture, stroke, fli), make_reply(false, {}, {6}));

    // With sprite 0 in its band colour, no pixel shows $D025 or $D026: the first free one takes
    // the stroke's colour, and the band is no longer in the way.
    for (std::size_t y = 0; y < FLISPR_LINES; ++y)
        for (std::size_t x = 0; x < SPRITE_CELLS_X; ++x) picture.image.data[y * 320 + x] = 2;
    EXPECT_EQ(suggest(picture, stroke, fli), make_reply(false, {}, {}, {}, 5));
    fli.d025 = 0;
    fli.d026 = 1;
    EXPECT_EQ(suggest(picture, stroke, fli), make_reply(false, {}, {6}));
}

TEST(SuggestFlisprColors, ABandKeepsTheColorMorePixelsShow) {
    auto [picture, stroke] = band_six(FlisprKind::hires);
    // Two cells of band 6 that show only with its own colour (2).
    paint_into(picture, cell_of_three(56, 60, 2));
    paint_into(picture, cell_of_three(56, 62, 2));
    EXPECT_EQ(suggest(picture, stroke), make_reply(false, {}, {}, {{6, 16, 5}}));
}

TEST(SuggestFlisprColors, NothingOutsideTheSelectionChangesHowItLooks) {
    FlisprPicture picture = striped_flispr_picture(FlisprKind::hires);
    paint_into(picture, cell_of_three(56, 60, 2));
    paint_into(picture, cell_of_three(48, 50, 6));
    paint_into(picture, cell_of_three(48, 52, 6));
    const std::vector<PixelEdit> stroke = block(320, 48, 50, 4, 4, 5);
    // The stroke's two cells outweigh the one that shows band 6's colour now.
    EXPECT_EQ(suggest(picture, stroke), make_reply(false, {{6, 5}}));
    std::vector<std::uint8_t> selection(320 * 200, 1);
    for (const PixelEdit& p : block(320, 56, 60, 8, 2, 0)) selection[p.pos] = 0;
    EXPECT_EQ(suggest(picture, stroke, {}, selection), make_reply(false, {}, {}, {{6, 8, 5}}));
}

TEST(SuggestFlisprColors, ASpritePixelAcrossTheSelectionsEdgeIsJudgedByWhatItKeepsOutside) {
    FlisprPicture picture = striped_flispr_picture(FlisprKind::hires);
    paint_into(picture, cell_of_three(48, 50, 6));
    // Half of a sprite pixel: on its own band 6 could show it beside the 6s of the other half.
    const std::vector<PixelEdit> stroke = block(320, 48, 50, 2, 2, 5);
    EXPECT_EQ(suggest(picture, stroke), make_reply(false, {{6, 5}}));
    std::vector<std::uint8_t> selection(320 * 200, 1);
    for (const PixelEdit& p : block(320, 50, 50, 2, 2, 0)) selection[p.pos] = 0;
    EXPECT_EQ(suggest(picture, stroke, {}, selection), make_reply(false));
}

TEST(SuggestFlisprColors, KeepsShowingWhatTheUserSetOutsideTheStrokesCells) {
    FlisprPicture picture = striped_flispr_picture(FlisprKind::hires);
    const std::vector<PixelEdit> held = cell_of_three(56, 60, 2);
    paint_into(picture, held);
    paint_into(picture, cell_of_three(48, 50, 6));
    paint_into(picture, cell_of_three(48, 52, 6));
    const std::vector<PixelEdit> stroke = block(320, 48, 50, 4, 4, 5);
    std::vector<std::uint8_t> hand_set(320 * 200, 0);
    EXPECT_EQ(suggest_flispr_colors(picture, picture.image, stroke, std::nullopt, 0, {}, hand_set),
              make_reply(false, {{6, 5}}));
    // Painted by hand, the cell that needs band 6's colour keeps it.
    for (const PixelEdit& p : held) hand_set[p.pos] = 1;
    EXPECT_EQ(suggest_flispr_colors(picture, picture.image, stroke, std::nullopt, 0, {}, hand_set),
              make_reply(false, {}, {}, {{6, 8, 5}}));
}

}  // namespace
}  // namespace kelvorin::core
