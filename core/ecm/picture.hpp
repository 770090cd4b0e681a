// The charset logo: a two-tone picture of letter and ink cut into 8 x 8 glyphs of one charset, 64
// of them in extended colour mode or 256 plain. Here are its glyph table, its C64 data (charset
// and screen codes), the cells to outline, its report and the picture a conversion leaves behind.
//
// The letter mask holds one byte a pixel, 1 letter and 0 ink; a shown picture reads as a mask with
// every colour but black as letter. A glyph is a 64-bit value, row 0 in the least significant byte,
// bit 7 of a row byte the leftmost pixel, a set bit ink: on the C64 the ink shows colour RAM and the
// letter the background. The blank glyph (0, all letter) and the full glyph (all ones, all ink) are
// always in the charset, right after the glyphs kept free for the user's program.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/json/fwd.hpp"
#include "core/settings/chars.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core {

inline constexpr std::uint64_t BLANK_GLYPH = 0;
inline constexpr std::uint64_t FULL_GLYPH = ~std::uint64_t{0};

using LogoCell = std::array<std::size_t, 2>;  // (column, row)

// How many glyphs a logo has room for: glyphs 0 to reserved − 1 stay free, `reserved` is the blank
// glyph, reserved + 1 the full one, and the logo's own glyphs follow.
struct LogoLimits {
    std::size_t capacity = 64;  // 256 in charset mode
    std::size_t reserved = 0;   // at most capacity − 2
    std::size_t limit = 64;     // reserved + 2 to capacity
    EcmMode mode = EcmMode::ecm;
    friend bool operator==(const LogoLimits&, const LogoLimits&) = default;
};

// The limits the settings ask for, fitted to the charset.
LogoLimits logo_limits(const Ecm& ecm);

// The distinct glyphs of a mask's cells, blank and full left out.
struct EcmGlyphs {
    std::vector<std::uint64_t> glyphs;  // ascending as unsigned numbers
    std::vector<std::int32_t> map;      // a cell each, row by row: −1 blank, −2 full, else an index into glyphs
    std::vector<std::size_t> uses;      // a count a glyph
    std::size_t across = 0, down = 0;
};

inline constexpr std::int32_t BLANK_CELL = -1;
inline constexpr std::int32_t FULL_CELL = -2;

// The mask of a shown picture: 1 wherever the colour isn't black.
IndexImage letter_mask(const IndexImage& shown);

// The glyph of cell (cx, cy); any non-zero pixel is letter.
std::uint64_t ecm_cell_glyph(const IndexImage& mask, std::size_t cx, std::size_t cy);
// The glyphs of the whole cells, row by row.
std::vector<std::uint64_t> ecm_cell_glyphs(const IndexImage& mask);
EcmGlyphs ecm_glyphs(const IndexImage& mask);

// Writes `glyph` into cell (cx, cy) of `mask`: 1 where its bit is clear.
void put_cell_glyph(IndexImage& mask, std::size_t cx, std::size_t cy, std::uint64_t glyph);

// The cells whose glyph no other cell shows, in cell order.
std::vector<LogoCell> ecm_lone_cells(const EcmGlyphs& table);

// The logo's data: the charset (capacity × 8 bytes), then a screen code a cell; or "the logo needs
// {} glyphs: {} more than {} charset holds".
Result<std::vector<std::uint8_t>> ecm_charset_bytes(const IndexImage& mask, const LogoLimits& limits);

// The cells of the rarest glyphs past the charset's room, in cell order.
std::vector<LogoCell> ecm_overflow_cells(const IndexImage& mask, const LogoLimits& limits);

json::Value ecm_report(const IndexImage& mask, const LogoLimits& limits, std::span<const LogoCell> changed,
                       EcmShape shape, std::span<const std::string> warnings);

class EcmPicture final : public Picture {
public:
    IndexImage mask;             // 1 letter, 0 ink
    std::vector<LogoCell> changed;   // the cells the glyph reduction rewrote
    std::vector<std::string> warnings;
    LogoLimits limits;
    EcmShape shape = EcmShape::dark;  // the one the conversion used, never auto

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return mask; }
    OptionalColor background() const override { return std::nullopt; }
    PictureView show(const IndexImage& shown) const override;
    Result<std::vector<std::uint8_t>> data(const IndexImage& shown) const override;
    // Black ink on white letters, the border black unless one is given.
    Result<Program> program(const IndexImage& shown, OptionalColor border) const override;
};

}  // namespace kelvorin::core
