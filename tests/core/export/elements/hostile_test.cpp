// Damaged and hostile element files: every reader answers with a picture or a sentence, never a
// crash, a panic or a large allocation (run under the sanitizers by scripts/test-sanitize).
#include "core/export/elements/charsets.hpp"
#include "core/export/elements/spd.hpp"

#include "tests/core/export/elements/ctm_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Reader = std::function<bool(std::span<const std::uint8_t>)>;

// Each reader, true when it opened the bytes; a failure must be a sentence of the engine's own.
std::vector<std::pair<const char*, Reader>> readers() {
    // Checks what holds for every answer, whichever reader gave it: a failure carries the first
    // kind of error, and a picture has exactly w * h pixels. The tests below can then ignore the
    // returned value.
    const auto opened = [](const Result<OpenedFile>& r) {
        if (!r) {
            EXPECT_EQ(r.error().index(), 0u) << r.error().display();
        } else {
            EXPECT_EQ(r->picture.data.size(), r->picture.w * r->picture.h);
        }
        return r.has_value();
    };
    // The readers capture `opened` by value because they outlive this function; a reference to the
    // local lambda would dangle once the list is returned. The grids passed here are the ones that
    // the headerless data in valid_files is sized for, so that those readers get past their size
    // checks.
    return {
        {"charpad", [=](auto b) { return opened(open_charpad(b)); }},
        {"spritepad", [=](auto b) { return opened(open_spritepad(b, "")); }},
        {"spritepad gridded", [=](auto b) { return opened(open_spritepad(b, "spr-8x9")); }},
        {"spr", [=](auto b) { return opened(open_spr(b, "spr-3x2")); }},
        {"chr", [=](auto b) { return opened(open_chr(b)); }},
        {"sheet data", [=](auto b) { return opened(open_sheet_data(b, 2, 1)); }},
        {"logo data", [=](auto b) { return opened(open_logo_data(b, 2, 1)); }},
        {"chars data", [=](auto b) { return opened(open_chars_data(b, 1, 2, 1)); }},
        {"ecm chars data", [=](auto b) { return opened(open_chars_data(b, 2, 1, 1)); }},
    };
}

// Intact files to start the damage from. Bytes that are mostly right reach far into a reader,
// where random ones would tend to fail at the signature. The writers' results are dereferenced
// unchecked, so the arguments must stay ones that the writers accept.
std::vector<Bytes> valid_files() {
    std::vector<Bytes> files;
    Bytes charset(24);
    // The product passes 255 from i = 7 on (259 becomes 3); the cast wraps it.
    for (std::size_t i = 0; i < charset.size(); ++i) charset[i] = static_cast<std::uint8_t>(i * 37);
    files.push_back(*write_logo_ctm(charset, Bytes{0, 1, 2, 2}, 2, true));
    files.push_back(*write_ctm(1, charset, 3, Bytes{0, 1, 2, 1}, 2, Bytes{1, 9, 10}, {0, 1, 2, 3}));
    testing::CtmBytes v6;
    v6.u8({'C', 'T', 'M', 6, 0, 1, 2, 14, 1, 3});
    v6.mark(0).u16({0}).fill(8, 0xAA).mark(1).fill(1, 0).mark(2).u16({1}).u8({2, 1}).u16({3, 4, 5, 6});
    v6.mark(3).u8({0x25, 0x26}).mark(4).u8({0, 0}).mark(5).u8({'a', 0, 0}).mark(6).u16({2, 1}).u16({1, 2});
    files.push_back(v6.bytes);
    testing::CtmBytes v5;
    v5.u8({'C', 'T', 'M', 5, 6, 2, 3, 9, 0, 3}).u16({15}).u16({1}).u8({2, 2}).u16({2, 1});
    v5.fill(16 * 8, 0x55).fill(16, 4).u16({1, 0});
    files.push_back(v5.bytes);
    files.push_back(*write_spd(Bytes(3 * 64, 0x1B), Bytes{1, 2, 3}, {4, 5, 6}));
    // A 20-byte version 4 header that states 2 sprites; the resize adds their 128 bytes.
    Bytes v4{'S', 'P', 'D', 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0};
    v4.resize(v4.size() + 128, 0x99);
    files.push_back(v4);
    files.push_back(Bytes(132, 0x42));           // sheet data of 2 x 1
    files.push_back(Bytes(512 + 2, 1));          // logo data of 2 x 1
    files.push_back(Bytes(2048 + 4 + 4, 0xC9));  // character data of 2 x 1
    files.push_back(Bytes(512 + 2 + 4, 0xC9));   // ECM character data of 1 x 1
    return files;
}

