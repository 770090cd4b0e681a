// What the generic road made from one prepared picture that the next conversion may reuse.
//
// A slider move of the dither's strength changes only the dithering: the target, the dither's input
// and the cell solutions stay as they were, and redoing them is most of a conversion. The memo keeps
// the last of them with the settings they were made for, and gives them back only for settings that
// differ in nothing they read. A change of dither method re-solves the cells but frames the same
// target: that part is given back on its own for settings that frame, tone and smooth alike.
#pragma once

#include "core/cells/solve.hpp"
#include "core/convert/steps.hpp"
#include "core/image.hpp"
#include "core/settings/settings.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvorin::core {

// The target and what the dither reads of it.
struct FramedTarget {
    RgbImage target;
    DitherInput input;
    std::vector<Lab> lab;  // the input picture's, found once for the cells and the dither (empty without cells)
};

struct GenericSteps {
    std::shared_ptr<const FramedTarget> framed;
    std::vector<std::optional<CellSolution>> solutions;  // one a dither kind tried, in the order tried
};

class ConversionMemo {
public:
    // The steps made for `eff` (effective settings), or null.
    std::shared_ptr<const GenericSteps> find(const Settings& eff) const;
    // The framed target of the steps kept, when `eff` frames, tones and smooths as their settings do.
    std::shared_ptr<const FramedTarget> find_framed(const Settings& eff) const;
    void keep(const Settings& eff, std::shared_ptr<const GenericSteps> steps);

private:
    mutable std::mutex mutex_;
    Settings key_;
    std::shared_ptr<const GenericSteps> steps_;
};

}  // namespace kelvorin::core
