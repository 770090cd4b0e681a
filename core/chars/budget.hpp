// What a charset's report says about its room: shared by the character formats and the charset
// logo, which count their characters differently but word their budget alike.
#pragma once

#include "core/json/fwd.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::core {

// "an ECM" charset holds 64 characters, "a" plain one 256.
std::string_view charset_article(bool ecm);

// The conversion's warnings, then how far the `needed` characters go past the charset's room or the
// user's limit. `what` names them in the report ("glyphs", "characters"); `rarest` names what the
// outlined cells hold ("patterns", "characters").
json::Value charset_budget_notes(std::span<const std::string> warnings, std::size_t needed, std::size_t capacity,
                                 std::size_t limit, bool ecm, std::string_view what, std::string_view rarest);

}  // namespace kelvorin::core
