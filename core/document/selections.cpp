// The document's saved selections: every change of the list is one undo step naming the selection.
#include "core/document/document.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// The returned test holds a view, not a copy, so the name must outlive the search.
auto matching(std::string_view name) {
    return [name](const SavedSelection& s) { return names_match(s.name, name); };
}

}  // namespace

// Checks name and mask before anything changes, then works on a copy of the list, so a refusal
// leaves the document alone. An existing selection is replaced in its place; a new one goes to the
// end.
Result<bool> Document::save_selection(std::string_view name, std::size_t w, std::size_t h, PixelShape px,
                                      std::span<const std::uint8_t> mask) {
    auto cleaned = clean_selection_name(name);
    if (!cleaned) return std::unexpected(cleaned.error());
    auto record = SavedSelection::make(*cleaned, w, h, px, mask);
    if (!record) return std::unexpected(record.error());

    std::vector<SavedSelection> list = selections;
    const auto found = std::ranges::find_if(list, matching(*cleaned));
    std::string label;
    if (found != list.end()) {
        // Saving the same record again adds no step.
        if (*found == *record) return false;
        *found = std::move(*record);
        label = fmt::format("Update selection “{}”", *cleaned);
    } else {
        list.push_back(std::move(*record));
        label = fmt::format("Save selection “{}”", *cleaned);
    }
    replace_selections(std::move(list), std::move(label));
    return true;
}

// Applies removals and additions as one undo step, or not at all if any item is refused. Removals
// go first, so a name in both lists moves to the end: A, B with A removed and saved again gives B,
// A. Of two items with matching names, the later one wins.
Result<bool> Document::save_selections(std::span<const SelectionItem> items, std::span<const std::string> remove,
                                       std::size_t w, std::size_t h, PixelShape px, std::string label) {
    std::vector<SavedSelection> list;
    for (const SavedSelection& s : selections)
        if (std::ranges::none_of(remove, [&](const std::string& r) { return names_match(s.name, r); }))
            list.push_back(s);
    for (const SelectionItem& item : items) {
        auto cleaned = clean_selection_name(item.name);
        if (!cleaned) return std::unexpected(cleaned.error());
        auto record = SavedSelection::make(*cleaned, w, h, px, item.mask);
        if (!record) return std::unexpected(record.error());
        const auto found = std::ranges::find_if(list, matching(*cleaned));
        if (found != list.end())
            *found = std::move(*record);
        else
            list.push_back(std::move(*record));
    }
    // Order counts in this comparison, so a mere reordering is still recorded.
    if (list == selections) return false;
    replace_selections(std::move(list), std::move(label));
    return true;
}

// The name is matched as given, without cleaning; an unknown one gives no value.
std::optional<std::vector<std::uint8_t>> Document::load_selection(std::string_view name, std::size_t w, std::size_t h,
                                                                  PixelShape px) const {
    const auto found = std::ranges::find_if(selections, matching(name));
    if (found == selections.end()) return std::nullopt;
    return found->mask_at_size(w, h, px);
}

// The clash check skips the selection being renamed, so a new spelling that still matches its old
// name is allowed. It runs before the lookup, so a taken target is reported even if the selection
// to rename does not exist.
Result<bool> Document::rename_selection(std::string_view name, std::string_view to) {
    auto cleaned = clean_selection_name(to);
    if (!cleaned) return std::unexpected(cleaned.error());
    for (const SavedSelection& s : selections)
        if (names_match(s.name, *cleaned) && !names_match(s.name, name))
            return std::unexpected(EngineError::msg(fmt::format("There's already a selection called {}.", s.name)));
    std::vector<SavedSelection> list = selections;
    const auto found = std::ranges::find_if(list, matching(name));
    if (found == list.end()) return std::unexpected(EngineError::msg(fmt::format("No selection called {}.", name)));
    if (found->name == *cleaned) return false;
    // Built before the name is overwritten, as the label quotes the old one.
    std::string label = fmt::format("Rename selection “{}” to “{}”", found->name, *cleaned);
    found->name = *cleaned;
    replace_selections(std::move(list), std::move(label));
    return true;
}

bool Document::delete_selection(std::string_view name) {
    const auto found = std::ranges::find_if(selections, matching(name));
    if (found == selections.end()) return false;
    // Quotes the stored name, which may be spelled differently from the argument.
    std::string label = fmt::format("Delete selection “{}”", found->name);
    std::vector<SavedSelection> list;
    for (auto it = selections.begin(); it != selections.end(); ++it)
        if (it != found) list.push_back(*it);
    replace_selections(std::move(list), std::move(label));
    return true;
}

// The step needs its own copies of both lists, the old one taken before the assignment. push_step
// comes last because it records a change already made.
void Document::replace_selections(std::vector<SavedSelection> list, std::string label) {
    UndoStep step;
    step.label = std::move(label);
    step.selections = Change<std::vector<SavedSelection>>{selections, list};
    selections = std::move(list);
    push_step(std::move(step));
}

}  // namespace kelvorin::core
