/*
 * Measures the per-line viewer once on blank data and keeps the result for the whole process; a
 * failed build or run is a Panic, because no caller input can cause it.
 */
#include "core/prg/bitmap/lines_usage.hpp"

#include "core/prg/bitmap/lines.hpp"

#include <vector>

namespace kelvorin::core {

namespace {

Usage measure_lines_viewer() {
    const std::vector<std::uint8_t> bitmap(8000, 0), cells(1000, 0);
    // One zeroed vector serves as both screen and colour RAM, as each takes 1,000 bytes; passing
    // colours at all makes this the multicolour build.
    const Result<Program> program = build_line_colors_viewer(bitmap, cells, std::span<const std::uint8_t>(cells), 0, 0,
                                                             {std::nullopt, LineList(200, 0)}, LINE_KERNEL_CHIPS);
    if (!program) throw Panic("the line viewer assembles: " + program.error().display());
    Result<Usage> usage = measure_viewer_usage(
        program->prg,
        "The kernel: interrupts at raster lines 45 and 46 for a stable raster, then a loop down the picture writing "
        "each line's border and background in the horizontal blank before it (lines 50-251; the VIC takes 40 cycles "
        "of each badline), and the next frame's setup at line 251.");
    if (!usage) throw Panic("the line viewer runs on the timing model: " + usage.error().display());
    return std::move(*usage);
}

}  // namespace

// A measurement that throws leaves the static unset, so the next call measures again.
const Usage& lines_viewer_usage_once() {
    // A function-local static: the first caller measures, the others wait for it.
    static const Usage usage = measure_lines_viewer();
    return usage;
}

}  // namespace kelvorin::core
