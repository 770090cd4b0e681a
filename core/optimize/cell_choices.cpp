/*
 * Runs one refinement pass that switches cells to mask blocks with a lower perceptual error. After
 * checking the cells against the grid, it sorts them into classes and takes the classes one after
 * another. Within a class it first looks for each cell's best candidate while the model and
 * rendering stand still, then writes the winners to the rendering, the mask plane, the choices and
 * the model. A later class therefore measures against the changes of the earlier ones.
 */
#include "core/optimize/cell_choices.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <algorithm>

namespace kelvorin::core::cell_solver {
namespace {

// Adding step - 1 rounds the division up, and the final 1 allows for cells that start anywhere in
// their slot. Radius 2, extent 8 and step 8 give 19 / 8 = 2, then 3. Cells 3 slots apart may start
// at 7 and 24, which is 17 pixels and still more than the 12 a window spans.
std::size_t period(std::size_t radius, std::size_t extent, std::size_t step) {
    return std::max<std::size_t>(1, (2 * radius + extent + step - 1) / step) + 1;
}

// The cell's pixels of the rendering, row by row.
std::vector<std::uint8_t> cell_pixels(const IndexImage& rendering, const SolverCell& cell) {
    std::vector<std::uint8_t> out(cell.w * cell.h);
    for (std::size_t r = 0; r < cell.h; ++r) {
        const auto from = rendering.row(cell.y0 + r).subspan(cell.x0, cell.w);
        std::copy(from.begin(), from.end(), out.begin() + static_cast<std::ptrdiff_t>(r * cell.w));
    }
    return out;
}

// Writes a block of the cell's size into a row-major plane of the given width.
template <class T>
void put_block(std::span<T> plane, std::size_t width, const SolverCell& cell, std::span<const T> block) {
    for (std::size_t r = 0; r < cell.h; ++r)
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(r * cell.w), cell.w,
                    plane.begin() + static_cast<std::ptrdiff_t>((cell.y0 + r) * width + cell.x0));
}

// What keeps the windows of one class apart: each cell in its own grid slot, no larger than the
// grid's extent.
void check_cells(const IndexImage& rendering, std::span<const ColorMask> mask_plane, std::span<const SolverCell> cells,
                 std::span<const std::size_t> choices, const CellGrid& grid) {
    ensure(mask_plane.size() == rendering.w * rendering.h, "refine_cell_choices: the mask plane differs in size");
    ensure(choices.size() >= cells.size(), "refine_cell_choices: a cell has no choice");
    std::vector<std::pair<std::size_t, std::size_t>> slots;
    slots.reserve(cells.size());
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const SolverCell& cell = cells[n];
        ensure(cell.x0 + cell.w <= rendering.w && cell.y0 + cell.h <= rendering.h,
               "refine_cell_choices: a cell leaves the picture");
        // The class periods are computed from the grid's extent, so a larger cell could reach into
        // the window of another cell of its class.
        ensure(cell.w <= grid.extent_x && cell.h <= grid.extent_y, "refine_cell_choices: a cell larger than the grid's");
        // The division rounds down, so a cell need not start on a slot's first pixel: with a step
        // of 8, x0 = 13 belongs to col 1.
        ensure(cell.col == cell.x0 / grid.step_x && cell.row == cell.y0 / grid.step_y,
               "refine_cell_choices: a cell outside its grid slot");
        ensure(choices[n] < cell.candidates.size(), "refine_cell_choices: a choice outside the cell's candidates");
        for (const auto& block : cell.candidates)
            ensure(block.size() == cell.w * cell.h, "refine_cell_choices: a candidate block is not the cell's size");
        slots.emplace_back(cell.row, cell.col);
    }
    // Sorting puts equal slots side by side, where adjacent_find sees them. Two cells in one slot
    // would fall into the same class and be changed at the same time.
    std::sort(slots.begin(), slots.end());
    ensure(std::adjacent_find(slots.begin(), slots.end()) == slots.end(), "refine_cell_choices: two cells in one grid slot");
}

}  // namespace

// Blocks count as equal only when every mask matches. New blocks go to the end, so the indices
// already held in choices stay valid and candidate 0 keeps its meaning.
bool add_candidate(SolverCell& cell, std::vector<ColorMask> block) {
    if (std::find(cell.candidates.begin(), cell.candidates.end(), block) != cell.candidates.end()) return false;
    cell.candidates.push_back(std::move(block));
    return true;
}

ClassPeriods class_periods(std::size_t radius_x, std::size_t radius_y, const CellGrid& grid) {
    // period divides by the step, so a step of 0 has to be stopped here.
    ensure(grid.step_x > 0 && grid.step_y > 0, "class_periods: a grid step of 0");
    return {period(radius_x, grid.extent_x, grid.step_x), period(radius_y, grid.extent_y, grid.step_y)};
}

