// The real machine as a judge: runs a viewer program in the VICE emulator and compares what its
// screen shows, border included, with the screen the picture should give, in palette indices.
//
//   KELVORIN_NEED_VICE(vice);                                  // skips the test without VICE
//   const auto shot = vice.run(program->prg);                  // PAL unless a model is given
//   const IndexImage want = expected_screen(shown, {2, 1}, place_on_screen(format, w, h), border);
//   EXPECT_EQ(screen_diff(want, *shot), "");
//
// The emulator is the vice-shot script named by the KELVORIN_TEST_VICE environment variable
// (scripts/test sets it to the vice-shot beside the checkout or on PATH). Its screenshots hold only the 16 colours of its
// palette, which `vice-shot --print-palette` lists; any other colour is a failure, never a guess.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/image.hpp"
#include "core/source/source.hpp"
#include "tests/core/run_tool.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

// The machines vice-shot emulates: the 6569, 6567R8, 6567R56A and 6572 C64s, and a PAL and an
// NTSC C64 with a SuperCPU.
enum class ViceModel { pal, ntsc, old_ntsc, drean, scpu, scpu_ntsc };

// What the emulator's screenshot covers: its size, the raster line of its top row, and the column
// of the standard 320-pixel window's left edge.
struct ViceFrame {
    std::size_t w = 384;
    std::size_t h = 272;
    std::size_t first_line = 16;
    std::size_t window_x = 32;
};

inline ViceFrame vice_frame(ViceModel model) {
    if (model == ViceModel::ntsc || model == ViceModel::old_ntsc || model == ViceModel::scpu_ntsc)
        return {384, 247, 28, 32};
    return {};
}

class Vice {
public:
    // The emulator named by KELVORIN_TEST_VICE, or nothing when the variable is unset or empty.
    static std::optional<Vice> from_environment() {
        const char* path = std::getenv("KELVORIN_TEST_VICE");
        if (path == nullptr || *path == '\0') return std::nullopt;
        return Vice(path);
    }

    // Runs the PRG for `frames` frames after it starts and gives the visible screen as palette
    // indices, or what went wrong. `emulator_options` go to the emulator as they are
    // ({"-VICIImodel", "6569"}: a chip without the newer one's grey dot at colour writes).
    std::expected<IndexImage, std::string> run(std::span<const std::uint8_t> prg, ViceModel model = ViceModel::pal,
                                               unsigned frames = 150,
                                               const std::vector<std::string>& emulator_options = {}) const {
        TempFolder scratch;
        const auto palette = read_palette(scratch);
        if (!palette) return std::unexpected(palette.error());
        put_file(scratch / "program.prg", std::string(prg.begin(), prg.end()));
        std::vector<std::string> argv{script_, scratch / "program.prg", scratch / "screen.png", "--frames",
                                      std::to_string(frames)};
        if (model == ViceModel::ntsc || model == ViceModel::scpu_ntsc) argv.push_back("--ntsc");
        if (model == ViceModel::old_ntsc) argv.push_back("--old-ntsc");
        if (model == ViceModel::drean) argv.push_back("--drean");
        if (model == ViceModel::scpu || model == ViceModel::scpu_ntsc) argv.push_back("--scpu");
        if (!emulator_options.empty()) {
            argv.push_back("--");
            argv.insert(argv.end(), emulator_options.begin(), emulator_options.end());
        }
        const ToolRun shot = run_tool(argv, scratch);
        if (!shot.ok()) return std::unexpected("vice-shot failed: " + shot.out + shot.err);
        const std::string png = file_text(scratch / "screen.png");
        const auto picture =
            SourcePicture::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
        if (!picture) return std::unexpected("the screenshot: " + picture.error().display());
        const ViceFrame frame = vice_frame(model);
        if (picture->w != frame.w || picture->h != frame.h)
            return std::unexpected("the screenshot is " + std::to_string(picture->w) + " x " +
                                   std::to_string(picture->h) + ", not " + std::to_string(frame.w) + " x " +
                                   std::to_string(frame.h));
        IndexImage screen(frame.w, frame.h, 0);
        for (std::size_t i = 0; i < frame.w * frame.h; ++i) {
            const std::array<std::uint8_t, 3> rgb{picture->rgba[4 * i], picture->rgba[4 * i + 1],
                                                  picture->rgba[4 * i + 2]};
            std::size_t c = 0;
            while (c < 16 && (*palette)[c] != rgb) ++c;
            if (c == 16)
                return std::unexpected("the screenshot's pixel (" + std::to_string(i % frame.w) + ", " +
                                       std::to_string(i / frame.w) + ") is no palette colour");
            screen.data[i] = static_cast<std::uint8_t>(c);
        }
        return screen;
    }

private:
    explicit Vice(std::string script) : script_(std::move(script)) {}

