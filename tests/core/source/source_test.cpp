#include "core/source/source.hpp"

#include "core/parallel.hpp"
#include "core/source/codecs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kelvorin::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string fixture(const std::string& name) { return std::string(KELVORIN_TEST_DATA) + "/source/" + name; }

// What Pillow decoded: width and height as 32-bit little-endian numbers, then RGBA bytes.
struct Expected {
    std::uint32_t w = 0, h = 0;
    Bytes rgba;
};

Expected expected_for(const std::string& name) {
    const Bytes raw = read_file(fixture(name + ".rgba"));
    Expected e;
    if (raw.size() < 8) return e;
    e.w = raw[0] | raw[1] << 8 | raw[2] << 16 | std::uint32_t{raw[3]} << 24;
    e.h = raw[4] | raw[5] << 8 | raw[6] << 16 | std::uint32_t{raw[7]} << 24;
    e.rgba.assign(raw.begin() + 8, raw.end());
    return e;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every decodable fixture, with the largest channel difference allowed from Pillow's decoding.
const std::pair<const char*, int> FIXTURES[] = {
    {"rgba.png", 0},     {"grey16.png", 0},   {"palette.png", 0},  {"picture.gif", 0},  {"picture.bmp", 0},
    {"picture.webp", 0}, {"picture.tiff", 0}, {"palette.tiff", 0}, {"orient6.jpg", 3},  {"orient1.png", 0},
    {"orient2.png", 0},  {"orient3.png", 0},  {"orient4.png", 0},  {"orient5.png", 0},  {"orient6.png", 0},
    {"orient7.png", 0},  {"orient8.png", 0},  {"orient6.webp", 0}, {"orient6.tiff", 0}, {"orient8.tiff", 0},
    {"cmyk.jpg", 3},     {"flat.gif", 0},     {"grey-alpha.png", 0}, {"bilevel.png", 0}, {"palette.bmp", 0},
    {"progressive.jpg", 3},
};

TEST(SourceDecode, EveryFormatGivesWhatPillowGives) {
    // Each fixture in its own lambda, so a failed assertion stops only that one.
    for (const auto& [name, tolerance] : FIXTURES) [&, name = name, tolerance = tolerance] {
        SCOPED_TRACE(name);
        const Expected want = expected_for(name);
        const auto got = SourcePicture::decode(read_file(fixture(name)));
        ASSERT_TRUE(got) << got.error().display();
        ASSERT_EQ(got->w, want.w);
        ASSERT_EQ(got->h, want.h);
        ASSERT_EQ(got->rgba.size(), want.rgba.size());
        int worst = 0;
        bool any_transparent = false;
        for (std::size_t i = 0; i < want.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(int(got->rgba[i]) - int(want.rgba[i])));
            if (i % 4 == 3 && want.rgba[i] != 255) any_transparent = true;
        }
        EXPECT_LE(worst, tolerance);
        EXPECT_EQ(got->has_alpha, any_transparent);
    }();
}

TEST(SourceDecode, QuarterTurnedJpegComesUpright) {
    // Stored 24 x 16 with orientation 6; Pillow's upright picture is 16 x 24.
    const auto got = SourcePicture::decode(read_file(fixture("orient6.jpg")));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->w, 16u);
    EXPECT_EQ(got->h, 24u);
}

TEST(SourceDecode, TgaOnlyWhenTheCallerSaysSo) {
    const Bytes tga = read_file(fixture("picture.tga"));
    const Expected want = expected_for("picture.tga");
    for (const char* extension : {"tga", ".TGA", "Tga"}) {
        const auto got = SourcePicture::decode(tga, extension);
        ASSERT_TRUE(got) << extension << ": " << got.error().display();
        EXPECT_EQ(got->rgba, want.rgba);
        EXPECT_EQ(got->w, want.w);
        EXPECT_TRUE(got->has_alpha);
    }
    for (const char* extension : {"", "png", "tgaa"}) {
        const auto got = SourcePicture::decode(tga, extension);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().display(), "couldn't read the picture: The image format could not be determined");
    }
    // Content comes first: a PNG named .tga is still a PNG.
    EXPECT_TRUE(SourcePicture::decode(read_file(fixture("rgba.png")), "tga"));
}

