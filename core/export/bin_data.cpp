/*
 * Recognises raw picture bytes and decodes them to an opened picture. open_bin_data goes by the
 * tag first, and only when no tag settles the matter does by_size judge the byte count. There are
 * three outcomes: a picture, a failure when a recognised tag and the data disagree, and an empty
 * value that tells the caller to go on looking. The numbers in a mixed, Hires 240 or hires-16 tag
 * are held against a range and the byte count before anything is decoded with them.
 */
#include "core/export/bin_data.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/export/bitmap.hpp"
#include "core/export/elements/charsets.hpp"
#include "core/export/elements/spd.hpp"
#include "core/fli/files.hpp"
#include "core/hires240/hires240.hpp"
#include "core/mixed/mixed.hpp"
#include "core/scpu/data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

namespace kelvorin::core {

namespace {

using Opened = Result<std::optional<OpenedFile>>;

EngineError failure(std::string text) { return EngineError::msg(std::move(text)); }

// Unsigned decimal digits with an optional leading "+". A number too big for 64 bits reads as the
// largest one, so no range check or size sum can ever accept it.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // The division tests for overflow before it can happen: n * 10 + digit fits exactly when n
        // is at most (top - digit) / 10. Once n is top, the test holds for any further digit, so
        // it stays there.
        n = n > (top - digit) / 10 ? top : n * 10 + digit;
    }
    return n;
}

struct Size2 {
    std::uint64_t a = 0, b = 0;
};

// "{a}x{b}", split at the first "x".
std::optional<Size2> read_pair(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    // Both halves must be whole numbers: "320x25" gives 320 and 25, while "x8" and "16x8x2" give
    // none, the second half of the last being "8x2".
    const auto a = read_number(text.substr(0, x));
    const auto b = read_number(text.substr(x + 1));
    if (!a || !b) return std::nullopt;
    return Size2{*a, *b};
}

struct MixedTag {
    std::uint64_t h = 0, y0 = 0, y1 = 0;
    Chunky chunky;
    bool clock48 = false;
};

