// Damaged and hostile files through the opener: each comes back as a picture or a sentence, never
// a crash. The sanitizer run (scripts/test-sanitize) replays these.
#include "core/export/open.hpp"

#include "core/export/files.hpp"
#include "core/export/source.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An error has to carry text, and a picture has to have a size above zero, one byte per pixel and
// only palette indices 0 to 15. The early return matters: past it `opened` is dereferenced, which
// an error doesn't allow.
void expect_picture_or_sentence(std::span<const std::uint8_t> bytes, const std::string& name) {
    SCOPED_TRACE(name + " of " + std::to_string(bytes.size()) + " bytes");
    const auto opened = open_picture_file(bytes, name);
    if (!opened) {
        EXPECT_FALSE(opened.error().display().empty());
        return;
    }
    EXPECT_GT(opened->picture.w, 0u);
    EXPECT_GT(opened->picture.h, 0u);
    EXPECT_EQ(opened->picture.data.size(), opened->picture.w * opened->picture.h);
    EXPECT_TRUE(std::ranges::all_of(opened->picture.data, [](std::uint8_t p) { return p < 16; }));
}

// Takes the low eight bits of one draw per byte. The generator is shared by the calls, so a new
// name or size in a loop shifts the noise of the cases after it.
Bytes noise(std::mt19937& rng, std::size_t size) {
    Bytes b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// The names choose readers by extension and by tag. Some tags carry numbers at or past the 64-bit
// limit: 18446744073709551615 is the largest such value, so adding 1 to it wraps to 0, and
// 99999999999999999999 doesn't fit at all.
const std::vector<std::string> NAMES = {
    "p.bin", "p.koa", "p.prg", "p.asm", "p.s", "p.dat", "p.spd", "p.art", "p.chunky80.bin", "p.chunky160-48.bin",
    "p.hires16full.bin", "p.hires16pal.bin", "p.hires16-384x200.bin", "p.hires16-99999999999999999999x1.bin",
    "p.hires240-384x200.bin", "p.mixed-h200-y64-128-2x2.bin", "p.mixed-h200-y190-10-4x4-48.bin",
    "p.mixed-h18446744073709551615-y18446744073709551615-18446744073709551615-2x1.bin", "p.fli.bin", "p.afli.bin",
    "p.spr-+x+.bin", "p.ecm-1x.bin", "p.kfli.bin",
};

TEST(OpenPictureFileHostile, CutPaddedAndRandomFilesOfEveryKind) {
    std::mt19937 rng(44);
    // Several sizes sit on or next to a real one: 9,000 bytes is hires data, 10,001 Koala data and
    // 17,472 plain FLI data.
    const std::vector<std::size_t> sizes = {0,      1,      2,      3,      8,      16,     160,    4'000,  8'999,
                                            9'000,  9'001,  10'001, 10'003, 16'383, 17'472, 18'000, 24'000, 31'999,
                                            32'000, 38'400, 46'079, 46'080, 52'224, 70'000};
    for (const std::string& name : NAMES)
        for (const std::size_t size : sizes) {
            expect_picture_or_sentence(noise(rng, size), name);
            expect_picture_or_sentence(Bytes(size, 0xFF), name);
        }
    // A standard file cut and padded by a byte.
    for (const StandardFile& row : standard_files()) {
        // Both variants come from one full buffer, so the short copy has to be taken before the
        // extra byte is pushed.
        Bytes file = standard_file_buffer(row.size, row.load_address);
        const std::string name = "p." + std::string(row.extensions.front());
        expect_picture_or_sentence(Bytes(file.begin(), file.end() - 1), name);
        file.push_back(0);
        expect_picture_or_sentence(file, name);
    }
    // PNG's signature and nothing sound after it.
    Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    expect_picture_or_sentence(png, "p.png");
    // The first chunk's length now reads 0xFFFFFFFF, above the 2^31 - 1 that PNG allows.
    png.resize(300, 0xFF);
    expect_picture_or_sentence(png, "p.png");
}

TEST(OpenPictureFileHostile, DamagedDataSources) {
    std::mt19937 rng(45);
    const std::string head = "; Kelvorin layout: ";
    const std::vector<std::string> sources = {
        head + "\n",
        head + "mixed-h200-y0-200-2x2\n.byte $00\n",
        head + "hires16-1x1\n.byte $0\n",
        head + "plain\n!byte $",
        head + "plain\n!byte +",
        head + "plain\n!by $ffffffffffffffffffffffff\n",
        head + "plain\n.byte 1,2,3\r\n\r\n\r",
        head + "plain\n.byte 1 2\n",
        head + "plain\n\xc3\x28\n",
        std::string("Kelvorin layout:"),
        std::string(390, ' ') + "Kelvorin layout:x",
        std::string(16, '\0') + "Kelvorin layout:",
    };
    for (const std::string& s : sources) expect_picture_or_sentence(Bytes(s.begin(), s.end()), "p.asm");
    // A real source cut at every few bytes, and with random bytes written into it.
    std::string whole = head + "plain\n";
    // Each line is 10 bytes long and gives one data byte, 9,000 in all: the size of hires data.
    for (int i = 0; i < 9'000; ++i) whole += ".byte $" + std::string(1, "0123456789abcdef"[i % 16]) + "0\n";
    // 997 shares no factor with the line length of 10, so the cuts fall at each position within a
    // line. The first cut, 0, gives an empty file.
    for (std::size_t cut = 0; cut < whole.size(); cut += 997)
        expect_picture_or_sentence(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "p.asm");
    for (int round = 0; round < 20; ++round) {
        // A fresh copy per round keeps the damage at eight bytes or fewer, as a position can be
        // drawn twice.
        Bytes damaged(whole.begin(), whole.end());
        for (int k = 0; k < 8; ++k) damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        expect_picture_or_sentence(damaged, "p.asm");
    }
}

}  // namespace
}  // namespace kelvorin::core
