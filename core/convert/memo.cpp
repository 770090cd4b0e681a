#include "core/convert/memo.hpp"

#include <utility>

namespace kelvorin::core {
namespace {

// The settings with what the kept steps never read set aside: the strength, read only by the
// dithering itself except where a hand method's cell search weighs its gain by it.
Settings memo_key(const Settings& eff) {
    Settings key = eff;
    if (!is_hand(key.dither.method)) key.dither.strength = Dither{}.strength;
    return key;
}

}  // namespace

std::shared_ptr<const GenericSteps> ConversionMemo::find(const Settings& eff) const {
    const Settings key = memo_key(eff);
    const std::lock_guard lock(mutex_);
    if (!steps_ || !(key_ == key)) return nullptr;
    return steps_;
}

void ConversionMemo::keep(const Settings& eff, std::shared_ptr<const GenericSteps> steps) {
    Settings key = memo_key(eff);
    const std::lock_guard lock(mutex_);
    key_ = std::move(key);
    steps_ = std::move(steps);
}

}  // namespace kelvorin::core
