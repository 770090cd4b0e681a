/*
 * Builds English phrases byte by byte, with no locale involved.
 */
#include "core/text/english.hpp"

namespace kelvorin::core::text {

std::string join_english_list(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Of three items, the second follows a comma and the third, being last, follows "and".
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string capitalize_first(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

}  // namespace kelvorin::core::text
