// Refinement under error diffusion. A cell's pixels depend on the error reaching them from earlier
// pixels, so each trial re-diffuses the cell alone, starting from the working colours the last full
// diffusion left there and spreading inside the cell only the difference between the candidate's
// error and the current mask's. Every pass ends with a full re-diffusion, kept only when it lowers
// the picture's mean error.
#pragma once

#include "core/cells/solve.hpp"
#include "core/dither/diffusion.hpp"
#include "core/optimize/refine.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

// What every diffusion of one refinement shares.
struct DiffusionSetup {
    DiffusionKernel kernel;
    DiffusionPalette palette;
    std::vector<ColorMask> prepass;
    float strength = 0;
    bool serpentine = false;
};

// `target_lab` is the target's Lab when the caller holds it (empty: found here).
DiffusionSetup make_diffusion_setup(const RgbImage& target, const Dither& dither, const LabPalette& palette_lab,
                                    std::size_t pixel_width, std::size_t pixel_height,
                                    std::span<const Lab> target_lab = {});

// The whole picture diffused under the cells' current masks (with each line's colour added).
DiffusionOutput rediffuse_picture(const RgbImage& target, const CellSolution& choices, const DiffusionSetup& setup,
                                  OptionalEdges edges);

class DiffusedCellRenderer : public CellRenderer {
public:
    // `work` and `masks` are those of the last full diffusion and of the pass's start; both must
    // outlive the renderer.
    DiffusedCellRenderer(const DiffusionSetup& setup, std::span<const WorkColor> work, std::span<const ColorMask> masks,
                         std::span<const Lab> target_lab, std::span<const WorkColor> target_linear,
                         OptionalEdges edges, std::size_t width, const CellSolution& choices);

    void render_cell(std::size_t column, std::size_t row, ColorMask candidate, std::span<std::uint8_t> out) const override;

private:
    const DiffusionSetup& setup_;
    std::span<const WorkColor> work_;
    std::span<const ColorMask> masks_;
    std::span<const Lab> target_lab_;
    std::span<const WorkColor> target_linear_;
    OptionalEdges edges_;
    std::size_t width_;
    std::size_t cell_w_, cell_h_;
    const std::optional<std::vector<std::uint8_t>>& lines_;
    const ThresholdMatrix* pattern_ = nullptr;
};

// Replaces the rendering by the refined one and returns the best mean error; the rendering and the
// masks end as the best state found.
float refine_cells_diffused(const RgbImage& target, IndexImage& rendering, CellSolution& choices, const Dither& dither,
                            const PaletteColors& palette, const LabPalette& palette_lab, std::size_t pixel_width,
                            std::size_t pixel_height, OptionalEdges edges, std::size_t passes);

}  // namespace kelvorin::core
