// The unpacker's table block, made from the packer's tables so both ends read the same numbers.
#include "core/pack16/tables.hpp"
#include "core/prg/fullraced/unpacker.hpp"

namespace kelvorin::core {

namespace {

// Bit 0 (the more probable bit) to bit 7, the coder row down to bits 0-5: the unpacker takes the
// bit with one asl and the row with one and #$3F.
constexpr std::uint8_t turned_right(std::uint8_t state) {
    return static_cast<std::uint8_t>((state >> 1) | ((state & 1u) << 7));
}

}  // namespace

const std::array<std::uint8_t, UNPACKER_TABLE_BYTES>& unpacker_tables() {
    static const std::array<std::uint8_t, UNPACKER_TABLE_BYTES> tables = [] {
        const Pack16Tables& t = pack16_tables();
        std::array<std::uint8_t, UNPACKER_TABLE_BYTES> out{};
        for (std::size_t n = 0; n < 256; ++n) {
            const std::uint16_t range = t.RANGE_LPS[n % 64][n / 64];
            out[n] = static_cast<std::uint8_t>(range & 0xFF);
            out[256 + n] = static_cast<std::uint8_t>(range >> 8);
            // After a 0: the expected bit's successor when the state expects a 0.
            out[512 + n] = t.MODEL_NEXT[(n & 1) == 0 ? n : 256 + n];
            out[768 + n] = t.MODEL_NEXT[(n & 1) == 1 ? n : 256 + n];
            out[1024 + n] = t.MODEL_CLASS[n];
            out[1280 + n] = static_cast<std::uint8_t>(t.MODEL_CLASS[n] * 16);
        }
        for (std::size_t i = 0; i < MIX_STATE.size(); ++i) out[1536 + i] = turned_right(MIX_STATE[i]);
        return out;
    }();
    return tables;
}

}  // namespace kelvorin::core
