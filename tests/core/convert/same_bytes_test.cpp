// Every format that converts, under a handful of dither methods at both qualities, gives the bytes
// it gave when these hashes were taken: the C64 data (the indexed pixels where the format has no
// data encoder) and the rendering (the picture as shown with its clashing cells and report, and
// the conversion's target, edges, note and background). A change to the engine's shape must not
// move a single byte; a change that means to must say so by updating this table.
#include "core/formats/table.hpp"
#include "core/formats/painted.hpp"
#include "core/convert/plain_picture.hpp"
#include "core/convert/prepare.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <string_view>
#include <tuple>

namespace kelvorin::core {
namespace {

// FNV-1a, 64 bits.
class Hash {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    }
    void number(std::uint64_t v) { bytes(&v, sizeof v); }
    void text(std::string_view t) {
        number(t.size());
        bytes(t.data(), t.size());
    }
    void floats(std::span<const float> values) {
        for (const float f : values) number(std::bit_cast<std::uint32_t>(f));
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// A deterministic noise byte for a pixel.
std::uint32_t noise(std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu;
    v ^= v >> 15;
    v *= 0x2c1b3c6du;
    v ^= v >> 12;
    return v;
}

SourcePicture picture_of(std::uint32_t w, std::uint32_t h,
                         const std::function<std::array<std::uint8_t, 3>(std::uint32_t, std::uint32_t)>& pixel) {
    return testing_pictures::generated(w, h, [&](std::uint32_t x, std::uint32_t y) {
        const auto c = pixel(x, y);
        return std::array<std::uint8_t, 4>{c[0], c[1], c[2], 255};
    });
}

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A photo-like picture: smooth colour gradients with a little noise on them.
SourcePicture gradient() {
    return picture_of(240, 150, [](std::uint32_t x, std::uint32_t y) {
        const int n = static_cast<int>(noise(x, y) % 25) - 12;
        return std::array<std::uint8_t, 3>{clamp_byte(static_cast<int>(x) + n),
                                           clamp_byte(static_cast<int>(y * 17 / 10) + n),
                                           clamp_byte(255 - static_cast<int>((x + y) / 2) + n)};
    });
}

// Four flat areas of clear colours, so whole cells hold one or two colours.
SourcePicture flat_areas() {
    return picture_of(200, 125, [](std::uint32_t x, std::uint32_t y) {
        if (y < 40) return std::array<std::uint8_t, 3>{40, 60, 200};
        if (x < 70) return std::array<std::uint8_t, 3>{220, 200, 60};
        if (x < 140) return std::array<std::uint8_t, 3>{128, 128, 128};
        return std::array<std::uint8_t, 3>{150, 40, 40};
    });
}

// A slanted hard edge between a dark and a light side, each with a soft ramp.
SourcePicture hard_edge() {
    return picture_of(160, 100, [](std::uint32_t x, std::uint32_t y) {
        const bool light = 2 * x > y + 60;
        const auto ramp = static_cast<int>(y);
        return light ? std::array<std::uint8_t, 3>{clamp_byte(230 - ramp / 2), clamp_byte(210 - ramp), 180}
                     : std::array<std::uint8_t, 3>{20, clamp_byte(30 + ramp / 2), clamp_byte(60 + ramp)};
    });
}

const SourcePicture& picture(std::string_view name) {
    static const SourcePicture g = gradient(), f = flat_areas(), e = hard_edge();
    if (name == "gradient") return g;
    if (name == "flat") return f;
    return e;
}

// One conversion: a format (with "@48" for the 48 MHz clock), a picture ("none" for the matte
// canvas), a dither method and a quality; `extra` names a settings variant.
struct Case {
    std::string_view format;
    std::string_view picture;
    std::string_view method;
    std::string_view quality;
    std::string_view extra;
    std::uint64_t data;
    std::uint64_t render;
};

Settings settings_of(const Case& c) {
    Settings s;
    const std::string_view name = c.format.substr(0, c.format.find('@'));
    s.format = *Format::from_name(name);
    s.w = describe_format(s.format).w;
    s.h = describe_format(s.format).h;
    if (c.format.ends_with("@48")) s.clock = Clock::mhz48;
    s.dither.method = *DitherMethod::from_name(c.method);
    s.quality = *Quality::from_name(c.quality);
    if (c.extra == "majority") s.frame.filter = ResampleFilter::majority;
    if (c.extra == "edges") {
        s.edges.protect = 0.6f;
        s.edges.grow = 1;
    }
    if (c.extra == "reserve") s.cells.reserve = 6;
    if (c.extra == "background") s.cells.bg = 0;
    if (c.extra == "allowed")
        for (const std::size_t i : {2u, 4u, 8u, 10u, 13u}) s.allowed[i] = false;
    if (c.extra == "lines") {
        s.lines.bg.assign(200, std::nullopt);
        for (std::size_t y = 0; y < 200; y += 3) s.lines.bg[y] = static_cast<ColorNumber>(y / 13 % 16);
        s.lines.border.assign(200, std::nullopt);
        s.lines.border[10] = 5;
    }
    if (c.extra == "fit") s.frame.mode = FrameMode::fit;
    if (c.extra == "manual") s.sprites.auto_ = false;
    if (c.extra == "charset") {
        s.ecm.mode = EcmMode::charset;
        s.ecm.limit = 120;
    }
    if (c.extra == "turned") {
        s.frame.rotate = 30;
        s.frame.mode = FrameMode::fit;
    }
    if (c.extra == "loose") {
        s.ecm.reduce = false;
        s.ecm.clean = false;
    }
    if (c.extra == "reserved") {
        s.ecm.reserved = 7;
        s.ecm.limit = 30;
        s.ecm.cut = 0.3f;
    }
    if (c.extra == "per_char") s.chars.per_char = true;
    if (c.extra == "limit") {
        s.chars.limit = 40;
        s.chars.reserved = 8;
    }
    if (c.extra == "colors") s.chars.colors = {6, 14, std::nullopt, 1};
    if (c.extra == "c64c") s.scpu.vic = VicModel::c64c;
    return s.effective();
}

void hash_image(Hash& hash, const IndexImage& image) {
    hash.number(image.w);
    hash.number(image.h);
    hash.bytes(image.data.data(), image.data.size());
}

// The C64 data the format's encoder makes today (a picture object of its own makes its own); the
// indexed pixels for the formats without one.
std::uint64_t data_hash(const Conversion& c) {
    Hash hash;
    const Settings& s = c.settings;
    std::vector<std::uint8_t> data;
    if (!picture_as<PlainPicture>(*c.picture)) {
        const auto own = c.picture->data(c.pixels);
        hash.text(own ? "data" : own.error().display());
        if (own) hash.bytes(own->data(), own->size());
        return hash.value();
    }
    switch (s.format) {
        case Format::hires16:
        case Format::hires16full:
        case Format::hires16pal: data = pack_nybble_columns(c.pixels); break;
        case Format::mixed: data = encode_mixed_data(c.pixels, s.mixed, s.clock == Clock::mhz48); break;
        case Format::hires240: data = pack_nybble_columns(squeeze_hires240_columns(c.pixels)); break;
        default: hash_image(hash, c.pixels); return hash.value();
    }
    hash.bytes(data.data(), data.size());
    return hash.value();
}

std::uint64_t render_hash(const Conversion& c) {
    Hash hash;
    const PictureView view = resolve_painted_pixels(c, nullptr);
    hash_image(hash, view.shown);
    for (const auto& cell : view.cells) {
        hash.number(cell[0]);
        hash.number(cell[1]);
    }
    hash.text(view.report.dump());
    hash.number(c.target.w);
    hash.number(c.target.h);
    for (const Rgb& p : c.target.data) hash.floats(std::array{p.r, p.g, p.b});
    hash.number(c.edges ? c.edges->size() + 1 : 0);
    if (c.edges) hash.bytes(c.edges->data(), c.edges->size());
    hash.text(c.note.value_or("(none)"));
    hash.number(c.background ? *c.background : 99);
    hash.floats(std::array{static_cast<float>(c.frame.x0), static_cast<float>(c.frame.y0),
                           static_cast<float>(c.frame.x1), static_cast<float>(c.frame.y1)});
    hash.number(c.source_size.w);
    hash.number(c.source_size.h);
    return hash.value();
}

// clang-format off
constexpr Case CASES[] = {
#include "tests/core/convert/same_bytes_cases.inc"
};
// clang-format on

// A format and a quality, so the slow cases run side by side.
using Group = std::tuple<std::string_view, std::string_view>;
class SameBytes : public ::testing::TestWithParam<Group> {};

TEST_P(SameBytes, EveryCaseHashesAsBefore) {
    std::size_t checked = 0;
    for (const Case& c : CASES) {
        if (Group{c.format, c.quality} != GetParam()) continue;
        ++checked;
        const Settings s = settings_of(c);
        std::optional<PreparedSource> source;
        if (c.picture != "none") {
            auto prepared = prepare_source(picture(c.picture), s, std::nullopt);
            ASSERT_TRUE(prepared);
            source = std::move(*prepared);
        }
        const auto converted = convert_picture(s, source ? &*source : nullptr);
        ASSERT_TRUE(converted) << converted.error().display();
        const std::uint64_t data = data_hash(*converted), render = render_hash(*converted);
        EXPECT_TRUE(data == c.data && render == c.render)
            << "now: " << fmt::format("{{\"{}\", \"{}\", \"{}\", \"{}\", \"{}\", 0x{:016x}, 0x{:016x}}},", c.format,
                                      c.picture, c.method, c.quality, c.extra, data, render);
    }
    EXPECT_GT(checked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SameBytes,
                         ::testing::Combine(::testing::Values<std::string_view>("hires", "koala", "hires16", "hires16full",
                                                              "hires16pal", "mixed", "mixed@48", "chunky160",
                                                              "chunky80", "hires240", "sprites", "ecm",
                                                              "hireschars", "mcchars", "ecmchars", "afli", "fli",
                                                              "hiresspr", "koalaspr", "hiresbdr", "koalafull",
                                                              "hiresfull-ntsc", "koalascpu",
                                                              "hiresfli", "koalafli"),
                                            ::testing::Values<std::string_view>("fast", "best")),
                         [](const auto& info) {
                             std::string name = fmt::format("{}_{}", std::get<0>(info.param), std::get<1>(info.param));
                             std::replace(name.begin(), name.end(), '@', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace kelvorin::core