// "mixed-h{h}-y{y0}-{y1}-{chunky}" and an optional "-48"; any other form is no mixed tag.
std::optional<MixedTag> read_mixed_tag(std::string_view tag) {
    constexpr std::string_view prefix = "mixed-h";
    if (!tag.starts_with(prefix)) return std::nullopt;
    std::string_view rest = tag.substr(prefix.size());
    std::array<std::string_view, 5> pieces{};
    std::size_t count = 0;
    while (true) {
        if (count == pieces.size()) return std::nullopt;
        const auto dash = rest.find('-');
        // With no dash left, find returns npos and substr takes all the rest as the last piece.
        // "200-y40-120-NAME-48" gives 200, y40, 120, NAME and 48; a sixth piece is refused above,
        // before it could overrun the array.
        pieces[count++] = rest.substr(0, dash);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (count != 4 && !(count == 5 && pieces[4] == "48")) return std::nullopt;
    if (!pieces[1].starts_with('y')) return std::nullopt;
    const auto h = read_number(pieces[0]);
    const auto y0 = read_number(pieces[1].substr(1));
    const auto y1 = read_number(pieces[2]);
    const auto chunky = Chunky::from_name(pieces[3]);
    if (!h || !y0 || !y1 || !chunky) return std::nullopt;
    return MixedTag{*h, *y0, *y1, *chunky, count == 5};
}

Opened open_mixed(std::span<const std::uint8_t> data, const MixedTag& tag) {
    const auto mismatch = [] { return failure("the mixed picture's data isn't the size its name says"); };
    if (tag.h < 1 || tag.h > 200) return std::unexpected(mismatch());
    const std::uint64_t h = tag.h, block = chunky_block_height(tag.chunky);
    // The band is brought into the picture first, then rounded down to whole blocks. With h = 200,
    // y0 = 42, y1 = 123 and blocks of 4 lines, top is 40 and bottom 120. A y1 smaller than y0 is
    // raised to y0, which gives an empty band, top equal to bottom.
    const std::uint64_t a = std::min(tag.y0, h);
    const std::uint64_t b = std::min(std::max(tag.y1, a), h);
    const std::uint64_t top = tag.y0 < h ? a / block * block : h;
    // A band that reaches the end keeps it even where h isn't whole blocks: h = 198 with blocks of
    // 4 lines gives 198, not 196.
    const std::uint64_t bottom = std::max(tag.y1, tag.y0) >= h ? h : std::max(b / block * block, top);
    const Mixed mixed{top, bottom, tag.chunky};
    // The tag doesn't hold the width, so the planned parts are added up for each width and the
    // first sum equal to the data's length decides.
    for (const std::size_t w : {std::size_t{320}, std::size_t{384}}) {
        const MixedPlan plan = plan_mixed_parts(h, mixed, w, tag.clock48);
        std::size_t total = 0;
        for (const MixedPart& part : plan.parts) total += part.size;
        if (total != data.size()) continue;
        OpenedFile opened =
            OpenedFile(Format::mixed, decode_mixed_data(data, h, mixed, w, tag.clock48), "mixed data (.bin)");
        opened.mixed = mixed;
        opened.clock = tag.clock48 ? Clock::mhz48 : Clock::mhz64;
        return opened;
    }
    return std::unexpected(mismatch());
}

Opened open_hires240(std::span<const std::uint8_t> data, std::string_view rest) {
    const auto size = read_pair(rest);
    // Three pixels of every four are stored, two to a byte: 320 wide is 240 pixels or 120 bytes a
    // line, 24,000 bytes at 200 lines. A width that is a multiple of 8 makes both divisions exact,
    // and the range tests come before the product, so huge numbers can't overflow it.
    if (size && size->a % 8 == 0 && size->a >= 1 && size->a <= 384 && size->b >= 1 && size->b <= 200 &&
        data.size() == size->b * ((size->a - size->a / 4) / 2))
        return OpenedFile(Format::hires240, decode_hires240_data(data, size->a, size->b), "Hires 240 data (.bin)");
    return std::unexpected(failure("the Hires 240 data isn't the size its name says"));
}

OpenedFile open_hires16_full(std::span<const std::uint8_t> data, Format format) {
    // A line is 384 / 2 = 192 bytes, so 46,080 bytes make 240 lines and 52,224 make 272. Callers
    // pass only these two sizes.
    return OpenedFile(format, unpack_nybble_columns(data, 384, data.size() / 192), "full-screen hires-16 data (.bin)");
}

Opened open_hires16_by_name(std::span<const std::uint8_t> data, std::string_view rest) {
    const auto size = read_pair(rest);
    // An odd width still takes a whole byte for its last pixel: 5 pixels need 3 bytes a line.
    if (size && size->a >= 1 && size->a <= 384 && size->b >= 1 && size->b <= 200 &&
        data.size() == size->b * ((size->a + 1) / 2))
        return OpenedFile(Format::hires16, unpack_nybble_columns(data, size->a, size->b), "hires-16 data (.bin)");
    return std::unexpected(failure("the hires-16 data isn't the size its name says"));
}

// The 16-colour reading of a size that is whole lines of 320 or 384 pixels.
OpenedFile generic_hires16(std::span<const std::uint8_t> data, std::size_t w) {
    const std::size_t h = data.size() / (w / 2);
    OpenedFile opened = OpenedFile(Format::hires16, unpack_nybble_columns(data, w, h), "hires-16 data (.bin)");
    opened.note = fmt::format(
        "Read as a {} × {} hires-16 picture{}.", w, h,
        data.size() == 32'000
            ? " (32,000 bytes is also a chunky 160 × 200 picture: name it NAME.chunky160.bin to open it as one)"
            : "");
    return opened;
}

// open_bin_data refuses a tag that starts with one of these; left to by_size, such data could be
// taken for another format of the same length.
constexpr std::array<std::string_view, 12> PLACED_SPRITE_PREFIXES{
    "hs-", "ks-", "hb-", "kb-", "hf-", "kf-", "hbn-", "kbn-", "hfn-", "kfn-", "hfli", "kfli"};

// The rest of a tag after `prefix` reads as {a}x{b}.
bool pair_after(std::string_view tag, std::string_view prefix) {
    // A true result lets the caller dereference a second read_pair of the same text without a
    // test.
    return tag.starts_with(prefix) && read_pair(tag.substr(prefix.size())).has_value();
}

Opened by_size(std::span<const std::uint8_t> data, std::string_view tag, std::optional<Clock> clock) {
    const std::size_t size = data.size();
    const bool chunky80 = tag == "chunky80" || tag == "chunky80-48";
    const bool chunky160 = tag == "chunky160" || tag == "chunky160-48";
    switch (size) {
    // Zero is a multiple of 160 too, so without this case empty data would reach the rule below
    // and open as a picture of no lines.
    case 0: return std::nullopt;
    case 4'000: {
        OpenedFile opened = OpenedFile(Format::chunky80, chunky_from_columns(data, 80, 50), "chunky 80 × 50 data (.bin)");
        opened.clock = clock;
        if (!chunky80)
            opened.note =
                "Read as chunky 80 × 50 (4,000 bytes is also a 320 × 25 hires-16 picture: name it "
                "NAME.hires16-320x25.bin to open it as one).";
        return opened;
    }
    case 9'000:
        return OpenedFile(Format::hires, decode_hires_bitmap(data.first(8'000), data.subspan(8'000)),
                              "hires data (.bin)");
    case 10'001: {
        OpenedFile opened = OpenedFile(Format::koala, decode_koala_data(data), "Koala data (.bin)");
        opened.bg = static_cast<ColorNumber>(data.back() & 0x0F);
        return opened;
    }
    case FLI_MEMORY_HIRES:
    case FLI_MEMORY_MC: {
        const bool mc = size == FLI_MEMORY_MC;
        // The tag of the other FLI kind says the size means something else.
        if (mc && tag == "afli") return generic_hires16(data, 384);
        // An empty value rather than a failure: the caller's other tests still get their turn.
        if (!mc && tag == "fli") return std::nullopt;
        auto decoded = decode_fli_memory(data, mc);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return open_fli_data(*decoded, mc ? "FLI data (.bin)" : "AFLI data (.bin)");
    }
    case 18'000: {
        Result<ScpuData> read = read_scpu_data(data);
        if (!read) return std::unexpected(std::move(read.error()));
        return OpenedFile(Format::koalascpu, render_scpu(*read), "SuperCPU multicolor data (.bin)");
    }
    case 32'000:
        // One byte a pixel at 160 × 200 and half a byte at 320 × 200 both make 32,000 bytes, so
        // only the tag can tell them apart.
        if (chunky160) {
            OpenedFile opened =
                OpenedFile(Format::chunky160, chunky_from_columns(data, 160, 200), "chunky 160 × 200 data (.bin)");
            opened.clock = clock;
            return opened;
        }
        return generic_hires16(data, 320);
    case 46'080: return open_hires16_full(data, Format::hires16full);
    case 52'224: return open_hires16_full(data, Format::hires16pal);
    default: break;
    }
    // The narrower width goes first: 9,600 bytes fit 60 lines of 160 bytes as well as 50 lines of
    // 192, and open as 320 × 60.
    if (size % 160 == 0 && size <= 32'000) return generic_hires16(data, 320);
    // Whole 384-pixel lines, where the 320-pixel rule above didn't take the size: 38,400 bytes (384 x
    // 200, a multiple of 160 too) is the largest.
    if (size % 192 == 0 && size <= 38'400) return generic_hires16(data, 384);
    return std::nullopt;
}

}  // namespace

