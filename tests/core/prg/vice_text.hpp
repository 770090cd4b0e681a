// The message screen of `emit_notice` as the emulator should show it, pixel for pixel: drawn from
// the character ROM the emulator itself loads, which lies beside the vice-shot script.
//
//   KELVORIN_NEED_VICE(vice);
//   KELVORIN_NEED_CHARACTER_ROM(rom);
//   EXPECT_EQ(screen_diff(notice_screen(lines, rom), *vice.run(prg, ViceModel::pal, 400)), "");
#pragma once

#include "core/prg/notice.hpp"
#include "tests/core/prg/vice_screen.hpp"
#include "tests/core/temp_folder.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

// The C64's character ROM (4,096 bytes: the upper-case set first) from the emulator's data folder,
// or nothing when KELVORIN_TEST_VICE is unset or the file isn't there.
inline std::optional<std::vector<std::uint8_t>> vice_character_rom() {
    const char* script = std::getenv("KELVORIN_TEST_VICE");
    if (script == nullptr || *script == '\0') return std::nullopt;
    std::string folder(script);
    folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/') + 1);
    const std::string text = file_text(folder + "vice/data/C64/chargen-901225-01.bin");
    if (text.size() != 4096) return std::nullopt;
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// White `lines` from text row 2, column 1 on a black screen and border, in the upper-case set.
inline IndexImage notice_screen(const std::vector<std::string>& lines, std::span<const std::uint8_t> rom,
                                ViceModel model = ViceModel::pal) {
    const ViceFrame frame = vice_frame(model);
    IndexImage screen(frame.w, frame.h, 0);
    const std::size_t top = 51 - frame.first_line;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::uint8_t> codes = screen_codes(lines[row]);
        for (std::size_t column = 0; column < codes.size(); ++column)
            for (std::size_t py = 0; py < 8; ++py) {
                const std::uint8_t bits = rom[codes[column] * 8u + py];
                for (std::size_t px = 0; px < 8; ++px)
                    if (bits & (0x80 >> px))
                        screen.at(frame.window_x + 8 * (column + 1) + px, top + 8 * (row + 2) + py) = 1;
            }
    }
    return screen;
}

}  // namespace kelvorin::core::testing

// Declares `rom`, the emulator's character ROM, or skips the running test, saying why.
#define KELVORIN_NEED_CHARACTER_ROM(rom)                                                                    \
    const auto rom##_found = ::kelvorin::core::testing::vice_character_rom();                             \
    if (!rom##_found) GTEST_SKIP() << "no character ROM beside the emulator (vice/data/C64/chargen-901225-01.bin)"; \
    const std::vector<std::uint8_t>& rom = *rom##_found
