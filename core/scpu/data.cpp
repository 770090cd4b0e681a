/*
 * Converts ScpuData to and from the flat bytes of the data file and draws it as colour indices.
 * Reader and writer go through the same bitmap helpers and section offsets, so the two layouts
 * can't drift apart. The reader evens out each badline, while the writer stores badlines as it
 * finds them. Drawing looks each pixel's code up among four colours, and the grey dots go on
 * afterwards as a separate pass.
 */
#include "core/scpu/data.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/parallel.hpp"
#include "core/prg/scpu_viewer.hpp"

#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// The bitmap fills the first 1,000 x 8 bytes, then come 1,000 screen bytes, 1,000 of colour RAM
// and a byte for each strip; the assertion ties their sum to the file's length.
constexpr std::size_t SCREEN_AT = 8000, COLOR_RAM_AT = 9000, BACKGROUNDS_AT = 10'000;
static_assert(BACKGROUNDS_AT + SCPU_STRIPS == SCPU_DATA_BYTES);

// Pixel (x, y)'s byte of the bitmap and the shift of its code in it.
constexpr std::size_t bitmap_byte(std::size_t x, std::size_t y) { return (y / 8 * SCPU_COLUMNS + x / 4) * 8 + y % 8; }
// Pixel (5, 10) is in byte (1 x 40 + 1) x 8 + 2 = 330, and its code has shift 4, bits 5-4.
constexpr unsigned code_shift(std::size_t x) { return 6 - 2 * static_cast<unsigned>(x % 4); }

// Longer lists pass and their surplus is ignored; the loops that follow index without further
// checks.
void check_model(const ScpuData& data, const char* what) {
    ensure(data.codes.size() >= SCPU_PIXELS && data.cells.size() >= SCPU_CELLS &&
               data.backgrounds.size() >= SCPU_STRIPS,
           what);
}

}  // namespace

Result<ScpuData> read_scpu_data(std::span<const std::uint8_t> bytes) {
    // With the length exact, every offset read below is inside the span.
    if (bytes.size() != SCPU_DATA_BYTES)
        return std::unexpected(EngineError::msg(fmt::format("{} is {} bytes, not {}",
                                                            describe_format(Format::koalascpu).data_name,
                                                            bytes.size(), SCPU_DATA_BYTES)));
    ScpuData data;
    data.codes.resize(SCPU_PIXELS);
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x)
            data.codes[y * SCPU_WIDTH + x] = bytes[bitmap_byte(x, y)] >> code_shift(x) & 3;
    data.cells.resize(SCPU_CELLS);
    for (std::size_t i = 0; i < SCPU_CELLS; ++i) {
        const std::uint8_t screen = bytes[SCREEN_AT + i];
        // A screen byte of 0x5A gives code 1 colour 5 and code 2 colour 10. The colour RAM's high
        // nybble is dropped.
        data.cells[i] = {static_cast<std::uint8_t>(screen >> 4), static_cast<std::uint8_t>(screen & 15),
                         static_cast<std::uint8_t>(bytes[COLOR_RAM_AT + i] & 15)};
    }
    data.backgrounds.resize(SCPU_STRIPS);
    for (std::size_t k = 0; k < SCPU_STRIPS; ++k) data.backgrounds[k] = bytes[BACKGROUNDS_AT + k] & 15;
    // The viewer writes nothing across a badline: the line shows its first strip's colour.
    for (std::size_t y = 0; y < SCPU_HEIGHT; y += 8)
        for (std::size_t c = 1; c < SCPU_COLUMNS; ++c)
            data.backgrounds[y * SCPU_COLUMNS + c] = data.backgrounds[y * SCPU_COLUMNS];
    return data;
}

std::vector<std::uint8_t> scpu_data_bytes(const ScpuData& data) {
    ensure(data.codes.size() >= SCPU_PIXELS && data.cells.size() >= SCPU_CELLS,
           "scpu_data_bytes: fewer codes or cells than the picture has");
    // The zeros matter: four codes are ORed into each bitmap byte.
    std::vector<std::uint8_t> out(SCPU_DATA_BYTES, 0);
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x)
            out[bitmap_byte(x, y)] |= static_cast<std::uint8_t>((data.codes[y * SCPU_WIDTH + x] & 3) << code_shift(x));
    for (std::size_t i = 0; i < SCPU_CELLS; ++i) {
        const ScpuCell& cell = data.cells[i];
        // The cast to 8 bits cuts off whatever code 1's colour holds above its low nybble, so only
        // code 2's needs a mask.
        out[SCREEN_AT + i] = static_cast<std::uint8_t>(cell[0] << 4 | (cell[1] & 15));
        out[COLOR_RAM_AT + i] = cell[2] & 15;
    }
    const std::size_t strips = std::min(data.backgrounds.size(), SCPU_STRIPS);
    for (std::size_t k = 0; k < strips; ++k) out[BACKGROUNDS_AT + k] = data.backgrounds[k] & 15;
    return out;
}

IndexImage render_scpu(const ScpuData& data) {
    check_model(data, "render_scpu: data shorter than the picture");
    IndexImage out(SCPU_WIDTH, SCPU_HEIGHT);
    // Each task writes one line of the image, so the lines can be drawn in any order.
    parallel_for(SCPU_HEIGHT, [&](std::size_t y) {
        for (std::size_t x = 0; x < SCPU_WIDTH; ++x) {
            const ScpuCell& cell = data.cells[y / 8 * SCPU_COLUMNS + x / 4];
            const std::array<std::uint8_t, 4> table{data.backgrounds[y * SCPU_COLUMNS + x / 4], cell[0], cell[1],
                                                    cell[2]};
            out.data[y * SCPU_WIDTH + x] = table[data.codes[y * SCPU_WIDTH + x] & 3];
        }
    });
    return out;
}

IndexImage render_scpu_shown(const ScpuData& data, VicModel vic) {
    IndexImage out = render_scpu(data);
    if (vic != VicModel::c64c) return out;
    // Dots fall only on a strip's last pixel, hence the start at 3 and the step of 4. The code
    // decides, not the colour: a pixel of code 1 to 3 that happens to have the background's colour
    // keeps it.
    for (std::size_t y = 0; y < SCPU_HEIGHT; ++y)
        for (std::size_t x = 3; x < SCPU_WIDTH; x += 4)
            if (is_grey_dot_pixel(x, y, vic) && (data.codes[y * SCPU_WIDTH + x] & 3) == 0)
                out.data[y * SCPU_WIDTH + x] = 15;
    return out;
}

std::array<std::uint8_t, SCPU_ROWS> scpu_badline_colors(const ScpuData& data) {
    ensure(data.backgrounds.size() >= SCPU_STRIPS, "scpu_badline_colors: fewer backgrounds than the picture has");
    std::array<std::uint8_t, SCPU_ROWS> out{};
    for (std::size_t r = 0; r < SCPU_ROWS; ++r) out[r] = data.backgrounds[r * 8 * SCPU_COLUMNS];
    return out;
}

}  // namespace kelvorin::core
