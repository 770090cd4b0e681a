/*
 * Opens a scalable face held in memory through FreeType and yields its measures, glyph outlines
 * and 8-bit coverage, with no pixel size ever set on the face. parse checks the face before a
 * TextFont exists, so the other methods can rely on it. outline copies a glyph out of the face,
 * and curves and rasterize work from that copy: each scales the points its own way, wraps them in
 * an FT_Outline view and lets FreeType walk or fill it.
 */
#include "api/text/text_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <cmath>
#include <limits>

namespace kelvorin::api::text {

// The library, the face and the bytes the face reads from, which must outlive it. Each font has
// a library of its own, so no two fonts share FreeType's state.
struct TextFont::Face {
    std::string bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes before the library that made it, and both before bytes, since members are
    // destroyed after this body. The null checks serve a parse that gives up half way.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr FT_Int32 UNSCALED_OUTLINE = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                                      FT_LOAD_IGNORE_TRANSFORM;

// FreeType's decomposition, with points doubled so the implied on-curve points between two
// quadratic control points stay exact, halved again here.
struct CurveSink {
    std::vector<OutlineCurve> curves;
    // Where the last segment ended. FreeType passes only the new points, so each curve takes its
    // start from here.
    OutlinePoint at;

    // Control points at 3 and 4 arrive as 6 and 8; FreeType puts the implied point at 7, which is
    // 3.5 here, where whole units would have given 3.
    static OutlinePoint point(const FT_Vector* v) {
        return {static_cast<float>(v->x) * 0.5f, static_cast<float>(v->y) * 0.5f};
    }
    static CurveSink& of(void* user) { return *static_cast<CurveSink*>(user); }

    static int move_to(const FT_Vector* to, void* user) {
        of(user).at = point(to);
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        CurveSink& s = of(user);
        s.curves.push_back({2, {s.at, point(to)}});
        s.at = point(to);
        return 0;
    }
    static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
        CurveSink& s = of(user);
        s.curves.push_back({3, {s.at, point(control), point(to)}});
        s.at = point(to);
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        CurveSink& s = of(user);
        s.curves.push_back({4, {s.at, point(c1), point(c2), point(to)}});
        s.at = point(to);
        return 0;
    }
};

// A FreeType view of an outline's points, tags and contours; the points are the caller's.
FT_Outline outline_view(const GlyphOutline& outline, std::vector<FT_Vector>& points) {
    FT_Outline view{};
    view.n_points = static_cast<short>(points.size());
    view.n_contours = static_cast<short>(outline.contour_ends.size());
    view.points = points.data();
    view.tags = const_cast<char*>(outline.tags.data());
    view.contours = const_cast<short*>(outline.contour_ends.data());
    view.flags = outline.flags;
    return view;
}

// 26.6 fixed point, held well inside what the rasteriser takes.
FT_Pos fixed(float v) {
    constexpr float limit = 1 << 20;
    // Written as a negated test so that NaN, which fails every ordered comparison, ends at the
    // lower bound instead of reaching lround. In range, 2.5 becomes 160.
    if (!(v > -limit)) return static_cast<FT_Pos>(-limit * 64);
    if (!(v < limit)) return static_cast<FT_Pos>(limit * 64);
    return static_cast<FT_Pos>(std::lround(v * 64.0f));
}

}  // namespace

TextFont::TextFont(std::unique_ptr<Face> face) : face_(std::move(face)) {
    const FT_Face f = face_->face;
    // FreeType's height is the whole line distance, so the gap is what ascender and descender
    // leave of it: 1200 - (800 - -200) = 200.
    metrics_ = {f->units_per_EM, static_cast<std::int16_t>(f->ascender), static_cast<std::int16_t>(f->descender),
                static_cast<std::int16_t>(f->height - (f->ascender - f->descender))};
}

TextFont::~TextFont() = default;

std::shared_ptr<TextFont> TextFont::parse(std::string bytes, std::uint32_t index) {
    // Higher bits of the index would select a named instance of a variable face.
    if (index > 0xFFFF) return nullptr;
    auto face = std::make_unique<Face>();
    // Moved into place before FreeType sees the address: moving a string later could move its
    // characters, while the heap-held Face stays put when its unique_ptr is handed on.
    face->bytes = std::move(bytes);
    if (face->bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max())) return nullptr;
    if (FT_Init_FreeType(&face->library) != 0) return nullptr;
    if (FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(face->bytes.data()),
                           static_cast<FT_Long>(face->bytes.size()), static_cast<FT_Long>(index), &face->face) != 0) {
        // Leaves ~Face only the library to free.
        face->face = nullptr;
        return nullptr;
    }
    const FT_Face f = face->face;
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0 || f->ascender == f->descender) return nullptr;
    return std::shared_ptr<TextFont>(new TextFont(std::move(face)));
}

