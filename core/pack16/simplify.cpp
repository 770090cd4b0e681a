/*
 * Makes a picture cheaper to code by copying neighbour colours until a fit test accepts it. Each
 * pass ranks the possible changes on the picture as it stands, applies the best ones up to a
 * growing quota, and then tests again, so costs and neighbours are fresh for the next ranking. The
 * Lab targets are computed once from the source picture and stay fixed, which ties repeated
 * changes to the source and not to the previous pass. The fit test is passed in; simplify_to_pack
 * supplies hires16_packs with its layout.
 */
#include "core/pack16/simplify.hpp"

#include "core/pack16/coder.hpp"
#include "core/pack16/fullscreen.hpp"
#include "core/parallel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace kelvorin::core {
namespace {

struct Change {
    float score = 0;
    std::uint32_t index = 0;
    std::uint8_t color = 0;
};

// The pass's changes, best first: each pixel's cheaper neighbour colour (the left one on a tie),
// scored by its coding cost over the growth of its distance to the target.
std::vector<Change> rank_changes(const IndexImage& current, const std::vector<Lab>& targets,
                                 const LabPalette& palette) {
    const std::size_t w = current.w, h = current.h;
    const std::vector<float> costs = pack16_pixel_costs(current, PACK_FIXED_NEAR);
    std::vector<Change> found(w * h);
    // Bytes, not vector<bool>: rows run in parallel, and packed bits of two rows could share a
    // word, which would be a data race.
    std::vector<std::uint8_t> has(w * h, 0);
    parallel_for(h, [&](std::size_t y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            const std::uint8_t f = current.data[i] & 0x0F;
            const float base = squared_distance(targets[i], palette[f]);
            const auto growth = [&](std::uint8_t g) {
                // A neighbour colour closer to the target than the present one counts as growth 0,
                // so the divisor d + 1 is never below 1. A cost of 6 scores 6 at growth 0 and 2 at
                // growth 2.
                const float d = squared_distance(targets[i], palette[g]) - base;
                return d > 0 ? d : 0.0f;
            };
            std::optional<std::uint8_t> pick;
            float d = 0;
            const auto consider = [&](std::uint8_t g) {
                if (g == f) return;
                const float dg = growth(g);
                if (!pick || dg < d) {
                    pick = g;
                    d = dg;
                }
            };
            if (x > 0) consider(current.data[i - 1] & 0x0F);
            if (y > 0) consider(current.data[i - w] & 0x0F);
            // No candidate: the top-left pixel, or one whose left and upper neighbours already
            // have its colour.
            if (!pick) continue;
            found[i] = {costs[i] / (d + 1), static_cast<std::uint32_t>(i), *pick};
            has[i] = 1;
        }
    });
    std::vector<Change> list;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (has[i]) list.push_back(found[i]);
    // The list is built in index order and the sort is stable, so equal scores keep the lower
    // index first.
    std::stable_sort(list.begin(), list.end(), [](const Change& a, const Change& b) { return a.score > b.score; });
    return list;
}

}  // namespace

std::vector<std::uint8_t> simplify_to_pack_with(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                                const RgbImage& picture, const LabPalette& palette,
                                                std::optional<std::string>& note, const PackFitTest& packs) {
    ensure(w > 0, "simplify_to_pack: a width of 0");
    IndexImage current(std::move(pixels), w, h);
    if (packs(current)) return std::move(current.data);

    const std::size_t count = w * h;
    ensure(picture.data.size() >= count, "simplify_to_pack: a target is missing for some pixel");
    std::vector<Lab> targets(count);
    parallel_for_ranges(count, 16384, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) targets[i] = rgb_to_lab(picture.data[i]);
    });

    std::vector<std::uint8_t> changed(count, 0);
    // For 384 × 240 = 92,160 pixels the quota runs 3,072, 4,608, 6,912 and so on, capped at the
    // pixel count.
    std::size_t step = std::max<std::size_t>(1, count / 30);
    bool fits = false;
    for (std::size_t pass = 0;; ++pass) {
        // Pass 0 was tested before the loop. Testing ahead of the limit below means the changes of
        // the last pass still get their test.
        if (pass > 0 && packs(current)) {
            fits = true;
            break;
        }
        if (pass == SIMPLIFY_PASSES) break;
        const std::vector<Change> list = rank_changes(current, targets, palette);
        // Nothing to change means the whole picture is one colour.
        if (list.empty()) break;
        std::vector<std::uint8_t> blocked(count, 0);
        std::size_t done = 0;
        for (const Change& c : list) {
            if (done == step) break;
            // A change copies a colour its neighbour had when the pass was ranked. Blocking the
            // 4-neighbours of each changed pixel keeps that neighbour as it was, so the two still
            // match after the pass.
            if (blocked[c.index]) continue;
            current.data[c.index] = c.color;
            changed[c.index] = 1;
            // By index: a first-column pixel's i − 1 is the last one of the row above.
            if (c.index > 0) blocked[c.index - 1] = 1;
            if (c.index + 1 < count) blocked[c.index + 1] = 1;
            if (c.index >= w) blocked[c.index - w] = 1;
            if (c.index + w < count) blocked[c.index + w] = 1;
            ++done;
        }
        step = std::min(step + step / 2, count);
    }

    // Counts pixels, not changes: one recoloured in several passes counts once.
    const auto took = static_cast<std::uint64_t>(std::count(changed.begin(), changed.end(), 1));
    note = fmt::format("Too busy to pack for its C64 program: {} pixels took a neighbor's color.{}",
                       format_thousands(took), fits ? "" : " It still doesn't pack.");
    return std::move(current.data);
}

std::vector<std::uint8_t> simplify_to_pack(std::vector<std::uint8_t> pixels, std::size_t w, std::size_t h,
                                           const FullScreenLayout& layout, const RgbImage& picture,
                                           const LabPalette& palette, std::optional<std::string>& note) {
    return simplify_to_pack_with(std::move(pixels), w, h, picture, palette, note,
                                 [&layout](const IndexImage& p) { return hires16_packs(p, layout); });
}

}  // namespace kelvorin::core
