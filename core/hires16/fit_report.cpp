#include "core/hires16/fit_report.hpp"

#include "core/pack16/coder.hpp"
#include "core/pack16/fullscreen.hpp"
#include "core/pack16/search.hpp"

#include <algorithm>
#include <mutex>

namespace kelvorin::core {
namespace {

// $D000 − LATEST_CODE_END: the least room any program of these formats has.
constexpr std::size_t PACK_ROOM = 0xD000 - LATEST_CODE_END;

// The last answer. The whole picture is the key: a report is never taken for another picture's.
struct FitCache {
    std::mutex mutex;
    std::optional<Format> format;
    IndexImage picture;
    nlohmann::json report;
};

FitCache& fit_cache() {
    static FitCache cache;
    return cache;
}

nlohmann::json compute_report(const IndexImage& picture, const FullScreenLayout& layout) {
    const std::array<PackCandidate, 2> fixed = order_fixed_codings(picture);
    auto packed = pack_with_best_pair(picture, layout, fixed);
    if (!packed) {
        const std::vector<PackCandidate> candidates = pack16_candidates(picture);
        auto second = pack_with_best_pair(picture, layout, candidates);
        if (!second) {
            const std::size_t smallest = std::min(pack16_encode(picture, fixed[0]).bytes.size(),
                                                  pack16_encode(picture, fixed[1]).bytes.size());
            return {{"bytes", smallest}, {"room", PACK_ROOM}, {"fits", false}, {"why", second.error().display()}};
        }
        packed = std::move(second);
    }
    return {{"bytes", packed->packed.bytes.size()}, {"room", PACK_ROOM}, {"fits", true}};
}

}  // namespace

std::optional<nlohmann::json> hires16_fit_report(Format format, const IndexImage& picture) {
    const FullScreenLayout* layout = format == Format::hires16full  ? &HIRES16FULL_LAYOUT
                                     : format == Format::hires16pal ? &HIRES16PAL_LAYOUT
                                                                    : nullptr;
    if (!layout || picture.w != FULL_SCREEN_WIDTH || picture.h != layout->lines) return std::nullopt;
    FitCache& cache = fit_cache();
    {
        std::lock_guard guard(cache.mutex);
        if (cache.format == format && cache.picture == picture) return cache.report;
    }
    // Packed without the lock: two callers that miss together both compute, the later one stays.
    nlohmann::json report = compute_report(picture, *layout);
    std::lock_guard guard(cache.mutex);
    cache.format = format;
    cache.picture = picture;
    cache.report = report;
    return report;
}

}  // namespace kelvorin::core
