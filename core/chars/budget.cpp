/*
 * Words a charset's budget for a report: the conversion's own warnings come first, then at most
 * one note on the character count.
 */
#include "core/chars/budget.hpp"

#include "core/json/value.hpp"

#include <fmt/format.h>

namespace kelvorin::core {

std::string_view charset_article(bool ecm) { return ecm ? "an ECM" : "a"; }

// Capacity is tested before the limit, so a count past both is reported only against the charset:
// 70 needed with room for 64 gives "6 more".
json::Value charset_budget_notes(std::span<const std::string> warnings, std::size_t needed, std::size_t capacity,
                                 std::size_t limit, bool ecm, std::string_view what, std::string_view rarest) {
    json::Value notes = json::Value::array();
    for (const std::string& w : warnings) notes.push_back(w);
    if (needed > capacity)
        notes.push_back(fmt::format("{} {}: {} more than {} charset holds. The outlined cells hold the rarest {}: make "
                                    "them like other cells' (Snap) or simplify them.",
                                    needed, what, needed - capacity, charset_article(ecm), rarest));
    else if (needed > limit)
        notes.push_back(fmt::format("{} {}, over the limit of {}.", needed, what, limit));
    return notes;
}

}  // namespace kelvorin::core
