/*
 * Converts, tidies and packs pictures that mix chunky bands with a band of single pixels.
 * mixed_bands decides which lines belong to which band, and the conversion, the block functions
 * and the memory plan all start from it, so they agree on where each block begins.
 * plan_mixed_parts then lays the bands out as padded parts, and encode_mixed_data and
 * decode_mixed_data both follow that plan. Data made with one height, width, Mixed or clock can
 * therefore be decoded only with the same ones.
 */
#include "core/mixed/mixed.hpp"

#include "core/convert/plain_picture.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"
#include "core/hires240/hires240.hpp"

#include <algorithm>
#include <bit>

namespace kelvorin::core {
namespace {

// Stays on exact multiples: 0 gives 0, 1 gives 256 and 256 gives 256.
std::size_t round_up_256(std::size_t n) { return (n + 255) / 256 * 256; }
std::size_t power_of_two_at_least(std::size_t n) { return n < 2 ? 1 : std::bit_ceil(n); }
std::size_t div_up(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// One band in its own pixels, a chunky block being one pixel. convert_mixed reads all three with
// the same index, so they must share one layout.
struct BandPicture {
    IndexImage indices;
    RgbImage target;
    std::optional<std::vector<std::uint8_t>> edges;
};

BandPicture convert_band(const ConvertContext& band, const MixedBand& b, std::size_t w, std::size_t rows) {
    const Settings& eff = band.settings;
    const std::size_t columns = w / b.block_w;
    // Comes before the filter test, so a band of single pixels at 48 MHz takes this path even when
    // the majority filter is chosen.
    if (!b.is_chunky && eff.clock == Clock::mhz48) {
        Hires240Result r = convert_hires240(band, w, rows);
        return {std::move(r.indices), std::move(r.target), std::move(r.edges)};
    }
    // This path returns before the dithering and gives no edges, so its lines keep the zeros
    // convert_mixed put in the edge map.
    if (eff.frame.filter == ResampleFilter::majority) {
        MajorityPicture majority = majority_picture(band, columns, rows);
        return {std::move(majority.indices), std::move(majority.target), std::nullopt};
    }
    RgbImage target = build_target_picture(band, columns, rows);
    DitherInput input = dither_input(band, target, b.block_w, b.block_h);
    std::vector<std::uint8_t> indices = render_candidate(band.allowed, columns, rows, input.picture, band.lab,
                                                         eff.dither, input.edge_view(), b.block_w, b.block_h, nullptr);
    return {IndexImage(std::move(indices), columns, rows), std::move(target), std::move(input.edges)};
}

// The columns of the pixel a nybble of a data byte fills: [from, to).
std::pair<std::size_t, std::size_t> span_of(const MixedPart& part, std::size_t o, bool hires240) {
    // Three nybbles cover four columns, the third being two wide: nybbles 0, 1, 2 fill columns 0,
    // 1 and 2-3, and nybble 3 starts at column 4.
    if (hires240) {
        const std::size_t from = o + o / 3;
        return {from, from + (o % 3 == 2 ? 2 : 1)};
    }
    return {o * part.block_w, (o + 1) * part.block_w};
}

}  // namespace

std::pair<std::size_t, std::size_t> chunky_block(Chunky chunky) {
    switch (chunky) {
        case Chunky::c2x1: return {2, 1};
        case Chunky::c2x2: return {2, 2};
        case Chunky::c4x4: return {4, 4};
    }
    return {2, 2};
}

std::vector<MixedBand> mixed_bands(std::size_t h, const Mixed& mixed) {
    const auto [bw, bh] = chunky_block(mixed.chunky);
    // Clamping y0 to h and y1 to y0..h makes the bands cover each line exactly once, in order from
    // the top. For h = 200, y0 = 50 and y1 = 100 they are 0-49, 50-99 and 100-199. If y1 lies at
    // or above y0, the middle band vanishes and the lower chunky band starts its blocks afresh at
    // y0.
    const std::size_t y0 = std::min<std::size_t>(mixed.y0, h);
    const std::size_t y1 = std::clamp<std::size_t>(mixed.y1, y0, h);
    std::vector<MixedBand> bands;
    if (y0 > 0) bands.push_back({0, y0, bw, bh, true});
    if (y0 < y1) bands.push_back({y0, y1 - y0, 1, 1, false});
    if (y1 < h) bands.push_back({y1, h - y1, bw, bh, true});
    return bands;
}

Result<Solved> convert_mixed(const ConvertContext& context) {
    const Settings& eff = context.settings;
    const std::size_t w = eff.w, h = eff.h;
    IndexImage indices(w, h, 0);
    RgbImage target(w, h);
    std::optional<std::vector<std::uint8_t>> edges;
    if (eff.edges.protect > 0) edges.emplace(w * h, 0);
    const CropRect& r = context.frame;
    const double v = h > 0 ? (r.y1 - r.y0) / static_cast<double>(h) : 0;
    for (const MixedBand& b : mixed_bands(h, eff.mixed)) {
        // Rounded up so that a cut-off last block still gets a row: 50 lines of blocks 4 high need
        // 13 rows.
        const std::size_t rows = div_up(b.line_count, b.block_h);
        const std::size_t columns = w / b.block_w;
        if (rows == 0 || columns == 0) continue;
        ConvertContext band = context;
        // The frame covers whole block rows, 52 lines in the case of 50, so that each row is
        // sampled at its full height. It can therefore reach below the band, and for the last band
        // below the picture's own frame.
        band.frame = {r.x0, r.y0 + static_cast<double>(b.top) * v, r.x1,
                      r.y0 + static_cast<double>(b.top + b.block_h * rows) * v};
        const BandPicture p = convert_band(band, b, w, rows);
        const std::size_t pw = p.indices.w;
        for (std::size_t k = 0; k < b.line_count; ++k)
            for (std::size_t x = 0; x < w; ++x) {
                // Spreads each band pixel over its block. The min repeats the last column when the
                // width isn't a multiple of the block: at w = 9 with blocks 2 wide there are 4
                // columns, and x = 8 takes column 3. The width is read from the result, since
                // convert_hires240 chooses its own.
                const std::size_t at = (k / b.block_h) * pw + std::min(x / b.block_w, pw - 1);
                ensure(at < p.indices.data.size(), "mixed band smaller than its lines");
                const std::size_t to = (b.top + k) * w + x;
                indices.data[to] = p.indices.data[at];
                target.data[to] = p.target.data[at];
                if (edges && p.edges) (*edges)[to] = (*p.edges)[at];
            }
    }
    return Solved{plain_picture(context, std::move(indices)), std::move(target), std::move(edges), std::nullopt};
}

void fill_mixed_blocks(IndexImage& picture, const Mixed& mixed) {
    for (const MixedBand& b : mixed_bands(picture.h, mixed)) {
        if (!b.is_chunky) continue;
        for (std::size_t y = b.top; y < b.top + b.line_count; ++y)
            for (std::size_t x = 0; x < picture.w; ++x)
                picture.at(x, y) = picture.at(x - x % b.block_w, y - (y - b.top) % b.block_h);
    }
}

// The first value other than 0xFF in a block, row by row from its top-left, fills the whole block;
// a block with none stays 0xFF. So one edited pixel is enough to edit its block, and where edits
// differ the upper left one wins.
void spread_mixed_block_edits(IndexImage& layer, const Mixed& mixed) {
    for (const MixedBand& b : mixed_bands(layer.h, mixed)) {
        if (!b.is_chunky) continue;
        const std::size_t end = b.top + b.line_count;
        for (std::size_t y0 = b.top; y0 < end; y0 += b.block_h) {
            const std::size_t y1 = std::min(y0 + b.block_h, end);
            for (std::size_t x0 = 0; x0 < layer.w; x0 += b.block_w) {
                const std::size_t x1 = std::min(x0 + b.block_w, layer.w);
                std::uint8_t first = 0xFF;
                for (std::size_t y = y0; y < y1 && first == 0xFF; ++y)
                    for (std::size_t x = x0; x < x1 && first == 0xFF; ++x) first = layer.at(x, y);
                for (std::size_t y = y0; y < y1; ++y)
                    for (std::size_t x = x0; x < x1; ++x) layer.at(x, y) = first;
            }
        }
    }
}

MixedPlan plan_mixed_parts(std::size_t h, const Mixed& mixed, std::size_t w, bool clock48) {
    const std::size_t m = w / 8;
    MixedPlan plan;
    plan.line_map.resize(h);
    std::size_t offset = 0;
    for (const MixedBand& b : mixed_bands(h, mixed)) {
        std::size_t rows = 0, across = 0;
        if (b.is_chunky) {
            rows = div_up(b.line_count, b.block_h);
            across = w / b.block_w;
        } else {
            rows = b.line_count;
            // At 48 MHz three nybbles stand for four columns (see span_of), so a width of 320
            // needs 240 nybbles, or 120 bytes a row.
            across = clock48 ? w - w / 4 : w;
        }
        const std::size_t row_bytes = across / 2;
        std::size_t k = 0;
        if (!b.is_chunky) k = clock48 ? 40 * m : 52 * m;
        else if (b.block_w == 2) k = clock48 ? 7 * m / 2 + 32 * m : 44 * m;
        else k = clock48 ? 7 * m / 2 + 34 * m : 7 * m / 2 + 36 * m;
        // The most padding, in bytes, that a part may carry before it is split. For a width of 320
        // at 48 MHz the single-pixel band has k = 1600, and 1630 rounds up to 1792.
        const std::size_t allowance = round_up_256(k + 30);
        std::size_t first_row = 0;
        for (std::size_t left = rows; left > 0;) {
            std::size_t u = std::min<std::size_t>(left, 128);
            if (left != 1) {
                const std::size_t p = power_of_two_at_least(u);
                // A part's rows are padded to a power of two. If that wastes more than the
                // allowance, the part takes the next lower power and leaves the rest to the
                // following parts. With 120 bytes a row and 1792 allowed, 100 rows would waste 28
                // * 120 = 3360, so they become parts of 64, 32 and 4 rows.
                if ((p - u) * row_bytes > allowance) u = p / 2;
            }
            MixedPart part;
            part.block_w = b.block_w;
            part.block_h = b.block_h;
            part.row_bytes = row_bytes;
            part.rows = u;
            part.padded_rows = power_of_two_at_least(u);
            // Each size is a multiple of 256, so each offset is one too: the parts of 64, 32 and 4
            // rows take 7680, 3840 and 512 bytes and start at 0, 7680 and 11520 when they come
            // first.
            part.size = round_up_256(row_bytes * part.padded_rows);
            part.offset = offset;
            part.first_row = first_row;
            part.first_line = b.top + b.block_h * first_row;
            part.allowance = allowance;
            part.is_chunky = b.is_chunky;
            // The last row may have fewer lines than its block: 50 lines of blocks 4 high leave 2
            // for row 12.
            const std::size_t lines = std::min(b.line_count - b.block_h * first_row, b.block_h * u);
            for (std::size_t i = 0; i < lines; ++i) {
                ensure(part.first_line + i < h, "mixed plan past the picture");
                // parts.size() is the index this part will get, so the map has to be filled before
                // the push_back below.
                plan.line_map[part.first_line + i] = {plan.parts.size(), i / b.block_h};
            }
            offset += part.size;
            first_row += u;
            left -= u;
            plan.parts.push_back(part);
        }
    }
    return plan;
}

std::vector<std::uint8_t> encode_mixed_data(const IndexImage& picture, const Mixed& mixed, bool clock48) {
    const MixedPlan plan = plan_mixed_parts(picture.h, mixed, picture.w, clock48);
    std::size_t total = 0;
    for (const MixedPart& p : plan.parts) total += p.size;
    // Starts at zero, so padding rows and the bytes that round up a part's size stay 0.
    std::vector<std::uint8_t> data(total, 0);
    const auto pixel = [&](std::size_t x, std::size_t y) -> std::uint8_t {
        return x < picture.w ? picture.at(x, y) & 15 : 0;
    };
    for (const MixedPart& p : plan.parts) {
        const bool h240 = clock48 && !p.is_chunky;
        for (std::size_t i = 0; i < p.rows; ++i) {
            // Only the first line of each block row is read, and below only the first column of
            // each nybble's span. Other pixels are lost unless they match, which fill_mixed_blocks
            // ensures for chunky blocks; at 48 MHz the fourth column of every four is dropped.
            const std::size_t y = p.first_line + i * p.block_h;
            if (y >= picture.h) continue;
            for (std::size_t j = 0; j < p.row_bytes; ++j) {
                const std::size_t left = span_of(p, 2 * j, h240).first, right = span_of(p, 2 * j + 1, h240).first;
                // Bytes run down a column before moving right, and the step between columns is the
                // padded row count, not the used one.
                const std::size_t at = p.offset + j * p.padded_rows + i;
                ensure(at < data.size(), "mixed data position past its block");
                // The left pixel goes in the low nybble: left 3 and right 10 give 0xA3.
                data[at] = static_cast<std::uint8_t>((pixel(right, y) << 4) | pixel(left, y));
            }
        }
    }
    return data;
}

IndexImage decode_mixed_data(std::span<const std::uint8_t> data, std::size_t h, const Mixed& mixed, std::size_t w,
                             bool clock48) {
    const MixedPlan plan = plan_mixed_parts(h, mixed, w, clock48);
    IndexImage out(w, h, 0);
    for (std::size_t y = 0; y < h; ++y) {
        const MixedLine line = plan.line_map[y];
        ensure(line.part < plan.parts.size(), "mixed line without a part");
        const MixedPart& p = plan.parts[line.part];
        const bool h240 = clock48 && !p.is_chunky;
        for (std::size_t j = 0; j < p.row_bytes; ++j) {
            const std::size_t at = p.offset + line.row + j * p.padded_rows;
            // Data that ends early reads as colour 0 instead of failing.
            const std::uint8_t b = at < data.size() ? data[at] : 0;
            for (std::size_t half = 0; half < 2; ++half) {
                const auto [from, to] = span_of(p, 2 * j + half, h240);
                const std::uint8_t colour = half == 0 ? b & 15 : b >> 4;
                // Fills the nybble's whole span, so at 48 MHz the third and fourth of every four
                // columns come out alike. Columns no nybble reaches keep 0.
                for (std::size_t x = from; x < std::min(to, w); ++x) out.at(x, y) = colour;
            }
        }
    }
    return out;
}

// The same nybble order and column-first layout as encode_mixed_data, but with no parts or
// padding: the step between columns is the picture's height. A picture 3 wide and 2 high takes 4
// bytes, and the last two have 0 in the high nybble because there is no fourth column.
std::vector<std::uint8_t> pack_nybble_columns(const IndexImage& picture) {
    const std::size_t pairs = div_up(picture.w, 2), h = picture.h;
    std::vector<std::uint8_t> out(pairs * h, 0);
    for (std::size_t c = 0; c < pairs; ++c)
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t left = picture.at(2 * c, y) & 15;
            const std::uint8_t right = 2 * c + 1 < picture.w ? picture.at(2 * c + 1, y) & 15 : 0;
            out[c * h + y] = static_cast<std::uint8_t>((right << 4) | left);
        }
    return out;
}

}  // namespace kelvorin::core
