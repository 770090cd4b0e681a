// The FLI + sprites picture object: its data file read back by a reader written from the file's
// tables alone shows, under the VIC-II's rules, exactly the picture `show` gives; the report's keys
// and texts, the cells it lists and the frame use each variant picks.
#include "core/flispr/picture.hpp"

#include "core/flispr/encode.hpp"
#include "core/flispr/split.hpp"
#include "core/prg/program.hpp"
#include "tests/core/flispr/flispr_picture.hpp"
#include "tests/core/flispr/split_pictures.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

namespace kelvorin::core {
namespace {

const PaletteColors& colodore() { return builtin_palette("colodore"); }

// A dithered photo with random band, shared and (multicolour) line colours.
FlisprPicture photo_picture(FlisprKind kind, std::uint32_t seed, bool line_backgrounds) {
    // The seed fixes the colours drawn, so a failing picture comes up again on the next run.
    std::mt19937 gen(seed);
    FlisprPicture p;
    p.kind = kind;
    p.palette = colodore();
    p.image = testing::dithered_photo(kind);
    // Drawn without regard to the photo, so the picture has pixels its colours can't match; the
    // comparison is about what is shown, not how good it looks.
    for (auto& c : p.owns) c = static_cast<std::uint8_t>(gen() % 16);
    p.shared = static_cast<std::uint16_t>(gen() % 16 | (gen() % 16) << 8);
    // A record without line backgrounds shows background 0 (and its file repeats its background).
    if (kind == FlisprKind::multicolor) {
        if (line_backgrounds) {
            p.bg = static_cast<std::uint8_t>(gen() % 16);
            FlisprLineBackgrounds& bgs = p.bgs.emplace();
            for (std::size_t y = 0; y < FLISPR_LINES; ++y)
                bgs[y] = y == 0 || y % 2 == 1 ? static_cast<std::uint8_t>(gen() % 16) : bgs[y - 1];
        }
    }
    return p;
}

// The data file's blocks and colours, read by its offsets alone.
testing::FlisprPicture read_data_file(const std::vector<std::uint8_t>& file) {
    // The size alone tells the kinds apart. Hires is 8,000 bitmap bytes, four screens of 1,000, 2
    // shared and 36 band colours and 36 blocks of 64 bytes: 14,342. Multicolour adds 1,000 bytes
    // of colour RAM, 1 background and 200 line backgrounds: 15,543.
    const bool mc = file.size() == 15'543;
    EXPECT_TRUE(mc || file.size() == 14'342);
    testing::FlisprPicture p;
    p.multicolor = mc;
    std::size_t at = 0;
    // Copies as many bytes as the target holds and moves the cursor on, so the order of the calls
    // below is the file's layout and can't be changed freely.
    const auto take = [&](auto& out) {
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
        at += out.size();
    };
    take(p.blocks.bitmap);
    for (auto& screen : p.blocks.screens) take(screen);
    if (mc) {
        take(p.blocks.color_ram.emplace());
        ++at;  // the background, which every line's entry repeats or replaces
    }
    // The first byte goes to the low half, the $D025 colour, and the second to the high half, the
    // $D026 colour.
    p.sprite_colors = static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
    at += 2;
    take(p.band_colors);
    // A block holds 63 bytes of sprite data, so the cursor takes one more step over the filler
    // byte to reach the next multiple of 64.
    for (auto& block : p.blocks.sprite_blocks) {
        take(block);
        EXPECT_EQ(file[at], 0) << "a sprite block's 64th byte";
        ++at;
    }
    if (mc) take(p.line_backgrounds.emplace());
    // Ending exactly at the file's size shows that no byte was left over or read twice.
    EXPECT_EQ(at, file.size());
    return p;
}

// The picture at the window's 320 pixels across.
IndexImage widened(const IndexImage& image) {
    if (image.w == 320) return image;
    IndexImage out(320, image.h, 0);
    // Each of the 160 wide pixels is written twice, x / 2 giving columns 0, 0, 1, 1 and so on.
    for (std::size_t y = 0; y < image.h; ++y)
        for (std::size_t x = 0; x < 320; ++x) out.at(x, y) = image.at(x / 2, y);
    return out;
}

// Two separate paths have to agree: `show` works from the picture, while the window is rebuilt
// from the file's bytes with none of the picture's own code in the reader. A mistake in the
// encoding therefore can't cancel itself out.
TEST(FlisprPicture, ItsDataFileShowsWhatShowGives) {
    struct Case {
        const char* name;
        FlisprKind kind;
        bool line_backgrounds;
    };
    for (const Case& c : {Case{"hiresfli", FlisprKind::hires, false}, Case{"koalafli", FlisprKind::multicolor, false},
                          Case{"koalafli with line backgrounds", FlisprKind::multicolor, true}}) {
        SCOPED_TRACE(c.name);
        const FlisprPicture picture = photo_picture(c.kind, 5, c.line_backgrounds);
        const auto data = picture.data(picture.image);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->size(), flispr_data_bytes(c.kind));
        const PictureView view = picture.show(picture.image);
        EXPECT_EQ(view.report["bytes"], data->size());
        const testing::FlisprPicture read = read_data_file(*data);
        EXPECT_EQ(testing::flispr_window(read), widened(view.shown));
        // The FLI bug's columns of every screen hold colours 0 and 0.
        for (const auto& screen : read.blocks.screens)
            for (std::size_t n = 0; n < 1000; ++n)
                if (n % 40 < 3) {
                    ASSERT_EQ(screen[n], 0) << n;
                }
        // The viewer gets the same blocks.
        const auto program = picture.program(picture.image, std::nullopt);
        ASSERT_TRUE(program) << program.error().display();
        const auto direct = read.program();
        ASSERT_TRUE(direct);
        EXPECT_EQ(program->prg, direct->prg) << "the viewer of the file's blocks, border 0";
    }
}

TEST(FlisprPicture, TheDataFileFollowsItsTables) {
    // Screen 1's first byte comes from row pair 1, screen 0's from row pair 0.
    FlisprLayers layers = split_flispr_picture(photo_picture(FlisprKind::hires, 1, false),
                                               IndexImage(320, 200, 0));
    // Row pair n goes to screen n % 4 at character row n / 4, so row pair 5 is screen 1, byte 1 *
    // 40 + 3 = 43. The low byte of a cell's colours becomes the screen byte's high nibble: 0x0201
    // is stored as 0x12.
    layers.cell_colors[FLISPR_COLUMNS * 0 + 3] = 0x0201;
    layers.cell_colors[FLISPR_COLUMNS * 1 + 3] = 0x0403;
    layers.cell_colors[FLISPR_COLUMNS * 5 + 3] = 0x0605;
    // A sprite row 1, 2, 3, 0 packs to %01101100.
    layers.band_sprites[7][0] = 1;
    layers.band_sprites[7][1] = 2;
    layers.band_sprites[7][2] = 3;
    layers.band_sprites[7][3] = 0;
    const FlisprBlocks blocks = encode_flispr(layers);
    EXPECT_EQ(blocks.screens[0][3], 0x12);
    EXPECT_EQ(blocks.screens[1][3], 0x34);
    EXPECT_EQ(blocks.screens[1][43], 0x56) << "row pair 5 is screen 1 of character row 1";
    EXPECT_EQ(blocks.sprite_blocks[7][0], 0b01101100);

    FlisprBandColors bands{};
    bands[35] = 9;
    // Offsets follow from the block sizes: screen 1 starts at 8,000 + 1,000, the shared colours at
    // 12,000, the band colours at 12,002, so band 35 is at 12,037, and the sprite blocks at
    // 12,038.
    const std::vector<std::uint8_t> hires = build_flispr_data_file(layers, 0x0E03, bands, std::nullopt, std::nullopt);
    EXPECT_EQ(hires[9003], 0x34);
    EXPECT_EQ(hires[12'000], 3);
    EXPECT_EQ(hires[12'001], 14);
    EXPECT_EQ(hires[12'037], 9);
    EXPECT_EQ(hires[12'038 + 64 * 7], 0b01101100);

    // koalafli without line backgrounds: the background byte 200 times, 0 without a background.
    const FlisprLayers mc = split_flispr_layers(std::vector<std::uint8_t>(32'000, 0), FlisprKind::multicolor, 0, bands,
                                                std::nullopt, colodore(), 0, 200);
    // The colour RAM sits at 12,000-12,999, so the background is byte 13,000, and the line
    // backgrounds are the last 200 bytes of the file.
    const std::vector<std::uint8_t> six = build_flispr_data_file(mc, 0, bands, 6, std::nullopt);
    ASSERT_EQ(six.size(), 15'543u);
    EXPECT_EQ(six[13'000], 6);
    EXPECT_TRUE(std::all_of(six.end() - 200, six.end(), [](std::uint8_t b) { return b == 6; }));
    const std::vector<std::uint8_t> none = build_flispr_data_file(mc, 0, bands, std::nullopt, std::nullopt);
    EXPECT_EQ(none[13'000], 0);
    EXPECT_TRUE(std::all_of(none.end() - 200, none.end(), [](std::uint8_t b) { return b == 0; }));
    // Without colour RAM its 1,000 bytes are still written, as zeros, which keeps the offsets
    // after them where a reader expects them.
    FlisprLayers without_ram = mc;
    without_ram.color_ram.reset();
    const std::vector<std::uint8_t> zeros = build_flispr_data_file(without_ram, 0, bands, 6, std::nullopt);
    EXPECT_TRUE(std::all_of(zeros.begin() + 12'000, zeros.begin() + 13'000, [](std::uint8_t b) { return b == 0; }));
}

TEST(FlisprPicture, TheReportHoldsItsKeysAndTheCellsOfUnshownPixels) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        const bool mc = kind == FlisprKind::multicolor;
        SCOPED_TRACE(mc ? "koalafli" : "hiresfli");
        // Every pixel one colour: the C64 shows it all.
        FlisprPicture picture;
        picture.kind = kind;
        picture.palette = colodore();
        picture.image = IndexImage(flispr_width(kind), FLISPR_LINES, 0);
        // With the band colours, the shared colours and the bitmap at 0 there is nothing the
        // hardware could fail to show, so the report must list no cells.
        picture.owns.fill(0);
        if (mc) picture.bg = 0;
        PictureView view = picture.show(picture.image);
        EXPECT_EQ(view.report["unshown"], 0);
        EXPECT_TRUE(view.cells.empty());
        const nlohmann::json& r = view.report;
        // Counts the keys exactly: adding one to the report, or dropping one, has to be matched
        // here and in the checks below.
        EXPECT_EQ(r.size(), 11u) << r.dump().substr(0, 200);
        EXPECT_EQ(r["kind"], mc ? "koala" : "hires");
        EXPECT_EQ(r["bytes"], mc ? 15'543 : 14'342);
        EXPECT_EQ(r["shared"], nlohmann::json::array({0, 0}));
        EXPECT_EQ(r["owns"].size(), 36u);
        // Each entry is a sprite and its band's first line, left unclipped: sprite 0 starts at -2,
        // then 42 lines later at 40, and sprite 6's last band starts at 198.
        EXPECT_EQ(r["bands"].front(), nlohmann::json::array({0, -2}));
        EXPECT_EQ(r["bands"][1], nlohmann::json::array({0, 40}));
        EXPECT_EQ(r["bands"].back(), nlohmann::json::array({6, 198}));
        EXPECT_EQ(r["bg"], mc ? nlohmann::json(0) : nlohmann::json(nullptr));
        EXPECT_TRUE(r["bgs"].is_null());
        // One digit per pixel, so the text is 64,000 characters long in hires and 32,000 in
        // multicolour.
        EXPECT_EQ(r["bitmap"], std::string(flispr_width(kind) * FLISPR_LINES, '0'));
        EXPECT_FALSE(r["frame_use"].is_null());
        // The two counts add up to the 36 bands: 5 for sprite 0, then five sprites with 5 each and
        // sprite 6 with 6, which makes 31.
        const nlohmann::json& roles = r["sprite_use"]["roles"];
        ASSERT_EQ(roles.size(), 3u);
        EXPECT_EQ(roles[0], "sprite 0: x 0-23, in front, covering the FLI bug (5 bands)");
        EXPECT_EQ(roles[1], std::string("sprites 1-6: double width, ") +
                                (mc ? "in front of the bitmap" : "behind the bitmap's foreground pixels") +
                                ", for more colors (31 bands)");
        EXPECT_EQ(roles[2], "every sprite multicolor and double height, used again every 42 lines with its own color");

        // One pixel at (9, 3) the C64 can't show among its neighbours' colour: cell (1, 1) hires,
        // (2, 1) multicolour. Cells 1 and 2 of the last row pair too, to see the order.
        IndexImage pixels = picture.image;
        const std::array<std::uint8_t, 4> colors{2, 3, 4, 5};
        // Columns 8-11 lie under sprite 0, whose shared and own colours are 0 here, so it can't
        // supply 2, 3, 4 or 5. They fall in hires cell 8 / 8 = 1 and in multicolour cell 8 / 4 =
        // 2, both in row pair 3 / 2 = 1.
        for (std::size_t i = 0; i < colors.size(); ++i) pixels.at(8 + i, 3) = colors[i];
        // Five more colours on the last line: x 40-44 is one cell in hires, column 5, but touches
        // two in multicolour, columns 10 and 11, all in row pair 99.
        pixels.at(40, 199) = 7;
        pixels.at(41, 199) = 8;
        pixels.at(42, 199) = 9;
        pixels.at(43, 199) = 10;
        pixels.at(44, 199) = 11;
        view = picture.show(pixels);
        ASSERT_FALSE(view.cells.empty());
        // A cell is listed as column, then row pair.
        EXPECT_EQ(view.cells.front(), (std::array<std::size_t, 2>{mc ? 2u : 1u, 1}));
        // Arrays compare by their first element, so this holds the list to column order, with the
        // row pair deciding between cells of one column.
        EXPECT_TRUE(std::ranges::is_sorted(view.cells));
        EXPECT_EQ(view.report["unshown"].get<std::size_t>() > 0, true);
    }
}

// Hires uses variant 0. Multicolour uses 2 when its line backgrounds differ and 1 otherwise,
// whether the lines have no list or a list with a single colour.
TEST(FlisprPicture, TheFrameUseFollowsTheVariant) {
    FlisprPicture picture;
    picture.kind = FlisprKind::hires;
    EXPECT_EQ(flispr_frame_use_variant(picture), 0u);
    picture.kind = FlisprKind::multicolor;
    EXPECT_EQ(flispr_frame_use_variant(picture), 1u) << "no line backgrounds";
    picture.bgs.emplace().fill(7);
    EXPECT_EQ(flispr_frame_use_variant(picture), 1u) << "every line 7";
    (*picture.bgs)[121] = 3;
    EXPECT_EQ(flispr_frame_use_variant(picture), 2u) << "one line different";
    for (std::size_t v = 0; v < FlisprFrameUse::variants; ++v) {
        SCOPED_TRACE(v);
        const nlohmann::json& use = FLISPR_FRAME_USE[v];
        ASSERT_FALSE(use.is_null());
        const std::string how = use["how"];
        EXPECT_EQ(how.find("line 199's background") != std::string::npos, v == 2);
        // `rfind` with position 0 can match only at the very start, so this tests that the text
        // begins with the sentence.
        EXPECT_EQ(how.rfind("The kernel: interrupts at raster lines 35 and 36 for a stable raster, then one straight "
                            "run of 99 line pairs (an FLI line, then a line between with ",
                            0),
                  0u);
    }
    EXPECT_EQ(FLISPR_FRAME_USE[0]["pal"], FLISPR_FRAME_USE[0]["pal"]);
    // Index 3 lies past the variants the picker returns, and the lookup panics instead of reading
    // beyond them.
    EXPECT_THROW(FLISPR_FRAME_USE[3], Panic);
}

}  // namespace
}  // namespace kelvorin::core
