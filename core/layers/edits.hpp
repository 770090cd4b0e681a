// The hand-edit layer: one byte a pixel over the converted picture, and its run-length text.
//
// 0xFF is a pixel not edited; otherwise the low four bits are the colour painted, and the marks
// 0x10 (painted as its line's background) and 0x20 (painted as the picture's background) say which
// background colour the pixel followed when it was painted. A stored layer holds only those
// canonical values.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

inline constexpr std::uint8_t EDIT_UNSET = 0xFF;
inline constexpr std::uint8_t EDIT_LINE_BG = 0x10;
inline constexpr std::uint8_t EDIT_PICTURE_BG = 0x20;
inline constexpr std::uint8_t EDIT_MARKS = 0x30;

// Any byte in its canonical form: 0xFF stays, a value with exactly one mark keeps it, every other
// bit above the colour is dropped.
constexpr std::uint8_t normalize_edit_value(std::uint8_t value) {
    if (value == EDIT_UNSET) return value;
    const std::uint8_t marks = value & EDIT_MARKS;
    const std::uint8_t colour = value & 0x0F;
    return marks == EDIT_LINE_BG || marks == EDIT_PICTURE_BG ? static_cast<std::uint8_t>(colour | marks) : colour;
}

// Whether a canonical value is tied to a background (one mark set).
constexpr bool is_background_tied(std::uint8_t value) {
    return value != EDIT_UNSET && (value & EDIT_MARKS) != 0 && (value & EDIT_MARKS) != EDIT_MARKS;
}

struct EditLayer {
    std::vector<std::uint8_t> data;  // w * h bytes, row by row
    std::size_t w = 0;
    std::size_t h = 0;

    EditLayer() = default;
    // A layer with no pixel edited.
    EditLayer(std::size_t width, std::size_t height) : data(width * height, EDIT_UNSET), w(width), h(height) {}
    EditLayer(std::vector<std::uint8_t> bytes, std::size_t width, std::size_t height);

    bool any_edited() const;
    std::size_t edited_count() const;

    // The picture with the edits laid over it, colours only; over the shorter of the two lengths.
    IndexImage overlay(const IndexImage& picture) const;

    std::string to_text() const;
    // Fails with the run's own message, or when the text does not give exactly w * h pixels.
    static Result<EditLayer> from_text(std::size_t w, std::size_t h, std::string_view text);

    friend bool operator==(const EditLayer&, const EditLayer&) = default;
};

}  // namespace kelvorin::core
