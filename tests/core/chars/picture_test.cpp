/*
 * Checks a character picture from its pixels to its bytes, its report and its exported files.
 * Small images, drawn by hand or by a seeded generator, become pictures whose `data` is laid out
 * as charset, screen codes, colours and four shared colours. The tests compare those bytes with
 * fixed values, with a decoder written here from the layout alone, and with what comes back when
 * exported files are opened. The same pictures are also pushed past what a charset holds, to see
 * which cells get outlined and which calls refuse. The helpers keep no state between calls, so the
 * tests can run in any order.
 */
#include "core/chars/picture.hpp"

#include "core/export/mod.hpp"
#include "core/export/open.hpp"
#include "core/export/targets.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kelvorin::core {
namespace {

const PaletteColors& PALETTE = builtin_palette("colodore");

// Stores the pixels as given, with no repair, so a test can hand in cells the mode can't show and
// watch how `data` and `show` deal with them.
CharsPicture picture_of(CharMode mode, std::array<std::uint8_t, 4> shared, IndexImage pixels, bool per_char = false,
                        std::size_t reserved = 0) {
    CharsPicture p;
    p.setup = {per_char, mode, shared};
    // An ECM screen code spends its top two bits on the background, which leaves six for the
    // character: 64 glyphs instead of 256.
    p.limits = {mode == CharMode::ecm ? std::size_t{64} : std::size_t{256}, reserved,
                mode == CharMode::ecm ? std::size_t{64} : std::size_t{256}};
    p.palette = PALETTE;
    p.pixels = std::move(pixels);
    return p;
}

// Cells of a small generator drawn as the mode shows them: glyphs, slots and own colours, some blank.
IndexImage generated(const CharsSetup& setup, std::size_t across, std::size_t down, std::uint32_t seed,
                     std::size_t kinds = 1000) {
    std::vector<CharCell> cells;
    std::uint32_t state = seed;
    // Advances the state and returns it, wrapping at 32 bits. The order of the calls below is part
    // of the result: ECM draws one number more for each inked cell, so one seed gives different
    // glyph sequences in different modes.
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (std::size_t i = 0; i < across * down; ++i) {
        CharCell c;
        // A multiple of five leaves the cell as constructed, which is the blank.
        if (next() % 5 != 0) {
            const std::uint32_t k = next() % kinds;
            // The added 1 keeps an inked cell from turning out blank: k = 0 gives glyph 1, and for
            // k below 1000 the low word stays between 1 and 40462498, so it never wraps to 0.
            c.glyph = (std::uint64_t{k * 2654435761u} << 32) ^ (k * 40503u + 1);
            c.kind = 1;
            c.color = static_cast<std::uint8_t>(setup.mode == CharMode::multicolor ? next() % 8 : next() % 16);
            if (setup.mode == CharMode::ecm) c.slot = static_cast<std::uint8_t>(next() % 4);
        }
        cells.push_back(c);
    }
    return render_char_cells(setup, cells, across, down, 1);
}

// A picture filled with background colour 6 needs no character but the blank, so each byte of the
// data can be foretold. Two rows of eight cells make 16 codes and 16 colours: 2048 + 16 + 16 + 4 =
// 2084 bytes, or 548 in ECM.
TEST(CharsData, OneColourAPictureOfTheBlankOnly) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm}) {
        const std::size_t cw = cell_width(mode);
        const CharsPicture p = picture_of(mode, {6, 1, 2, 3}, IndexImage(8 * cw, 16, 6), false, 3);
        const auto data = p.data(p.pixels);
        ASSERT_TRUE(data) << data.error().display();
        const std::size_t capacity = mode == CharMode::ecm ? 64 : 256;
        ASSERT_EQ(data->size(), capacity * 8 + 16 + 16 + 4);
        EXPECT_TRUE(std::all_of(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(capacity * 8),
                                [](std::uint8_t b) { return b == 0; }));
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ((*data)[capacity * 8 + i], 3);  // the blank at `reserved`
            // Bit 3 of a colour RAM entry switches that cell to multicolour, so even a blank cell
            // of colour 0 is stored as 8 there.
            EXPECT_EQ((*data)[capacity * 8 + 16 + i], mode == CharMode::multicolor ? 8 : 0);
        }
        EXPECT_EQ(std::vector<std::uint8_t>(data->end() - 4, data->end()), (std::vector<std::uint8_t>{6, 1, 2, 3}));
    }
}

