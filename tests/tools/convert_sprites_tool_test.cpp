// kelvorin-dev converts a photo-like picture to each bitmap-with-sprites format as a developer runs
// it: the data is as long as the report says, a timed plan has its processor use, and the sprite
// section, read here on its own, keeps to the machine's limits. Two formats give the same bytes on
// one worker and on eight.
#include "core/catalogue/catalogue.hpp"
#include "core/export/png/writer.hpp"
#include "core/koalaspr/records.hpp"
#include "tests/core/convert/source_pictures.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/scoped_env.hpp"
#include "tests/core/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using testing::run_tool;

// The photo fixture as the PNG the tool reads.
std::string write_photo(const testing::TempFolder& folder) {
    const SourcePicture photo = testing_pictures::photo(320, 200);
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < photo.rgba.size(); i += 4) rgb.insert(rgb.end(), &photo.rgba[i], &photo.rgba[i] + 3);
    const auto png = write_png_with_note(photo.w, photo.h, rgb, std::nullopt, std::nullopt);
    EXPECT_TRUE(png);
    const std::string path = folder / "photo.png";
    testing::put_file(path, std::string(png->begin(), png->end()));
    return path;
}

struct Converted {
    std::string data;
    nlohmann::json report;
};

Converted convert(const testing::TempFolder& folder, const std::string& source, Format format) {
    const std::string name(format.name());
    const std::string data = folder / (name + ".bin"), report = folder / (name + ".json");
    const auto run = run_tool({KELVORIN_DEV, "convert", source, "-o", folder / (name + ".png"), "--format", name,
                               "--quality", "fast", "--data", data, "--report", report},
                              folder);
    EXPECT_TRUE(run.ok()) << name << ": " << run.err;
    if (!run.ok()) return {};
    return {testing::file_text(data), nlohmann::json::parse(testing::file_text(report))["report"]};
}

struct SectionSprite {
    int x = 0, y = 0;
};

// The sprite section after the bitmap: $D025, $D026, the count, six bytes a sprite (X low, X high,
// Y, own colour, flags, hardware sprite) and a 64-byte block each. Positions back on the canvas.
std::vector<SectionSprite> read_sprite_section(const std::string& data, std::size_t bitmap_bytes,
                                               const CanvasGeometry& canvas) {
    std::vector<SectionSprite> out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data.at(i))); };
    const std::size_t count = byte(bitmap_bytes + 2);
    EXPECT_EQ(data.size(), bitmap_bytes + 3 + 70 * count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = bitmap_bytes + 3 + 6 * k;
        int x = static_cast<int>(byte(at) | byte(at + 1) << 8) - 24 + static_cast<int>(canvas.bitmap_x);
        // A sprite left of the window has its X register wrapped: 504 X positions on PAL, 512 on NTSC.
        if (x >= static_cast<int>(canvas.w)) x -= canvas.ntsc ? 512 : 504;
        const int y = static_cast<int>(byte(at + 2) | (byte(at + 4) & 4) << 6) + 1 - static_cast<int>(canvas.first_line);
        out.push_back({x, y});
    }
    return out;
}

TEST(ConvertSpritesTool, EachFormatsDataKeepsToTheMachinesLimits) {
    testing::TempFolder folder;
    const std::string source = write_photo(folder);
    for (std::size_t i = 0; i < Format::count(); ++i) {
        const Format format = *Format::from_index(i);
        const FormatInfo& info = describe_format(format);
        if (info.family != FormatFamily::bitmap_sprites) continue;
        SCOPED_TRACE(std::string(format.name()));
        const Converted c = convert(folder, source, format);
        ASSERT_FALSE(c.data.empty());
        EXPECT_EQ(c.data.size(), c.report["bytes"].get<std::size_t>());
        EXPECT_TRUE(c.report["timed"].get<bool>());
        EXPECT_EQ(c.report["frame_use"].is_null(), !c.report["timed"].get<bool>());

        const CanvasGeometry canvas = canvas_geometry(format);
        const std::size_t bitmap_bytes = info.bitmap == BitmapMode::hires ? 9000 : 10001;
        const std::vector<SectionSprite> sprites = read_sprite_section(c.data, bitmap_bytes, canvas);
        EXPECT_LE(sprites.size(), 64u);
        EXPECT_GT(sprites.size(), 0u);  // the photo gives them work
        std::vector<int> on_line(canvas.h, 0);
        for (const SectionSprite& s : sprites) {
            EXPECT_EQ(s.x % 2, 0) << s.x;
            EXPECT_TRUE(s.x >= 0 && s.x + 24 <= static_cast<int>(canvas.w) && s.y >= 0 &&
                        s.y + 21 <= static_cast<int>(canvas.h))
                << s.x << ", " << s.y;
            for (int y = std::max(s.y, 0); y < std::min(s.y + 21, static_cast<int>(canvas.h)); ++y) ++on_line[y];
        }
        for (std::size_t y = 0; y < canvas.h; ++y) {
            EXPECT_LE(on_line[y], 8) << "line " << y;
            // With the side borders open a badline leaves time for two sprites on PAL, three on NTSC.
            const bool badline = y >= canvas.bitmap_y && y < canvas.bitmap_y + 200 && (y - canvas.bitmap_y) % 8 == 0;
            if (canvas.side_borders() && badline) {
                EXPECT_LE(on_line[y], canvas.ntsc ? 3 : 2) << "badline " << y;
            }
        }
    }
}

TEST(ConvertSpritesTool, TheSameDataOnOneWorkerAndOnEight) {
    testing::TempFolder folder;
    const std::string source = write_photo(folder);
    for (const Format format : {Format::koalaspr, Format::hiresfull}) {
        SCOPED_TRACE(std::string(format.name()));
        std::vector<std::string> data;
        for (const char* threads : {"1", "8"}) {
            const testing::ScopedEnv workers("KELVORIN_THREADS", threads);
            data.push_back(convert(folder, source, format).data);
        }
        EXPECT_FALSE(data[0].empty());
        EXPECT_EQ(data[0], data[1]);
    }
}

}  // namespace
}  // namespace kelvorin::core