TEST(SourceDecode, LoadReadsFilesAndReportsMissingOnes) {
    const auto png = SourcePicture::load(fixture("rgba.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->rgba, expected_for("rgba.png").rgba);
    const auto tga = SourcePicture::load(fixture("picture.tga"));
    ASSERT_TRUE(tga) << tga.error().display();

    const auto missing = SourcePicture::load(fixture("no such file.png"));
    ASSERT_FALSE(missing);
    ASSERT_EQ(missing.error().index(), 2u);
    EXPECT_EQ(std::get<IoError>(missing.error().value()).kind, IoErrorKind::not_found);
}

TEST(SourceDecode, FormatsAreToldByContentAndRefusedByName) {
    const std::pair<Bytes, const char*> cases[] = {
        {text_bytes("P6\n3 2\n255\n"), "The image format Pnm is not supported"},
        {text_bytes("P1"), "The image format Pnm is not supported"},
        {text_bytes("P7 WIDTH 1"), "The image format Pnm is not supported"},
        {text_bytes("qoif\0\0\0\1\0\0\0\1\4\0"), "The image format Qoi is not supported"},
        {Bytes{0, 0, 1, 0, 1, 0, 16, 16}, "The image format Ico is not supported"},
        {text_bytes("DDS |"), "The image format Dds is not supported"},
        {text_bytes("#?RADIANCE\n"), "The image format Hdr is not supported"},
        {Bytes{0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}, "The image format Avif is not supported"},
        {Bytes{0x76, 0x2f, 0x31, 0x01, 2, 0}, "The image format OpenExr is not supported"},
        {text_bytes("farbfeld"), "The image format Farbfeld is not supported"},
        {text_bytes("Sixteen bytes ok"), "The image format could not be determined"},
        {Bytes{}, "The image format could not be determined"},
        {text_bytes("P8"), "The image format could not be determined"},
        // A pattern matches only data at least as long as itself.
        {text_bytes("RIFF0000WEB"), "The image format could not be determined"},
        {text_bytes("farbfel"), "The image format could not be determined"},
        {Bytes{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a}, "The image format could not be determined"},
        {Bytes{0, 0, 1}, "The image format could not be determined"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto got = SourcePicture::decode(bytes);
        ASSERT_FALSE(got) << message;
        EXPECT_EQ(got.error().index(), 1u);
        EXPECT_EQ(got.error().display(), std::string("couldn't read the picture: ") + message);
    }
}

// The CRC of a PNG chunk (type and data), as the format defines it.
std::uint32_t png_crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes png_header(std::uint32_t w, std::uint32_t h) {
    Bytes out{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    put_be32(out, 13);
    const std::size_t type_at = out.size();
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    put_be32(out, w);
    put_be32(out, h);
    out.insert(out.end(), {8, 6, 0, 0, 0});
    put_be32(out, png_crc(out.data() + type_at, 17));
    return out;
}

// Headers that claim pictures far over the limit, in every format that is read.
std::vector<std::pair<const char*, Bytes>> huge_claims() {
    Bytes jpeg{0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0xfd, 0xe8, 0xfd, 0xe8, 1, 1, 0x11, 0,
               0xff, 0xda, 0, 8, 1, 1, 0, 0, 63, 0};
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0,
              ',', 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 8};
    // RIFF, VP8X with the animation flag, a canvas of 20000 x 20000.
    Bytes webp{'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
               0x02, 0, 0, 0, 0x1f, 0x4e, 0, 0x1f, 0x4e, 0};
    // Little-endian TIFF, one directory: width, length, 8 bits, RGB, one strip.
    Bytes tiff{'I', 'I', '*', 0, 8, 0, 0, 0, 5, 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        const std::uint8_t e[12] = {std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(type), 0, 1, 0, 0, 0,
                                    std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                    std::uint8_t(value >> 24)};
        tiff.insert(tiff.end(), e, e + 12);
    };
    entry(256, 4, 100000);
    entry(257, 4, 100000);
    entry(258, 3, 8);
    entry(262, 3, 1);
    entry(273, 4, 0);
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    Bytes bmp{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xa0, 0x86, 0x01, 0, 0xa0, 0x86, 0x01, 0,
              1, 0, 24, 0, 0, 0, 0, 0};
    bmp.resize(60, 0);
    return {{"png", png_header(100000, 100000)}, {"jpeg", jpeg}, {"gif", gif}, {"webp", webp}, {"tiff", tiff},
            {"bmp", bmp}};
}

TEST(SourceRobustness, HugeClaimsAreRefusedBeforeAllocating) {
    for (const auto& [format, bytes] : huge_claims()) {
        const auto got = SourcePicture::decode(bytes);
        ASSERT_FALSE(got) << format;
        EXPECT_EQ(got.error().index(), 1u) << format;
        EXPECT_NE(got.error().display().find("512 MiB"), std::string::npos) << format << ": " << got.error().display();
    }
    // Just under the limit in pixels is no refusal of size: it fails on the missing data instead.
    const auto near = SourcePicture::decode(png_header(16384, 8192));
    ASSERT_FALSE(near);
    EXPECT_EQ(near.error().display().find("512 MiB"), std::string::npos);
    EXPECT_NE(SourcePicture::decode(png_header(16384, 8193)).error().display().find("512 MiB"), std::string::npos);
    EXPECT_NE(SourcePicture::decode(png_header(0, 5)).error().display(), "");
}

// Files of a few dozen bytes whose headers claim a picture just inside the limit (16384 x 8192),
// far more than their data can hold.
std::vector<std::pair<const char*, Bytes>> tiny_files_of_huge_pictures() {
    Bytes tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x20, 32, 8};
    Bytes rle = tga;
    rle[2] = 10;
    tga.resize(21, 0x7f);
    for (std::size_t i = 0; rle.size() < 63; ++i) rle.push_back(i % 5 == 0 ? 0xff : 0x40);  // 128-pixel runs
    Bytes bmp{'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 1, 0, 32, 0};
    bmp.resize(58, 0);
    // More than 32 bits a pixel, in a V5 header with its own masks and a compression stb_image
    // reads as none: it reads four bytes a pixel for it. The data offset is where stb_image stands
    // once the header has run past the end (the file's bytes and one zero).
    Bytes deep_bmp{'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 67, 0, 0, 0, 124, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 1, 0, 64, 0,
                   0, 0, 0, 0x80};
    deep_bmp.resize(54, 0);
    for (const std::uint32_t mask : {0xff0000u, 0xff00u, 0xffu})
        for (std::size_t k = 0; k < 4; ++k) deep_bmp.push_back(static_cast<std::uint8_t>(mask >> (8 * k)));
    Bytes png = png_header(16384, 8192);
    put_be32(png, 24);
    const std::size_t type_at = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T', 0x78, 0x9c});
    png.resize(type_at + 4 + 24, 0);
    put_be32(png, png_crc(png.data() + type_at, 28));
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0, 0x40, 0, 0x20, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
              ',', 0, 0, 0, 0, 0, 0x40, 0, 0x20, 0, 2, 2, 0x4c, 0x01, 0, ';'};
    // A run-length TGA whose header stops a byte short; stb_image reads a zero in its place.
    Bytes cut_tga = rle;
    cut_tga.resize(17);
    // A whole, valid 2 x 2 frame on that screen: the rest of it would be transparent.
    Bytes gif_screen{'G', 'I', 'F', '8', '9', 'a', 0, 0x40, 0, 0x20, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                     ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 8, 6, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0, ';'};
    return {{"tga", tga},  {"rle tga", rle}, {"bmp", bmp}, {"bmp of 64 bits a pixel", deep_bmp}, {"png", png}, {"gif", gif}, {"tga cut in its header", cut_tga},
            {"gif screen", gif_screen}};
}

// The most memory a child process took, in KiB, running `work`.
long peak_kib_of(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;
}

// Such a file once cost a decode of the whole claimed size from zeros, and 500-900 MiB, before it
// failed; now it fails before the picture is allocated.
TEST(SourceRobustness, TinyFilesOfHugePicturesFailBeforeTheBigAllocation) {
    const long baseline = peak_kib_of([] {});
    for (const auto& [format, bytes] : tiny_files_of_huge_pictures()) {
        ASSERT_LT(bytes.size(), 70u) << format;
        const auto start = std::chrono::steady_clock::now();
        const long peak = peak_kib_of([&bytes = bytes] {
            const auto got = SourcePicture::decode(bytes, "tga");
            if (got || got.error().index() != 1) ::_exit(1);
        });
        EXPECT_LT(peak - baseline, 64 * 1024) << format << " took " << peak / 1024 << " MiB";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << format;
        const auto got = SourcePicture::decode(bytes, "tga");
        ASSERT_FALSE(got) << format;
        const std::string said = got.error().display();
        EXPECT_TRUE(said.ends_with("the data ends too early") || said.ends_with("the PNG data ends too early") ||
                    said.ends_with("unsupported GIF: a screen of 16384 x 8192 pixels, more than its data could fill"))
            << format << ": " << said;
    }
}

// A small frame on a logical screen of 16384 x 8192, its data cut short: the screen was allocated
// (512 MiB) before the frame's first row was read.
TEST(SourceRobustness, AGifFrameCutShortFailsBeforeItsScreenIsAllocated) {
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0, 0x40, 0, 0x20, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
              ',', 0, 0, 0, 0, 0, 2, 0, 2, 0, 2, 2, 0x4c, 0x01};
    gif.resize(64, 0);
    gif.push_back(';');
    const long baseline = peak_kib_of([] {});
    const long peak = peak_kib_of([&gif] {
        if (SourcePicture::decode(gif, "gif")) ::_exit(1);
    });
    EXPECT_LT(peak - baseline, 64 * 1024) << "took " << peak / 1024 << " MiB";
    EXPECT_FALSE(SourcePicture::decode(gif, "gif"));
}

// A grey TIFF of 16384 x 8192 whose one strip holds 16 bytes: the picture was allocated (512 MiB)
// before its first row was found missing, also where the strip is compressed (16 bytes of LZW,
// PackBits or deflate give at most 57 KiB).
TEST(SourceRobustness, ATiffTooShortForItsRowsFailsBeforeTheAllocation) {
    for (const std::uint16_t compression : {1, 5, 8, 32946, 32773}) {
        SCOPED_TRACE(compression);
        Bytes tiff{'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
        const auto entry = [&tiff](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
            for (const std::uint32_t v : {std::uint32_t{tag} | std::uint32_t{type} << 16, 1u, value})
                for (int k = 0; k < 4; ++k) tiff.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        };
        entry(256, 4, 16384);        // width
        entry(257, 4, 8192);         // height
        entry(258, 3, 8);            // bits per sample
        entry(259, 3, compression);  // none, LZW, deflate, Adobe's deflate, PackBits
        entry(262, 3, 1);            // grey, black is 0
        entry(273, 4, 8 + 2 + 9 * 12 + 4);  // the strip's offset: just after this directory
        entry(277, 3, 1);            // one sample a pixel
        entry(278, 4, 8192);         // one strip
        entry(279, 4, 16);           // of 16 bytes
        tiff.resize(tiff.size() + 4, 0);  // no next directory
        tiff.resize(tiff.size() + 16, 0x80);
        const long baseline = peak_kib_of([] {});
        const long peak = peak_kib_of([&tiff] {
            if (SourcePicture::decode(tiff, "tiff")) ::_exit(1);
        });
        EXPECT_LT(peak - baseline, 64 * 1024) << "took " << peak / 1024 << " MiB";
        const auto got = SourcePicture::decode(tiff, "tiff");
        ASSERT_FALSE(got);
        EXPECT_TRUE(got.error().display().ends_with("damaged TIFF: the data ends too early")) << got.error().display();
    }
}

// stb_image decodes a BMP or a TGA whichever decoder it is called from, so a TGA handed to the
// BMP decoder (or a BMP to the TGA one) was held to the other kind's bound and decoded whole.
TEST(SourceRobustness, EachOfTheStbDecodersReadsOnlyItsOwnKind) {
    for (const auto& [format, bytes] : tiny_files_of_huge_pictures()) {
        const std::string_view kind = format;
        if (kind == "bmp") {
            const auto got = codec::decode_tga(bytes);
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().display(), "couldn't read the picture: damaged TGA: not such a file");
        } else if (kind.ends_with("tga")) {
            const auto got = codec::decode_bmp(bytes);
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().display(), "couldn't read the picture: damaged BMP: not such a file");
        }
    }
}