// The charset, the codes and the colour table have to agree on one numbering: the place in the
// character table, plus the reserved glyphs, plus 64 for each ECM slot.
TEST(CharsData, ReservedGlyphsEcmSlotsAndPerCharacterColours) {
    // reserved 10: the table's first character at charset bytes 80-87, character 3's cells coded 13.
    const CharsSetup hires{false, CharMode::hires, {0, 0, 0, 0}};
    std::vector<CharCell> cells{{0x01, 0, 1, 1}, {0x02, 0, 1, 1}, {0x03, 0, 1, 1}};
    const auto data = chars_charset_bytes(hires, {256, 10, 256}, cells, 1);
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)[80], 0);  // the blank
    EXPECT_EQ((*data)[88], 0x01);
    // The codes start after 256 * 8 = 2048 charset bytes. The third cell shows character 3, and
    // ten reserved glyphs shift it to 13.
    EXPECT_EQ((*data)[2048 + 2], 13);
    // ECM: character 5 on slot 2 is screen code 5 | 128.
    const CharsSetup ecm{false, CharMode::ecm, {0, 1, 2, 3}};
    std::vector<CharCell> five;
    for (std::uint64_t g = 1; g <= 5; ++g) five.push_back({g, 0, 1, 9});
    five.back().slot = 2;
    // The ECM charset ends at 64 * 8 = 512, so this is the fifth cell's code.
    EXPECT_EQ((*chars_charset_bytes(ecm, {64, 0, 64}, five, 1))[512 + 4], 133);
    // ECM with one colour a character: glyph G in 5 on slot 0 and in 7 on slot 1 is one character;
    // its table holds 5 at its code and 7 at code + 64.
    const CharsSetup per{true, CharMode::ecm, {0, 1, 2, 3}};
    const std::vector<CharCell> g{{0x0F0F, 0, 1, 5}, {0x0F0F, 1, 1, 7}};
    const CharTable table = chars_table(per, g);
    // The blank takes place 0 although no cell shows it, so one glyph makes two characters.
    EXPECT_EQ(table.chars.size(), 2u);
    // These are places in the table, without the slot. The slot bits come in only with the charset
    // bytes below, where the same two cells read 1 and 1 + 64 = 65.
    EXPECT_EQ(table.codes, (std::vector<std::size_t>{1, 1}));
    const auto bytes = *chars_charset_bytes(per, {64, 0, 64}, g, 1);
    const std::vector<std::uint8_t> codes(bytes.begin() + 512, bytes.begin() + 514);
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{1, 65}));
    // Indexed by the whole screen code, slot bits included. That is how one glyph can hold a
    // colour for each background, and why the ECM table has 256 entries for 64 glyphs.
    const auto colours = per_char_color_table(CharMode::ecm, g, codes, 1);
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->size(), 256u);
    EXPECT_EQ((*colours)[1], 5);
    EXPECT_EQ((*colours)[65], 7);
    EXPECT_EQ((*colours)[0], 1);
}

