/*
 * Turns the two glyph tables into ink cells once, then draws text with them in two passes. The
 * first pass places the glyphs on a grid and measures the rectangle their ink covers; the second
 * fills blocks in a canvas of just that size. Placed glyphs point into the static fonts, which
 * must therefore stay unchanged after they are built.
 */
#include "api/text/pixel_fonts.hpp"

#include "api/text/font_list.hpp"
#include "api/text/text_map.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kelvorin::api::text {
namespace {

// A glyph as its ink cells, in font pixels from the cell's origin, with their extent.
struct InkGlyph {
    std::vector<std::array<std::int64_t, 2>> cells;
    // The extent starts inside out so that the first cell sets it, and right and bottom are
    // exclusive. A lone cell at (2, 3) gives left 2, right 3, top 3, bottom 4.
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left, right = 0, bottom = 0;

    void ink(std::int64_t x, std::int64_t y) {
        cells.push_back({x, y});
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
};

struct PixelFont {
    std::unordered_map<char32_t, InkGlyph> glyphs;
    bool small_letters_as_capitals = false;

    const InkGlyph& find(char32_t c) const {
        if (small_letters_as_capitals && c >= U'a' && c <= U'z') c -= 32;
        const auto found = glyphs.find(c);
        // The fallback throws if the table has no question mark, so both tables must keep one.
        return found != glyphs.end() ? found->second : glyphs.at(U'?');
    }
};

const PixelFont& font_3x5() {
    static const PixelFont font = [] {
        PixelFont f{{}, true};
        for (const Glyph3x5& g : PIXEL_FONT_3X5) {
            // The entry is made even for a pattern without ink, so such a character is found as a
            // blank glyph and not drawn as a question mark.
            InkGlyph& ink = f.glyphs[g.c];
            std::int64_t row = 0, column = 0;
            for (const char c : g.pattern) {
                // A space ends a row and takes up no column: "#.# .#." begins with cells (0, 0),
                // (2, 0) and (1, 1).
                if (c == ' ') {
                    ++row, column = 0;
                    continue;
                }
                if (c == '#') ink.ink(column, row);
                ++column;
            }
        }
        return f;
    }();
    return font;
}

const PixelFont& font_8x8() {
    static const PixelFont font = [] {
        PixelFont f;
        for (const Glyph8x8& g : PIXEL_FONT_8X8) {
            InkGlyph& ink = f.glyphs[g.c];
            for (std::size_t row = 0; row < g.rows.size(); ++row) {
                const std::int64_t x0 = g.rows[row].size() == 6 ? 1 : 0;
                for (std::size_t c = 0; c < g.rows[row].size(); ++c)
                    if (g.rows[row][c] == '#') ink.ink(x0 + static_cast<std::int64_t>(c), static_cast<std::int64_t>(row));
            }
        }
        return f;
    }();
    return font;
}

// Where each character's cell lies: scale, advance and line height in canvas pixels.
struct PixelLayout {
    const PixelFont* font;
    std::int64_t s, advance, line;
};

// Size 12 in the 3x5 font gives s = 12 / 5 = 2, and with spacing 0 an advance of 6 + 2 = 8 and a
// line of 12. There negative spacing can close the gap but not overlap cells. In the 8x8 font
// cells may overlap, size 8 with spacing -4 advancing by 4, but the pen still moves at least one
// pixel.
PixelLayout layout_of(const TextRequest& request) {
    if (request.font == BUILTIN_3X5) {
        const std::int64_t s = std::max<std::int64_t>(request.size / 5, 1);
        const std::int64_t gap = std::max<std::int64_t>(s + request.spacing, 0);
        return {&font_3x5(), s, 3 * s + gap, 6 * s};
    }
    const std::int64_t s = std::max<std::int64_t>(request.size / 8, 1);
    return {&font_8x8(), s, std::max<std::int64_t>(8 * s + request.spacing, 1), 8 * s};
}

struct Placed {
    const InkGlyph* glyph;
    std::int64_t x, y;  // the cell's origin in canvas pixels
};

}  // namespace

core::Result<TextCanvas> draw_pixel_font_text(const TextRequest& request) {
    ensure(request.font == BUILTIN_3X5 || request.font == BUILTIN_8X8, "draw_pixel_font_text: not a pixel font");
    const PixelLayout layout = layout_of(request);
    const std::u32string text = core::text::decode_utf8(request.text);
    std::vector<Placed> placed;
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left, right = 0, bottom = 0;
    std::int64_t line = 0, column = 0;
    for (const char32_t c : text) {
        if (c == U'\n') {
            ++line, column = 0;
            continue;
        }
        const InkGlyph& glyph = layout.font->find(c);
        // The column is counted before blank glyphs are skipped, so a space still moves the
        // following characters along.
        const Placed p{&glyph, column++ * layout.advance, line * layout.line};
        if (glyph.cells.empty()) continue;
        placed.push_back(p);
        left = std::min(left, p.x + glyph.left * layout.s), right = std::max(right, p.x + glyph.right * layout.s);
        top = std::min(top, p.y + glyph.top * layout.s), bottom = std::max(bottom, p.y + glyph.bottom * layout.s);
    }
    if (placed.empty()) return TextCanvas{{0}, 1, 1};
    const auto w = static_cast<std::uint64_t>(right - left), h = static_cast<std::uint64_t>(bottom - top);
    // Bold counts as one more column: 1000 × 600 passes plain, but is refused in bold as 1001 ×
    // 600. This has to come before the canvas is allocated.
    if ((w + (request.bold ? 1 : 0)) * h > MAX_TEXT_MAP_PIXELS) return std::unexpected(map_too_big(w + (request.bold ? 1 : 0), h));

    TextCanvas canvas{std::vector<std::uint8_t>(w * h, 0), w, h};
    for (const Placed& p : placed) {
        for (const auto& [cx, cy] : p.glyph->cells) {
            // Subtracting left and top moves the ink's corner to (0, 0). As the extent covers
            // every placed glyph, each block lies within the canvas and the fill needs no
            // clipping.
            const std::int64_t x = p.x + cx * layout.s - left, y = p.y + cy * layout.s - top;
            for (std::int64_t row = y; row < y + layout.s; ++row)
                std::fill_n(canvas.bytes.begin() + row * static_cast<std::int64_t>(w) + x, layout.s, 255);
        }
    }
    return canvas;
}

}  // namespace kelvorin::api::text
