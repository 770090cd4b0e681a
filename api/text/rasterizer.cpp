/*
 * Draws a text as a trimmed coverage map by one of three routes: a blank text gives a single empty
 * pixel, a pixel font goes to draw_pixel_font_text, and any other font is loaded and drawn from
 * its outlines. The outline route measures all lines first, allocates a canvas with a margin, then
 * draws the glyphs and collects their contours along the same pen path. Both drawing routes end in
 * finish_text_map, whose left and top are then needed to finalise the contours.
 */
#include "api/text/rasterizer.hpp"

#include "api/text/contours.hpp"
#include "api/text/font_cache.hpp"
#include "api/text/font_list.hpp"
#include "api/text/pixel_fonts.hpp"
#include "api/text/text_map.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvorin::api::text {
namespace {

// A float's whole part as a signed integer, held within a range no canvas reaches.
std::int64_t whole(float v) {
    constexpr float limit = 1e15f;
    // std::clamp lets NaN through, and converting that to an integer is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}

// A ceiling as an unsigned size: a negative value or NaN is 0, a huge one saturates.
std::uint64_t unsigned_ceiling(float v) {
    const float c = std::ceil(v);
    // Written as a negation so that NaN, which fails every ordered comparison, also ends here.
    if (!(c > 0.0f)) return 0;
    // The bound lies just below 2^64, so the cast that follows stays in range.
    if (c >= 1.8e19f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(c);
}

std::vector<std::u32string> lines_of(std::string_view text) {
    // Starting with one line means an empty text has one line, and "a" with a line break after it
    // has two, the second adding to the height.
    std::vector<std::u32string> lines(1);
    for (const char32_t c : core::text::decode_utf8(text)) {
        if (c == U'\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// The face's scale at the request's size and pixel shape, in canvas pixels.
struct Scale {
    float sx, sy, hs, vs, line_height;
};

// With ascender 800, descender -200, no gap, 1000 units per em, size 20 and px 1 × 2, the span is
// 1000 and s is 20. That gives sx 20, sy 10, hs 0.02, vs 0.01 and a line of ceil(8 + 2) = 10. The
// last test also turns a NaN line height into 1.
Scale scale_of(const FontMetrics& m, const TextRequest& request) {
    const float asc = m.ascender, desc = m.descender, gap = m.line_gap, span = asc - desc;
    const float s = span * static_cast<float>(request.size) / static_cast<float>(m.units_per_em);
    const float sx = s / static_cast<float>(request.px[0]), sy = s / static_cast<float>(request.px[1]);
    const float hs = sx / span, vs = sy / span;
    const float line = std::ceil(asc * vs - desc * vs + gap * vs);
    return {sx, sy, hs, vs, line >= 1.0f ? line : 1.0f};
}

// Draws one glyph at (pen, baseline) into the canvas, each pixel keeping the larger coverage.
void draw_glyph(TextFont& font, const GlyphOutline& outline, float pen, float baseline, const Scale& scale,
                TextCanvas& canvas, std::vector<std::uint8_t>& scratch) {
    const float ftx = std::trunc(pen), fty = std::trunc(baseline);
    const std::int64_t tx = whole(ftx), ty = whole(fty);
    const float fx = pen - ftx, fy = baseline - fty;
    // Bounds are rounded outward from the pen's fraction, then added to its whole part: pen 10.25
    // with a left edge at -0.5 gives floor(-0.25) = -1, so left is 9. Vertically the signs flip,
    // because font y grows upward and canvas y downward.
    const std::int64_t left = tx + whole(std::floor(fx + static_cast<float>(outline.x_min) * scale.hs));
    const std::int64_t right = tx + whole(std::ceil(fx + static_cast<float>(outline.x_max) * scale.hs));
    const std::int64_t top = ty + whole(std::floor(fy - static_cast<float>(outline.y_max) * scale.vs));
    const std::int64_t bottom = ty + whole(std::ceil(fy - static_cast<float>(outline.y_min) * scale.vs));
    // Only the part of the glyph's grid on the canvas is drawn; the rest would be dropped.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0), y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(right, static_cast<std::int64_t>(canvas.w));
    const std::int64_t y1 = std::min<std::int64_t>(bottom, static_cast<std::int64_t>(canvas.h));
    // Past this point both differences are positive, which the casts to unsigned sizes below rely
    // on.
    if (x0 >= x1 || y0 >= y1) return;
    // The glyph's origin relative to the clipped window, which may lie outside it: pen -2 with
    // left -3 and x0 0 gives 1 - 3 = -2.
    const float ox = (pen - static_cast<float>(left)) - static_cast<float>(x0 - left);
    const float oy = (baseline - static_cast<float>(top)) - static_cast<float>(y0 - top);
    const auto w = static_cast<std::size_t>(x1 - x0), h = static_cast<std::size_t>(y1 - y0);
    if (!font.rasterize(outline, scale.hs, scale.vs, ox, oy, w, h, scratch)) return;
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = canvas.bytes.data() + (static_cast<std::size_t>(y0) + y) * canvas.w + static_cast<std::size_t>(x0);
        const std::uint8_t* cells = scratch.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) row[x] = std::max(row[x], cells[x]);
    }
}

core::Result<TextCanvas> draw_outline_text(TextFont& font, const TextRequest& request, bool shape,
                                           std::vector<TextContour>& contours) {
    const Scale scale = scale_of(font.metrics(), request);
    const auto spacing = static_cast<float>(request.spacing);
    const std::vector<std::u32string> text = lines_of(request.text);
    std::vector<std::vector<std::uint32_t>> glyphs;
    float widest = 0;
    for (const std::u32string& line : text) {
        std::vector<std::uint32_t>& row = glyphs.emplace_back();
        float width = 0;
        for (const char32_t c : line) {
            const std::uint32_t g = font.glyph_of(c);
            // The new glyph is not in the row yet, so row.back() is its left neighbour. Advances
            // 10 and 12, kerning -1 and spacing 2 add up to 12 + 13 = 25.
            if (!row.empty()) width += static_cast<float>(font.kerning(row.back(), g)) * scale.hs;
            width += spacing + static_cast<float>(font.advance(g)) * scale.hs;
            row.push_back(g);
        }
        widest = std::max(widest, width);
    }
    // The margin leaves room for ink that reaches beyond the advances: sx 20 and sy 10 give 20 ×
    // 0.25 + 2 = 7 pixels on each side.
    const float m = std::max(scale.sx, scale.sy) * 0.25f + 2.0f;
    const float lines = static_cast<float>(text.size());
    const std::uint64_t w = unsigned_ceiling(widest + 2.0f * m), h = unsigned_ceiling(lines * scale.line_height + 2.0f * m);
    constexpr std::uint64_t side = MAX_TEXT_CANVAS_PIXELS;
    // The sides are tested before the product, because a saturated size would wrap to a small
    // number when 2 is added.
    if (w > side || h > side || (w + 2) * (h + 2) > MAX_TEXT_CANVAS_PIXELS)
        return std::unexpected(core::EngineError::msg("That text is too big: a smaller size or shorter text."));

    TextCanvas canvas{std::vector<std::uint8_t>((w + 2) * (h + 2), 0), w + 2, h + 2};
    const float ascent = static_cast<float>(font.metrics().ascender) * scale.vs;
    std::vector<std::uint8_t> scratch;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const float baseline = static_cast<float>(i) * scale.line_height + m + ascent;
        float pen = m;
        for (std::size_t k = 0; k < glyphs[i].size(); ++k) {
            const std::uint32_t g = glyphs[i][k];
            // This pass must add the same kerning, advance and spacing as the measuring pass, or
            // the text would no longer fit the measured width.
            if (k > 0) pen += static_cast<float>(font.kerning(glyphs[i][k - 1], g)) * scale.hs;
            // A glyph without an outline draws nothing but still moves the pen.
            if (const auto outline = font.outline(g)) {
                if (shape) glyph_contours(TextFont::curves(*outline), pen, baseline, scale.hs, scale.vs, contours);
                draw_glyph(font, *outline, pen, baseline, scale, canvas, scratch);
            }
            pen += static_cast<float>(font.advance(g)) * scale.hs + spacing;
        }
    }
    return canvas;
}

bool is_pixel_font(std::string_view id) { return id == BUILTIN_3X5 || id == BUILTIN_8X8; }

}  // namespace

core::Result<TextCoverage> render_text_coverage(const TextRequest& request, bool shape) {
    const std::u32string decoded = core::text::decode_utf8(request.text);
    // This comes before the font is loaded, so a blank text succeeds whatever font is named. With
    // shape set, an outline font gets an empty contour list and a pixel font gets none.
    if (core::text::trim_white_space(decoded).empty()) {
        TextCoverage blank{{0}, 1, 1, std::nullopt};
        if (shape && !is_pixel_font(request.font)) blank.contours.emplace();
        return blank;
    }
    if (is_pixel_font(request.font)) {
        auto canvas = draw_pixel_font_text(request);
        if (!canvas) return std::unexpected(canvas.error());
        auto map = finish_text_map(std::move(*canvas), request.bold);
        if (!map) return std::unexpected(map.error());
        return TextCoverage{std::move(map->coverage), map->w, map->h, std::nullopt};
    }
    const auto font = load_text_font(request.font);
    if (!font) return std::unexpected(font.error());
    std::vector<TextContour> contours;
    core::Result<TextCanvas> canvas = [&] {
        // The font's mutex is held through measuring and drawing, and released before the map is
        // finished.
        const std::lock_guard drawing((*font)->mutex());
        return draw_outline_text(**font, request, shape, contours);
    }();
    if (!canvas) return std::unexpected(canvas.error());
    auto map = finish_text_map(std::move(*canvas), request.bold);
    if (!map) return std::unexpected(map.error());
    TextCoverage coverage{std::move(map->coverage), map->w, map->h, std::nullopt};
    if (shape) {
        // Contours are in canvas positions until here; the trim offsets exist only once the map is
        // finished.
        finalize_text_contours(contours, request.bold, map->left, map->top);
        coverage.contours = std::move(contours);
    }
    return coverage;
}

}  // namespace kelvorin::api::text
