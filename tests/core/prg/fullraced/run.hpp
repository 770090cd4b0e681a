// Building the full-screen viewer for tests and running it on the timing model: up to the end of
// the unpacking, and the columns' pages read back as a picture.
#pragma once

#include "core/pack16/fullscreen.hpp"
#include "core/prg/emu.hpp"
#include "core/prg/fullraced.hpp"
#include "tests/core/prg/element_viewers/built.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace kelvorin::core::testing {

inline const FullScreenLayout& shape_of_rows(std::size_t rows) {
    return rows == 240 ? HIRES16FULL_LAYOUT : HIRES16PAL_LAYOUT;
}

// The program of `picture` packed with `coding`; a failure fails the test.
inline Program fullraced_program(const IndexImage& picture, const PackCandidate& coding) {
    const PackedPicture packed = pack16_encode(picture, coding);
    Result<Program> built = build_fullraced_program(packed, shape_of_rows(picture.h));
    EXPECT_TRUE(built) << (built ? "" : built.error().display());
    return built ? std::move(*built) : Program{};
}

inline std::uint16_t fullraced_label(const Program& program, std::string_view name) {
    const auto& labels = code_of(program).assembler.labels();
    const auto found = labels.find(name);
    if (found == labels.end()) {
        ADD_FAILURE() << "no label " << name;
        return 0;
    }
    return found->second;
}

// The machine once the program's unpacker has returned: $01 back at $35 after it was $34.
inline Machine run_until_unpacked(const Program& program, Standard standard, std::size_t limit = 400'000'000) {
    Machine m(standard, false);
    m.load_prg(program.prg);
    bool unpacking = false;
    for (std::size_t n = 0; n < limit; ++n) {
        if (const Result<void> stepped = m.step(); !stepped) {
            ADD_FAILURE() << stepped.error().display();
            return m;
        }
        if (m.ram[0x01] == 0x34) unpacking = true;
        if (unpacking && m.ram[0x01] == 0x35) return m;
    }
    ADD_FAILURE() << "the unpacker didn't return";
    return m;
}

// The picture as the line routines read it: pair p's line y at column_page(p) × 256 + y, lines
// 256-271 at $E000 + 16p + (y − 256); the left pixel in the low nybble.
inline IndexImage columns_picture(const Machine& m, std::size_t rows) {
    IndexImage out(FULL_SCREEN_WIDTH, rows);
    for (std::size_t p = 0; p < FULL_SCREEN_WIDTH / 2; ++p)
        for (std::size_t y = 0; y < rows; ++y) {
            const std::size_t at = y < 256 ? column_page(p) * 256 + y : 0xE000 + 16 * p + (y - 256);
            out.at(2 * p, y) = m.ram[at] & 0x0F;
            out.at(2 * p + 1, y) = m.ram[at] >> 4;
        }
    return out;
}

}  // namespace kelvorin::core::testing
