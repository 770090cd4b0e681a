// The unpacker against the packer: its tables from the packer's, the column pairs' pages, and the
// picture the 6502 code leaves in memory on the timing model for many pictures and codings, byte
// for byte what the host coder packed.
#include "core/prg/fullraced/unpacker.hpp"

#include "core/pack16/search.hpp"
#include "core/pack16/tables.hpp"
#include "tests/core/pack16/pictures.hpp"
#include "tests/core/prg/fullraced/run.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UnpackerTables, AreThePackersTablesAsTheUnpackerReadsThem) {
    const auto& t = unpacker_tables();
    ASSERT_EQ(t.size(), 1808u);
    // MIX_STATE's first row and its single-model row, turned one bit right.
    EXPECT_EQ(Bytes(t.begin() + 1536, t.begin() + 1540), (Bytes{0x3F, 0x32, 0x31, 0x2E}));
    EXPECT_EQ(Bytes(t.begin() + 1792, t.end()),
              (Bytes{0x3F, 0x2C, 0x29, 0x23, 0x1A, 0x11, 0x09, 0x02, 0x81, 0x89, 0x91, 0x99, 0xA3, 0xA8, 0xAD, 0xBF}));
    // The range by quarter × 64 + row: row 0 is 18,432 / 22,528 / 26,624 / 30,720, row 63's last 123.
    for (const auto& [n, range] :
         {std::pair{0, 18432}, std::pair{64, 22528}, std::pair{128, 26624}, std::pair{192, 30720}, std::pair{255, 123}})
        EXPECT_EQ(t[n] | t[256 + n] << 8, range) << n;
    // State 0 (pair (0,0), expecting 0): a 0 leads to 2, a 1 to 3 (its sense flips); state 1 the same.
    EXPECT_EQ(Bytes(t.begin() + 512, t.begin() + 514), (Bytes{2, 2}));
    EXPECT_EQ(Bytes(t.begin() + 768, t.begin() + 770), (Bytes{3, 3}));
    const Pack16Tables& packer = pack16_tables();
    for (std::size_t s = 0; s < 256; ++s) {
        EXPECT_EQ(t[1024 + s], packer.MODEL_CLASS[s]);
        EXPECT_EQ(t[1280 + s], static_cast<std::uint8_t>(packer.MODEL_CLASS[s] * 16));
        EXPECT_EQ(t[512 + s], packer.MODEL_NEXT[(s & 1) ? 256 + s : s]);
        EXPECT_EQ(t[768 + s], packer.MODEL_NEXT[(s & 1) ? s : 256 + s]);
    }
}

TEST(UnpackerPairPage, TurnsEveryPairIntoItsPage) {
    Asm a(0x1000);
    emit_pair_page(a, "t");
    a.label("done").op_label("jmp", AddrMode::Abs, "done");
    const auto code = a.assemble();
    ASSERT_TRUE(code);
    for (unsigned p = 0; p < 192; ++p) {
        Machine m(Standard::pal, false);
        std::ranges::copy(*code, m.ram.begin() + 0x1000);
        m.pc = 0x1000;
        m.a = static_cast<std::uint8_t>(p);
        // Whatever the carry on entry.
        m.p |= Machine::FLAG_C * (p % 2);
        while (m.pc != a.labels().at("done")) ASSERT_TRUE(m.step());
        EXPECT_EQ(m.a, column_page(p)) << p;
    }
}

// A coding with these neighbours and codes shuffled by `seed` (0: the identity).
PackCandidate coding(std::uint8_t first, std::uint8_t second, std::uint8_t aux, std::uint32_t seed) {
    PackCandidate c{IDENTITY_CODES, first, second, aux};
    pack16_test::Seeded random(seed);
    for (std::size_t i = 15; seed != 0 && i > 0; --i)
        std::swap(c.codes[i], c.codes[random.below(static_cast<std::uint32_t>(i + 1))]);
    return c;
}

struct UnpackCase {
    std::string name;
    IndexImage picture;
    PackCandidate coding;
};

std::vector<UnpackCase> unpack_cases() {
    std::vector<UnpackCase> out;
    for (const std::size_t rows : {240, 272}) {
        out.push_back({fmt::format("flat, {} lines", rows), IndexImage(384, rows, 9), PACK_FIXED_NEAR});
        const IndexImage photo = pack16_test::photo_picture(384, rows, 11);
        out.push_back({fmt::format("photo, {} lines, refined", rows), photo,
                       refine_pack_codes(photo, pack16_candidates(photo).front())});
        // Few-coloured noise packs to 20-30 KB: the moved copy reaches far down the pages.
        out.push_back({fmt::format("noise, {} lines, far neighbours and the upper right", rows),
                       pack16_test::noise_picture(384, rows, 21 + static_cast<std::uint32_t>(rows), 4),
                       coding(23, 19, 1, 5)});
        out.push_back({fmt::format("noise, {} lines, up 8 and the upper right pair", rows),
                       pack16_test::noise_picture(384, rows, 7, 5), coding(3, 13, 3, 9)});
    }
    out.push_back(
        {"photo, 240 lines, up and left, aux 2", pack16_test::photo_picture(384, 240, 3), coding(0, 4, 2, 0)});
    out.push_back({"photo, 272 lines, aux 5, the far coding's codes", pack16_test::photo_picture(384, 272, 4),
                   coding(14, 2, 5, 13)});
    return out;
}

TEST(UnpackerOnTheModel, LeavesThePackedPictureInTheColumnsPages) {
    for (const UnpackCase& c : unpack_cases()) {
        SCOPED_TRACE(c.name);
        const Program program = testing::fullraced_program(c.picture, c.coding);
        ASSERT_FALSE(program.prg.empty());
        const Machine m = testing::run_until_unpacked(program, Standard::pal);
        EXPECT_EQ(m.ram[0x01], 0x35);
        const IndexImage got = testing::columns_picture(m, c.picture.h);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < got.data.size(); ++i) wrong += got.data[i] != c.picture.data[i];
        EXPECT_EQ(wrong, 0u);
    }
}

// Which pixels take their context through the bounded fetch: at each jsr fr_sc or fr_f0/fr_f1,
// the pair and line being unpacked.
TEST(UnpackerOnTheModel, TheFirstPairsAndLinesAndTheLastSixteenTakeTheBoundedFetch) {
    const IndexImage picture = pack16_test::noise_picture(384, 272, 3, 3);
    const Program program = testing::fullraced_program(picture, coding(23, 0, 1, 0));
    const std::uint16_t slow = testing::fullraced_label(program, "fr_sc"),
                        fast = testing::fullraced_label(program, "fr_f0");
    std::set<std::tuple<unsigned, unsigned>> slow_seen, fast_seen;
    testing::run_until_unpacked(program, Standard::pal, [&](const Machine& m) {
        const auto at = std::tuple{unsigned{m.ram[0x17]}, unsigned{m.ram[0x18]} | unsigned{m.ram[0x19]} << 8};
        if (m.pc == slow) slow_seen.insert(at);
        if (m.pc == fast) fast_seen.insert(at);
    });
    ASSERT_EQ(slow_seen.size() + fast_seen.size(), 192u * 272u);
    for (const auto& [p, y] : slow_seen) EXPECT_TRUE(p < 4 || y < 8 || y >= 256) << p << " " << y;
    for (const auto& [p, y] : fast_seen) EXPECT_TRUE(p >= 4 && y >= 8 && y < 256) << p << " " << y;
    EXPECT_EQ(slow_seen.size(), 4u * 272 + 188u * (8 + 16));
}

}  // namespace
}  // namespace kelvorin::core