TEST(ElementFilesHostile, TruncatedPaddedAndFlippedFiles) {
    const auto all = readers();
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(45);
    for (const Bytes& file : valid_files()) {
        // Runs from the empty file through every cut to 70 bytes past the end, which is more than
        // one 64-byte sprite block.
        for (std::size_t size = 0; size <= file.size() + 70; ++size) {
            Bytes cut = file;
            // Growing pads with $DA, the first byte of a CharPad block mark, so the padding can
            // look like the start of a block.
            cut.resize(size, 0xDA);
            // Each file goes to every reader, also those of other formats: a reader must cope with
            // bytes that were never meant for it.
            for (const auto& [name, read] : all) EXPECT_NO_THROW(read(cut)) << name << " " << size;
        }
        for (int round = 0; round < 200; ++round) {
            Bytes flipped = file;
            // Replaces up to three bytes, since positions may repeat and a new byte may equal the
            // old. The modulo needs a file that isn't empty, which holds for the whole list.
            for (int k = 0; k < 3; ++k) flipped[random() % flipped.size()] = static_cast<std::uint8_t>(random());
            for (const auto& [name, read] : all) EXPECT_NO_THROW(read(flipped)) << name;
        }
    }
}

TEST(ElementFilesHostile, RandomBytesBehindEachSignature) {
    const auto all = readers();
    std::mt19937 random(4545);
    // The empty entry tests purely random bytes. A string_view made from a literal stops at the
    // first zero byte, so a version 0 couldn't be written this way.
    for (const std::string_view signature : {"CTM\x05", "CTM\x06", "CTM\x07", "SPD\x01", "SPD\x03", "SPD\x05", ""}) {
        for (int round = 0; round < 300; ++round) {
            Bytes bytes(signature.begin(), signature.end());
            const std::size_t size = random() % 600;
            for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
            for (const auto& [name, read] : all) EXPECT_NO_THROW(read(bytes)) << name;
        }
    }
}

// A 100-byte CharPad file whose counts say 65,536 tiles of 255 x 255 and a 65,535 x 65,535 map.
TEST(ElementFilesHostile, SmallCharPadFilesClaimingHugeMaps) {
    testing::CtmBytes v5;
    // The header takes 20 bytes and 80 zeros follow, while the map alone would need about 8.5 GB.
    v5.u8({'C', 'T', 'M', 5, 0, 0, 0, 0, 0, 3}).u16({0, 0xFFFF}).u8({255, 255}).u16({0xFFFF, 0xFFFF});
    v5.fill(100 - v5.bytes.size(), 0);
    EXPECT_EQ(open_charpad(v5.bytes).error().display(), "This CharPad file ends too soon.");
    testing::CtmBytes one_tile;
    one_tile.u8({'C', 'T', 'M', 5, 1, 0, 0, 0, 0, 3}).u16({0, 0xFFFF}).u8({255, 255}).u16({1, 1});
    one_tile.fill(9, 0).u16({0xFFFF});
    one_tile.fill(100 - one_tile.bytes.size(), 0);
    // One tile is enough to pass the limit, and the sentence names the stated 255 × 255 although
    // no file of 100 bytes could hold that many cells.
    EXPECT_EQ(open_charpad(one_tile.bytes).error().display(),
              "The CharPad map is 255 × 255 characters: a charset logo is at most 40 × 25 (a screen).");
    // Byte 4 is the first colour. With 1 the file is refused as a charset logo, with 0 by the
    // general sentence, so the wording depends on the colours as well as on the size.
    one_tile.bytes[4] = 0;
    EXPECT_EQ(open_charpad(one_tile.bytes).error().display(),
              "The CharPad map is 255 × 255 characters: Kelvorin opens up to 40 × 25 (a screen).");
}

}  // namespace
}  // namespace kelvorin::core
