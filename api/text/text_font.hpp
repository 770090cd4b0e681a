// An outline font face read by FreeType from bytes in memory, serving the text rasteriser's
// operations and nothing else: metrics, character map, advances, the legacy `kern` table,
// unhinted outlines and their coverage. The layout is ours. An FT_Face is stateful, so whoever
// lays out or draws with a font holds its mutex meanwhile.
#pragma once

#include "api/text/contours.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::api::text {

struct FontMetrics {
    std::uint16_t units_per_em = 0;
    std::int16_t ascender = 0;
    std::int16_t descender = 0;  // normally negative
    std::int16_t line_gap = 0;
};

// A glyph's outline as the font holds it, in font units with y up.
struct GlyphOutline {
    std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // holds every point
    std::vector<std::int64_t> xs, ys;
    std::vector<char> tags;
    std::vector<short> contour_ends;
    int flags = 0;
};

class TextFont {
public:
    // Face `index` of a font file's bytes; none when FreeType finds no outline face there, or its
    // metrics can't place a line (no units per em, ascender equal to descender).
    static std::shared_ptr<TextFont> parse(std::string bytes, std::uint32_t index);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    std::mutex& mutex() { return mutex_; }

    const FontMetrics& metrics() const { return metrics_; }
    // The glyph of a character, 0 (the missing-glyph shape) when the face maps none.
    std::uint32_t glyph_of(char32_t c);
    std::int32_t advance(std::uint32_t glyph);
    std::int32_t kerning(std::uint32_t left, std::uint32_t right);
    // None for a glyph without outline (a space).
    std::optional<GlyphOutline> outline(std::uint32_t glyph);

    // The outline's curves in drawing order, each contour closed.
    static std::vector<OutlineCurve> curves(const GlyphOutline& outline);
    // Coverage 0-255 of a w × h grid, row by row from the top, of the outline mapped by
    // (u, v) → (u × hs + ox, oy − v × vs); false when it can't be drawn.
    bool rasterize(const GlyphOutline& outline, float hs, float vs, float ox, float oy, std::size_t w, std::size_t h,
                   std::vector<std::uint8_t>& coverage);

private:
    struct Face;
    explicit TextFont(std::unique_ptr<Face> face);

    std::unique_ptr<Face> face_;
    FontMetrics metrics_;
    std::mutex mutex_;
};

}  // namespace kelvorin::api::text
