/*
 * Builds, compares, resizes and stores named selection masks. SavedSelection::make is where masks
 * are checked and reduced to 0 and 1, and the text reader ends in it too; comparing and writing
 * masks rely on those two values. Reading a project goes from read_selection_files through
 * clean_selection_name and selection_mask_from_text to make, and an entry that fails on the way is
 * counted and skipped instead of failing the whole list.
 */
#include "core/layers/savedsel.hpp"

#include "core/layers/runs.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kelvorin::core {
namespace {

constexpr std::size_t MAX_NAME_CHARACTERS = 60;
constexpr std::size_t MAX_SIDE = 1024;
constexpr std::size_t MAX_PIXEL_SIDE = 8;

EngineError message(std::string text) { return EngineError::msg(std::move(text)); }

// Must pass before w * h is computed: the limits hold the product to 1024 * 1024, so it can't
// overflow. The lower bound of 1 on the pixel sides keeps the divisions in mask_at_size from
// dividing by zero.
Result<void> check_shape(std::size_t w, std::size_t h, PixelShape px) {
    if (w < 1 || w > MAX_SIDE || h < 1 || h > MAX_SIDE)
        return std::unexpected(message(fmt::format("the selection's size {} × {} isn't a picture's", w, h)));
    if (px.w < 1 || px.w > MAX_PIXEL_SIDE || px.h < 1 || px.h > MAX_PIXEL_SIDE)
        return std::unexpected(message(fmt::format("the selection's pixels ({} × {}) aren't a picture's", px.w, px.h)));
    return {};
}

}  // namespace

Result<SavedSelection> SavedSelection::make(std::string name, std::size_t w, std::size_t h, PixelShape px,
                                            std::span<const std::uint8_t> mask) {
    if (auto checked = check_shape(w, h, px); !checked) return std::unexpected(checked.error());
    if (mask.size() != w * h)
        return std::unexpected(message(fmt::format("the selection has {} pixels, not {} × {}", mask.size(), w, h)));
    std::vector<std::uint8_t> bits(mask.size());
    // One value for "selected" matters later: 5 beside 7 would compare unequal to 1 beside 1, and
    // for_each_run would split them into two runs, which breaks the alternation of the mask text.
    std::ranges::transform(mask, bits.begin(), [](std::uint8_t b) { return static_cast<std::uint8_t>(b != 0); });
    return SavedSelection{std::move(name), w, h, px, std::make_shared<const std::vector<std::uint8_t>>(std::move(bits))};
}

bool operator==(const SavedSelection& a, const SavedSelection& b) {
    if (a.name != b.name || a.w != b.w || a.h != b.h || a.px != b.px) return false;
    // Copies share one mask, so this usually spares the byte comparison; it also makes two
    // selections without a mask equal.
    if (a.mask == b.mask) return true;
    return a.mask && b.mask && *a.mask == *b.mask;
}

std::vector<std::uint8_t> SavedSelection::mask_at_size(std::size_t tw, std::size_t th, PixelShape tpx) const {
    ensure(mask != nullptr && mask->size() == w * h, "SavedSelection: mask missing or of the wrong size");
    if (tw == w && th == h && tpx == px) return *mask;
    std::vector<std::uint8_t> out(tw * th, 0);
    for (std::size_t i = 0; i < th; ++i) {
        // Goes from target row to screen lines and back to a saved row, rounding down. With saved
        // pixels 2 high and target pixels 1 high, rows 0, 1, 2, 3 read saved rows 0, 0, 1, 1; the
        // other way round, rows 0, 1, 2 read 0, 2, 4. Columns work the same way.
        const std::size_t row = i * tpx.h / px.h;
        if (row >= h) continue;
        for (std::size_t k = 0; k < tw; ++k) {
            const std::size_t column = k * tpx.w / px.w;
            if (column >= w) continue;
            out[i * tw + k] = (*mask)[row * w + column];
        }
    }
    return out;
}

Result<std::string> clean_selection_name(std::string_view name) {
    const std::u32string decoded = text::decode_utf8(name);
    std::u32string_view cleaned = text::trim_white_space(decoded);
    // Counts decoded characters, not bytes, so the cut can't fall inside a UTF-8 sequence.
    cleaned = cleaned.substr(0, MAX_NAME_CHARACTERS);
    if (cleaned.empty()) return std::unexpected(message("A selection needs a name."));
    // Trimmed again because the cut may leave white space at the end. The result can't become
    // empty here, since the first trim left a visible character in front.
    return text::encode_utf8(text::trim_white_space(cleaned));
}

