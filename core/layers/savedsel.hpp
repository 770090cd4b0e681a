// Saved selections: named pixel masks kept with the picture, their run-length mask text, and the
// mapping of a mask onto a picture of another size or pixel shape.
//
// A mask never changes once built; copies of a selection share it, so the undo history holds each
// mask once however many steps mention it.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"

#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

// The width and height of one picture pixel in hires pixels and lines.

struct SavedSelection {
    std::string name;  // cleaned by clean_selection_name
    std::size_t w = 0;  // 1-1024
    std::size_t h = 0;  // 1-1024
    PixelShape px;      // each side 1-8
    std::shared_ptr<const std::vector<std::uint8_t>> mask;  // w * h bytes of 0 and 1

    // Checks the size, then the pixel shape, then the byte count; any non-zero byte is stored as 1.
    static Result<SavedSelection> make(std::string name, std::size_t w, std::size_t h, PixelShape px,
                                       std::span<const std::uint8_t> mask);

    // The mask for a picture of this size and pixel shape, both anchored at the top-left corner and
    // lined up in screen units; pixels outside the old picture are not selected.
    std::vector<std::uint8_t> mask_at_size(std::size_t w, std::size_t h, PixelShape px) const;

    friend bool operator==(const SavedSelection& a, const SavedSelection& b);
};

// Trimmed, at most 60 characters, and not empty ("A selection needs a name." otherwise).
Result<std::string> clean_selection_name(std::string_view name);
// A name without the white space at both ends (Unicode white space), as presets store it.
std::string trim_name(std::string_view name);
// Both names trimmed and lower-cased compare equal. Presets use the same test.
bool names_match(std::string_view a, std::string_view b);

// Alternating run lengths, not selected first: 0,0,1,1 is "2,2" and 1,1,0,0 is "0,2,2".
std::string selection_mask_to_text(const SavedSelection& selection);
Result<SavedSelection> selection_mask_from_text(std::string name, std::size_t w, std::size_t h, PixelShape px,
                                                std::string_view text);

// The stored form of a saved selection in a project file.
struct SelectionFile {
    std::string name;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    std::array<std::uint64_t, 2> px{};
    std::string mask;  // the mask text
    friend bool operator==(const SelectionFile&, const SelectionFile&) = default;
};

std::vector<SelectionFile> selection_files(std::span<const SavedSelection> selections);

// The selections a project kept, in file order; an entry that can't be read, or whose name an
// earlier entry already has, is left out and the note says so.
struct ReadSelections {
    std::vector<SavedSelection> selections;
    std::optional<std::string> note;
};
ReadSelections read_selection_files(std::span<const SelectionFile> files);

}  // namespace kelvorin::core
