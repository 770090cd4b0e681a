// The one-time note of an opened element file: its sentences joined with one space, absent when
// there is nothing to say.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace kelvorin::core {

inline std::optional<std::string> join_note(std::span<const std::string> sentences) {
    if (sentences.empty()) return std::nullopt;
    std::string note = sentences[0];
    for (std::size_t i = 1; i < sentences.size(); ++i) note += " " + sentences[i];
    return note;
}

}  // namespace kelvorin::core
