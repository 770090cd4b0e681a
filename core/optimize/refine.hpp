// Cell refinement: at quality best, every cell tries the other colour sets its solver kept, renders
// the cell under each, and keeps the one that lowers the blurred perceptual error most.
//
// Cells are taken in classes whose error windows never overlap: a class is evaluated in parallel
// against one state of the model and its accepted changes applied afterwards on the calling thread
// in cell order, so the result is that of a sequential run whatever the number of workers.
#pragma once

#include "core/cells/solve.hpp"
#include "core/dither/dispatch.hpp"
#include "core/dither/pixel_lists.hpp"
#include "core/image.hpp"
#include "core/optimize/perceptual_model.hpp"
#include "core/optimize/seen_check.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace kelvorin::core {

// How the optimizer obtains a cell's pixels under a mask; callable from several threads at once.
class CellRenderer {
public:
    virtual ~CellRenderer() = default;
    // Fills `out` with cell_w x cell_h palette indices, row-major.
    virtual void render_cell(std::size_t column, std::size_t row, ColorMask mask, std::span<std::uint8_t> out) const = 0;
};

// One slot per candidate of every cell, each filled at most once.
class CellRenderCache {
public:
    explicit CellRenderCache(const std::vector<std::vector<ColorMask>>& candidates, std::size_t cell_pixels);
    // counts[c] slots for cell c, each of `cell_pixels`.
    CellRenderCache(std::span<const std::size_t> counts, std::size_t cell_pixels);
    // The slot's pixels, filled by `fill` on first use; other threads asking meanwhile wait.
    template <class Fill>
    std::span<const std::uint8_t> get(std::size_t cell, std::size_t k, Fill&& fill) const {
        Slot& slot = slots_[offsets_.at(cell) + k];
        std::call_once(slot.once, [&] {
            slot.pixels.resize(cell_pixels_);
            fill(std::span<std::uint8_t>(slot.pixels));
        });
        return slot.pixels;
    }

private:
    struct Slot {
        std::once_flag once;
        std::vector<std::uint8_t> pixels;
    };
    std::vector<std::size_t> offsets_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t cell_pixels_ = 0;
};

// Renders a cell pixel by pixel as the whole-picture dither would, caching each candidate's
// rendering: under a per-pixel dither a cell depends on its own mask only.
class DitheredCellRenderer : public CellRenderer {
public:
    DitheredCellRenderer(const RgbImage& target, std::span<const Lab> target_lab, const DitherContext& context,
                         const LabPalette& palette, const CellSolution& choices, OptionalEdges edges);

    void render_cell(std::size_t column, std::size_t row, ColorMask mask, std::span<std::uint8_t> out) const override;
    // Without the cache.
    void render_dithered_cell(std::size_t column, std::size_t row, ColorMask mask, std::span<std::uint8_t> out) const;

private:
    const RgbImage& target_;
    std::span<const Lab> target_lab_;
    const DitherContext& context_;
    const LabPalette& palette_;
    const std::vector<std::vector<ColorMask>>& candidates_;
    std::size_t cell_w_, cell_h_;
    OptionalEdges edges_;
    const std::optional<std::vector<std::uint8_t>>& lines_;
    CellRenderCache cache_;
};

// The cells a pass may pass over. A cell that took no change finds none again while nothing within
// reach of its window changes: its trials read the model and the check only there, and under a
// per-pixel dither its renderings depend on its own mask alone. Under diffusion a full re-diffusion
// changes the error reaching every cell, so there a cell is unsettled wherever a pixel in reach
// changed, and one whose surroundings kept every pixel is taken to find what it found before.
class SettledCells {
public:
    // Cells `across` x `down`; a change reaches the cells fewer than `reach_x` across and `reach_y`
    // down away (the classes' phases).
    SettledCells(std::size_t across, std::size_t down, std::size_t reach_x, std::size_t reach_y);

    bool settled(std::size_t n) const { return settled_[n] != 0; }
    void settle(std::size_t n) { settled_[n] = 1; }
    // Cell n changed: it and every cell within reach are tried again.
    void unsettle_around(std::size_t n);
    // Every cell whose pixels differ between two renderings of cells cw x ch, and those in reach.
    void unsettle_changed(const IndexImage& before, const IndexImage& after, std::size_t cw, std::size_t ch);

private:
    std::size_t across_, down_, reach_x_, reach_y_;
    std::vector<std::uint8_t> settled_;
};

// How many of a cell's best trials by the model a check is offered, in the model's order.
inline constexpr std::size_t CHECKED_TRIALS = 2;

// One pass over every class of cells; returns the number of cells changed. With a check, a cell
// takes the best of its model's few best trials that the check accepts, and the check follows
// every change.
std::size_t optimize_cells(PerceptualModel& model, IndexImage& rendering, CellSolution& choices,
                           const CellRenderer& renderer, SeenCheck* check = nullptr, SettledCells* settled = nullptr);

// The phases of optimize_cells' classes for a model and cell size: cells this far apart across or
// down never share a window.
std::pair<std::size_t, std::size_t> cell_phases(const PerceptualModel& model, std::size_t cw, std::size_t ch);

// At most `passes` passes, stopping after one that changes nothing; returns the final mean error.
float refine_cells(const RgbImage& target, IndexImage& rendering, CellSolution& choices, const DitherContext& context,
                   const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                   std::size_t pixel_height, OptionalEdges edges, std::size_t passes);

}  // namespace kelvorin::core
