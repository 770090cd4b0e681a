#include "core/flispr/picture.hpp"

#include "core/error.hpp"
#include "core/flispr/split.hpp"

namespace kelvorin::core {

FlisprLayers split_flispr_picture(const FlisprPicture& picture, const IndexImage& pixels) {
    ensure(pixels.w == flispr_width(picture.kind) && pixels.h == FLISPR_LINES,
           "split_flispr_picture: pixels of another size than the picture");
    return split_flispr_layers(pixels.data, picture.kind, picture.shared, picture.owns, picture.bgs, picture.palette, 0,
                               FLISPR_LINES);
}

}  // namespace kelvorin::core
