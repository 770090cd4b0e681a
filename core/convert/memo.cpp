#include "core/convert/memo.hpp"

#include <utility>

namespace kelvorin::core {
namespace {

// The settings with what the kept steps never read set aside: the strength, read only by the
// dithering itself except where a hand method's cell search weighs its gain by it, and where
// textured cells are lent colours only when the strength is above 0.
Settings memo_key(const Settings& eff) {
    Settings key = eff;
    if (!is_hand(key.dither.method)) key.dither.strength = key.dither.strength > 0 ? Dither{}.strength : 0.0f;
    return key;
}

// The settings with what the framed target never reads set aside: of the dither, all but whether
// it is a hand method's and how much such a method smooths first.
Settings framed_key(const Settings& eff) {
    Settings key = eff;
    key.dither = Dither{};
    if (is_hand(eff.dither.method)) {
        key.dither.method = DitherMethod::hand2;
        key.dither.simplify = eff.dither.simplify;
    }
    return key;
}

}  // namespace

std::shared_ptr<const GenericSteps> ConversionMemo::find(const Settings& eff) const {
    const Settings key = memo_key(eff);
    const std::lock_guard lock(mutex_);
    if (!steps_ || !(key_ == key)) return nullptr;
    return steps_;
}

std::shared_ptr<const FramedTarget> ConversionMemo::find_framed(const Settings& eff) const {
    const Settings key = framed_key(eff);
    const std::lock_guard lock(mutex_);
    if (!steps_ || !(framed_key(key_) == key)) return nullptr;
    return steps_->framed;
}

void ConversionMemo::keep(const Settings& eff, std::shared_ptr<const GenericSteps> steps) {
    Settings key = memo_key(eff);
    const std::lock_guard lock(mutex_);
    key_ = std::move(key);
    steps_ = std::move(steps);
}

}  // namespace kelvorin::core