// A decoding either fails with a message or gives a picture whose size and bytes agree.
void expect_sound(const Bytes& bytes, const std::string& what) {
    const auto got = SourcePicture::decode(bytes, "tga");
    if (got) {
        EXPECT_EQ(got->rgba.size(), std::size_t{got->w} * got->h * 4) << what;
    } else {
        EXPECT_EQ(got.error().index(), 1u) << what;
        EXPECT_GT(got.error().display().size(), std::string("couldn't read the picture: ").size()) << what;
    }
}

TEST(SourceRobustness, TruncatedAndCorruptedFilesGiveMessages) {
    std::vector<std::string> names;
    for (const auto& [name, tolerance] : FIXTURES) names.emplace_back(name);
    names.emplace_back("picture.tga");
    for (const std::string& name : names) {
        const Bytes whole = read_file(fixture(name));
        // Cut in half, every format notices.
        const Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
        EXPECT_FALSE(SourcePicture::decode(half, "tga")) << name << " cut in half";
        for (std::size_t length = 0; length < whole.size(); length += length < 64 ? 1 : 5)
            expect_sound(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                         name + " cut to " + std::to_string(length));
        // Corruption: single bytes inverted, and runs overwritten from a fixed pseudo-random sequence.
        std::uint32_t seed = 12345;
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (std::size_t at = 0; at < whole.size(); at += at < 64 ? 1 : 3) {
            Bytes broken = whole;
            broken[at] ^= 0xff;
            expect_sound(broken, name + " inverted at " + std::to_string(at));
        }
        for (int trial = 0; trial < 200; ++trial) {
            Bytes broken = whole;
            const std::size_t at = 8 + next() % (whole.size() - 8), run = 1 + next() % 16;
            for (std::size_t i = at; i < std::min(whole.size(), at + run); ++i) broken[i] = static_cast<std::uint8_t>(next() >> 24);
            expect_sound(broken, name + " trial " + std::to_string(trial));
        }
    }
}

