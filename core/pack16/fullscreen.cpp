/*
 * Finds a packing of a full-screen picture that fits its C64 program and can be unpacked in place.
 * pack_fullraced_picture lists the codings by preference, pack_with_best_pair encodes them one
 * after another, and check_packed_room accepts or refuses each result. The first coding that
 * passes wins, so the order of the list matters, not just its contents.
 */
#include "core/pack16/fullscreen.hpp"

#include "core/pack16/search.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t IO_START = 0xD000;
constexpr std::size_t MOVED_END = 0xD700;  // the moved packed bytes end just below
constexpr std::size_t PAGED_LINES = 256;   // lines below lie in the columns' pages

}  // namespace

std::array<PackCandidate, 2> order_fixed_codings(const IndexImage& pixels) {
    // A tie keeps the near coding first.
    if (pack16_cost(pixels, PACK_FIXED_FAR) < pack16_cost(pixels, PACK_FIXED_NEAR))
        return {PACK_FIXED_FAR, PACK_FIXED_NEAR};
    return {PACK_FIXED_NEAR, PACK_FIXED_FAR};
}

Result<std::uint16_t> check_packed_room(const PackedPicture& packed, const FullScreenLayout& layout,
                                        std::uint16_t code_end) {
    const std::size_t n = packed.bytes.size();
    // Testing first keeps the unsigned subtraction from wrapping: code ending at $C000 leaves 4096
    // bytes, and code ending at or past $D000 leaves none.
    const std::size_t room = code_end < IO_START ? IO_START - code_end : 0;
    if (n > room)
        return std::unexpected(EngineError::msg(fmt::format("the picture packs to {} bytes, {} more than its C64 program has room for",
                                                            format_thousands(n), format_thousands(n - room))));

    // Decode as the unpacker does; after each left pixel it has read ⌈bits / 8⌉ bytes, and the
    // pixel's byte must not land on one it still needs.
    const std::size_t moved = MOVED_END - n;
    bool overwrites = false;
    pack16_decode(packed.bytes, packed.candidate, FULL_SCREEN_WIDTH, layout.lines,
                  [&](std::size_t x, std::size_t y, std::size_t bits_read) {
                      if (x % 2 != 0 || y >= PAGED_LINES) return;
                      const std::size_t at = column_page(x / 2) * 256 + y;
                      // With moved = $C700 and 17 bits read, three bytes are used up, so a write
                      // from $C703 up to the end would destroy packed data still to be read.
                      if (at >= moved + (bits_read + 7) / 8 && at < MOVED_END) overwrites = true;
                  });
    if (overwrites)
        return std::unexpected(EngineError::msg(fmt::format(
            "the picture packs to {} bytes, its right part too busy to unpack in place: make the right of the picture flatter",
            format_thousands(n))));
    return static_cast<std::uint16_t>(moved);
}

Result<FittedPacking> pack_with_best_pair(const IndexImage& pixels, const FullScreenLayout& layout,
                                          std::span<const PackCandidate> codings) {
    ensure(pixels.w == FULL_SCREEN_WIDTH && pixels.h == layout.lines,
           "pack_with_best_pair: the picture is not 384 wide and as high as its screen");
    std::optional<std::pair<std::size_t, EngineError>> smallest;
    for (const PackCandidate& coding : codings) {
        PackedPicture packed = pack16_encode(pixels, coding);
        Result<std::uint16_t> moved = check_packed_room(packed, layout, LATEST_CODE_END);
        if (moved) return FittedPacking{std::move(packed), *moved};
        // When no coding passes, the caller gets the error of the smallest packing; equal sizes
        // keep the earlier one.
        if (!smallest || packed.bytes.size() < smallest->first)
            smallest.emplace(packed.bytes.size(), std::move(moved.error()));
    }
    if (!smallest) return std::unexpected(EngineError::msg("no neighbor pair to pack with"));
    return std::unexpected(std::move(smallest->second));
}

Result<FittedPacking> pack_fullraced_picture(const IndexImage& pixels, const FullScreenLayout& layout) {
    const std::vector<PackCandidate> candidates = pack16_candidates(pixels);
    // front() needs at least one candidate from the search. Its refined form is tried first, then
    // the candidates as found, and the two fixed codings last.
    std::vector<PackCandidate> codings{refine_pack_codes(pixels, candidates.front())};
    codings.insert(codings.end(), candidates.begin(), candidates.end());
    const std::array<PackCandidate, 2> fixed = order_fixed_codings(pixels);
    codings.insert(codings.end(), fixed.begin(), fixed.end());
    return pack_with_best_pair(pixels, layout, codings);
}

bool hires16_packs(const IndexImage& pixels, const FullScreenLayout& layout) {
    // Only the fixed codings are tried, which needs no search. True means pack_fullraced_picture
    // will succeed too, as it ends with the same two; false does not mean it would fail.
    return pack_with_best_pair(pixels, layout, order_fixed_codings(pixels)).has_value();
}

}  // namespace kelvorin::core
