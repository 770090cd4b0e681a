// Recognising a picture of palette indices as a C64 picture by its size and the colours in its
// cells: whole enlargements are undone, then the size and the cells decide between Koala, hires,
// chunky and hires-16, with a note for the user when a less strict format had to take it.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/enums.hpp"
#include "core/settings/fields.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace kelvorin::core {

struct RecognisedPicture {
    IndexImage picture;
    Format format = Format::hires16;
    OptionalColor background;          // Koala's
    std::optional<std::string> note;   // when it opens in a less strict format than its size says
};

// The picture as the C64 format it is, or the sentence that its size is no C64 format's.
Result<RecognisedPicture> recognise_indexed_picture(const IndexImage& picture);

// Whether `recognise_indexed_picture` can take a picture of this size at all; when not, it fails
// whatever the pixels, so a caller can tell before working out the indices.
bool recognisable_size(std::size_t w, std::size_t h);

// The failure for a picture of a size no C64 format has.
EngineError not_a_c64_size(std::size_t w, std::size_t h);

// The Koala background: of the colours by count (most frequent first, equal counts the lower
// colour first, colours that don't occur last), the first that leaves at most three colours in
// every 4 x 8 cell; none when no colour does.
OptionalColor koala_background(const IndexImage& picture);

}  // namespace kelvorin::core