// With -0.5 kept, -0.7 is taken but another -0.5 is not, so the earlier of two equal candidates
// stays. A change of -0.0005 is too small to count, and a NaN fails the first comparison.
bool takes_change(float change, std::optional<float> kept) { return change < -0.001f && (!kept || change < *kept); }

// Reads the model and the rendering without changing them, which lets the cells of a class be
// evaluated side by side.
std::optional<CellUpdate> best_cell_candidate(const PerceptualModel& model, const IndexImage& rendering,
                                              const SolverCell& cell, std::size_t index, std::size_t current,
                                              const CellRenderer& renderer) {
    const std::vector<std::uint8_t> old = cell_pixels(rendering, cell);
    const std::size_t size = old.size();
    std::vector<std::uint8_t> trial(size);
    // The pixels of the candidates measured so far: a later candidate of the same pixels changes the
    // error by the same amount, which never beats the earlier one, so it is not measured again.
    std::vector<std::uint8_t> tried;
    std::optional<CellUpdate> best;
    for (std::size_t k = 0; k < cell.candidates.size(); ++k) {
        if (k == current) continue;
        renderer.render(index, cell, k, trial);
        bool seen = false;
        // tried holds the renderings back to back, size bytes each, so the search moves on by
        // whole blocks.
        for (std::size_t at = 0; at < tried.size() && !seen; at += size)
            seen = std::equal(trial.begin(), trial.end(), tried.begin() + static_cast<std::ptrdiff_t>(at));
        if (seen) continue;
        tried.insert(tried.end(), trial.begin(), trial.end());
        std::optional<ErrorPatch> patch = model.cell_error_change(cell.x0, cell.y0, cell.w, cell.h, old, trial);
        // Without a patch there is no change to apply. The pixels are already in tried, so a later
        // candidate that repeats them is skipped as well.
        if (!patch) continue;
        if (!takes_change(patch->change, best ? std::optional<float>(best->change.change) : std::nullopt)) continue;
        // The result comes into being with the first accepted change, so an empty one tells the
        // caller that the cell keeps its choice.
        if (!best) best.emplace();
        best->cell = index;
        best->candidate = k;
        best->pixels = trial;
        best->change = std::move(*patch);
    }
    return best;
}

std::size_t refine_cell_choices(PerceptualModel& model, IndexImage& rendering, std::span<ColorMask> mask_plane,
                                std::span<const SolverCell> cells, std::span<std::size_t> choices,
                                const CellGrid& grid, const CellRenderer& renderer) {
    ensure(rendering.w == model.width && rendering.h == model.height, "refine_cell_choices: rendering and model differ");
    const ClassPeriods periods = class_periods(model.radius_x, model.radius_y, grid);
    check_cells(rendering, mask_plane, cells, choices, grid);

    // Each class's cells in list order, classes by phase down, then across.
    std::vector<std::vector<std::size_t>> classes(periods.x * periods.y);
    // With periods of 3 across and 2 down, the cell at col 4, row 3 goes to class (3 % 2) * 3 + 4
    // % 3 = 4.
    for (std::size_t n = 0; n < cells.size(); ++n)
        classes[(cells[n].row % periods.y) * periods.x + cells[n].col % periods.x].push_back(n);

    std::size_t changed = 0;
    std::vector<std::optional<CellUpdate>> updates;
    for (const std::vector<std::size_t>& members : classes) {
        if (members.empty()) continue;
        // Clears what the previous class left. Each worker then writes only its own entry m, so no
        // lock is needed.
        updates.assign(members.size(), std::nullopt);
        parallel_for(members.size(), [&](std::size_t m) {
            const std::size_t n = members[m];
            if (cells[n].candidates.size() < 2) return;
            updates[m] = best_cell_candidate(model, rendering, cells[n], n, choices[n], renderer);
        });
        // The windows of a class never overlap, so its changes are applied in parallel, to the
        // state applying them one after another would give.
        parallel_for(updates.size(), [&](std::size_t m) {
            const std::optional<CellUpdate>& update = updates[m];
            if (!update) return;
            const SolverCell& cell = cells[update->cell];
            // Pixels, masks, choice and model must change together, because the next class is
            // measured against all of them as one state. The patch still fits here, since no other
            // cell of the class has touched its window.
            put_block(std::span<std::uint8_t>(rendering.data), rendering.w, cell,
                      std::span<const std::uint8_t>(update->pixels));
            put_block(mask_plane, rendering.w, cell, std::span<const ColorMask>(cell.candidates[update->candidate]));
            choices[update->cell] = update->candidate;
            model.update_errors(update->change);
        });
        // Counted after the parallel part, which spares the workers a shared counter. A total of 0
        // tells the solver that further passes would find nothing.
        changed += static_cast<std::size_t>(std::count_if(updates.begin(), updates.end(),
                                                          [](const std::optional<CellUpdate>& u) { return u.has_value(); }));
    }
    return changed;
}

}  // namespace kelvorin::core::cell_solver
