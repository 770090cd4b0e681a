/*
 * Writes, recognises and reads picture files of fixed layout, all driven by the rows of one
 * constant table. The writers start from a zeroed buffer holding the load address, then copy each
 * piece of the data to its row's offset and add the single colour bytes. In the other direction,
 * match_standard_file picks a row from the load address, size and extension, and
 * read_standard_file cuts the pieces out again and decodes them. A file that matched a row is long
 * enough for the reader; for a row chosen in another way, the reader's own length check decides.
 */
#include "core/export/files.hpp"

#include "core/export/bitmap.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kelvorin::core {
namespace {

// The rows keep spans over these arrays, so the arrays must live as long as TABLE. The first entry
// is the one standard_file_labels shows.
constexpr std::string_view KOALA_EXTENSIONS[] = {"koa", "kla"};
constexpr std::string_view OCP_EXTENSIONS[] = {"ocp", "mpic"};
constexpr std::string_view IPT_EXTENSIONS[] = {"ipt", "ip64m"};
constexpr std::string_view ART_EXTENSIONS[] = {"art", "aas"};
constexpr std::string_view DOODLE_EXTENSIONS[] = {"dd", "ddl"};
constexpr std::string_view HED_EXTENSIONS[] = {"hed"};
constexpr std::string_view IPH_EXTENSIONS[] = {"iph", "ip64h"};

constexpr std::optional<std::size_t> none = std::nullopt;

// The last five values are the offsets of bitmap, screen, colour RAM, background and border, in
// that order whatever their order in the file. In the ocp row the border at 9,002 follows the
// screen directly, the background is at 9,003, and colour RAM runs from 9,018 to the file's end at
// 10,018. A new row must keep its pieces apart, since copy_into checks a piece's end but not
// overlaps.
const std::array<StandardFile, 7> TABLE{{
    {"koala", "Koala Painter", KOALA_EXTENSIONS,
     "Koala Painter's picture file: load address $6000, 10,003 bytes. Most C64 graphics software and emulators open it.",
     10'003, 0x6000, true, 2, 8'002, 9'002, 10'002, none},
    {"ocp", "Advanced Art Studio", OCP_EXTENSIONS,
     "OCP Advanced Art Studio's multicolor picture: load address $2000, 10,018 bytes, with the border color.",
     10'018, 0x2000, true, 2, 8'002, 9'018, 9'003, 9'002},
    {"ipt", "Interpaint multicolor", IPT_EXTENSIONS,
     "Interpaint's multicolor picture: Koala's layout at load address $4000, 10,003 bytes.",
     10'003, 0x4000, true, 2, 8'002, 9'002, 10'002, none},
    {"art", "Art Studio", ART_EXTENSIONS,
     "OCP Art Studio's hires picture: load address $2000, 9,009 bytes, with the border color.",
     9'009, 0x2000, false, 2, 8'002, none, none, 9'002},
    {"doodle", "Doodle!", DOODLE_EXTENSIONS,
     "Doodle!'s hires picture (uncompressed): load address $5C00, 9,218 bytes, the screen first.",
     9'218, 0x5C00, false, 1'026, 2, none, none, none},
    {"hed", "Hi-Eddi", HED_EXTENSIONS,
     "Hi-Eddi's hires picture: load address $2000, 9,218 bytes, the screen at $4000.",
     9'218, 0x2000, false, 2, 8'194, none, none, none},
    {"iph", "Interpaint hires", IPH_EXTENSIONS,
     "Interpaint's hires picture: load address $4000, 9,002 bytes (bitmap and screen).",
     9'002, 0x4000, false, 2, 8'002, none, none, none},
}};

// How far a file named for a kind may be off that kind's size and still be read as one.
constexpr std::size_t SIZE_SLACK = 256;

// The comparison is exact, so the extension must come lower-cased and without its dot, as
// split_file_name gives it.
bool lists(const StandardFile& row, std::string_view extension) {
    return std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end();
}

// std::copy checks no bounds, so the end is tested first. A piece may end exactly at the file's
// end, as the iph screen does: 8,002 + 1,000 = 9,002.
void copy_into(std::vector<std::uint8_t>& file, std::size_t at, std::span<const std::uint8_t> bytes) {
    ensure(at + bytes.size() <= file.size(), "a standard file's piece past its end");
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// Does nothing for a row without a border, so both writers can call it unconditionally. The mask
// lets callers pass a whole byte: 0x1E is stored as 14.
void put_border(std::vector<std::uint8_t>& file, const StandardFile& row, std::uint8_t border) {
    if (row.border) file.at(*row.border) = static_cast<std::uint8_t>(border & 15);
}

}  // namespace

std::span<const StandardFile> standard_files() { return TABLE; }

// The pointer goes into the constant table, so it stays valid and nobody frees it. export_picture
// relies on the null to tell other export ids from these.
const StandardFile* StandardFile::by_id(std::string_view id) {
    for (const StandardFile& row : TABLE)
        if (row.id == id) return &row;
    return nullptr;
}

// Takes the highest end because the layouts order their pieces differently. For doodle the bitmap
// ends at 1,026 + 8,000 = 9,026 and the screen at 1,002, so 9,026 bytes are enough although the
// full size is 9,218.
std::size_t StandardFile::shortest() const {
    std::size_t end = std::max(bitmap + BITMAP_BYTES, screen + CELL_BYTES);
    if (color_ram) end = std::max(end, *color_ram + CELL_BYTES);
    if (background) end = std::max(end, *background + 1);
    return end;
}

// For art this is 9,003, one more than shortest() and still below the size of 9,009. For ocp the
// border lies before colour RAM, so both methods give 10,018.
std::size_t StandardFile::extent() const { return border ? std::max(shortest(), *border + 1) : shortest(); }

std::vector<std::uint8_t> standard_file_buffer(std::size_t size, std::uint16_t load_address) {
    ensure(size >= 2, "a C64 file holds at least its load address");
    std::vector<std::uint8_t> file(size, 0);
    file[0] = static_cast<std::uint8_t>(load_address & 0xFF);
    file[1] = static_cast<std::uint8_t>(load_address >> 8);
    return file;
}

std::vector<std::uint8_t> write_hires_standard_file(const StandardFile& row, std::span<const std::uint8_t> data,
                                                    std::uint8_t border) {
    ensure(!row.multicolor, "a hires picture written as a multicolor file");
    // The size is checked here because the span cuts below don't check their own bounds.
    ensure(data.size() == HIRES_DATA_BYTES, "hires data is 9,000 bytes");
    std::vector<std::uint8_t> file = standard_file_buffer(row.size, row.load_address);
    copy_into(file, row.bitmap, data.first(BITMAP_BYTES));
    copy_into(file, row.screen, data.subspan(DATA_SCREEN, CELL_BYTES));
    put_border(file, row, border);
    return file;
}

std::vector<std::uint8_t> write_multicolor_standard_file(const StandardFile& row, std::span<const std::uint8_t> data,
                                                         std::uint8_t border) {
    ensure(row.multicolor, "a multicolor picture written as a hires file");
    ensure(data.size() == MULTICOLOR_DATA_BYTES, "multicolor data is 10,001 bytes");
    std::vector<std::uint8_t> file = standard_file_buffer(row.size, row.load_address);
    copy_into(file, row.bitmap, data.first(BITMAP_BYTES));
    copy_into(file, row.screen, data.subspan(DATA_SCREEN, CELL_BYTES));
    if (row.color_ram) copy_into(file, *row.color_ram, data.subspan(DATA_COLOR_RAM, CELL_BYTES));
    if (row.background) file.at(*row.background) = static_cast<std::uint8_t>(data[DATA_BACKGROUND] & 15);
    put_border(file, row, border);
    return file;
}

// Tests the length once against shortest(), which covers every piece but the border, so the cuts
// below stay inside the bytes. The load address isn't looked at: choosing the row is the matcher's
// work.
Result<StandardPicture> read_standard_file(const StandardFile& row, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < row.shortest())
        return std::unexpected(EngineError::msg(fmt::format("The file is cut short: a {} picture needs {} bytes, this one has {}.",
                                                            row.title, format_thousands(row.shortest()),
                                                            format_thousands(bytes.size()))));
    StandardPicture out;
    const auto color_at = [&](std::size_t at) { return static_cast<ColorNumber>(bytes[at] & 15); };
    if (row.background) out.background = color_at(*row.background);
    // An art file of 9,002 bytes ends just before its border at offset 9,002, so the border stays
    // unset and the file still opens.
    if (row.border && *row.border < bytes.size()) out.border = color_at(*row.border);
    const auto bitmap = bytes.subspan(row.bitmap, BITMAP_BYTES), screen = bytes.subspan(row.screen, CELL_BYTES);
    if (row.multicolor) {
        // color_ram may be a view of this vector, so the vector must live until the decoding is
        // done.
        const std::vector<std::uint8_t> no_color_ram(CELL_BYTES, 0);
        const auto color_ram = row.color_ram ? bytes.subspan(*row.color_ram, CELL_BYTES) : std::span(no_color_ram);
        out.picture = decode_multicolor_bitmap(bitmap, screen, color_ram, out.background.value_or(0));
    } else {
        out.picture = decode_hires_bitmap(bitmap, screen);
    }
    return out;
}

const StandardFile* match_standard_file(std::span<const std::uint8_t> bytes, std::string_view extension) {
    if (bytes.size() < 2) return nullptr;
    const auto load = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    const std::size_t n = bytes.size();
    const StandardFile* exact = nullptr;
    for (const StandardFile& row : TABLE) {
        // The full and the shortest size both count as exact: art matches at 9,009 and at 9,002
        // bytes. A listed extension settles the row at once; otherwise the first such row is kept,
        // so a picture with an unlisted extension still opens.
        if ((row.size != n && row.shortest() != n) || row.load_address != load) continue;
        if (lists(row, extension)) return &row;
        if (!exact) exact = &row;
    }
    if (exact) return exact;
    // Reached when no row fits exactly, so now the extension must be listed too. A koala file may
    // have 10,003 to 10,259 bytes here: fewer would cut off a piece, more would exceed the slack.
    for (const StandardFile& row : TABLE) {
        // The sizes are unsigned, so the smaller is taken from the larger to keep the difference
        // from wrapping round.
        const std::size_t off = row.size > n ? row.size - n : n - row.size;
        if (row.load_address == load && row.shortest() <= n && lists(row, extension) && off <= SIZE_SLACK) return &row;
    }
    return nullptr;
}

}  // namespace kelvorin::core