std::uint32_t TextFont::glyph_of(char32_t c) { return FT_Get_Char_Index(face_->face, c); }

std::int32_t TextFont::advance(std::uint32_t glyph) {
    FT_Fixed advance = 0;
    // Unscaled advances come in font units, not 16.16, so no shift follows. A failure reads as 0,
    // like a glyph of no width.
    if (FT_Get_Advance(face_->face, glyph, UNSCALED_OUTLINE, &advance) != 0) return 0;
    return static_cast<std::int32_t>(advance);
}

std::int32_t TextFont::kerning(std::uint32_t left, std::uint32_t right) {
    if (!FT_HAS_KERNING(face_->face)) return 0;
    FT_Vector kern{};
    if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_UNSCALED, &kern) != 0) return 0;
    return static_cast<std::int32_t>(kern.x);
}

std::optional<GlyphOutline> TextFont::outline(std::uint32_t glyph) {
    if (FT_Load_Glyph(face_->face, glyph, UNSCALED_OUTLINE) != 0) return std::nullopt;
    // The slot is the face's own and the next load overwrites it, hence the copies below.
    const FT_GlyphSlot slot = face_->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0 || slot->outline.n_points <= 0)
        return std::nullopt;
    const FT_Outline& o = slot->outline;
    GlyphOutline out;
    FT_BBox box{};
    FT_Outline_Get_CBox(&o, &box);
    out.x_min = static_cast<std::int32_t>(box.xMin), out.y_min = static_cast<std::int32_t>(box.yMin);
    out.x_max = static_cast<std::int32_t>(box.xMax), out.y_max = static_cast<std::int32_t>(box.yMax);
    for (short i = 0; i < o.n_points; ++i) {
        out.xs.push_back(o.points[i].x);
        out.ys.push_back(o.points[i].y);
    }
    out.tags.assign(o.tags, o.tags + o.n_points);
    // Each entry is the index of a contour's last point: two triangles give 2 and 5.
    out.contour_ends.assign(o.contours, o.contours + o.n_contours);
    out.flags = o.flags;
    return out;
}

std::vector<OutlineCurve> TextFont::curves(const GlyphOutline& outline) {
    std::vector<FT_Vector> points(outline.xs.size());
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = {outline.xs[i] * 2, outline.ys[i] * 2};
    FT_Outline view = outline_view(outline, points);
    const FT_Outline_Funcs funcs{&CurveSink::move_to, &CurveSink::line_to, &CurveSink::conic_to,
                                 &CurveSink::cubic_to, 0, 0};
    CurveSink sink;
    // A failure part way drops the curves already gathered.
    if (FT_Outline_Decompose(&view, &funcs, &sink) != 0) return {};
    return sink.curves;
}

bool TextFont::rasterize(const GlyphOutline& outline, float hs, float vs, float ox, float oy, std::size_t w,
                         std::size_t h, std::vector<std::uint8_t>& coverage) {
    // Cleared first because FreeType draws over what the buffer holds. An empty grid counts as
    // drawn.
    coverage.assign(w * h, 0);
    if (w == 0 || h == 0) return true;
    // FreeType's bitmaps have y up from the bottom row; our grid counts rows down from the top.
    const float height = static_cast<float>(h);
    std::vector<FT_Vector> points(outline.xs.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = static_cast<float>(outline.xs[i]) * hs + ox;
        const float y = oy - static_cast<float>(outline.ys[i]) * vs;
        // With h = 10, oy = 8 and vs = 0.5, v = 4 lies 6 below the top, so 4 above the bottom, or
        // 256 in 26.6.
        points[i] = {fixed(x), fixed(height - y)};
    }
    FT_Outline view = outline_view(outline, points);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(h);
    bitmap.width = static_cast<unsigned>(w);
    // A positive pitch puts the top row first in the buffer, and rows of exactly w bytes match the
    // layout of coverage.
    bitmap.pitch = static_cast<int>(w);
    bitmap.buffer = coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    return FT_Outline_Get_Bitmap(face_->library, &view, &bitmap) == 0;
}

}  // namespace kelvorin::api::text
