// Writes the engine's two blue-noise rankings (square and wide pixels) as C++ arrays, run when the
// engine is built: void and cluster takes tens of milliseconds, which a first picture shouldn't wait.
#include "core/dither/threshold.hpp"

#include <fstream>
#include <iostream>

namespace {

void write_array(std::ostream& out, const char* name, float horizontal_scale) {
    out << "inline constexpr std::array<std::uint16_t, " << kelvorin::core::BLUE_NOISE_SIZE * kelvorin::core::BLUE_NOISE_SIZE
        << "> " << name << "{";
    const auto ranks = kelvorin::core::blue_noise_ranks(horizontal_scale);
    for (std::size_t i = 0; i < ranks.size(); ++i) out << (i % 16 == 0 ? "\n    " : " ") << ranks[i] << ",";
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kelvorin-blue-noise-ranks OUT.inc\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Written by kelvorin-blue-noise-ranks when the engine is built.\n";
    write_array(out, "BLUE_NOISE_SQUARE_RANKS", 1.0f);
    write_array(out, "BLUE_NOISE_WIDE_RANKS", 2.0f);
    out.close();
    if (!out) {
        std::cerr << "kelvorin-blue-noise-ranks: can't write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
