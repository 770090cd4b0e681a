/*
 * Filters a list of guides down to valid, distinct entries and, when the result differs from the
 * document's current list, swaps it in as one undo step.
 */
#include "core/document/guides.hpp"

#include "core/document/document.hpp"

#include <algorithm>

namespace kelvorin::core {

std::vector<Guide> clean_guides(std::span<const Guide> guides) {
    std::vector<Guide> out;
    for (const Guide& g : guides) {
        if (out.size() == MAX_GUIDES) break;
        if (g.at < GUIDE_MIN_AT || g.at > GUIDE_MAX_AT) continue;
        if (std::ranges::find(out, g) != out.end()) continue;
        out.push_back(g);
    }
    return out;
}

bool Document::set_guides(std::span<const Guide> wanted, std::string label) {
    std::vector<Guide> cleaned = clean_guides(wanted);
    // A list that cleans to the current one, in the same order, records nothing and keeps the redo
    // steps.
    if (cleaned == guides) return false;
    UndoStep step;
    step.label = std::move(label);
    step.guides = Change<std::vector<Guide>>{guides, cleaned};
    guides = std::move(cleaned);
    push_step(std::move(step));
    return true;
}

}  // namespace kelvorin::core