// Decodes an encoded PNG's chunk types in order.
std::vector<std::string> chunk_types(const Bytes& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += 12 + length;
    }
    return types;
}

// pngcheck, where it is installed, finds nothing wrong with a PNG.
void expect_pngcheck_accepts(const Bytes& png) {
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) return;
    // A file of the test's own: the tests run side by side.
    const std::string path =
        testing::TempDir() + "kelvorin_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(std::system(("pngcheck -q '" + path + "' >/dev/null").c_str()), 0);
    std::remove(path.c_str());
}

SourcePicture gradient(std::uint32_t w, std::uint32_t h) {
    SourcePicture p;
    p.w = w;
    p.h = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            p.rgba.insert(p.rgba.end(), {std::uint8_t(x * 7), std::uint8_t(y * 13), std::uint8_t(x ^ y), 255});
    return p;
}

TEST(SourceEncode, RgbUnlessAlphaIsUsedAndNoTextChunks) {
    SourcePicture opaque = gradient(7, 5);
    SourcePicture translucent = opaque;
    translucent.rgba[4 * 12 + 3] = 254;
    translucent.has_alpha = true;
    for (const SourcePicture* picture : {&opaque, &translucent}) {
        const auto png = picture->encode_png();
        ASSERT_TRUE(png);
        ASSERT_GT(png->size(), 26u);
        EXPECT_EQ((*png)[25], picture->has_alpha ? 6 : 2);  // IHDR colour type: RGBA or RGB
        EXPECT_EQ(chunk_types(*png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const auto back = SourcePicture::decode(*png);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *picture);

        expect_pngcheck_accepts(*png);
    }
}

// A palette whose entries all differ, so a decoded pixel tells which index it came from.
std::vector<std::array<std::uint8_t, 3>> distinct_palette(std::size_t n) {
    std::vector<std::array<std::uint8_t, 3>> palette(n);
    for (std::size_t i = 0; i < n; ++i)
        palette[i] = {std::uint8_t(i * 13), std::uint8_t(255 - i), std::uint8_t(i * 7 + 1)};
    return palette;
}

TEST(SourceEncode, IndexedPicturesInTheirPalettesOwnColoursEachIndexABlock) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        PixelShape shape;
        std::size_t colours;
        int depth;
    } cases[] = {
        {"one colour", 1, 1, {1, 1}, 1, 4},
        {"sixteen colours, four bits, wide pixels", 5, 3, {2, 1}, 16, 4},
        {"an odd width, the last byte half used", 3, 2, {1, 1}, 16, 4},
        {"tall pixels, rows repeated", 4, 3, {1, 2}, 16, 4},
        {"an odd width of wide pixels", 3, 2, {3, 1}, 16, 4},
        {"seventeen colours, eight bits", 6, 2, {1, 1}, 17, 8},
        {"a full palette in blocks", 16, 16, {3, 2}, 256, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto palette = distinct_palette(c.colours);
        Bytes indices(std::size_t{c.w} * c.h);
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint8_t((i * 5 + 1) % c.colours);
        indices.back() = std::uint8_t(c.colours - 1);  // the last entry is an index in the palette
        const auto png = codec::encode_png_indexed(indices, c.w, c.h, c.shape, palette);
        ASSERT_TRUE(png) << png.error().display();
        ASSERT_GT(png->size(), 41u);
        EXPECT_EQ((*png)[24], c.depth);
        EXPECT_EQ((*png)[25], 3);  // IHDR colour type: palette
        EXPECT_EQ(chunk_types(*png), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
        const std::size_t plte = std::size_t{(*png)[33]} << 24 | (*png)[34] << 16 | (*png)[35] << 8 | (*png)[36];
        EXPECT_EQ(plte, 3 * c.colours);

        // Our reader (through libpng's rows) and pngcheck read it alike.
        for (const auto& decoded : {codec::decode_png(*png), codec::decode_png_by_libpng(*png)}) {
            ASSERT_TRUE(decoded) << decoded.error().display();
            ASSERT_EQ(decoded->w, c.w * c.shape.w);
            ASSERT_EQ(decoded->h, c.h * c.shape.h);
            for (std::size_t y = 0; y < decoded->h; ++y)
                for (std::size_t x = 0; x < decoded->w; ++x) {
                    const auto& rgb = palette[indices[y / c.shape.h * c.w + x / c.shape.w]];
                    const std::uint8_t* p = decoded->rgba.data() + (y * decoded->w + x) * 4;
                    ASSERT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}),
                              (std::array<std::uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255}))
                        << x << ", " << y;
                }
        }
        expect_pngcheck_accepts(*png);
    }
}

