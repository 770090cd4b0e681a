// A photo-like picture converted as the program converts it, for the export's tests.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/formats/table.hpp"
#include "core/convert/prepare.hpp"
#include "tests/core/convert/source_pictures.hpp"

#include <functional>
#include <stdexcept>

namespace kelvorin::core::testing {

// The default settings of `format` at its own canvas, changed by `adjust`, then converted.
inline Conversion converted_photo(Format format, const std::function<void(Settings&)>& adjust = {}) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    if (adjust) adjust(s);
    const Settings eff = s.effective();
    auto source = prepare_source(testing_pictures::photo(320, 200), eff, std::nullopt);
    if (!source) throw std::runtime_error(source.error().display());
    auto conversion = convert_picture(eff, &*source);
    if (!conversion) throw std::runtime_error(conversion.error().display());
    return std::move(*conversion);
}

}  // namespace kelvorin::core::testing
