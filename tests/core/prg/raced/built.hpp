// Building the raced viewers for tests: pictures of a given shape and the built program's pieces.
#pragma once

#include "core/mixed/mixed.hpp"
#include "core/prg/raced.hpp"
#include "tests/core/prg/element_viewers/built.hpp"
#include "tests/core/prg/listing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvorin::core::testing {

// A w x h picture whose hires band covers lines top up to end, the rest in `shape` blocks; the
// pixels a pattern where every byte of the encoding differs from its neighbours.
inline BandedPicture banded_picture(std::size_t w, std::size_t h, std::size_t top, std::size_t end,
                                    Chunky shape = Chunky::c2x2) {
    BandedPicture picture;
    picture.image = IndexImage(w, h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) picture.image.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 16) % 16);
    picture.band_top = top;
    picture.band_end = end;
    picture.chunky = shape;
    return picture;
}

// The viewer at either speed with the export's D1 for the width.
inline Result<Program> build_raced(const BandedPicture& picture, Clock clock) {
    const bool narrow = picture.image.w == 320;
    if (clock == Clock::mhz64) return build_raced_viewer(picture, narrow ? 744 : 436, narrow ? 744 : 436);
    return build_raced48_viewer(picture, narrow ? 484 : 240, narrow ? 484 : 240);
}

inline const Asm& code_asm(const Program& program) { return code_of(program).assembler; }

inline std::uint16_t label_of(const Program& program, std::string_view name) {
    const auto& labels = code_asm(program).labels();
    const auto found = labels.find(name);
    if (found == labels.end()) {
        ADD_FAILURE() << "no label " << name;
        return 0;
    }
    return found->second;
}

// A listing with the loops' numbers and branch targets left out: "dl:", "bne".
inline std::vector<std::string> shape_of(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        if (line.ends_with(":") && line.find('.') != std::string::npos) line = line.substr(0, line.find('.')) + ":";
        if (line.size() > 3 && line[0] == 'b' && line[3] == ' ' && line[4] == '$') line = line.substr(0, 3);
    }
    return lines;
}

// The memory image's bytes from `address` on (the PRG loads at $0801).
inline std::vector<std::uint8_t> memory_at(const Program& program, std::uint16_t address, std::size_t n) {
    const std::size_t at = 2 + (address - 0x0801);
    EXPECT_LE(at + n, program.prg.size());
    return {program.prg.begin() + static_cast<std::ptrdiff_t>(at), program.prg.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

}  // namespace kelvorin::core::testing
