/*
 * Builds a viewer from all-zero picture data for each combination of colour mode and line colours,
 * runs it on the timing model and keeps the four JSON results in one table. Callers get references
 * into that table, which is filled on the first request and not changed afterwards.
 */
#include "core/fli/frame_use.hpp"

#include "core/fli/program.hpp"
#include "core/prg/usage.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>

namespace kelvorin::core {
namespace {

// Atomic because one thread may read the count while another is measuring.
std::atomic<std::size_t> measures{0};

// Blank data of the kind: every value 0, every pair (0, 0), and with line colours a border list of
// zeros.
FliData blank_fli_data(bool mc, bool line_colors) {
    // Zeros will do: a kernel line takes the same number of cycles whichever colour writes it
    // holds.
    FliData data;
    data.mc = mc;
    data.bitmap.assign((mc ? 160 : 320) * FLI_LINES, 0);
    data.screen.assign(FLI_SCREEN_PAIRS, {0, 0});
    if (mc) {
        data.color_ram = std::vector<std::uint8_t>(FLI_COLOR_RAM_BYTES, 0);
        data.background = 0;
    }
    if (line_colors) data.line_borders = LineList(FLI_LINES, 0);
    return data;
}

json::Value measure_kind(bool mc, bool line_colors) {
    const Result<Program> program = build_fli_viewer(blank_fli_data(mc, line_colors), 0, FLI_KERNEL_CHIPS);
    if (!program) return nullptr;
    const Result<Usage> usage = measure_viewer_usage(
        program->prg,
        "The kernel: interrupts at raster lines 35 and 36 for a stable raster, then one straight run down the picture "
        "(lines 52-247 each write $D018 and force a badline with $D011: the VIC takes 40 cycles of each), and the "
        "next frame's setup at line 251.");
    if (!usage) throw Panic("the FLI viewer runs on the timing model: " + usage.error().display());
    return usage->to_json();
}

// Indexed 2 x line colours + multicolour.
using FrameUseTable = std::array<json::Value, 4>;

FrameUseTable measure_table() {
    ++measures;
    FrameUseTable table;
    for (const bool line_colors : {false, true})
        for (const bool mc : {false, true}) table[2 * std::size_t{line_colors} + std::size_t{mc}] = measure_kind(mc, line_colors);
    return table;
}

}  // namespace

// The reference stays valid for the rest of the process. If measuring throws, the static stays
// uninitialised, so the next call measures again and the count rises again.
const json::Value& fli_frame_use(bool mc, bool line_colors) {
    // A function-local static: the first caller measures, the others wait for it.
    static const FrameUseTable table = measure_table();
    return table[2 * std::size_t{line_colors} + std::size_t{mc}];
}

std::size_t fli_frame_use_measures() { return measures.load(); }

}  // namespace kelvorin::core
