#include "core/dither/diffusion.hpp"

#include "core/color/to_lab.hpp"
#include "core/dither/edges.hpp"
#include "core/error.hpp"
#include "core/parallel.hpp"
#include "tests/core/cells/photo.hpp"
#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

namespace kelvorin::core {
namespace {

float weight_sum(std::span<const DiffusionTap> taps) {
    return std::accumulate(taps.begin(), taps.end(), 0.0f, [](float s, const DiffusionTap& t) { return s + t.weight; });
}

std::vector<float> weights(const DiffusionKernel& kernel) {
    std::vector<float> out;
    for (const DiffusionTap& tap : *kernel.taps) out.push_back(tap.weight);
    return out;
}

// One tap straight ahead with the whole error, to watch where the error goes.
DiffusionKernel ahead_kernel(bool wide = false) {
    return {std::make_shared<const std::vector<DiffusionTap>>(std::vector<DiffusionTap>{{1, 0, 1.0f}}), nullptr, 0.0f,
            wide};
}

Dither with_method(DitherMethod method, DitherPattern pattern = DitherPattern::off) {
    Dither d;
    d.method = method;
    d.pattern = pattern;
    return d;
}

TEST(StoredDiffusionTaps, PublishedKernels) {
    const auto fs = stored_diffusion_taps(DitherMethod::floyd);
    ASSERT_EQ(fs.size(), 4u);
    const DiffusionTap expected[] = {{1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fs[i].dx, expected[i].dx);
        EXPECT_EQ(fs[i].dy, expected[i].dy);
        EXPECT_EQ(fs[i].weight, expected[i].weight);
    }
    const struct {
        DitherMethod method;
        std::size_t taps;
        float first, sum;
    } table[] = {
        {DitherMethod::atkinson, 6, 1.0f / 8, 0.75f}, {DitherMethod::sierra, 3, 1.0f / 2, 1.0f},
        {DitherMethod::jjn, 12, 7.0f / 48, 1.0f},     {DitherMethod::stucki, 12, 8.0f / 42, 1.0f},
        {DitherMethod::burkes, 7, 8.0f / 32, 1.0f},   {DitherMethod::sierra3, 10, 5.0f / 32, 1.0f},
        {DitherMethod::sierra2, 7, 4.0f / 16, 1.0f},
    };
    for (const auto& row : table) {
        const auto taps = stored_diffusion_taps(row.method.index());
        EXPECT_EQ(taps.size(), row.taps) << row.method.name();
        EXPECT_EQ(taps[0].weight, row.first) << row.method.name();
        EXPECT_NEAR(weight_sum(taps), row.sum, 1e-6f) << row.method.name();
    }
    for (std::uint8_t number : {0, 1, 6, 7, 15, 16, 200})
        EXPECT_EQ(stored_diffusion_taps(number).data(), fs.data()) << int(number);
}

TEST(BuildDiffusionKernel, SquarePixelsUseTheStoredTable) {
    const DiffusionKernel k = build_diffusion_kernel(DitherMethod::floyd, 1, 1);
    EXPECT_EQ(k.taps->data(), stored_diffusion_taps(DitherMethod::floyd).data());
    EXPECT_EQ(k.pattern_weight, 0.0f);
    EXPECT_FALSE(k.wide);
    EXPECT_EQ(k.matrix, nullptr);
}

TEST(BuildDiffusionKernel, FittedToWidePixels) {
    const DiffusionKernel k = build_diffusion_kernel(DitherMethod::floyd, 2, 1);
    const std::vector<float> fitted = weights(k);
    const float expected[] = {0.3173f, 0.1720f, 0.4533f, 0.0573f};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(fitted[i], expected[i], 5e-5f);
    EXPECT_EQ(k.pattern_weight, 0.6f);
    EXPECT_TRUE(k.wide);
    EXPECT_EQ(k.matrix, nullptr);
    EXPECT_EQ(build_diffusion_kernel(DitherMethod::floyd, 2, 1).taps, k.taps);  // shared from the cache

    const DiffusionKernel pattern = get_diffusion_kernel(with_method(DitherMethod::floyd, DitherPattern::bayer4), 2, 1);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(weights(pattern)[i], fitted[i] * 0.9f);
    EXPECT_EQ(pattern.pattern_weight, 1.0f);
    ASSERT_NE(pattern.matrix, nullptr);
    EXPECT_EQ(pattern.matrix->values,
              build_dither_matrix(DitherMethod::bayer4, 2, 1, WidePixels::diagonal).values);
    EXPECT_EQ(get_diffusion_kernel(with_method(DitherMethod::floyd, DitherPattern::bayer4), 2, 1).matrix,
              pattern.matrix);

    EXPECT_NEAR(weight_sum(*build_diffusion_kernel(DitherMethod::atkinson, 2, 1).taps), 0.75f, 1e-6f);
    EXPECT_FALSE(build_diffusion_kernel(DitherMethod::jjn, 1, 2).wide);
    EXPECT_EQ(get_diffusion_kernel(with_method(DitherMethod::jjn), 1, 1).taps->data(),
              stored_diffusion_taps(DitherMethod::jjn).data());
}

TEST(GetDiffusionKernel, PatternMatrixOnOtherWideShapesIsSquare) {
    const DiffusionKernel four = get_diffusion_kernel(with_method(DitherMethod::floyd, DitherPattern::bayer2), 4, 1);
    EXPECT_EQ(four.matrix->values, bayer_matrix(2).values);
    const DiffusionKernel blue = get_diffusion_kernel(with_method(DitherMethod::floyd, DitherPattern::blue), 4, 1);
    EXPECT_EQ(blue.matrix->values, blue_noise_wide_table().values);
}

TEST(DiffuseError, SerpentineRowsRunBack) {
    RgbImage picture(4, 2, Rgb{100, 100, 100});
    const std::vector<ColorMask> prepass(8, 0);
    const std::vector<ColorMask> masks(8, 1 << 0 | 1 << 1);
    for (bool serpentine : {false, true}) {
        const DiffusionOutput out = diffuse_error(picture, colodore_lab(), masks, std::nullopt, ahead_kernel(), 1.0f,
                                                  serpentine, false, prepass);
        const Lab lab = rgb_to_lab(picture.data[0]);
        const WorkColor source{lab.l, lab.a, lab.b};
        // The first pixel of a row receives nothing from its own row; row 0 always runs left to right.
        EXPECT_EQ(out.work[0], source);
        EXPECT_NE(out.work[3], source);
        EXPECT_EQ(out.work[serpentine ? 7 : 4], source);
        EXPECT_NE(out.work[serpentine ? 4 : 7], source);
    }
}

TEST(DiffuseError, EdgePixelsNeitherGiveNorReceive) {
    RgbImage picture(4, 1, Rgb{100, 100, 100});
    const std::vector<ColorMask> prepass(4, 0);
    const std::vector<ColorMask> masks(4, 1 << 0 | 1 << 1);
    const std::vector<std::uint8_t> edges{0, 1, 0, 0};
    const DiffusionOutput out =
        diffuse_error(picture, colodore_lab(), masks, edges, ahead_kernel(), 1.0f, false, false, prepass);
    EXPECT_EQ(out.work[1], out.work[0]);  // received nothing
    EXPECT_EQ(out.work[2], out.work[0]);  // nothing came from the edge pixel
    EXPECT_NE(out.work[3], out.work[0]);
    EXPECT_EQ(out.indices[1], nearest_allowed_color(rgb_to_lab(picture.data[1]), masks[1], colodore_lab()));
}

TEST(DiffuseError, SameCellGetsTheRelaxedErrorOthersTheStrict) {
    // Red inside the lightness range of blue and yellow, but far out in a*: the clamps differ.
    RgbImage picture(2, 1, Rgb{255, 0, 0});
    const std::vector<ColorMask> prepass(2, 0);
    const ColorMask cell = 1 << 6 | 1 << 7;
    const DiffusionPalette palette(colodore_lab(), false);
    const WorkColor source{rgb_to_lab(picture.data[0]).l, rgb_to_lab(picture.data[0]).a, rgb_to_lab(picture.data[0]).b};
    const DiffusionChoice choice =
        clamp_color_lab(palette, source, LabBox::of_mask(cell, colodore_lab()), cell, colodore_lab(), 0, 0, source);
    ASSERT_NE(choice.strict_error, choice.relaxed_error);
    const auto received = [&](const std::vector<ColorMask>& masks, bool wide) {
        const auto out = diffuse_error(picture, colodore_lab(), masks, std::nullopt, ahead_kernel(wide), 1.0f, false,
                                       false, prepass);
        WorkColor error;
        for (std::size_t c = 0; c < 3; ++c) error[c] = out.work[1][c] - source[c];
        return error;
    };
    const auto near = [](const WorkColor& a, const WorkColor& b) {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 1e-3f) return false;
        return true;
    };
    EXPECT_TRUE(near(received({cell, cell}, false), choice.relaxed_error));
    EXPECT_TRUE(near(received({cell, cell | 1}, false), choice.strict_error));
    EXPECT_TRUE(near(received({cell, cell}, true), choice.strict_error));
}

// A row of eight pixels in a cell of dark and light grey, 2 L* from one of them, runs up the error
// it never spends (all eight take the nearer grey); what the next cell receives depends on whether
// it holds a colour between the two greys, which would spend it all at once.
TEST(DiffuseError, ErrorACellCannotSpendIsNotDumpedIntoACellThatWould) {
    const LabPalette& lab = colodore_lab();
    const ColorMask greys = 1 << 11 | 1 << 15;
    const std::vector<ColorMask> prepass(9, 0);
    const struct {
        const char* name;
        float source_l;
        std::uint8_t taken;
        ColorMask next_cell;
        float carried;  // the lightness error the next cell's first pixel receives, in own errors
    } cases[] = {
        {"above dark grey, grey between", lab[11].l + 2, 11, 1 << 11 | 1 << 12 | 1 << 15, 3},
        {"below light grey, grey between", lab[15].l - 2, 15, 1 << 12 | 1 << 15, 3},
        {"above dark grey, only white added", lab[11].l + 2, 11, greys | 1 << 1, 8},
        {"above dark grey, the same cell", lab[11].l + 2, 11, greys, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage picture(9, 1, lab_to_rgb(Lab{c.source_l, 0, 0}));
        std::vector<ColorMask> masks(9, greys);
        masks[8] = c.next_cell;
        const DiffusionOutput out =
            diffuse_error(picture, lab, masks, std::nullopt, ahead_kernel(), 1.0f, false, false, prepass);
        const float source = rgb_to_lab(picture.data[0]).l, own = source - lab[c.taken].l;
        for (std::size_t x = 0; x < 8; ++x) EXPECT_EQ(out.indices[x], c.taken) << x;
        EXPECT_NEAR(out.work[8][0] - source, c.carried * own, 1e-3f);
    }
}

// A flat dark grey a third of the way from black to dark grey in linear light, but above the two's
// midpoint in Lab: a first row handed error only from its left turned every other pixel dark grey
// and left the next row all black. Each row now draws about its share of dark grey, the first ones
// too.
TEST(DiffuseError, TheFirstRowsDrawTheirSourceAsTheRowsBelowThem) {
    const LabPalette& lab = colodore_lab();
    constexpr std::size_t w = 64, h = 16;
    const RgbImage picture(w, h, Rgb{40, 40, 40});
    const std::vector<ColorMask> masks(w * h, 1 << 0 | 1 << 11), prepass(w * h, 0);
    const float share = luminance_of_lightness(rgb_to_lab(picture.data[0]).l) / luminance_of_lightness(lab[11].l);
    ASSERT_GT(rgb_to_lab(picture.data[0]).l, (lab[0].l + lab[11].l) / 2);
    ASSERT_LT(share, 1.0f / 3);
    const DiffusionOutput out = diffuse_error(picture, lab, masks, std::nullopt,
                                              build_diffusion_kernel(DitherMethod::floyd, 1, 1), 1.0f, true, true,
                                              prepass);
    for (std::size_t y = 0; y < h; ++y) {
        const auto row = std::span(out.indices).subspan(y * w, w);
        const auto dark_grey = static_cast<float>(std::ranges::count(row, 11)) / static_cast<float>(w);
        EXPECT_NEAR(dark_grey, share, 0.1f) << "row " << y;
    }
}

// A picture whose masks arrive a band of rows at a time is dithered as it is under the whole masks,
// whatever the band's height (one row, a part of the picture, all of it and more), the kernel's
// reach below (one row, two), its pattern, its direction, the number of workers, linear light or
// not, and with its Lab found band by band with the masks or not given. Every other band's masks
// come late, so that the scan catches up with them; a mask read before its band arrived would be
// no colour at all, and a Lab read before it a black pixel.
TEST(DiffuseErrorInBands, GivesTheWholeMasksPicture) {
    constexpr std::size_t w = 24, h = 13;
    std::mt19937 random(5);
    RgbImage picture(w, h);
    for (Rgb& p : picture.data)
        p = Rgb{float(random() % 256), float(random() % 256), float(random() % 256)};
    std::vector<ColorMask> masks(w * h);
    std::vector<std::uint8_t> edges(w * h, 0);
    for (std::size_t i = 0; i < w * h; ++i) {
        const std::size_t cell = i / w / 4 * 6 + i % w / 4;
        masks[i] = static_cast<ColorMask>(1u << cell % 16 | 1u << (cell * 7 + 3) % 16 | (cell % 3 == 0 ? 1u << 5 : 0u));
        edges[i] = i % 29 == 0;
    }
    const std::vector<ColorMask> prepass = diffusion_prepass(picture, colodore_lab(), masks);
    struct Kernel {
        const char* name;
        DiffusionKernel kernel;
    };
    const Kernel kernels[] = {
        {"floyd", build_diffusion_kernel(DitherMethod::floyd, 1, 1)},
        {"stucki", build_diffusion_kernel(DitherMethod::stucki, 1, 1)},
        {"wide atkinson with a pattern", get_diffusion_kernel(with_method(DitherMethod::atkinson, DitherPattern::bayer2), 2, 1)},
    };
    for (const Kernel& k : kernels)
        for (const bool serpentine : {false, true})
            for (const bool linear : {true, false}) {
                const DiffusionOutput whole = diffuse_error(picture, colodore_lab(), masks, edges, k.kernel, 0.9f,
                                                            serpentine, linear, prepass);
                for (const std::optional<std::size_t> workers :
                     {std::optional<std::size_t>(1), std::optional<std::size_t>(2), std::optional<std::size_t>()})
                    for (const std::size_t band_rows : {1u, 3u, 4u, 13u, 20u})
                        for (const bool lab_held : {false, true}) {
                            std::optional<ThreadCap> cap;
                            if (workers) cap.emplace(*workers);
                            std::vector<int> filled(h, 0);
                            std::vector<Lab> lab(lab_held ? w * h : 0, Lab{0, 0, 0});
                            const MasksOfBand fill = [&](std::size_t band, std::span<ColorMask> out) {
                                if (band % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
                                const std::size_t first = band * band_rows * w;
                                ASSERT_EQ(out.size(), (std::min(h, (band + 1) * band_rows) - band * band_rows) * w);
                                std::copy_n(masks.begin() + static_cast<std::ptrdiff_t>(first), out.size(),
                                            out.begin());
                                if (lab_held) find_lab(picture, first, first + out.size(), lab);
                                ++filled[band];
                            };
                            const DiffusionOutput banded =
                                diffuse_error_in_bands(picture, colodore_lab(), band_rows, fill, edges, k.kernel, 0.9f,
                                                       serpentine, linear, prepass, lab);
                            const std::string trace = std::string(k.name) + (serpentine ? " serpentine" : "") +
                                                      (linear ? " linear" : "") + (lab_held ? " Lab held" : "") +
                                                      ", " + std::to_string(workers.value_or(0)) +
                                                      " workers, bands of " + std::to_string(band_rows);
                            EXPECT_EQ(banded.indices, whole.indices) << trace;
                            EXPECT_EQ(banded.work, whole.work) << trace;
                            const std::size_t bands = (h + band_rows - 1) / band_rows;
                            for (std::size_t b = 0; b < h; ++b)
                                EXPECT_EQ(filled[b], b < bands ? 1 : 0) << trace << ", band " << b;
                        }
            }
}

// A band whose masks fail fails the whole picture; a band of no rows is a broken invariant.
TEST(DiffuseErrorInBands, ABandsFailureFailsThePicture) {
    const RgbImage picture(8, 8, Rgb{100, 100, 100});
    const std::vector<ColorMask> prepass(64, 0);
    const DiffusionKernel floyd = build_diffusion_kernel(DitherMethod::floyd, 1, 1);
    const MasksOfBand failing = [](std::size_t band, std::span<ColorMask> out) {
        if (band == 1) throw Panic("no masks");
        std::fill(out.begin(), out.end(), ColorMask{3});
    };
    EXPECT_THROW(diffuse_error_in_bands(picture, colodore_lab(), 2, failing, std::nullopt, floyd, 1.0f, true, true, prepass),
                 Panic);
    EXPECT_THROW(diffuse_error_in_bands(picture, colodore_lab(), 0, failing, std::nullopt, floyd, 1.0f, true, true, prepass),
                 Panic);
}

TEST(ClampColorLab, ErrorIsMeasuredFromTheBoxEdge) {
    const ColorMask greys = 1 << 11 | 1 << 12;  // L* about 31 and 51
    const LabBox box = LabBox::of_mask(greys, colodore_lab());
    const DiffusionPalette palette(colodore_lab(), false);
    const WorkColor bright{90, box.max_a, box.max_b};
    const DiffusionChoice choice = clamp_color_lab(palette, bright, box, greys, colodore_lab(), 0, 0, bright);
    EXPECT_EQ(choice.index, 12);
    EXPECT_EQ(choice.strict_error[0], box.max_l - colodore_lab()[12].l);
    const WorkColor mid{colodore_lab()[11].l + 1, 0, 0};
    EXPECT_EQ(clamp_color_lab(palette, mid, box, greys, colodore_lab(), 0, 0, mid).index, 11);
}

TEST(ErrorDiffusionColorMasks, FlatAreasNearOnePaletteColour) {
    const Lab near_grey{colodore_lab()[12].l + 1.5f, colodore_lab()[12].a, colodore_lab()[12].b};
    RgbImage picture(12, 12, lab_to_rgb(near_grey));
    picture.at(11, 11) = {255, 0, 0};
    const auto masks = error_diffusion_color_masks(picture, colodore_lab());
    EXPECT_EQ(masks[0], 1 << 12);
    EXPECT_EQ(masks[11 * 12 + 11], 0);  // the red pixel's box is not flat
    EXPECT_EQ(masks[7 * 12 + 7], 0);    // nor is any box that reaches it
    EXPECT_EQ(masks[6 * 12 + 6], 1 << 12);
    std::vector<std::uint8_t> skip(144, 0);
    skip[11 * 12 + 11] = 1;
    EXPECT_EQ(error_diffusion_color_masks(picture, colodore_lab(), skip)[7 * 12 + 7], 1 << 12);
    EXPECT_TRUE(error_diffusion_color_masks(RgbImage(0, 5), colodore_lab()).empty());
}

TEST(DitherErrorDiffusion, FlatAreasComeOutNoiseFree) {
    // A flat grey 2 L* above colour 12, that alone within 2.3: plain diffusion would scatter light grey in it.
    const Lab near_grey{colodore_lab()[12].l + 2.0f, colodore_lab()[12].a, colodore_lab()[12].b};
    const RgbImage picture(32, 32, lab_to_rgb(near_grey));
    const ColorMask three = 1 << 11 | 1 << 12 | 1 << 15;
    const ColorMask two = 1 << 12 | 1 << 15;
    const DiffusionKernel floyd = build_diffusion_kernel(DitherMethod::floyd, 1, 1);
    for (bool linear : {false, true}) {
        for (const auto& masks : {std::optional<std::vector<ColorMask>>(), std::optional(std::vector(1024, three))}) {
            const OptionalMasks view = masks ? OptionalMasks(*masks) : std::nullopt;
            const auto out = dither_error_diffusion(picture, colodore_lab(), view, std::nullopt, floyd, 1.0f, true, linear);
            EXPECT_EQ(std::ranges::count(out.indices, 12), 1024) << linear;
        }
        // Two-colour cells are never narrowed: the diffusion mixes in the light grey.
        const auto out = dither_error_diffusion(picture, colodore_lab(), std::vector(1024, two), std::nullopt, floyd,
                                                1.0f, true, linear);
        EXPECT_GT(std::ranges::count(out.indices, 15), 0) << linear;
        // Nor are they when other cells run the pre-pass: only the three-colour half stays clean.
        std::vector<ColorMask> halves(1024, three);
        for (std::size_t i = 0; i < 1024; ++i)
            if (i % 32 >= 16) halves[i] = two;
        const auto mixed = dither_error_diffusion(picture, colodore_lab(), halves, std::nullopt, floyd, 1.0f, true, linear);
        std::size_t light_left = 0, light_right = 0;
        for (std::size_t i = 0; i < 1024; ++i) (i % 32 < 16 ? light_left : light_right) += mixed.indices[i] == 15;
        EXPECT_EQ(light_left, 0u) << linear;
        EXPECT_GT(light_right, 0u) << linear;
    }
}

DiffusionKernel lightness_led(DiffusionKernel kernel) {
    kernel.lightness_led = true;
    return kernel;
}

// The same bits, sign of zero included.
bool same_bits(const DiffusionOutput& a, const DiffusionOutput& b) {
    return a.indices == b.indices && a.work.size() == b.work.size() &&
           std::memcmp(a.work.data(), b.work.data(), a.work.size() * sizeof(WorkColor)) == 0;
}

TEST(DitherErrorDiffusion, TheLabHeldDrawsWhatTheLabFoundDraws) {
    // A photo's fractional channels, and cells of one to six colours (three or more narrowed by the
    // pre-pass in its flat parts), some pixels on edges: the scan reads the working colour and the
    // source's lightness from the Lab held where it can, and must come to every bit it would without.
    const RgbImage picture = photo_like(48, 24, 3);
    std::mt19937 random(9);
    std::vector<ColorMask> masks(picture.data.size());
    for (std::size_t cell = 0; cell < 12 * 3; ++cell) {
        ColorMask m = 0;
        const auto colours = static_cast<int>(1 + random() % 6);
        while (std::popcount(m) < colours) m = static_cast<ColorMask>(m | 1u << random() % 16);
        for (std::size_t y = cell / 12 * 8; y < cell / 12 * 8 + 8; ++y)
            for (std::size_t x = cell % 12 * 4; x < cell % 12 * 4 + 4; ++x) masks[y * 48 + x] = m;
    }
    const auto edges = build_edge_mask(picture, 0.6f, 0);
    ASSERT_TRUE(edges && std::ranges::count(*edges, 1) > 0);
    const std::vector<Lab> lab = to_lab(picture);
    const Dither sierra_bayer = with_method(DitherMethod::sierra, DitherPattern::bayer4);
    const struct {
        const char* name;
        DiffusionKernel kernel;
    } kernels[] = {{"floyd", build_diffusion_kernel(DitherMethod::floyd, 1, 1)},
                   {"stucki on wide pixels", build_diffusion_kernel(DitherMethod::stucki, 2, 1)},
                   {"sierra with bayer4", get_diffusion_kernel(sierra_bayer, 1, 1)},
                   {"floyd led by lightness", lightness_led(build_diffusion_kernel(DitherMethod::floyd, 1, 1))}};
    for (const auto& [name, kernel] : kernels)
        for (bool linear : {false, true})
            for (const OptionalEdges edge : {OptionalEdges(), edges_of(edges)}) {
                const auto held =
                    dither_error_diffusion(picture, colodore_lab(), masks, edge, kernel, 0.9f, true, linear, lab);
                const auto found =
                    dither_error_diffusion(picture, colodore_lab(), masks, edge, kernel, 0.9f, true, linear);
                EXPECT_TRUE(same_bits(held, found)) << name << (linear ? " linear" : "") << (edge ? " edges" : "");
            }
}

TEST(DitherErrorDiffusion, OnlyFloydsSquarePixelsAreLedByLightness) {
    // A smooth blue ramp across cells of light blue and light grey, eight pixels wide: the rules
    // that lead Fast's scan by lightness there are floyd's on square pixels, and no other kernel's.
    const std::size_t w = 64, h = 16;
    RgbImage picture(w, h, Rgb{});
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const auto t = static_cast<float>(x);
            picture.data[y * w + x] = Rgb{100 + 0.4f * t, 110 + 0.5f * t, 200 + 0.6f * t};
        }
    std::vector<ColorMask> masks(w * h, 1 << 14 | 1 << 15);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 8; x < w; x += 16)
            for (std::size_t k = 0; k < 8; ++k) masks[y * w + x + k] = 1 << 6 | 1 << 14;
    const Dither floyd_bayer = with_method(DitherMethod::floyd, DitherPattern::bayer4);
    const struct {
        const char* name;
        DiffusionKernel kernel;
        bool led;
    } cases[] = {{"floyd", build_diffusion_kernel(DitherMethod::floyd, 1, 1), true},
                 {"floyd on wide pixels", build_diffusion_kernel(DitherMethod::floyd, 2, 1), false},
                 {"floyd with bayer4", get_diffusion_kernel(floyd_bayer, 1, 1), false},
                 {"atkinson", build_diffusion_kernel(DitherMethod::atkinson, 1, 1), false}};
    for (const auto& [name, kernel, led] : cases) {
        const auto plain = dither_error_diffusion(picture, colodore_lab(), masks, std::nullopt, kernel, 1.0f, true, true);
        const auto asked = dither_error_diffusion(picture, colodore_lab(), masks, std::nullopt, lightness_led(kernel),
                                                  1.0f, true, true);
        EXPECT_EQ(same_bits(plain, asked), !led) << name;
    }
}

TEST(DitherErrorDiffusion, WideKernelsFollowBlueNoiseWithoutAPattern) {
    const RgbImage picture(64, 16, Rgb{100, 100, 100});  // between colours 11 and 12
    const std::vector<ColorMask> masks(64 * 16, 1 << 11 | 1 << 12);
    DiffusionKernel wide = build_diffusion_kernel(DitherMethod::floyd, 2, 1);
    const auto with_pattern = dither_error_diffusion(picture, colodore_lab(), masks, std::nullopt, wide, 1.0f, true, true);
    wide.pattern_weight = 0;
    const auto without = dither_error_diffusion(picture, colodore_lab(), masks, std::nullopt, wide, 1.0f, true, true);
    EXPECT_NE(with_pattern.indices, without.indices);
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

TEST(ClampColorLab, PatternOffsetPicksDarkOrLight) {
    const ColorMask bw = 1 << 0 | 1 << 1;
    const LabBox box = LabBox::of_mask(bw, colodore_lab());
    const DiffusionPalette palette(colodore_lab(), false);
    const WorkColor k{60, 0, 0};  // nearer white, 0.6 of the way from black
    const auto pick = [&](float offset, ColorMask pair, const WorkColor& source) {
        return clamp_color_lab(palette, k, box, bw, colodore_lab(), offset, pair, source).index;
    };
    EXPECT_EQ(pick(0.0f, bw, k), 1);
    EXPECT_EQ(pick(0.2f, bw, k), 0);     // 0.6 is not above 0.7: the dark colour
    EXPECT_EQ(pick(-0.2f, bw, k), 1);
    EXPECT_EQ(pick(0.2f, 1 << 1, k), 1);  // the second colour is not in the pair: the nearest
    // A source at the top of the box leaves no room to fall to black.
    EXPECT_EQ(pick(0.2f, bw, WorkColor{99.9f, 0, 0}), 1);
}

}  // namespace
}  // namespace kelvorin::core
