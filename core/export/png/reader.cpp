#include "core/export/png/reader.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/png/note.hpp"
#include "core/export/png/recognise.hpp"
#include "core/parallel.hpp"
#include "core/source/screenshot.hpp"
#include "core/source/source.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::string_view NOTE_MISMATCH = "The PNG's Kelvorin note doesn't match its size.";
// Overlaps this small are no overlap: they come from rounding, not from the picture.
constexpr double TINY = 1e-9;

std::array<std::uint8_t, 3> rgb_at(const SourcePicture& png, std::size_t x, std::size_t y) {
    const std::uint8_t* p = &png.rgba[(y * png.w + x) * 4];
    return {p[0], p[1], p[2]};
}

// --- Reading with a note -------------------------------------------------------------------------

// Where a picture column is read from: the source column, the share of it the picture column
// covers, and the picture columns left of it that cover the rest, with their shares.
struct ColumnRead {
    std::size_t source = 0;
    double weight = 1;
    std::vector<std::pair<std::size_t, double>> contributors;
};

// For each of the w picture columns laid over W source columns, the source column that shows the
// most of it among those whose other picture columns are all already decided (to its left); when
// none is, the one it covers most, read as it is.
std::vector<ColumnRead> plan_columns(std::size_t W, std::size_t w) {
    const double r = static_cast<double>(W) / static_cast<double>(w);
    std::vector<ColumnRead> plan(w);
    for (std::size_t c = 0; c < w; ++c) {
        const double lo = static_cast<double>(c) * r, hi = static_cast<double>(c + 1) * r;
        const std::size_t first = std::min(static_cast<std::size_t>(std::floor(lo)), W - 1);
        const std::size_t end = std::max(std::min(static_cast<std::size_t>(std::ceil(hi)), W), first + 1);
        std::optional<ColumnRead> best;
        std::size_t widest = first;
        double widest_overlap = -1;
        for (std::size_t j = first; j < end; ++j) {
            const double from = static_cast<double>(j), to = static_cast<double>(j + 1);
            const double overlap = std::min(to, hi) - std::max(lo, from);
            if (overlap <= TINY) continue;
            if (overlap > widest_overlap) widest = j, widest_overlap = overlap;
            ColumnRead read{j, overlap, {}};
            bool decided = true;
            const std::size_t k_first = std::min(static_cast<std::size_t>(std::floor(from / r)), w - 1);
            const std::size_t k_end = std::min(static_cast<std::size_t>(std::ceil(to / r)), w);
            for (std::size_t k = k_first; k < k_end && decided; ++k) {
                if (k == c) continue;
                const double u = std::min(to, static_cast<double>(k + 1) * r) - std::max(from, static_cast<double>(k) * r);
                if (u <= TINY) continue;
                decided = k < c;
                read.contributors.emplace_back(k, u);
            }
            if (decided && (!best || overlap > best->weight + TINY)) best = std::move(read);
        }
        plan[c] = best ? std::move(*best) : ColumnRead{widest, 1, {}};
    }
    return plan;
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

Result<OpenedFile> read_with_note(const SourcePicture& png, const Meta& note) {
    const auto mismatch = [] { return std::unexpected(EngineError::msg(std::string(NOTE_MISMATCH))); };
    if (png.w < 1 || note.w < 1 || note.h < 1 || note.h > png.h || note.w > NOTE_MAX_W || note.h > NOTE_MAX_H)
        return mismatch();
    const std::size_t w = static_cast<std::size_t>(note.w), h = static_cast<std::size_t>(note.h);
    std::size_t x0 = 0, y0 = 0, region_w = png.w, region_h = png.h;
    if (note.at) {
        const PixelShape px = describe_format(note.format).px;
        region_w = w * px.w;
        region_h = h * px.h;
        const auto [x, y] = *note.at;
        if (x > png.w || region_w > png.w - x || y > png.h || region_h > png.h - y) return mismatch();
        x0 = static_cast<std::size_t>(x);
        y0 = static_cast<std::size_t>(y);
    }

    const std::vector<ColumnRead> plan = plan_columns(region_w, w);
    IndexImage picture(w, h);
    for (std::size_t y = 0; y < h; ++y) {
        const double at = (static_cast<double>(y) + 0.5) * static_cast<double>(region_h) / static_cast<double>(h);
        const std::size_t source_y = y0 + std::min(static_cast<std::size_t>(at), region_h - 1);
        auto line = picture.row(y);
        for (std::size_t c = 0; c < w; ++c) {
            const ColumnRead& read = plan[c];
            const auto source = rgb_at(png, x0 + read.source, source_y);
            std::array<std::uint8_t, 3> colour{};
            for (std::size_t ch = 0; ch < 3; ++ch) {
                double value = source[ch];
                for (const auto& [k, u] : read.contributors) value -= u * note.palette[line[k]][ch];
                colour[ch] = channel(value / read.weight);
            }
            line[c] = nearest_palette_index(note.palette, colour).index;
        }
    }

    OpenedFile out(note.format, std::move(picture), "");
    out.palette = note.palette;
    out.bg = note.bg;
    out.reserve = note.reserve;
    out.clock = note.clock;
    out.mixed = note.mixed;
    out.ks = note.ks;
    out.sheet = note.sheet;
    out.chars = note.chars;
    out.lines = note.lines;
    out.ecm = note.ecm;
    if (note.border) out.border = static_cast<ColorNumber>(*note.border & 15);
    return out;
}

// --- Reading without a note ----------------------------------------------------------------------

// The distinct colours of a picture, each with its pixel count, and the rank of any colour among
// them: a bit for every 24-bit colour, with the bits before each 64-bit word counted.
class ColorCensus {
public:
    explicit ColorCensus(const SourcePicture& png) : seen_(WORDS, 0), before_(WORDS, 0) {
        const std::size_t n = std::size_t{png.w} * png.h;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = packed(&png.rgba[i * 4]);
            seen_[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
        std::uint32_t count = 0;
        for (std::size_t word = 0; word < WORDS; ++word) {
            before_[word] = count;
            for (std::uint64_t bits = seen_[word]; bits != 0; bits &= bits - 1)
                colors_.push_back(static_cast<std::uint32_t>(word << 6 | static_cast<std::size_t>(std::countr_zero(bits))));
            count += static_cast<std::uint32_t>(std::popcount(seen_[word]));
        }
        counts_.assign(colors_.size(), 0);
        for (std::size_t i = 0; i < n; ++i) ++counts_[rank(packed(&png.rgba[i * 4]))];
    }

    static std::uint32_t packed(const std::uint8_t* rgb) {
        return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
    static std::array<std::uint8_t, 3> unpacked(std::uint32_t c) {
        return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
    }
    // The position of a colour of the picture among its distinct colours.
    std::size_t rank(std::uint32_t c) const {
        const std::uint64_t below = seen_[c >> 6] & ((std::uint64_t{1} << (c & 63)) - 1);
        return before_[c >> 6] + static_cast<std::size_t>(std::popcount(below));
    }
    const std::vector<std::uint32_t>& colors() const { return colors_; }
    const std::vector<std::uint64_t>& counts() const { return counts_; }

private:
    static constexpr std::size_t WORDS = (std::size_t{1} << 24) / 64;
    std::vector<std::uint64_t> seen_;
    std::vector<std::uint32_t> before_;
    std::vector<std::uint32_t> colors_;  // ascending
    std::vector<std::uint64_t> counts_;
};

// The candidate palettes in the order they are scored: the built-in ones, then VICE's.
std::vector<const PaletteColors*> candidate_palettes() {
    std::vector<const PaletteColors*> out;
    for (const PaletteEntry& entry : BUILTIN_PALETTES) out.push_back(&entry.rgb);
    for (const PaletteEntry& entry : VICE_PALETTES) out.push_back(&entry.rgb);
    return out;
}

// The palette whose nearest colours lie closest to the picture's, pixel for pixel; the earlier
// candidate on equal scores.
const PaletteColors& best_palette(const ColorCensus& census) {
    const auto candidates = candidate_palettes();
    std::vector<std::uint64_t> scores(candidates.size(), 0);
    parallel_for(candidates.size(), [&](std::size_t p) {
        std::uint64_t score = 0;
        for (std::size_t i = 0; i < census.colors().size(); ++i)
            score += census.counts()[i] *
                     nearest_palette_index(*candidates[p], ColorCensus::unpacked(census.colors()[i])).distance;
        scores[p] = score;
    });
    std::size_t best = 0;
    for (std::size_t p = 1; p < scores.size(); ++p)
        if (scores[p] < scores[best]) best = p;
    return *candidates[best];
}

Result<OpenedFile> read_without_note(const SourcePicture& png) {
    // A size no format has fails whatever the colours; say so before working them out.
    if (!recognisable_size(png.w, png.h)) return std::unexpected(not_a_c64_size(png.w, png.h));
    const ColorCensus census(png);
    const PaletteColors& palette = best_palette(census);
    std::vector<std::uint8_t> index_of(census.colors().size());
    for (std::size_t i = 0; i < index_of.size(); ++i)
        index_of[i] = nearest_palette_index(palette, ColorCensus::unpacked(census.colors()[i])).index;
    IndexImage indices(png.w, png.h);
    for (std::size_t i = 0; i < indices.data.size(); ++i)
        indices.data[i] = index_of[census.rank(ColorCensus::packed(&png.rgba[i * 4]))];

    auto recognised = recognise_indexed_picture(indices);
    if (!recognised) return std::unexpected(std::move(recognised.error()));
    OpenedFile out(recognised->format, std::move(recognised->picture), "");
    out.bg = recognised->background;
    out.note = std::move(recognised->note);
    out.palette = palette;
    return out;
}

}  // namespace

NearestColor nearest_palette_index(const PaletteColors& palette, const std::array<std::uint8_t, 3>& rgb) {
    NearestColor best{0, std::numeric_limits<std::uint32_t>::max()};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::uint32_t d = 0;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const int delta = int{rgb[ch]} - int{palette[i][ch]};
            d += static_cast<std::uint32_t>(delta * delta);
        }
        if (d < best.distance) best = {static_cast<std::uint8_t>(i), d};
    }
    return best;
}

Result<OpenedFile> read_png_picture(std::span<const std::uint8_t> bytes) {
    auto png = SourcePicture::decode(bytes);
    if (!png) return std::unexpected(std::move(png.error()));
    if (const auto note = Meta::parse(bytes)) return read_with_note(*png, *note);
    return read_without_note(*png);
}

}  // namespace kelvorin::core
