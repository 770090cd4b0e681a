#include "core/color/to_lab.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

namespace kelvorin::core {

std::vector<Lab> to_lab(const RgbImage& picture) {
    std::vector<Lab> lab(picture.data.size());
    find_lab(picture, 0, lab.size(), lab);
    return lab;
}

void find_lab(const RgbImage& picture, std::size_t begin, std::size_t end, std::span<Lab> out) {
    ensure(begin <= end && end <= picture.data.size() && out.size() == picture.data.size(),
           "find_lab: pixels outside the picture");
    // Slices of a thousand pixels, a tenth of a millisecond each: a canvas of 160 x 200 is some thirty
    // of them, so that a worker that comes late or is held up leaves the others work to take.
    parallel_for_ranges(end - begin, 1024, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = begin + from; i < begin + to; ++i) out[i] = rgb_to_lab(picture.data[i]);
    });
}

std::span<const Lab> picture_lab(const RgbImage& picture, std::span<const Lab> known, std::vector<Lab>& own) {
    if (!known.empty()) {
        ensure(known.size() == picture.data.size(), "picture_lab: the Lab given is not the picture's");
        return known;
    }
    own = to_lab(picture);
    return own;
}

}  // namespace kelvorin::core