TEST(SourceEncode, IndexedPicturesAtAndPastTheirLimits) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        PixelShape shape;
        std::size_t colours;
        std::uint8_t index;   // every pixel's
        const char* message;  // the Image error's text; none when it is written
    } cases[] = {
        {"the last of sixteen colours", 2, 2, {2, 1}, 16, 15, nullptr},
        {"one past sixteen colours", 2, 2, {2, 1}, 16, 16,
         "couldn't write the PNG: index 16 is past the palette's 16 colours"},
        {"the last of seventeen colours", 2, 2, {1, 1}, 17, 16, nullptr},
        {"one past seventeen colours", 2, 2, {1, 1}, 17, 17,
         "couldn't write the PNG: index 17 is past the palette's 17 colours"},
        {"past a palette of one", 1, 1, {1, 1}, 1, 255,
         "couldn't write the PNG: index 255 is past the palette's 1 colours"},
        {"blocks of no width", 2, 2, {0, 1}, 16, 0, "the image has no pixels (0 x 2)"},
        {"the most pixels allowed", 1, 1, {16384, 8192}, 16, 0, nullptr},
        {"one row over the most pixels", 1, 1, {16384, 8193}, 16, 0,
         "the image is too large: 16384 x 8193 pixels would take more than the 512 MiB allowed"},
        {"a width past 32 bits", 65536, 1, {65536, 1}, 16, 0,
         "the image is too large: 4294967296 x 1 pixels would take more than the 512 MiB allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes indices(std::size_t{c.w} * c.h, c.index);
        const auto png = codec::encode_png_indexed(indices, c.w, c.h, c.shape, distinct_palette(c.colours));
        if (c.message == nullptr) {
            EXPECT_TRUE(png) << png.error().display();
            continue;
        }
        ASSERT_FALSE(png);
        EXPECT_EQ(png.error().display(), std::string("couldn't read the picture: ") + c.message);
    }
}