// Unlike clean_selection_name it has no length limit and doesn't fail: a name of white space alone
// gives "".
std::string trim_name(std::string_view name) {
    const std::u32string decoded = text::decode_utf8(name);
    return text::encode_utf8(text::trim_white_space(decoded));
}

bool names_match(std::string_view a, std::string_view b) {
    const std::u32string da = text::decode_utf8(a), db = text::decode_utf8(b);
    return text::to_lower(text::trim_white_space(da)) == text::to_lower(text::trim_white_space(db));
}

std::string selection_mask_to_text(const SavedSelection& selection) {
    ensure(selection.mask != nullptr, "SavedSelection: no mask");
    const std::vector<std::uint8_t>& m = *selection.mask;
    // The runs alternate from "not selected": a mask that starts selected starts with an empty run.
    std::string out = !m.empty() && m.front() != 0 ? "0" : "";
    // The value is ignored because a run's place in the list tells it, which holds only while the
    // mask has no values but 0 and 1.
    for_each_run(std::span<const std::uint8_t>(m), [&](std::uint8_t, std::size_t count) {
        if (!out.empty()) out += ',';
        out += fmt::to_string(count);
    });
    return out.empty() ? "0" : out;
}

Result<SavedSelection> selection_mask_from_text(std::string name, std::size_t w, std::size_t h, PixelShape px,
                                                std::string_view text) {
    if (auto checked = check_shape(w, h, px); !checked) return std::unexpected(checked.error());
    const std::uint64_t total = static_cast<std::uint64_t>(w) * h;
    std::vector<std::uint8_t> bits;
    bits.reserve(w * h);
    const std::vector<std::string_view> pieces = run_pieces(text);
    for (std::size_t piece_number = 0; piece_number < pieces.size(); ++piece_number) {
        const std::string_view piece = pieces[piece_number];
        // Only a leading "0" may be an empty run; skipping it still advances piece_number, so the
        // next run counts as selected. A zero anywhere else is refused by split_run.
        if (piece_number == 0 && piece == "0") continue;
        // split_run would take an empty count as 1, so it has to be caught first.
        if (piece.empty()) return std::unexpected(message("the selection has an empty run"));
        const auto count = split_run(piece, bits.size(), total);
        if (!count) return std::unexpected(count.error());
        // Odd pieces are the selected ones: "1,2,1" gives 0,1,1,0.
        bits.insert(bits.end(), *count, static_cast<std::uint8_t>(piece_number % 2));
    }
    if (bits.size() != total)
        return std::unexpected(message(fmt::format("the selection has {} pixels, the picture {}", bits.size(), total)));
    return SavedSelection::make(std::move(name), w, h, px, bits);
}

}  // namespace kelvorin::core

namespace kelvorin::core {

std::vector<SelectionFile> selection_files(std::span<const SavedSelection> selections) {
    std::vector<SelectionFile> out;
    out.reserve(selections.size());
    for (const SavedSelection& s : selections)
        out.push_back({s.name, s.w, s.h, {s.px.w, s.px.h}, selection_mask_to_text(s)});
    return out;
}

ReadSelections read_selection_files(std::span<const SelectionFile> files) {
    ReadSelections read;
    std::size_t left_out = 0;
    for (const SelectionFile& f : files) {
        const auto name = clean_selection_name(f.name);
        const auto same_name = [&](const SavedSelection& s) { return names_match(s.name, *name); };
        // !name comes first because same_name dereferences name. Only entries already read are
        // compared, so an entry whose mask failed doesn't keep a later one of the same name out.
        if (!name || std::ranges::any_of(read.selections, same_name)) {
            ++left_out;
            continue;
        }
        // Numbers far past the limits are held where the checks still refuse them.
        const auto side = [](std::uint64_t v) { return static_cast<std::size_t>(std::min<std::uint64_t>(v, 1u << 20)); };
        // The cap of 1048576 lies above both limits, so check_shape still fails, while a plain
        // cast to a 32-bit size_t would turn 4294967297 into an acceptable 1.
        auto selection = selection_mask_from_text(*name, side(f.w), side(f.h), {side(f.px[0]), side(f.px[1])}, f.mask);
        if (!selection) {
            ++left_out;
            continue;
        }
        read.selections.push_back(std::move(*selection));
    }
    if (left_out == 1) read.note = "A saved selection couldn't be read and was left out.";
    if (left_out > 1) read.note = "Some saved selections couldn't be read and were left out.";
    return read;
}

}  // namespace kelvorin::core