TEST(CharsData, TooManyCharactersAndWhichOverflow) {
    // 70 ECM characters, the blank included: 6 more than the charset holds.
    IndexImage p(80, 56, 0);
    // Cell k draws the bits of k in its top row, so no two cells are alike: k = 5 sets pixels 0
    // and 2. Cell 0 stays empty and is the blank.
    for (std::size_t k = 1; k < 70; ++k) {
        const std::size_t cx = k % 10, cy = k / 10;
        for (std::size_t b = 0; b < 8; ++b)
            if ((k >> b) & 1) p.at(8 * cx + b, 8 * cy) = 9;
    }
    const CharsPicture picture = picture_of(CharMode::ecm, {0, 1, 2, 3}, p);
    const auto data = picture.data(p);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().display(), "the picture needs 70 characters: 6 more than an ECM charset holds");
    const PictureView view = picture.show(p);
    EXPECT_EQ(view.report["glyphs"], 70);
    EXPECT_EQ(view.report["over"], 6);
    EXPECT_EQ(view.report["overflow"], 6);
    // All one use each: the last six first used are outlined.
    std::vector<std::array<std::size_t, 2>> last_six;
    // Cells are given as column and row: characters 64 to 69 sit at columns 4 to 9 of row 6.
    for (std::size_t k = 64; k < 70; ++k) last_six.push_back({k % 10, k / 10});
    EXPECT_EQ(view.cells, last_six);
    EXPECT_EQ(view.report["warnings"].back(),
              "70 characters: 6 more than an ECM charset holds. The outlined cells hold the rarest characters: make "
              "them like other cells' (Snap) or simplify them.");
    // The program is refused as well, so an overfull picture can't be exported with characters
    // left out.
    EXPECT_FALSE(picture.program(p, std::nullopt).has_value());

    // Of two characters used once, the edited one goes first; a resized picture edits no cell.
    const CharTable table{{{}, {1, {}}, {2, {}}}, {0, 1, 1}, {1, 2}};
    // One byte per cell, nonzero where it was edited. Three characters against a limit of two
    // means that exactly one has to go.
    const std::vector<std::uint8_t> second_edited{0, 1};
    EXPECT_EQ(chars_overflow_cells(table, {2, 0, 2}, 2, second_edited), (std::vector<std::array<std::size_t, 2>>{{1, 0}}));
    // With no edit the character met later goes, the same cell as above. Only the case after this
    // one, where the first cell is edited, shows that an edit outweighs the order.
    const std::vector<std::uint8_t> none{0, 0};
    EXPECT_EQ(chars_overflow_cells(table, {2, 0, 2}, 2, none), (std::vector<std::array<std::size_t, 2>>{{1, 0}}));
    const std::vector<std::uint8_t> first_edited{1, 0};
    EXPECT_EQ(chars_overflow_cells(table, {2, 0, 2}, 2, first_edited), (std::vector<std::array<std::size_t, 2>>{{0, 0}}));
    EXPECT_TRUE(chars_overflow_cells(table, {3, 0, 3}, 2, none).empty());
    // Nine cells across and seven down are 63 cells. With the blank they need at most 64
    // characters, which ECM just holds, so nothing can overflow. The width and the data change
    // together to keep the image's size consistent.
    IndexImage small = p;
    small.w = 72;
    small.data.resize(72 * 56);
    EXPECT_EQ(picture_of(CharMode::ecm, {0, 1, 2, 3}, p).show(small).report["overflow"], 0);
}

// Both cells set only their top left pixel, one in 5 and one in 7. In plain hires each cell has
// its own colour RAM entry, so that is one character; a format that stores the colour with the
// character can't hold both.
TEST(CharsData, OneGlyphInTwoColoursFitsCharPadOnlyWithOneColourAPerCharacter) {
    IndexImage p(16, 8, 0);
    p.at(0, 0) = 5;
    p.at(8, 0) = 7;
    const CharsPicture plain = picture_of(CharMode::hires, {0, 0, 0, 0}, p);
    // The blank and the one shared glyph: without `per_char` the colour doesn't tell characters
    // apart.
    EXPECT_EQ(chars_table(plain.setup, chars_of_picture(plain.setup, PALETTE, p).cells).chars.size(), 2u);
    EXPECT_FALSE(chars_fit_per_char_colors(plain, p));
    const auto ctm = check_per_char_colors(plain, p);
    ASSERT_FALSE(ctm);
    EXPECT_EQ(ctm.error().display(),
              "A character shows in more than one color: CharPad's per-character coloring can't hold the picture "
              "(choose one color per character).");
    Conversion c;
    c.settings.format = Format::hireschars;
    c.settings.w = 16;
    c.settings.h = 8;
    c.settings = c.settings.effective();
    c.picture = std::make_shared<CharsPicture>(plain);
    c.pixels = p;
    c.palette = PALETTE;
    // The target has to be missing from the list, not merely fail once it is chosen.
    const auto targets = list_export_targets(c, p);
    EXPECT_TRUE(std::ranges::none_of(targets, [](const ExportTarget& t) { return t.id == "charpad"; }));
    // With one colour a character the same pixels in 5 and in 7 no longer share a character, so
    // each has a single colour to store.
    const CharsPicture per = picture_of(CharMode::hires, {0, 0, 0, 0}, p, true);
    EXPECT_TRUE(chars_fit_per_char_colors(per, p));
    EXPECT_TRUE(check_per_char_colors(per, p).has_value());
}

// 40 * 25 = 1000 cells take 1000 codes and 1000 colours: 2048 + 2000 + 4 = 4052 bytes, and 512 +
// 2000 + 4 = 2516 in ECM.
TEST(CharsData, SizesOfAScreen) {
    const CharsPicture hires = picture_of(CharMode::hires, {0, 0, 0, 0}, IndexImage(320, 200, 0));
    EXPECT_EQ(hires.data(hires.pixels)->size(), 4052u);
    const CharsPicture ecm = picture_of(CharMode::ecm, {0, 1, 2, 3}, IndexImage(320, 200, 0));
    EXPECT_EQ(ecm.data(ecm.pixels)->size(), 2516u);
}

