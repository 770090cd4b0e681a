/*
 * Turns a decoded source into a picture laid on the matte, shrunk, mirrored and rotated, with a
 * matching alpha picture if the source has transparency. prepare_source calls build, which
 * computes a key from the settings and looks for a turned picture with that key. On a miss it
 * takes a cached shrink, derives one from a smaller factor, or reads the source, and then turns
 * the result. Both caches move from the previous PreparedSource into the new one. The same key
 * later lets is_current tell whether the result still fits the settings.
 */
#include "core/convert/prepare.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/convert/memo.hpp"
#include "core/frame/geometry.hpp"
#include "core/frame/resample.hpp"
#include "core/color/palette.hpp"
#include "core/parallel.hpp"
#include "core/source/source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <stdexcept>

namespace kelvorin::core {
namespace {

// Rounds up without forming n + d - 1, which could overflow: 10 by 4 gives 2 + 1 = 3.
std::size_t ceil_div(std::size_t n, std::size_t d) { return n / d + (n % d != 0 ? 1 : 0); }

// The source pixels block `index` of `factor` stands for along an axis `size` long: [first, end).
std::pair<std::size_t, std::size_t> block_span(std::size_t index, std::size_t factor, std::size_t size) {
    // The last block is cut at the edge: for size 10 and factor 4, block 2 is [8, 10), not [8,
    // 12).
    return {index * factor, std::min(size, (index + 1) * factor)};
}

Rgb encode_linear(double r, double g, double b) {
    return {linear_to_srgb(static_cast<float>(r)), linear_to_srgb(static_cast<float>(g)),
            linear_to_srgb(static_cast<float>(b))};
}

std::shared_ptr<const ShrunkSource> shrunk_from_source(const SourcePicture& source, std::size_t factor,
                                                       RgbTriple matte) {
    auto entry = std::make_shared<ShrunkSource>();
    entry->factor = factor;
    entry->matte = matte;
    // Factor 1 needs no averaging, so the flattened source is used as it is. Alpha stays null in
    // both branches when the source has none, and later steps test for that.
    if (factor == 1) {
        entry->picture = std::make_shared<const RgbImage>(source.flatten_on(matte));
        if (source.has_alpha) entry->alpha = std::make_shared<const RgbImage>(source.alpha_image());
    } else {
        entry->picture = std::make_shared<const RgbImage>(shrink_source(source, factor, matte));
        if (source.has_alpha) entry->alpha = std::make_shared<const RgbImage>(shrink_source_alpha(source, factor));
    }
    return entry;
}

// The cached shrink the wanted factor derives from most cheaply: the largest smaller factor that
// divides it, the later of equal ones.
const ShrunkSource* best_divisor(const std::vector<std::shared_ptr<const ShrunkSource>>& cache, std::size_t factor) {
    const ShrunkSource* best = nullptr;
    // With factors 2 and 4 cached and 8 wanted, this picks 4, which leaves the fewest cached
    // pixels to read.
    for (const auto& entry : cache)
        if (entry->factor < factor && factor % entry->factor == 0 && (!best || entry->factor >= best->factor))
            best = entry.get();
    return best;
}

PreparedSource build(const SourcePicture& source, const Settings& eff, std::optional<PreparedSource> previous) {
    const std::size_t W = source.w, H = source.h;
    const PreparedKey key = prepared_key(eff, W, H);

    std::vector<std::shared_ptr<const ShrunkSource>> shrunk;
    std::vector<TurnedSource> turned;
    if (previous) {
        // Taking the caches and then dropping the rest of the old source releases this call's hold
        // on its pictures, so those evicted below can be freed before new ones are allocated.
        shrunk = std::move(previous->shrunk_cache);
        turned = std::move(previous->turned_cache);
        previous.reset();
    }

    // Once pictures of another turn are gone, the factor alone identifies an entry. The matte is
    // part of the turn, so a matte change also clears this cache.
    std::erase_if(turned, [&](const TurnedSource& t) { return !t.key.same_turn(key); });
    auto found = std::find_if(turned.begin(), turned.end(), [&](const TurnedSource& t) { return t.key.factor == key.factor; });
    if (found == turned.end()) {
        // The full-size picture is let go as soon as a shrunk one is wanted.
        std::erase_if(shrunk, [&](const auto& s) { return s->matte != key.matte || (key.factor > 1 && s->factor < 2); });
        std::shared_ptr<const ShrunkSource> chosen;
        for (const auto& s : shrunk)
            if (s->factor == key.factor) chosen = s;
        if (!chosen) {
            if (const ShrunkSource* base = best_divisor(shrunk, key.factor)) {
                // The extra factor is relative to the cached one: from 2 to 8 it is 4. The source
                // size goes along because the cached picture alone does not tell how many source
                // pixels its edge blocks cover.
                ShrunkPictures further = shrink_further(*base, key.factor / base->factor, W, H);
                auto entry = std::make_shared<ShrunkSource>();
                entry->factor = key.factor;
                entry->matte = key.matte;
                entry->picture = std::make_shared<const RgbImage>(std::move(further.picture));
                if (further.alpha) entry->alpha = std::make_shared<const RgbImage>(std::move(*further.alpha));
                chosen = std::move(entry);
            } else {
                chosen = shrunk_from_source(source, key.factor, key.matte);
            }
            shrunk.push_back(chosen);
        }
        // Black corners for ecm: its logo shape is cut from the dark.
        const Rgb fill = key.ecm ? Rgb{0, 0, 0} : matte_rgb(key.matte);
        TurnedSource entry{chosen->picture->w, chosen->picture->h, nullptr, turn_picture(chosen->picture, eff, fill), key};
        // Corners a turn adds are fully transparent.
        if (chosen->alpha) entry.alpha = turn_picture(chosen->alpha, eff, Rgb{0, 0, 0});
        turned.push_back(std::move(entry));
        // push_back may reallocate the vector, so the iterator is taken afresh after it.
        found = std::prev(turned.end());
    }

    PreparedSource out;
    out.key = key;
    out.picture = found->picture;
    out.alpha = found->alpha;
    out.shrunk_w = found->shrunk_w;
    out.shrunk_h = found->shrunk_h;
    // Computed from the full source size, so the reported size does not depend on the pre-shrink
    // factor.
    const RotatedSize rotated = rotated_size(W, H, key.angle);
    out.rotated_w = rotated.w;
    out.rotated_h = rotated.h;
    out.source_w = W;
    out.source_h = H;
    out.shrunk_cache = std::move(shrunk);
    out.turned_cache = std::move(turned);
    // Each build starts with an empty memo; the previous source's memo is not carried over, even
    // when its pictures are.
    out.memo = std::make_shared<ConversionMemo>();
    return out;
}

}  // namespace

bool PreparedKey::same_turn(const PreparedKey& other) const {
    // Comparing bits makes a NaN angle equal to itself, which == would not, so such a key can
    // still match. Angles such as 0 and -0 count as different, which costs a rebuild but gives no
    // wrong match.
    return std::bit_cast<std::uint64_t>(angle) == std::bit_cast<std::uint64_t>(other.angle) && flip_h == other.flip_h &&
           flip_v == other.flip_v && ecm == other.ecm && matte == other.matte;
}

PreparedKey prepared_key(const Settings& eff, std::size_t source_w, std::size_t source_h) {
    return {eff.frame.rotate,  preshrink_factor(eff, source_w, source_h), parse_hex_color(eff.frame.matte),
            eff.frame.flip_h, eff.frame.flip_v,                         describe_format(eff.format).family == FormatFamily::charset_logo};
}

bool PreparedSource::is_current(const Settings& settings) const {
    // The stored settings are made effective first, because the key was built from effective ones.
    // The source size kept in this object stands in for the source itself.
    const PreparedKey wanted = prepared_key(settings.effective(), source_w, source_h);
    return wanted.same_turn(key) && wanted.factor == key.factor;
}

Result<PreparedSource> prepare_source(const SourcePicture& source, const Settings& eff,
                                      std::optional<PreparedSource> previous) {
    ensure(source.w > 0 && source.h > 0, "prepare_source: the source has no pixels");
    // Either exception falls through to the error below: bad_alloc when an allocation fails,
    // length_error when a container is asked for more than its maximum size. Other exceptions pass
    // through. The previous caches are consumed even when this fails.
    try {
        return build(source, eff, std::move(previous));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::unexpected(EngineError::msg(fmt::format(
        "There isn't enough memory to prepare the {} × {} picture: close other programs, or open a smaller picture.",
        format_thousands(source.w), format_thousands(source.h))));
}

std::size_t preshrink_factor(const Settings& eff, std::size_t w, std::size_t h) {
    const ResampleFilter filter = eff.frame.filter;
    // The zero checks also protect the divisions by canvas size below.
    if (filter == ResampleFilter::nearest || filter == ResampleFilter::majority || !describe_format(eff.format).preshrinks ||
        eff.w == 0 || eff.h == 0)
        return 1;
    // Screen units: the canvas in hires pixels and raster lines.
    const PixelShape units = describe_format(eff.format).px;
    const CropRect rect = crop_rect_for_format(w, h, eff.w, eff.h, eff.format, eff.frame);
    // Source pixels per screen pixel across. A crop 3200 wide on a canvas of 160 pixels, each 2
    // units wide, gives 3200 / 320 = 10.
    const double sx = (rect.x1 - rect.x0) / static_cast<double>(eff.w * units.w);
    const double sy = (rect.y1 - rect.y0) / static_cast<double>(eff.h * units.h);
    // The smaller scale decides, so the axis with less detail to spare is not shrunk too far.
    const double s = std::fmin(sx, sy);  // a side that is not a number gives way to the other
    if (!std::isfinite(s)) return 1;
    const std::size_t shorter = std::min(w, h);
    // With s = 20 and a large source, f goes to 2 since 20 >= 8, then to 4 since 20 >= 16, and
    // stops because 20 < 32. That leaves 20 / 4 = 5 shrunk pixels per screen pixel. The shorter
    // side caps f, so a full block fits in both directions.
    std::size_t f = 1;
    while (2 * f <= shorter && s >= 4.0 * static_cast<double>(2 * f)) f *= 2;
    return f;
}

SharedRgbImage turn_picture(const SharedRgbImage& picture, const Settings& eff, Rgb fill) {
    const FrameSettings& frame = eff.frame;
    if (reduce_angle(frame.rotate) == 0 && !frame.flip_h && !frame.flip_v) return picture;
    return std::make_shared<const RgbImage>(transform_source(*picture, frame.rotate, frame.flip_h, frame.flip_v, fill));
}

RgbImage shrink_source(const SourcePicture& source, std::size_t factor, RgbTriple matte) {
    ensure(factor >= 1, "shrink_source: factor 0");
    // The loops below index the bytes without further checks, so the buffer must hold exactly four
    // bytes per pixel.
    ensure(source.rgba.size() == std::size_t{source.w} * source.h * 4, "shrink_source: byte count differs from the size");
    const std::size_t W = source.w, H = source.h;
    RgbImage out(ceil_div(W, factor), ceil_div(H, factor));
    const auto& table = srgb_to_linear_table();
    const Rgb m = matte_rgb(matte);
    // Each call writes just its own output row and reads shared data that does not change, so the
    // rows need no locking.
    parallel_for(out.h, [&](std::size_t Y) {
        const auto [y0, y1] = block_span(Y, factor, H);
        for (std::size_t X = 0; X < out.w; ++X) {
            const auto [x0, x1] = block_span(X, factor, W);
            double r = 0, g = 0, b = 0;
            for (std::size_t y = y0; y < y1; ++y) {
                const std::uint8_t* p = &source.rgba[(y * W + x0) * 4];
                for (std::size_t x = x0; x < x1; ++x, p += 4) {
                    // Opaque pixels do not depend on the matte, and their byte values index the
                    // linear table directly, which avoids a conversion per channel.
                    if (p[3] == 255) {
                        r += table[p[0]];
                        g += table[p[1]];
                        b += table[p[2]];
                    } else {
                        // Laid on the matte in sRGB first, as the full-size picture is.
                        const float a = static_cast<float>(p[3]) / 255.0f, rest = 1.0f - a;
                        // With alpha 51, a is 0.2: a channel of 200 over a matte of 0 becomes 40
                        // in sRGB, and that value is then made linear.
                        r += srgb_to_linear(m.r * rest + static_cast<float>(p[0]) * a);
                        g += srgb_to_linear(m.g * rest + static_cast<float>(p[1]) * a);
                        b += srgb_to_linear(m.b * rest + static_cast<float>(p[2]) * a);
                    }
                }
            }
            // Dividing by the pixels actually covered keeps edge blocks from darkening. The mean
            // is taken in linear light, so half black and half white gives about 188 in sRGB, not
            // 128.
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            out.at(X, Y) = encode_linear(r / n, g / n, b / n);
        }
    });
    return out;
}

RgbImage shrink_source_alpha(const SourcePicture& source, std::size_t factor) {
    ensure(factor >= 1, "shrink_source_alpha: factor 0");
    ensure(source.rgba.size() == std::size_t{source.w} * source.h * 4, "shrink_source_alpha: byte count differs from the size");
    const std::size_t W = source.w, H = source.h;
    RgbImage out(ceil_div(W, factor), ceil_div(H, factor));
    parallel_for(out.h, [&](std::size_t Y) {
        const auto [y0, y1] = block_span(Y, factor, H);
        for (std::size_t X = 0; X < out.w; ++X) {
            const auto [x0, x1] = block_span(X, factor, W);
            std::uint64_t sum = 0;
            for (std::size_t y = y0; y < y1; ++y)
                for (std::size_t x = x0; x < x1; ++x) sum += source.rgba[(y * W + x) * 4 + 3];
            // Alpha is averaged without any gamma conversion, and the fraction is kept: two pixels
            // at 255 and two at 0 give 127.5.
            const float a = static_cast<float>(static_cast<double>(sum) / static_cast<double>((y1 - y0) * (x1 - x0)));
            out.at(X, Y) = {a, a, a};
        }
    });
    return out;
}

ShrunkPictures shrink_further(const ShrunkSource& cached, std::size_t extra, std::size_t source_w,
                              std::size_t source_h) {
    ensure(extra >= 1, "shrink_further: factor 0");
    const RgbImage& c = *cached.picture;
    const std::size_t M = cached.factor;
    // Alpha is read with the same index as the picture, so the two sizes must agree.
    ensure(!cached.alpha || (cached.alpha->w == c.w && cached.alpha->h == c.h), "shrink_further: alpha size differs");
    ShrunkPictures out{RgbImage(ceil_div(c.w, extra), ceil_div(c.h, extra)), std::nullopt};
    if (cached.alpha) out.alpha = RgbImage(out.picture.w, out.picture.h);
    // How many source pixels each cached column and row stands for: M, or fewer at the far edge.
    const auto weight = [M](std::size_t index, std::size_t size) {
        const auto [first, end] = block_span(index, M, size);
        // An index past the source edge weighs 0 instead of wrapping around in unsigned
        // subtraction.
        return static_cast<double>(end > first ? end - first : 0);
    };
    parallel_for(out.picture.h, [&](std::size_t Y) {
        const auto [j0, j1] = block_span(Y, extra, c.h);
        for (std::size_t X = 0; X < out.picture.w; ++X) {
            const auto [i0, i1] = block_span(X, extra, c.w);
            double r = 0, g = 0, b = 0, a = 0, total = 0;
            for (std::size_t j = j0; j < j1; ++j) {
                const double wy = weight(j, source_h);
                for (std::size_t i = i0; i < i1; ++i) {
                    // The product of the column and row weights is the number of source pixels
                    // behind this cached pixel.
                    const double w = weight(i, source_w) * wy;
                    const Rgb& v = c.data[j * c.w + i];
                    // Cached pixels are stored as sRGB, so they go back to linear light before
                    // being averaged.
                    r += w * srgb_to_linear(v.r);
                    g += w * srgb_to_linear(v.g);
                    b += w * srgb_to_linear(v.b);
                    // The three channels of an alpha picture are equal, so reading one is enough.
                    if (cached.alpha) a += w * cached.alpha->data[j * c.w + i].r;
                    total += w;
                }
            }
            // If nothing had weight the sums are 0 too, and dividing by 1 gives black rather than
            // NaN.
            if (!(total > 0)) total = 1;
            out.picture.at(X, Y) = encode_linear(r / total, g / total, b / total);
            if (out.alpha) {
                const float mean = static_cast<float>(a / total);
                out.alpha->at(X, Y) = {mean, mean, mean};
            }
        }
    });
    return out;
}

}  // namespace kelvorin::core
