// The picture a character conversion leaves behind, and what leaves the engine of a character
// picture: its C64 data (charset, screen codes, colour RAM, shared colours), CharPad's per-character
// colours, the cells to outline and the report. Every operation reads the shown picture (hand edits
// included) into cells again, so the data always matches what the user sees.
#pragma once

#include "core/chars/cells.hpp"
#include "core/convert/conversion.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

// The charset's room: the glyphs the charset holds, those left blank at its start for the user's
// program, and the number the conversion fitted the picture into.
struct CharLimits {
    std::size_t capacity = 256;  // 64 in ECM
    std::size_t reserved = 0;    // at most capacity − 1
    std::size_t limit = 256;     // reserved + 1 to capacity
};

class CharsPicture final : public Picture {
public:
    IndexImage pixels;  // the converted pixels, multicolour in wide pixels
    std::vector<std::array<std::size_t, 2>> outlined;  // the cells the conversion changed (column, row)
    std::vector<std::string> warnings;
    CharLimits limits;
    CharsSetup setup;
    PaletteColors palette{};

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return pixels; }
    OptionalColor background() const override { return setup.shared[0]; }
    PictureView show(const IndexImage& shown) const override;
    Result<std::vector<std::uint8_t>> data(const IndexImage& shown) const override;
    Result<Program> program(const IndexImage& shown, OptionalColor border) const override;
};

// The distinct characters of the cells, in order of first use, the blank always at 0.
struct CharTable {
    struct Char {
        std::uint64_t glyph = 0;
        std::optional<std::uint32_t> color_key;  // the colour (in ECM its rank) that sets it apart, with one colour a character
        friend bool operator==(const Char&, const Char&) = default;
    };
    std::vector<Char> chars;
    std::vector<std::size_t> uses;   // a count a character
    std::vector<std::size_t> codes;  // a character index a cell
};

CharTable chars_table(const CharsSetup& setup, std::span<const CharCell> cells);

// The character data: charset (capacity × 8), screen codes, colour RAM, the four shared colours; or
// "the picture needs {} characters: {} more than {} charset holds".
Result<std::vector<std::uint8_t>> chars_charset_bytes(const CharsSetup& setup, const CharLimits& limits,
                                                      std::span<const CharCell> cells, std::uint8_t fallback);

// One colour a screen code for CharPad's per-character colouring; none when a code shows two.
std::optional<std::vector<std::uint8_t>> per_char_color_table(CharMode mode, std::span<const CharCell> cells,
                                                              std::span<const std::uint8_t> codes,
                                                              std::uint8_t fallback);

// Whether every character of the shown picture shows one colour (the CharPad export is offered).
bool chars_fit_per_char_colors(const CharsPicture& picture, const IndexImage& shown);

// The CharPad project of the shown picture, or why it can't hold it.
Result<std::vector<std::uint8_t>> check_per_char_colors(const CharsPicture& picture, const IndexImage& shown);

// The cells of characters used once (never the blank), (column, row) in order.
std::vector<std::array<std::size_t, 2>> chars_lone_cells(const CharTable& table, std::size_t across);

// The cells of the characters past the charset's room: the rarest first, of equal uses an edited one,
// then the one first used later.
std::vector<std::array<std::size_t, 2>> chars_overflow_cells(const CharTable& table, const CharLimits& limits,
                                                             std::size_t across, std::span<const std::uint8_t> edited);

json::Value chars_report(const CharsSetup& setup, const CharLimits& limits, const CharCells& cells,
                         std::span<const std::array<std::size_t, 2>> changed, std::size_t overflow,
                         std::span<const std::string> warnings);

// The shown picture as the C64 shows it: its repaired cells drawn as the mode can show them.
IndexImage render_chars_picture(const CharsPicture& picture, const IndexImage& shown);

}  // namespace kelvorin::core