// What the C64 shows of the character data, decoded from its layout alone: charset, screen codes
// (ECM's slot bits), colour RAM (multicolour's bit 3) and the four shared colours.
IndexImage decode(std::span<const std::uint8_t> data, CharMode mode, std::size_t across, std::size_t down) {
    // Written without the library's own renderer, so a mistake in the layout can't cancel itself
    // out in the comparison. The data must hold at least the charset, two entries a cell and four
    // colours, or the spans below reach past its end.
    const std::size_t capacity = mode == CharMode::ecm ? 64 : 256, n = across * down;
    const auto charset = data.first(capacity * 8), codes = data.subspan(capacity * 8, n),
               colours = data.subspan(capacity * 8 + n, n), shared = data.subspan(capacity * 8 + 2 * n, 4);
    const std::size_t cw = mode == CharMode::multicolor ? 4 : 8;
    IndexImage out(across * cw, down * 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t glyph = mode == CharMode::ecm ? codes[i] & 63 : codes[i];
        const std::uint8_t paper = mode == CharMode::ecm ? shared[codes[i] >> 6] : shared[0];
        for (std::size_t y = 0; y < 8; ++y) {
            const std::uint8_t row = charset[glyph * 8 + y];
            for (std::size_t x = 0; x < cw; ++x) {
                std::uint8_t c = 0;
                if (mode == CharMode::multicolor) {
                    // The leftmost pair is in the top bits: a row of $1B gives 0, 1, 2, 3 for x
                    // from 0 to 3.
                    const unsigned pair = row >> (6 - 2 * x) & 3;
                    // Without bit 3 the C64 would draw this cell in hires, and reading its row as
                    // pairs would be wrong.
                    EXPECT_EQ(colours[i] & 8, 8);
                    // Pairs 0 to 2 index the shared colours directly. Pair 3 takes the cell's own
                    // colour, of which only three bits are left beside the mode bit.
                    c = pair == 3 ? colours[i] & 7 : shared[pair];
                } else {
                    c = (row >> (7 - x) & 1) ? colours[i] & 15 : paper;
                }
                out.at((i % across) * cw + x, (i / across) * 8 + y) = c;
            }
        }
    }
    return out;
}

TEST(CharsData, TheDataShowsWhatThePictureShows) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm}) {
        for (const bool per_char : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (per_char ? " per_char" : ""));
            const CharsSetup setup{per_char, mode, {0, 11, 12, 6}};
            // Thirty kinds over 72 cells make characters repeat. With the default of 1000 the
            // cells could need up to 73, more than the 62 places ECM has left after two reserved
            // glyphs.
            IndexImage p = generated(setup, 12, 6, 17, 30);
            // Two cells the mode can't show, repaired in the data as in the picture as shown.
            p.at(3, 3) = 14;
            // In hires and ECM, 14 and 13 fall in one cell as two inks, neither of them a
            // background. In multicolour they land in two neighbouring cells four pixels wide, and
            // both are above 7, the highest colour a cell can have of its own.
            p.at(4, 3) = 13;
            p.at(cell_width(mode) + 1, 9) = 9;
            const CharsPicture picture = picture_of(mode, setup.shared, p, per_char, 2);
            const auto data = picture.data(p);
            ASSERT_TRUE(data) << data.error().display();
            // Compared with the picture as rendered, not with `p`, since the repaired cells differ
            // from the pixels handed in.
            EXPECT_EQ(decode(*data, mode, 12, 6), render_chars_picture(picture, p));
            // A lower bound, because the count depends on the mode: the lone 9 clashes in
            // multicolour, but in hires or ECM only if its cell already has another ink.
            EXPECT_GE(picture.show(p).report["clashes"].get<int>(), 1);
            const auto program = picture.program(p, std::nullopt);
            EXPECT_TRUE(program) << (program ? "" : program.error().display());
        }
    }
}

