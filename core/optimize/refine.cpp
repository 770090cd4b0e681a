/*
 * Lowers the blurred error of a finished rendering by giving cells other masks from their
 * candidate lists. The setup at the end builds one model, check, renderer and set of settled flags
 * over the target, then repeats passes until one changes nothing or their number runs out. Within
 * a pass, each class of cells goes through two steps: trials that only read the rendering and the
 * model, then writes of the accepted pixels, masks and patches. The next class is judged against
 * what those writes left, so the two steps must stay apart.
 */
#include "core/optimize/refine.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"
#include "core/color/to_lab.hpp"

#include <algorithm>

namespace kelvorin::core {

namespace {

std::vector<std::size_t> list_sizes(const std::vector<std::vector<ColorMask>>& lists) {
    std::vector<std::size_t> out;
    out.reserve(lists.size());
    for (const auto& list : lists) out.push_back(list.size());
    return out;
}

}  // namespace

// Delegates with a temporary list of sizes; the span on it holds good because the temporary lives
// until the delegated constructor returns.
CellRenderCache::CellRenderCache(const std::vector<std::vector<ColorMask>>& candidates, std::size_t cell_pixels)
    : CellRenderCache(list_sizes(candidates), cell_pixels) {}

CellRenderCache::CellRenderCache(std::span<const std::size_t> counts, std::size_t cell_pixels)
    : cell_pixels_(cell_pixels) {
    // Lays the cells' slots end to end: counts 3, 0, 2 give offsets 0, 3, 3 and five slots, so a
    // cell without candidates takes no room.
    std::size_t total = 0;
    offsets_.reserve(counts.size());
    for (const std::size_t count : counts) {
        offsets_.push_back(total);
        total += count;
    }
    // An array of fixed size, since a slot's once_flag can be neither copied nor moved and a
    // growing vector would need that.
    slots_ = std::make_unique<Slot[]>(total);
}

// Keeps references to the target, context, palette, candidate lists and lines, so all of them must
// outlive the renderer. The cache is sized from the candidate lists here: their lengths and order
// must not change afterwards, or a slot would stand for another mask. The masks of the choices may
// change freely, as they are not read.
DitheredCellRenderer::DitheredCellRenderer(const RgbImage& target, std::span<const Lab> target_lab,
                                           const DitherContext& context, const LabPalette& palette,
                                           const CellSolution& choices, OptionalEdges edges)
    : target_(target),
      target_lab_(target_lab),
      context_(context),
      palette_(palette),
      candidates_(choices.candidates),
      cell_w_(choices.cell_w),
      cell_h_(choices.cell_h),
      edges_(edges),
      lines_(choices.lines),
      cache_(choices.candidates, choices.cell_w * choices.cell_h) {
    ensure(target_lab.size() == target.data.size(), "DitheredCellRenderer: the Lab target differs in size");
    ensure(!edges || edges->size() >= target.data.size(), "DitheredCellRenderer: an edge entry is missing");
    ensure(!lines_ || lines_->size() >= target.h, "DitheredCellRenderer: the line list is shorter than the picture");
}

void DitheredCellRenderer::render_dithered_cell(std::size_t column, std::size_t row, ColorMask mask,
                                                std::span<std::uint8_t> out) const {
    ensure(out.size() >= cell_w_ * cell_h_, "render_dithered_cell: the output is smaller than a cell");
    const std::size_t width = target_.w;
    for (std::size_t j = 0; j < cell_h_; ++j)
        for (std::size_t i = 0; i < cell_w_; ++i) {
            const std::size_t x = column * cell_w_ + i, y = row * cell_h_ + j;
            ensure(x < width && y < target_.h, "render_dithered_cell: the cell leaves the picture");
            const std::size_t p = y * width + x;
            ColorMask m = mask;
            // The line's colour is added to this pixel's set alone: mask 0b0101 on a line whose
            // entry is 3 becomes 0b1101. The & 15 keeps the shift within 0 to 15.
            if (lines_) m = static_cast<ColorMask>(m | 1u << ((*lines_)[y] & 15));
            const bool edge = edges_ && (*edges_)[p] != 0;
            out[j * cell_w_ + i] = context_.pixel_color(target_.data[p], target_lab_[p], x, y, m, edge, palette_);
        }
}

// A mask from the cell's candidate list is rendered once and copied from its slot from then on;
// another mask is rendered straight into `out`. A mask listed twice uses the slot of its first
// place. `out` needs room for a whole cell.
void DitheredCellRenderer::render_cell(std::size_t column, std::size_t row, ColorMask mask,
                                       std::span<std::uint8_t> out) const {
    const std::size_t n = column + row * (target_.w / cell_w_);
    ensure(n < candidates_.size(), "render_cell: a cell outside the solution");
    const auto& list = candidates_[n];
    const auto found = std::find(list.begin(), list.end(), mask);
    if (found == list.end()) {
        render_dithered_cell(column, row, mask, out);
        return;
    }
    const auto k = static_cast<std::size_t>(found - list.begin());
    // The slot is named by the place in the list, not by the mask. Should the rendering throw, the
    // slot's flag stays unset and the next caller tries again.
    const std::span<const std::uint8_t> cached =
        cache_.get(n, k, [&](std::span<std::uint8_t> slot) { render_dithered_cell(column, row, mask, slot); });
    std::copy(cached.begin(), cached.end(), out.begin());
}

SettledCells::SettledCells(std::size_t across, std::size_t down, std::size_t reach_x, std::size_t reach_y)
    : across_(across), down_(down), reach_x_(reach_x), reach_y_(reach_y), settled_(across * down, 0) {}

void SettledCells::unsettle_around(std::size_t n) {
    const std::size_t column = n % across_, row = n / across_;
    // The bounds are tested before subtracting because the indices are unsigned. With a reach of
    // 3, column 5 clears columns 3 to 7, and column 1 starts at 0 instead of wrapping round.
    const std::size_t c0 = column + 1 > reach_x_ ? column + 1 - reach_x_ : 0, c1 = std::min(across_, column + reach_x_);
    const std::size_t r0 = row + 1 > reach_y_ ? row + 1 - reach_y_ : 0, r1 = std::min(down_, row + reach_y_);
    for (std::size_t r = r0; r < r1; ++r)
        for (std::size_t c = c0; c < c1; ++c) settled_[r * across_ + c] = 0;
}

// Only clears flags, never sets them, so cells unsettled earlier stay so. Each cell is compared
// row by row up to its first difference.
void SettledCells::unsettle_changed(const IndexImage& before, const IndexImage& after, std::size_t cw, std::size_t ch) {
    ensure(before.w == after.w && before.h == after.h, "unsettle_changed: the renderings differ in size");
    for (std::size_t n = 0; n < across_ * down_; ++n) {
        const std::size_t x0 = n % across_ * cw, y0 = n / across_ * ch;
        bool same = true;
        for (std::size_t j = 0; j < ch && same; ++j) {
            const auto a = before.row(y0 + j).subspan(x0, cw), b = after.row(y0 + j).subspan(x0, cw);
            same = std::equal(a.begin(), a.end(), b.begin());
        }
        if (!same) unsettle_around(n);
    }
}

// The cell's width plus a radius on both sides, divided by the cell's width and rounded up. For 8
// pixel cells and a radius of 6 that is 20 / 8, so 3: a window ends at pixel 14 and the next one
// in the class begins at 24 - 6 = 18. A radius of 0 gives 1, which puts all the cells in one
// class.
std::pair<std::size_t, std::size_t> cell_phases(const PerceptualModel& model, std::size_t cw, std::size_t ch) {
    return {std::max<std::size_t>(1, (cw + 2 * model.radius_x + cw - 1) / cw),
            std::max<std::size_t>(1, (ch + 2 * model.radius_y + ch - 1) / ch)};
}

// Rendering, masks, model and check describe one state on entry and are moved on together for
// every accepted cell. A caller passing `settled` must keep its grid the same as the one found
// here, since both number cells row by row.
std::size_t optimize_cells(PerceptualModel& model, IndexImage& rendering, CellSolution& choices,
                           const CellRenderer& renderer, SeenCheck* check, SettledCells* settled) {
    const std::size_t cw = choices.cell_w, ch = choices.cell_h;
    ensure(cw > 0 && ch > 0, "optimize_cells: a cell of no pixels");
    ensure(rendering.w == model.width && rendering.h == model.height, "optimize_cells: rendering and model differ");
    // Whole cells only: a picture 100 pixels wide has 12 cells of 8, and its last 4 columns are
    // left as they are.
    const std::size_t across = rendering.w / cw, down = rendering.h / ch;
    ensure(choices.masks.size() >= across * down && choices.candidates.size() >= across * down,
           "optimize_cells: the choices do not describe every cell");
    // The check's windows must lie inside the model's for the classes to keep them apart.
    ensure(!check || (check->radius() <= model.radius_x && check->radius() <= model.radius_y),
           "optimize_cells: the check reaches beyond the model's windows");
    const auto [phase_x, phase_y] = cell_phases(model, cw, ch);
    // With a check, the model's best few trials are offered to it in the model's order.
    const std::size_t offered = check ? CHECKED_TRIALS : 1;

    struct Result {
        bool found = false;
        std::vector<std::uint8_t> pixels;
        ColorMask mask = 0;
        ErrorPatch patch;
    };

    std::size_t changed = 0;
    std::vector<std::size_t> members;
    std::vector<Result> results;
    for (std::size_t py = 0; py < phase_y; ++py)
        for (std::size_t px = 0; px < phase_x; ++px) {
            members.clear();
            for (std::size_t r = py; r < down; r += phase_y)
                for (std::size_t c = px; c < across; c += phase_x)
                    if (!settled || !settled->settled(r * across + c)) members.push_back(r * across + c);
            if (members.empty()) continue;
            // Clears what the class before left in the results. Each worker then writes its own
            // entry only, so no lock is needed.
            results.assign(members.size(), Result{});
            parallel_for(members.size(), [&](std::size_t m) {
                const std::size_t n = members[m], column = n % across, row = n / across;
                std::vector<std::uint8_t> old(cw * ch), trial(cw * ch);
                for (std::size_t j = 0; j < ch; ++j) {
                    const auto src = rendering.row(row * ch + j).subspan(column * cw, cw);
                    std::copy(src.begin(), src.end(), old.begin() + static_cast<std::ptrdiff_t>(j * cw));
                }
                // The trials that lower the model's error most, lowest first; an equal change keeps
                // the earlier candidate first.
                std::vector<Result> ranked;
                const ColorMask current = choices.masks[n];
                for (ColorMask mask : choices.candidates[n]) {
                    // The current mask is no trial, so a cell with no other candidate ends without
                    // a result and can be settled.
                    if (mask == current) continue;
                    renderer.render_cell(column, row, mask, trial);
                    std::optional<ErrorPatch> patch =
                        model.cell_error_change(column * cw, row * ch, cw, ch, old, trial);
                    // A gain has to exceed 0.001: a change of -0.0005 is passed over, and so is a
                    // NaN, for which the comparison is false.
                    if (!patch || !(patch->change < -0.001f)) continue;
                    const float change = patch->change;
                    // Finds the place that keeps the list sorted. With two offered, changes of -3,
                    // -5, -3 and -4 give {-3}, then {-5, -3}, then no entry for the second -3,
                    // then {-5, -4} once the last is dropped.
                    const auto at = std::find_if(ranked.begin(), ranked.end(),
                                                 [&](const Result& r) { return change < r.patch.change; });
                    if (static_cast<std::size_t>(at - ranked.begin()) >= offered) continue;
                    // The trial pixels are copied, not moved, because the next candidate is
                    // rendered into the same buffer.
                    ranked.insert(at, Result{true, trial, mask, std::move(*patch)});
                    if (ranked.size() > offered) ranked.pop_back();
                }
                // The first accepted trial wins; if the check turns all of them down, the cell
                // keeps its mask and counts as unchanged.
                for (Result& r : ranked)
                    if (!check || check->accepts(column * cw, row * ch, cw, ch, old, r.pixels)) {
                        results[m] = std::move(r);
                        break;
                    }
            });
            // A phase's windows never overlap, so its changes are applied in parallel too.
            parallel_for(members.size(), [&](std::size_t m) {
                const Result& result = results[m];
                if (!result.found) return;
                const std::size_t n = members[m], column = n % across, row = n / across;
                std::vector<std::uint8_t> old(cw * ch);
                for (std::size_t j = 0; j < ch; ++j) {
                    auto dst = rendering.row(row * ch + j).subspan(column * cw, cw);
                    // The old row is saved before it is overwritten, as the check is given both
                    // the old and the new pixels.
                    std::copy(dst.begin(), dst.end(), old.begin() + static_cast<std::ptrdiff_t>(j * cw));
                    std::copy_n(result.pixels.begin() + static_cast<std::ptrdiff_t>(j * cw), cw, dst.begin());
                }
                choices.masks[n] = result.mask;
                // The patch was found before the other cells of the class changed, and still fits
                // because none of them touches this window.
                model.update_errors(result.patch);
                if (check) check->apply(column * cw, row * ch, cw, ch, old, result.pixels);
            });
            changed += static_cast<std::size_t>(
                std::count_if(results.begin(), results.end(), [](const Result& r) { return r.found; }));
            if (settled) {
                // Settling comes first, so that a change whose reach covers another member of the
                // class has the last word. This runs on the calling thread because the reaches of
                // two changed cells can overlap: with a reach of 3, cells 0 and 3 of a row both
                // clear cells 1 and 2. A changed cell is unsettled itself and tries its remaining
                // candidates again.
                for (std::size_t m = 0; m < members.size(); ++m)
                    if (!results[m].found) settled->settle(members[m]);
                for (std::size_t m = 0; m < members.size(); ++m)
                    if (results[m].found) settled->unsettle_around(members[m]);
            }
        }
    return changed;
}

// The model and the check are built once and follow each change, so later passes need no new blur
// of the whole picture. With no passes the rendering stays as given and its error is returned.
float refine_cells(const RgbImage& target, IndexImage& rendering, CellSolution& choices, const DitherContext& context,
                   const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                   std::size_t pixel_height, OptionalEdges edges, std::size_t passes) {
    const std::vector<Lab> target_lab = to_lab(target);
    PerceptualModel model(target, rendering, palette, pixel_width, pixel_height, PerceptualModel::Distance::cie94);
    SeenCheck check(target, rendering, palette);
    const DitheredCellRenderer renderer(target, target_lab, context, palette_lab, choices, edges);
    // Cells nearer than the phases may share a window, so the phases serve as the reach of a
    // change as well.
    const auto [reach_x, reach_y] = cell_phases(model, choices.cell_w, choices.cell_h);
    SettledCells settled(rendering.w / choices.cell_w, rendering.h / choices.cell_h, reach_x, reach_y);
    for (std::size_t pass = 0; pass < passes; ++pass)
        if (optimize_cells(model, rendering, choices, renderer, &check, &settled) == 0) break;
    return model.mean_error();
}

}  // namespace kelvorin::core