TEST(SourceEncode, GifOfOneFrameInThePicturesOwnColours) {
    // 3 colours need a 2-bit table; the decoder gives the same pixels back, opaque.
    const Bytes rgb{1, 2, 3, 200, 100, 0, 1, 2, 3, 9, 9, 9, 200, 100, 0, 1, 2, 3};
    const auto gif = codec::encode_gif(rgb, 3, 2);
    ASSERT_TRUE(gif) << gif.error().display();
    EXPECT_EQ(std::string(gif->begin(), gif->begin() + 4), "GIF8");
    EXPECT_EQ((*gif)[10] & 7, 1);  // the global colour table holds 2^(1 + 1) entries
    const auto back = codec::decode_gif(*gif);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->w, 3u);
    ASSERT_EQ(back->h, 2u);
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(back->rgba[i * 4 + c], rgb[i * 3 + c]) << i;
        EXPECT_EQ(back->rgba[i * 4 + 3], 255);
    }

    // 256 colours fit, a 257th doesn't; a picture without pixels is refused.
    Bytes many;
    for (std::uint32_t i = 0; i < 257; ++i) many.insert(many.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 7});
    EXPECT_TRUE(codec::encode_gif(std::span(many).first(256 * 3), 256, 1));
    const auto too_many = codec::encode_gif(many, 257, 1);
    ASSERT_FALSE(too_many);
    const auto* image = std::get_if<ImageError>(&too_many.error().value());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->text, "couldn't write the GIF: the picture has more than 256 colours");
    EXPECT_FALSE(codec::encode_gif({}, 0, 4));
}

