/*
 * Matches opened bytes to a row of the kind table, lays them into a C64 memory image and unpacks
 * that image into pixel values and colour pairs; writing runs the other way from a freshly built
 * image. Reading and writing share one offset helper, so a kind that starts partway into the image
 * is shifted alike in both directions. Detection comes first, since the reader trusts the kind it
 * is handed and does not look at the load address again.
 */
#include "core/fli/files.hpp"

#include "core/fli/render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kelvorin::core {
namespace {

// Where the memory image starts in C64 memory.
constexpr std::uint16_t MEMORY_MC_AT = 0x3B00, MEMORY_HIRES_AT = 0x4000;
// A file may run this far past its kind's size under the kind's own extension.
constexpr std::size_t LONGER_BY = 256;

std::size_t memory_size(bool mc) { return mc ? FLI_MEMORY_MC : FLI_MEMORY_HIRES; }
std::size_t screens_at(bool mc) { return mc ? FLI_SCREENS_MC : FLI_SCREENS_HIRES; }
std::size_t bitmap_at(bool mc) { return screens_at(mc) + FLI_SCREENS_BYTES; }

// The bytes of the image a kind's file leaves out before its load address: FLI Designer's 256.
std::size_t skipped(const FliFileKind& kind) {
    const std::uint16_t at = kind.mc ? MEMORY_MC_AT : MEMORY_HIRES_AT;
    // This also keeps the unsigned subtraction below from wrapping and leaves the reader at least
    // one byte of image to fill.
    ensure(kind.load_address >= at && std::size_t{kind.load_address} - at < memory_size(kind.mc),
           "an FLI file kind loads inside its memory image");
    return kind.load_address - at;
}

// The load address and every byte up to the bitmap's end.
std::size_t shortest(const FliFileKind& kind) {
    // For FLI Designer this gives 2 + 17,472 - 256 = 17,218 bytes, 191 fewer than the full file
    // with its padding.
    return 2 + bitmap_at(kind.mc) + FLI_BITMAP_BYTES - skipped(kind);
}

}  // namespace

// The pointer refers to the static kind table, so it stays valid and is not the caller's to free.
const FliFileKind* detect_fli_file(std::span<const std::uint8_t> bytes, std::string_view ext) {
    if (bytes.size() < 2) return nullptr;
    const auto load = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    for (const FliFileKind& kind : fli_file_kinds()) {
        if (kind.load_address != load) continue;
        if (bytes.size() == kind.size) return &kind;
        if (ext == kind.ext && bytes.size() >= shortest(kind) && bytes.size() <= kind.size + LONGER_BY) return &kind;
        // No two kinds share a load address, so once one matches, a wrong size settles the answer
        // and later rows need no look.
        return nullptr;
    }
    return nullptr;
}

// The image has exactly the size the decoder asks for, so a short file decodes with zeros instead
// of failing on length. FLI Designer data starts at offset 256, which leaves the line backgrounds
// 0 and so gives a black background.
Result<FliData> read_fli_file(const FliFileKind& kind, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> image(memory_size(kind.mc), 0);
    const std::size_t at = skipped(kind);
    if (bytes.size() > 2) {
        const std::size_t n = std::min(bytes.size() - 2, image.size() - at);
        std::copy_n(bytes.begin() + 2, n, image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return decode_fli_memory(image, kind.mc);
}

Result<FliData> decode_fli_memory(std::span<const std::uint8_t> image, bool mc) {
    const std::size_t needed = memory_size(mc);
    // All the indexing below relies on this check.
    if (image.size() < needed)
        return std::unexpected(
            EngineError::msg(fmt::format("plain FLI data is {} bytes, not {}", needed, image.size())));
    FliData data;
    data.mc = mc;
    if (mc) {
        std::array<std::size_t, 16> counts{};
        for (std::size_t y = 0; y < FLI_LINES; ++y) ++counts[image[y] & 0x0F];
        // max_element keeps the first of equal counts: the lowest colour.
        const auto background = static_cast<std::uint8_t>(std::ranges::max_element(counts) - counts.begin());
        data.background = background;
        LineList lines(FLI_LINES);
        for (std::size_t y = 0; y < FLI_LINES; ++y) lines[y] = image[y] & 0x0F;
        if (std::ranges::any_of(lines, [&](std::uint8_t c) { return c != background; }))
            data.line_backgrounds = std::move(lines);
        data.color_ram = std::vector<std::uint8_t>(FLI_COLOR_RAM_BYTES);
        // Colour RAM holds four bits a cell, so the upper half of each byte is dropped.
        for (std::size_t i = 0; i < FLI_COLOR_RAM_BYTES; ++i)
            (*data.color_ram)[i] = image[FLI_COLOR_RAM_AT + i] & 0x0F;
    }
    data.screen.resize(FLI_SCREEN_PAIRS);
    for (std::size_t y = 0; y < FLI_LINES; ++y) {
        const std::size_t line = std::min<std::size_t>(y, 196);
        for (std::size_t c = 0; c < FLI_COLUMNS; ++c) {
            const std::uint8_t byte = image[screens_at(mc) + 1'024 * (line % 8) + FLI_COLUMNS * (line / 8) + c];
            data.screen[y * FLI_COLUMNS + c] = {static_cast<std::uint8_t>(byte >> 4),
                                                static_cast<std::uint8_t>(byte & 0x0F)};
        }
    }
    const std::size_t width = fli_row_width(mc), per_byte = mc ? 4 : 8, bits = mc ? 2 : 1;
    const unsigned mask = mc ? 3 : 1;
    data.bitmap.resize(width * FLI_LINES);
    for (std::size_t y = 0; y < FLI_LINES; ++y)
        for (std::size_t c = 0; c < FLI_COLUMNS; ++c) {
            const std::uint8_t byte = image[bitmap_at(mc) + 320 * (y / 8) + 8 * c + y % 8];
            // The leftmost pixel sits in the top bits: a multicolour byte $1B gives 0, 1, 2, 3.
            for (std::size_t i = 0; i < per_byte; ++i)
                data.bitmap[y * width + c * per_byte + i] =
                    static_cast<std::uint8_t>(byte >> (8 - bits * (i + 1)) & mask);
        }
    return data;
}

std::vector<std::uint8_t> write_fli_file(const FliFileKind& kind, const FliData& data) {
    if (kind.mc != data.mc)
        throw Panic(fmt::format("an {} file holds {} FLI data", kind.id, kind.mc ? "multicolour" : "hires"));
    const std::vector<std::uint8_t> image = build_fli_memory(data);
    const std::size_t from = skipped(kind);
    // Checked before the copy, which would otherwise run past the end of the file buffer.
    ensure(2 + image.size() - from <= kind.size, "an FLI file kind holds its memory image");
    // Starting from zeros supplies the padding when the image ends before the kind's size.
    std::vector<std::uint8_t> file(kind.size, 0);
    file[0] = static_cast<std::uint8_t>(kind.load_address & 0xFF);
    file[1] = static_cast<std::uint8_t>(kind.load_address >> 8);
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(), file.begin() + 2);
    return file;
}

std::vector<std::string_view> list_fli_file_kinds() {
    std::vector<std::string_view> out;
    for (const FliFileKind& kind : fli_file_kinds()) out.push_back(kind.label);
    return out;
}

IndexImage picture_from_fli_data(const FliData& data) {
    return cut_fli_bug_columns(data.mc, render_fli_rows(data));
}

}  // namespace kelvorin::core
