/*
 * Turns what the C64 shows into edits and fixed settings. A copy of the settings first gets its
 * automatic choices filled in from the conversion and its report, while the document's own
 * settings and edits stay untouched; then pixels and settings are written and recorded as a single
 * undo step. The shown picture is read once at the start, so both halves go by the same pixels.
 */
#include "core/clash/freeze.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/text/english.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <set>

namespace kelvorin::core {

namespace {

// How far a pixel position shifts to its cell, for the formats whose clashes count by cell.
std::optional<std::array<int, 2>> cell_shift(Format f) {
    // A width or height of 0 means the format has no clash cell, and the caller then counts pixels
    // only. A 4 by 8 cell gives the shifts 2 and 3, which is why both sides have to be powers of
    // two.
    const CellSize cell = describe_format(f).clash_cell;
    if (cell.w == 0 || cell.h == 0) return std::nullopt;
    ensure(std::has_single_bit(cell.w) && std::has_single_bit(cell.h), "cell_shift: a clash cell is a power of two");
    return std::array{std::countr_zero(cell.w), std::countr_zero(cell.h)};
}

OptionalColor slot_at(const std::vector<OptionalColor>& list, std::size_t i) {
    return i < list.size() ? list[i] : std::nullopt;
}

std::string pixels_text(std::size_t n) {
    return n == 1 ? "1 painted pixel" : format_thousands(n) + " painted pixels";
}

}  // namespace

std::vector<std::uint8_t> json_byte_list(const json::Value& value, std::string_view key) {
    std::vector<std::uint8_t> out;
    if (!value.is_object()) return out;
    const auto found = value.find(std::string(key));
    if (found == value.end() || !found->is_array()) return out;
    for (const auto& e : *found) {
        // The unsigned test comes first because nlohmann's is_number_integer also accepts unsigned
        // values. 300 becomes 44, while -1, 2.5 and strings add nothing, so the list can come out
        // shorter than the array.
        if (e.is_number_unsigned()) out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>() & 0xFF));
        else if (e.is_number_integer() && e.get<std::int64_t>() >= 0)
            out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>() & 0xFF));
    }
    return out;
}

