// Guide lines the user places over the picture to line up hand edits; the engine only keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

enum class GuideAxis : std::uint8_t { x, y };  // x marks a position across (a vertical line)

struct Guide {
    GuideAxis axis = GuideAxis::x;
    std::int32_t at = 0;  // in picture pixels
    friend bool operator==(const Guide&, const Guide&) = default;
};

inline constexpr std::int32_t GUIDE_MIN_AT = -100;
inline constexpr std::int32_t GUIDE_MAX_AT = 500;
inline constexpr std::size_t MAX_GUIDES = 100;

// In the given order: positions outside -100..500 and repeats dropped, at most 100 kept.
std::vector<Guide> clean_guides(std::span<const Guide> guides);

}  // namespace kelvorin::core