IndexImage chunky_from_columns(std::span<const std::uint8_t> data, std::size_t w, std::size_t h) {
    ensure(data.size() >= w * h, "chunky_from_columns: data shorter than the picture");
    IndexImage picture(w, h);
    // In an 80 × 50 picture, pixel (1, 0) is byte 50 and pixel (79, 49) is byte 3,999, the last.
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t y = 0; y < h; ++y) picture.at(x, y) = data[x * h + y] & 0x0F;
    return picture;
}

std::optional<LineColors> fli_line_colors(const FliData& data) {
    if (!data.background || !data.line_backgrounds) return std::nullopt;
    LineColors lines;
    lines.bg.reserve(data.line_backgrounds->size());
    // The result keeps one entry a line: with background 0, the line colours 0, 6, 0 become none,
    // 6, none.
    for (const std::uint8_t colour : *data.line_backgrounds)
        lines.bg.push_back(colour == *data.background ? OptionalColor{} : OptionalColor{colour});
    return lines;
}

OpenedFile open_fli_data(const FliData& data, std::string read_as) {
    OpenedFile opened(data.mc ? Format::fli : Format::afli, picture_from_fli_data(data), std::move(read_as));
    opened.bg = data.background;
    opened.lines = fli_line_colors(data);
    return opened;
}