Result<std::optional<std::string>> freeze_conversion(Document& d, const FreezeServices& services) {
    auto converted = d.conversion();
    if (!converted) return std::unexpected(std::move(converted.error()));
    const Conversion& c = **converted;
    const ShownPicture shown = services.shown(c, d.edits);
    Settings s = d.settings;
    const Format format = s.format;
    std::vector<std::string> parts;

    ensure(d.pipeline != nullptr && d.pipeline->background_of != nullptr, "the document has its pipeline");
    if (const OptionalColor background = d.pipeline->background_of(c)) {
        const ColorNumber b = *background & 0x0F;
        if (fix_background(s, b)) parts.push_back("the background at " + std::to_string(b) + " " + std::string(C64_COLOR_NAMES[b]));
    }

    if (describe_format(format).family == FormatFamily::fli_sprites) {
        // A slot is automatic when nothing was picked for it and its own setting is empty too:
        // owns for a band slot, d025 or d026 for the others.
        const auto automatic = [&](std::size_t j) {
            if (slot_at(s.fli.picked, j)) return false;
            if (j < Fli::band_slots) return !slot_at(s.fli.owns, j);
            return j == Fli::d025_slot ? !s.fli.d025 : !s.fli.d026;
        };
        const auto owns = json_byte_list(shown.report, "owns");
        const auto shared = json_byte_list(shown.report, "shared");
        // Skipped entries shorten these lists and would shift later colours to the wrong slots, so
        // the lengths must match exactly before anything is taken.
        if (owns.size() == Fli::band_slots && shared.size() == 2) {
            std::size_t fixed = 0;
            std::vector<OptionalColor> picked = s.fli.picked;
            picked.resize(std::max(picked.size(), Fli::slots));
            for (std::size_t j = 0; j < Fli::slots; ++j) {
                if (!automatic(j)) continue;
                picked[j] = j < Fli::band_slots ? owns[j] : shared[j - Fli::band_slots];
                ++fixed;
            }
            if (fixed > 0) {
                s.fli.picked = std::move(picked);
                parts.push_back(fixed == 1 ? std::string("the sprite color that was Automatic")
                                           : "the " + std::to_string(fixed) + " sprite colors that were Automatic");
            }
        }
    }

    if (services.ks_with_placed_pins)
        if (auto ks = services.ks_with_placed_pins(c); ks && *ks != s.ks) {
            s.ks = std::move(*ks);
            if (const std::size_t n = s.ks.pins.size(); n > 0)
                parts.push_back("the " + std::to_string(n) + " sprite" + (n == 1 ? "" : "s") + " where " +
                                (n == 1 ? "it is" : "they are"));
        }
    if (services.sheet_roles && s.sprites.auto_)
        if (auto sheet = services.sheet_roles(c)) {
            s.sprites = std::move(*sheet);
            parts.push_back("the sprite colors");
        }
    const Settings n = s.effective();

    // What couldn't show as painted, counted before the shown picture is written over it.
    const std::size_t w = std::max<std::size_t>(shown.pixels.w, 1);
    const std::size_t count = std::min(shown.pixels.data.size(), d.edits.data.size());
    std::size_t clashing = 0;
    std::set<std::pair<std::size_t, std::size_t>> cells;
    const auto shift = cell_shift(format);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t e = d.edits.data[p];
        // An unset pixel has no painted colour to lose; of the others, only the low four bits are
        // compared.
        if (e == EDIT_UNSET || (e & 0x0F) == shown.pixels.data[p]) continue;
        ++clashing;
        // The set keeps a cell with several clashing pixels from counting twice. With rows of 160
        // pixels and shifts 2 and 3, pixel 1000 is at column 40, row 6, so it lands in cell (10,
        // 0).
        if (shift) cells.insert({(p % w) >> (*shift)[0], (p / w) >> (*shift)[1]});
    }

    std::vector<PixelChange> changes;
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t e = shown.pixels.data[p] & 0x0F;
        std::uint8_t& edit = d.edits.data[p];
        // A background-tied edit that already has the shown colour keeps its tie instead of
        // becoming a plain colour.
        if (edit == e || (is_background_tied(edit) && (edit & 0x0F) == e)) continue;
        changes.push_back(PixelChange{static_cast<std::uint32_t>(p), edit, e});
        edit = e;
    }
    if (n == d.settings && changes.empty()) return std::optional<std::string>();

    UndoStep step;
    step.label = std::string(FREEZE_LABEL);
    if (n != d.settings) {
        // The old settings are copied first because drop_stale_conversion needs them after the new
        // ones are in place.
        const Settings old = d.settings;
        step.settings = Change<Settings>{old, n};
        d.settings = n;
        d.drop_stale_conversion(old);
    }
    step.pixels = std::move(changes);
    // Runs once settings and edits hold their new state, and before the push, so that its result
    // belongs to the same undo step.
    if (auto painted = d.refine_state_change(d.settings_snapshot())) step.painted = std::move(*painted);
    d.push_step(std::move(step));

    std::vector<std::string> sentences;
    if (!parts.empty()) sentences.push_back("Frozen: " + text::join_english_list(parts) + ", so later settings leave the picture as it is.");
    if (clashing > 0) {
        if (!shift) sentences.push_back(pixels_text(clashing) + " that couldn't show as painted took what the C64 shows.");
        else if (cells.size() == 1)
            sentences.push_back("1 clashing cell recolored to what it shows (" + pixels_text(clashing) + ").");
        else
            sentences.push_back(format_thousands(cells.size()) + " clashing cells recolored to what they show (" +
                                pixels_text(clashing) + ").");
    }
    // Pixels can be frozen with no setting fixed and no clash; the step is recorded but there is
    // nothing to tell.
    if (sentences.empty()) return std::optional<std::string>();
    std::string note = sentences[0];
    if (sentences.size() > 1) note += " " + sentences[1];
    return std::optional<std::string>(note);
}

}  // namespace kelvorin::core