    using Palette = std::array<std::array<std::uint8_t, 3>, 16>;

    std::expected<Palette, std::string> read_palette(const TempFolder& scratch) const {
        const ToolRun listed = run_tool({script_, "--print-palette"}, scratch);
        if (!listed.ok()) return std::unexpected("vice-shot --print-palette failed: " + listed.err);
        std::istringstream lines(listed.out);
        Palette palette{};
        for (auto& colour : palette) {
            unsigned r = 0, g = 0, b = 0;
            if (!(lines >> std::hex >> r >> g >> b)) return std::unexpected("vice-shot listed fewer than 16 colours");
            colour = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        }
        return palette;
    }

    std::string script_;
};

// Declares `vice` or skips the running test, saying why.
#define KELVORIN_NEED_VICE(vice)                                                                           \
    const auto vice##_found = ::kelvorin::core::testing::Vice::from_environment();                         \
    if (!vice##_found)                                                                                     \
        GTEST_SKIP() << "KELVORIN_TEST_VICE is unset: no emulator to run the program in (scripts/test "    \
                        "sets it to the vice-shot beside the checkout or on PATH)";                        \
    const ::kelvorin::core::testing::Vice& vice = *vice##_found

// The emulator's options that make its boot and RUN take the same time on every run: the random
// autostart delay off.
inline const std::vector<std::string> STEADY_AUTOSTART{"+autostart-delay-random"};

// With STEADY_AUTOSTART, a vice-shot frame count by which no program has started yet (the
// screen still shows BASIC's light blue border): about 25 frames are the boot and RUN on PAL, 35 on
// NTSC. A screen taken 10 frames later shows what a program shows within its first 10 frames.
inline unsigned frames_before_start(ViceModel model) {
    return model == ViceModel::ntsc || model == ViceModel::old_ntsc ? 30 : 20;
}
inline constexpr std::uint8_t BASIC_BORDER = 14;

// A placement at raster line `top`, `left` hires pixels right of the window's left edge, and nothing else.
inline ScreenPlacement placed_at(std::uint32_t top, std::int32_t left) {
    ScreenPlacement placed;
    placed.top = top;
    placed.left = left;
    return placed;
}

// The screen a picture should give: the border colour everywhere, and `shown` (one colour index a
// pixel of the format, each pixel.w x pixel.h screen pixels) with its first pixel where `placed`
// says: raster line placed.top, placed.left hires pixels right of the 320-pixel window's left edge.
inline IndexImage expected_screen(const IndexImage& shown, PixelShape pixel, const ScreenPlacement& placed,
                                  std::uint8_t border, ViceModel model = ViceModel::pal) {
    const ViceFrame frame = vice_frame(model);
    IndexImage screen(frame.w, frame.h, static_cast<std::uint8_t>(border & 0x0F));
    const auto top = static_cast<std::int64_t>(placed.top) - static_cast<std::int64_t>(frame.first_line);
    const auto left = static_cast<std::int64_t>(frame.window_x) + placed.left;
    for (std::size_t y = 0; y < shown.h * pixel.h; ++y)
        for (std::size_t x = 0; x < shown.w * pixel.w; ++x) {
            const std::int64_t sx = left + static_cast<std::int64_t>(x), sy = top + static_cast<std::int64_t>(y);
            if (sx < 0 || sy < 0 || sx >= static_cast<std::int64_t>(frame.w) ||
                sy >= static_cast<std::int64_t>(frame.h))
                continue;
            screen.data[static_cast<std::size_t>(sy) * frame.w + static_cast<std::size_t>(sx)] =
                static_cast<std::uint8_t>(shown.at(x / pixel.w, y / pixel.h) & 0x0F);
        }
    return screen;
}

// Empty when the screens are equal; else how many pixels differ, where, and the first few.
inline std::string screen_diff(const IndexImage& want, const IndexImage& got) {
    if (want.w != got.w || want.h != got.h)
        return "the screens differ in size: " + std::to_string(want.w) + " x " + std::to_string(want.h) + " and " +
               std::to_string(got.w) + " x " + std::to_string(got.h);
    std::size_t count = 0, x0 = want.w, y0 = want.h, x1 = 0, y1 = 0;
    std::string first;
    for (std::size_t y = 0; y < want.h; ++y)
        for (std::size_t x = 0; x < want.w; ++x) {
            const std::uint8_t a = want.at(x, y), b = got.at(x, y);
            if (a == b) continue;
            if (++count <= 8)
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") want " + std::to_string(a) + " got " +
                         std::to_string(b) + ";";
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, within (" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" +
           std::to_string(x1) + ", " + std::to_string(y1) + "):" + first;
}

}  // namespace kelvorin::core::testing