TEST(CharsReport, TheKeysTheInterfaceReads) {
    const CharsSetup setup{false, CharMode::multicolor, {0, 11, 12, 6}};
    IndexImage p = generated(setup, 10, 5, 3, 8);
    CharsPicture picture = picture_of(CharMode::multicolor, setup.shared, p, false, 4);
    // Set below what the picture uses, so that `show` has to add a warning of its own after the
    // one stored here.
    picture.limits.limit = 6;
    picture.outlined = {{2, 1}};
    picture.warnings = {"a note"};
    const json::Value r = picture.show(p).report;
    for (const char* key : {"kind", "mode", "max", "glyphs", "limit", "reserved", "over", "per_char", "shared",
                            "fallback", "cells", "lone", "changed", "clashes", "overflow", "warnings"})
        EXPECT_TRUE(r.contains(key)) << key;
    // Together with the loop above this pins the exact set: a key added to the report fails here
    // until it is listed too.
    EXPECT_EQ(r.size(), 16u);
    EXPECT_EQ(r["kind"], "chars");
    EXPECT_EQ(r["mode"], "multi");
    // Multicolour reads three shared colours, so the fourth of the setup, 6, stays out of the
    // report.
    EXPECT_EQ(r["shared"].dump(), "[0,11,12]");
    EXPECT_EQ(r["cells"].dump(), "[10,5]");
    EXPECT_EQ(r["changed"].dump(), "[[2,1]]");
    EXPECT_EQ(r["warnings"][0], "a note");
    EXPECT_EQ(r["warnings"][1], fmt::format("{} characters, over the limit of 6.", r["glyphs"].get<int>()));
    EXPECT_EQ(picture.background(), OptionalColor(0));
}

// The exports of a character picture open again, by the names they are given, as the same picture.
TEST(CharsExport, TheCharPadFileTheDataAndThePngOpenAgain) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm})
        for (const bool per_char : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (per_char ? " per_char" : ""));
            const CharsSetup setup{per_char, mode, {6, 11, 12, 5}};
            // 32 cells need at most 33 characters with the blank, so even the default number of
            // kinds fits an ECM charset. The picture holds only what its mode can show, which lets
            // the reopened pixels be compared with `p` itself.
            const IndexImage p = generated(setup, 8, 4, 23);
            Conversion c;
            Settings s;
            s.format = mode == CharMode::hires ? Format::hireschars : mode == CharMode::multicolor ? Format::mcchars : Format::ecmchars;
            s.w = p.w;
            s.h = p.h;
            s.chars.per_char = per_char;
            for (std::size_t k = 0; k < shared_color_count(mode); ++k) s.chars.colors[k] = setup.shared[k];
            c.settings = s.effective();
            c.pixels = p;
            c.palette = PALETTE;
            c.background = setup.shared[0];
            auto picture = std::make_shared<CharsPicture>(picture_of(mode, setup.shared, p, per_char));
            c.picture = picture;
            // The reference for the three raw exports, each a slice of it. In hires the charset is
            // bytes 0 to 2047, the codes 2048 to 2079 and the colours 2080 to 2111.
            const auto data = *picture->data(p);
            for (const std::string_view id : {"bin", "charpad", "png", "charset", "screen-map", "color-map"}) {
                SCOPED_TRACE(std::string(id));
                const auto bytes = export_picture(c, p, id, ExportOptions{});
                ASSERT_TRUE(bytes) << bytes.error().display();
                const std::size_t capacity = mode == CharMode::ecm ? 64 : 256, cells = 32;
                const auto slice = [&](std::size_t from, std::size_t n) {
                    return std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(from),
                                                     data.begin() + static_cast<std::ptrdiff_t>(from + n));
                };
                if (id == "charset") {
                    EXPECT_EQ(*bytes, slice(0, capacity * 8));
                }
                if (id == "screen-map") {
                    EXPECT_EQ(*bytes, slice(capacity * 8, cells));
                }
                if (id == "color-map") {
                    EXPECT_EQ(*bytes, slice(capacity * 8 + cells, cells));
                }
                // The raw slices have been compared byte for byte and aren't opened again.
                if (id != "bin" && id != "charpad" && id != "png") continue;
                // The opener is given this name along with the bytes, so the test uses the one the
                // export itself would choose.
                const std::string name = export_file_name(c, p, id, "pic", *bytes);
                const auto opened = open_picture_file(*bytes, name);
                ASSERT_TRUE(opened) << name << ": " << opened.error().display();
                EXPECT_EQ(opened->format, s.format) << name;
                EXPECT_EQ(opened->picture, p) << name;
                ASSERT_TRUE(opened->chars.has_value()) << name;
                for (std::size_t k = 0; k < shared_color_count(mode); ++k)
                    EXPECT_EQ(opened->chars->colors[k], OptionalColor(setup.shared[k])) << name << " colour " << k;
                // The PNG's note keeps the setting; CharPad's one colour a character reads as it in ECM, and
                // elsewhere only where two characters share a glyph, which these don't.
                if (id == "png") {
                    EXPECT_EQ(opened->chars->per_char, per_char) << name;
                }
                if (id == "charpad") {
                    EXPECT_EQ(opened->chars->per_char, mode == CharMode::ecm) << name;
                }
            }
        }
}

}  // namespace
}  // namespace kelvorin::core