TEST(SourcePlanes, FlattenOnLaysPixelsOverTheMatte) {
    SourcePicture p;
    p.w = 3;
    p.h = 1;
    p.rgba = {255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 51};
    p.has_alpha = true;
    const RgbImage flat = p.flatten_on(parse_hex_color("#00ff00"));
    ASSERT_EQ(flat.w, 3u);
    EXPECT_EQ(flat.data[0], (Rgb{0, 255, 0}));
    EXPECT_EQ(flat.data[1], (Rgb{255, 0, 0}));
    EXPECT_FLOAT_EQ(flat.data[2].r, 51.0f);
    EXPECT_FLOAT_EQ(flat.data[2].g, 204.0f);
    EXPECT_EQ(flat.data[2].b, 0.0f);
    const float a = 51.0f / 255.0f;
    EXPECT_EQ(flat.data[2].g, (1.0f - a) * 255.0f + a * 0.0f);

    const RgbImage alpha = p.alpha_image();
    EXPECT_EQ(alpha.data, (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}, {51, 51, 51}}));

    // Without alpha the colours pass as they are, whatever the alpha bytes say.
    SourcePicture opaque = gradient(5, 4);
    const RgbImage same = opaque.flatten_on(0xffffff);
    for (std::size_t i = 0; i < same.data.size(); ++i)
        EXPECT_EQ(same.data[i], (Rgb{float(opaque.rgba[i * 4]), float(opaque.rgba[i * 4 + 1]), float(opaque.rgba[i * 4 + 2])}));
}

TEST(SourcePlanes, FlattenOnIsTheSameOnOneWorkerAndMany) {
    SourcePicture big = gradient(301, 257);
    for (std::size_t i = 3; i < big.rgba.size(); i += 4) big.rgba[i] = static_cast<std::uint8_t>(i * 31);
    big.has_alpha = true;
    RgbImage one;
    {
        const ThreadCap cap(1);
        one = big.flatten_on(0x336699);
    }
    EXPECT_EQ(big.flatten_on(0x336699), one);
}

TEST(ParseHexColor, ColoursAndNotColours) {
    const std::pair<const char*, std::optional<RgbTriple>> cases[] = {
        {"#FF8000", 0x0080ff},
        {"  #ff8000\t\n", 0x0080ff},
        {"\xc2\xa0#ff8000\xe3\x80\x80", 0x0080ff},  // no-break space and ideographic space
        {"#000000", 0},
        {"ff8000", std::nullopt},
        {"#ff800", std::nullopt},
        {"#ff80000", std::nullopt},
        {"#gg0000", std::nullopt},
        {"", std::nullopt},
        {"# ff800", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parse_hex_color_opt(text), want) << text;
        EXPECT_EQ(parse_hex_color(text), want.value_or(0)) << text;
    }
}

}  // namespace
}  // namespace kelvorin::core

namespace kelvorin::core {
namespace {

TEST(SourceMatte, LaysEachPixelOnTheMatteByItsAlpha) {
    SourcePicture red;
    red.w = 3;
    red.h = 1;
    red.rgba = {255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 51};
    red.has_alpha = true;
    const RgbImage flat = red.flatten_on(0x00ff00);
    EXPECT_EQ(flat.data[0], (Rgb{0, 255, 0}));
    EXPECT_EQ(flat.data[1], (Rgb{255, 0, 0}));
    EXPECT_NEAR(flat.data[2].r, 51, 1e-4);
    EXPECT_NEAR(flat.data[2].g, 204, 1e-4);
    EXPECT_EQ(flat.data[2].b, 0);
    const RgbImage alpha = red.alpha_image();
    EXPECT_EQ(alpha.data[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(alpha.data[2], (Rgb{51, 51, 51}));
    EXPECT_EQ(matte_rgb(0x336699), (Rgb{0x99, 0x66, 0x33}));
}

}  // namespace
}  // namespace kelvorin::core
