#include "core/layers/savedsel.hpp"

#include "core/layers/runs.hpp"

#include <algorithm>
#include <cwctype>
#include <fmt/format.h>
#include <locale>

namespace kelvorin::core {
namespace {

constexpr std::size_t MAX_NAME_CHARACTERS = 60;
constexpr std::size_t MAX_SIDE = 1024;
constexpr std::size_t MAX_PIXEL_SIDE = 8;

// One decoded character and the bytes it took; a broken sequence reads as its first byte alone.
struct Decoded {
    char32_t c;
    std::size_t length;
};

Decoded decode_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return {b0, 1};
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {b0, 1};
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    return {c, length};
}

void encode(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = decode_at(s, i);
        out += d.c;
        i += d.length;
    }
    return out;
}

std::string encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) encode(out, c);
    return out;
}

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

// The system's Unicode case table, built once; without it only ASCII letters are lowered.
const std::ctype<wchar_t>* unicode_ctype() {
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return &std::use_facet<std::ctype<wchar_t>>(locale);
}

std::u32string lower(std::u32string_view s) {
    const std::ctype<wchar_t>* ctype = unicode_ctype();
    std::u32string out;
    for (char32_t c : s) {
        if (c == 0x130) {  // capital I with dot lowers to two characters
            out += U"i\u0307";
            continue;
        }
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? c + 32 : c;
            continue;
        }
        out += static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(c)));
    }
    return out;
}

EngineError message(std::string text) { return EngineError::msg(std::move(text)); }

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
    std::ranges::transform(mask, bits.begin(), [](std::uint8_t b) { return static_cast<std::uint8_t>(b != 0); });
    return SavedSelection{std::move(name), w, h, px, std::make_shared<const std::vector<std::uint8_t>>(std::move(bits))};
}

bool operator==(const SavedSelection& a, const SavedSelection& b) {
    if (a.name != b.name || a.w != b.w || a.h != b.h || a.px != b.px) return false;
    if (a.mask == b.mask) return true;
    return a.mask && b.mask && *a.mask == *b.mask;
}

std::vector<std::uint8_t> SavedSelection::mask_at_size(std::size_t tw, std::size_t th, PixelShape tpx) const {
    ensure(mask != nullptr && mask->size() == w * h, "SavedSelection: mask missing or of the wrong size");
    if (tw == w && th == h && tpx == px) return *mask;
    std::vector<std::uint8_t> out(tw * th, 0);
    for (std::size_t i = 0; i < th; ++i) {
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
    const std::u32string decoded = decode(name);
    std::u32string_view cleaned = trim(decoded);
    cleaned = cleaned.substr(0, MAX_NAME_CHARACTERS);
    if (cleaned.empty()) return std::unexpected(message("A selection needs a name."));
    return encode(trim(cleaned));
}

std::string trim_name(std::string_view name) {
    const std::u32string decoded = decode(name);
    return encode(trim(decoded));
}

bool names_match(std::string_view a, std::string_view b) {
    const std::u32string da = decode(a), db = decode(b);
    return lower(trim(da)) == lower(trim(db));
}

std::string selection_mask_to_text(const SavedSelection& selection) {
    ensure(selection.mask != nullptr, "SavedSelection: no mask");
    const std::vector<std::uint8_t>& m = *selection.mask;
    // The runs alternate from "not selected": a mask that starts selected starts with an empty run.
    std::string out = !m.empty() && m.front() != 0 ? "0" : "";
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
        if (piece_number == 0 && piece == "0") continue;
        if (piece.empty()) return std::unexpected(message("the selection has an empty run"));
        const auto count = split_run(piece, bits.size(), total);
        if (!count) return std::unexpected(count.error());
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
        if (!name || std::ranges::any_of(read.selections, same_name)) {
            ++left_out;
            continue;
        }
        // Numbers far past the limits are held where the checks still refuse them.
        const auto side = [](std::uint64_t v) { return static_cast<std::size_t>(std::min<std::uint64_t>(v, 1u << 20)); };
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
