// Small pieces of English that notes and messages are built from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::text {

// "" for none, "a" for one, "a and b", "a, b and c".
std::string join_english_list(const std::vector<std::string>& items);

// The text with its first letter upper-cased (when it is a one-byte lower-case letter).
std::string capitalize_first(std::string_view text);

}  // namespace kelvorin::core::text
