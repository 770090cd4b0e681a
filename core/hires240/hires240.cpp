/*
 * Converts a picture at the reduced width of its distinct pixels, then widens the result so that
 * the last two columns of a group agree. Dithering at that width decides each shared pixel once;
 * dithering the full canvas could give its two columns different colours. The majority filter
 * takes another path: its picture arrives at full width and is paired afterwards. Indices, target
 * and edges are widened by the same column mapping, so they stay aligned.
 */
#include "core/hires240/hires240.hpp"

#include "core/convert/plain_picture.hpp"
#include "core/convert/steps.hpp"
#include "core/convert/target.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// Columns 4, 5, 6, 7 give 3, 4, 5, 5: the minimum folds the fourth column of a group onto the
// third.
std::size_t distinct_of_column(std::size_t x) { return 3 * (x / 4) + std::min<std::size_t>(x % 4, 2); }

// `data` is read in lines of the distinct width, not of w. Data too short for w x h fails the
// check instead of being read past its end.
template <class T>
std::vector<T> expand_columns(std::span<const T> data, std::size_t w, std::size_t h) {
    const std::size_t dw = hires240_distinct_width(w);
    std::vector<T> out(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t at = y * dw + distinct_of_column(x);
            ensure(at < data.size(), "Hires 240 data shorter than its picture");
            out[y * w + x] = data[at];
        }
    return out;
}

// In every group of four columns the last takes the third's value: the two show one pixel.
template <class T>
void pair_last_columns(Image<T>& picture) {
    // Columns of an incomplete group at the right edge have no partner and are left alone.
    for (std::size_t y = 0; y < picture.h; ++y)
        for (std::size_t q = 0; q < picture.w / 4; ++q) picture.at(4 * q + 3, y) = picture.at(4 * q + 2, y);
}

// The patterns fine enough to dither the distinct pixels one by one.
bool fine_pattern(DitherMethod m) { return (is_ordered(m) && m != DitherMethod::blue) || is_hand(m); }

}  // namespace

IndexImage squeeze_hires240_columns(const IndexImage& picture) {
    const std::size_t dw = hires240_distinct_width(picture.w);
    IndexImage out(dw, picture.h);
    // Distinct pixels 0 to 5 read columns 0, 1, 2, 4, 5, 6. The fourth column of a group is
    // dropped unread, so expanding again restores the picture only if it already obeyed the column
    // rule.
    for (std::size_t y = 0; y < picture.h; ++y)
        for (std::size_t k = 0; k < dw; ++k) out.at(k, y) = picture.at(k + k / 3, y);
    return out;
}

IndexImage expand_hires240_columns(std::span<const std::uint8_t> data, std::size_t w, std::size_t h) {
    return IndexImage(expand_columns(data, w, h), w, h);
}

// The bytes pair up distinct columns, not canvas columns, so they are unpacked at the distinct
// width before widening. Missing bytes become colour 0, and the widening gets a full picture even
// from short data.
IndexImage decode_hires240_data(std::span<const std::uint8_t> data, std::size_t w, std::size_t h) {
    const IndexImage distinct = unpack_nybble_columns(data, hires240_distinct_width(w), h);
    return expand_hires240_columns(distinct.data, w, h);
}

Hires240Result convert_hires240(const ConvertContext& context, std::size_t w, std::size_t h) {
    const Settings& eff = context.settings;
    Hires240Result out;
    out.w = w;
    out.h = h;
    if (eff.frame.filter == ResampleFilter::majority) {
        // This path returns early and leaves `edges` unset. The target is paired like the indices,
        // so both follow the same column rule.
        MajorityPicture majority = majority_picture(context, w, h);
        pair_last_columns(majority.indices);
        pair_last_columns(majority.target);
        out.indices = std::move(majority.indices);
        out.target = std::move(majority.target);
        return out;
    }
    const RgbImage squeezed = build_target_picture(context, w, h).squeeze_for_hires240();
    // From here to the rendering, sizes are those of the squeezed picture; w and h return only
    // when the columns are expanded.
    const DitherInput input = dither_input(context, squeezed, 1, 1);
    const DitherMethod method = eff.dither.method;
    const std::size_t pw = fine_pattern(method) ? 1 : 4, ph = fine_pattern(method) ? 1 : 3;
    const std::vector<std::uint8_t> indices = render_candidate(context.allowed, input.picture.w, input.picture.h,
                                                               input.picture, context.lab, eff.dither,
                                                               input.edge_view(), pw, ph, nullptr);
    out.indices = expand_hires240_columns(indices, w, h);
    // The target is widened from the squeezed colours, so it holds the mixed colour the shared
    // pixel aimed at, not the two source columns.
    out.target = RgbImage(expand_columns<Rgb>(squeezed.data, w, h), w, h);
    if (input.edges) out.edges = expand_columns<std::uint8_t>(*input.edges, w, h);
    return out;
}

Result<Solved> convert_hires240_picture(const ConvertContext& context) {
    const Settings& eff = context.settings;
    Hires240Result r = convert_hires240(context, eff.w, eff.h);
    return Solved{plain_picture(context, std::move(r.indices)), std::move(r.target), std::move(r.edges), std::nullopt};
}

}  // namespace kelvorin::core
