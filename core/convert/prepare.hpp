// Source preparation: the document's source laid on the matte, pre-shrunk by a power of two when it
// is far larger than the screen needs, mirrored and turned, ready to be framed onto a canvas.
//
// Reading the whole source is the expensive part, so a PreparedSource keeps what it made: shrunk
// pictures by factor (for the current matte) and turned pictures by factor (for the current turn).
// A new PreparedSource is built from the previous one: a zoom that changes the factor derives it from
// a cached shrink, and a new rotation only turns the cached shrink again. Pictures are shared, never
// copied between the caches and the result.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"
#include "core/source/source.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kelvorin::core {

class ConversionMemo;  // core/convert/memo.hpp

using SharedRgbImage = std::shared_ptr<const RgbImage>;

// The source on one matte, shrunk by one factor; not mirrored or turned.
struct ShrunkSource {
    SharedRgbImage picture;
    std::size_t factor = 1;
    SharedRgbImage alpha;  // null when the source has no transparency
    RgbTriple matte = 0;
};

// What selects a prepared picture: the turn, the pre-shrink factor, the matte and the ecm flag (the
// ecm format fills turned corners with black and never pre-shrinks).
struct PreparedKey {
    double angle = 0;  // degrees exactly as set; compared bit for bit
    std::size_t factor = 1;
    RgbTriple matte = 0;
    bool flip_h = false;
    bool flip_v = false;
    bool ecm = false;

    bool same_turn(const PreparedKey& other) const;  // everything but the factor
};

// A shrunk source mirrored and turned by one key.
struct TurnedSource {
    std::size_t shrunk_w = 0, shrunk_h = 0;  // its shrunk picture's size
    SharedRgbImage alpha;
    SharedRgbImage picture;
    PreparedKey key;
};

struct PreparedSource {
    std::vector<std::shared_ptr<const ShrunkSource>> shrunk_cache;
    std::vector<TurnedSource> turned_cache;
    PreparedKey key;
    SharedRgbImage picture;  // sRGB 0-255
    SharedRgbImage alpha;    // all three values the alpha 0-255; null when the source has none
    std::size_t shrunk_w = 0, shrunk_h = 0;    // after pre-shrinking, before turning
    std::size_t rotated_w = 0, rotated_h = 0;  // the full-size source after the turn
    std::size_t source_w = 0, source_h = 0;    // as decoded
    // What conversions of this picture made for the next one to reuse; null when none is kept.
    std::shared_ptr<ConversionMemo> memo;

    // Whether this picture still serves `settings` (the document's stored settings).
    bool is_current(const Settings& settings) const;
};

// The key `eff` (effective settings) asks of a source of this size.
PreparedKey prepared_key(const Settings& eff, std::size_t source_w, std::size_t source_h);

// The source prepared for `eff`, reusing what `previous` cached. Fails only when memory runs out.
Result<PreparedSource> prepare_source(const SourcePicture& source, const Settings& eff,
                                      std::optional<PreparedSource> previous);

// The largest power of two f with f <= min(w, h) that leaves every screen pixel at least 4 x 4
// shrunk pixels; 1 for the filters and formats that must see every source pixel.
std::size_t preshrink_factor(const Settings& eff, std::size_t w, std::size_t h);

// The picture mirrored and turned as `eff` says; an untouched turn shares `picture` itself.
SharedRgbImage turn_picture(const SharedRgbImage& picture, const Settings& eff, Rgb fill);

// The source laid on `matte` and shrunk by `factor`: each block's mean in linear light.
RgbImage shrink_source(const SourcePicture& source, std::size_t factor, RgbTriple matte);
// Each block's plain mean of alpha, as three equal values.
RgbImage shrink_source_alpha(const SourcePicture& source, std::size_t factor);

struct ShrunkPictures {
    RgbImage picture;
    std::optional<RgbImage> alpha;
};
// A cached shrink by `cached.factor` shrunk `extra` times further, each cached pixel weighed by the
// source pixels it stands for, so the result matches a direct shrink up to rounding.
ShrunkPictures shrink_further(const ShrunkSource& cached, std::size_t extra, std::size_t source_w,
                              std::size_t source_h);

}  // namespace kelvorin::core
