/*
 * Derives a format's glyph count from its catalogue text mode; all but ecm give 256.
 */
#include "core/settings/chars.hpp"

#include "core/catalogue/catalogue.hpp"

namespace kelvorin::core {

std::uint64_t Chars::capacity(Format format) { return describe_format(format).text_mode == TextMode::ecm ? 64 : 256; }

}  // namespace kelvorin::core