Opened open_bin_data(std::span<const std::uint8_t> data, std::string_view tag) {
    // A tag that starts like a mixed one but doesn't parse isn't a failure: it goes on through the
    // tests below and may end at by_size.
    if (tag.size() >= 7)
        if (const auto mixed = read_mixed_tag(tag)) return open_mixed(data, *mixed);
    if (tag.size() >= 9 && tag.starts_with("hires240-")) return open_hires240(data, tag.substr(9));
    if (tag == "hires16full" || tag == "hires16pal") {
        const bool pal = tag == "hires16pal";
        const std::size_t wanted = pal ? 52'224 : 46'080;
        if (data.size() != wanted)
            return std::unexpected(failure(fmt::format("the {} data isn't {} bytes",
                                                       describe_format(pal ? Format::hires16pal : Format::hires16full).name,
                                                       wanted)));
        return open_hires16_full(data, pal ? Format::hires16pal : Format::hires16full);
    }
    if (tag.size() >= 8 && tag.starts_with("hires16-")) return open_hires16_by_name(data, tag.substr(8));
    // The element formats' data: the grid (across x down) follows the kind.
    const auto found = [](Result<OpenedFile> opened) -> Opened {
        if (!opened) return std::unexpected(std::move(opened.error()));
        return std::optional<OpenedFile>(std::move(*opened));
    };
    if (pair_after(tag, "spr-")) {
        const Size2 grid = *read_pair(tag.substr(4));
        return found(open_sheet_data(data, grid.a, grid.b));
    }
    if (pair_after(tag, "ecm-")) {
        const Size2 grid = *read_pair(tag.substr(4));
        return found(open_logo_data(data, grid.a, grid.b));
    }
    constexpr std::array<std::string_view, 3> CHARS_PREFIXES{"hchars-", "mchars-", "echars-"};
    // The index doubles as the mode handed to open_chars_data (hchars 0, mchars 1, echars 2), so
    // the order of the list matters.
    for (std::uint8_t mode = 0; mode < CHARS_PREFIXES.size(); ++mode)
        if (pair_after(tag, CHARS_PREFIXES[mode])) {
            const Size2 grid = *read_pair(tag.substr(CHARS_PREFIXES[mode].size()));
            return found(open_chars_data(data, mode, grid.a, grid.b));
        }
    for (const std::string_view prefix : PLACED_SPRITE_PREFIXES)
        if (tag.starts_with(prefix))
            return std::unexpected(failure(
                "This is a bitmap + sprites or FLI + sprites picture's data: it doesn't keep where the conversion put "
                "its sprites, so it can't be opened again. Open its project or its PNG instead."));
    std::optional<Clock> clock;
    if (tag == "chunky80" || tag == "chunky160" || tag == "chunky80-48" || tag == "chunky160-48") {
        // Only a "-48" name sets a clock; a plain chunky name leaves it empty.
        if (tag.ends_with("-48")) clock = Clock::mhz48;
        // After this test a chunky tag can only meet its own size in by_size: 4,000 for chunky80,
        // 32,000 for chunky160.
        if (data.size() != (tag.starts_with("chunky80") ? 4'000u : 32'000u))
            return std::unexpected(failure("the chunky data isn't the size its name says"));
    }
    return by_size(data, tag, clock);
}

}  // namespace kelvorin::core
