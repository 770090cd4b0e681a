/*
 * Decides whether an RGBA picture shows a C64 screen and, if so, in which mode, at which place and
 * with which palette. detect_c64_screenshot drives a chain whose steps may each end it with an
 * empty result: the pixels become numbers of at most 16 distinct colours, choose_palette ties
 * those to C64 indices, find_scale undoes a whole-number enlargement and cuts away a border, and
 * cell_test looks for a place where every cell keeps to the mode's colour limit. Working carries
 * the pixels between steps. Its bytes change meaning once, from picture colours to C64 indices, so
 * the palette must be settled before a border, a candidate order or a cell mask is worked out.
 */
#include "core/source/screenshot.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

namespace kelvorin::core {

// The order of the rows matters: best_fit keeps the first of equally good rows. A picture of
// 000000, ffffff and 7abfc7 fits both pixcen and ptoing with score 0, and pixcen wins because it
// stands earlier. When one of these rows is chosen, only its name reaches the result, not its id.
const std::array<PaletteEntry, 43> VICE_PALETTES{{
    {"c64hq", "VICE's C64HQ",
     palette_from_hex({0x0a0a0a, 0xfff8ff, 0x851f02, 0x65cda8, 0xa73b9f, 0x4dab19, 0x1a0c92, 0xebe353,
                      0xa94b02, 0x441e00, 0xd28074, 0x464646, 0x8b8b8b, 0x8ef68e, 0x4d91d1, 0xbababa})},
    {"c64s", "VICE's C64S",
     palette_from_hex({0x000000, 0xfcfcfc, 0xa80000, 0x54fcfc, 0xa800a8, 0x00a800, 0x0000a8, 0xfcfc00,
                      0xa85400, 0x802c00, 0xfc5454, 0x545454, 0x808080, 0x54fc54, 0x5454fc, 0xa8a8a8})},
    {"ccs64", "VICE's CCS64",
     palette_from_hex({0x101010, 0xffffff, 0xe04040, 0x60ffff, 0xe060e0, 0x40e040, 0x4040e0, 0xffff40,
                      0xe0a040, 0x9c7448, 0xffa0a0, 0x545454, 0x888888, 0xa0ffa0, 0xa0a0ff, 0xc0c0c0})},
    {"cjam", "VICE's Christopher Jam",
     palette_from_hex({0x000000, 0xffffff, 0x7d202c, 0x4fb3a5, 0x84258c, 0x339840, 0x2a1b9d, 0xbfd04a,
                      0x7f410d, 0x4c2e00, 0xb44f5c, 0x3c3c3c, 0x646464, 0x7ce587, 0x6351db, 0x939393})},
    {"colodore", "VICE's Colodore (PAL) or THE64",
     palette_from_hex({0x000000, 0xffffff, 0x96282e, 0x5bd6ce, 0x9f2dad, 0x41b936, 0x2724c4, 0xeff347,
                      0x9f4815, 0x5e3500, 0xda5f66, 0x474747, 0x787878, 0x91ff84, 0x6864ff, 0xaeaeae})},
    {"community-colors", "VICE's Community",
     palette_from_hex({0x000000, 0xffffff, 0xaf2a29, 0x62d8cc, 0xb03fb6, 0x4ac64a, 0x3739c4, 0xe4ed4e,
                      0xb6591c, 0x683808, 0xea746c, 0x4d4d4d, 0x848484, 0xa6fa9e, 0x707ce6, 0xb6b6b5})},
    {"deekay", "VICE's Deekay",
     palette_from_hex({0x000000, 0xffffff, 0x882000, 0x68d0a8, 0xa838a0, 0x50b818, 0x181090, 0xf0e858,
                      0xa04800, 0x472b1b, 0xc87870, 0x484848, 0x808080, 0x98ff98, 0x5090d0, 0xb8b8b8})},
    {"frodo", "VICE's Frodo",
     palette_from_hex({0x000000, 0xffffff, 0xcc0000, 0x00ffcc, 0xff00ff, 0x00cc00, 0x0000cc, 0xffff00,
                      0xff8800, 0x884400, 0xff8888, 0x444444, 0x888888, 0x88ff88, 0x8888ff, 0xcccccc})},
    {"godot", "VICE's Godot",
     palette_from_hex({0x000000, 0xffffff, 0x880000, 0xaaffee, 0xcc44cc, 0x00cc55, 0x0000aa, 0xeeee77,
                      0xdd8855, 0x664400, 0xfe7777, 0x333333, 0x777777, 0xaaff66, 0x0088ff, 0xbbbbbb})},
    {"lemon64", "VICE's Lemon64",
     palette_from_hex({0x000000, 0xffffff, 0x8b3e42, 0x7cd3cd, 0x9746a0, 0x5cb254, 0x3c39a9, 0xe3e76e,
                      0x945731, 0x593c07, 0xcd777c, 0x505050, 0x838383, 0xaff8a6, 0x7f7df4, 0xbababa})},
    {"palette", "VICE's PALette",
     palette_from_hex({0x000000, 0xd5d5d5, 0x72352c, 0x659fa6, 0x733a91, 0x568d35, 0x2e237d, 0xaeb75e,
                      0x774f1e, 0x4b3c00, 0x9c635a, 0x474747, 0x6b6b6b, 0x8fc271, 0x675db6, 0x8f8f8f})},
    {"palette_6569R1_v1r", "VICE's PALette 6569R1",
     palette_from_hex({0x000000, 0xffffff, 0x7b1f32, 0x86dfcd, 0xb358c2, 0x49a64b, 0x3829ad, 0xc7d555,
                      0xb1743a, 0x533d00, 0xbe6275, 0x3d3d3d, 0x808080, 0x8ce88e, 0x7b6cf0, 0xc2c2c2})},
    {"palette_6569R5_v1r", "VICE's PALette 6569R5",
     palette_from_hex({0x000000, 0xffffff, 0x8d3043, 0x66c0ad, 0x90359f, 0x49a64b, 0x3829ad, 0xc7d555,
                      0x8e5117, 0x533d00, 0xbe6275, 0x4e4e4e, 0x767676, 0x8ce88e, 0x7162e6, 0xa3a3a3})},
    {"palette_8565R2_v1r", "VICE's PALette 8565R2",
     palette_from_hex({0x000000, 0xffffff, 0x8b3436, 0x65beb9, 0x8d36a2, 0x4aa646, 0x2d30a8, 0xd2cf57,
                      0x8e501b, 0x543d00, 0xbc6568, 0x4e4e4e, 0x767676, 0x8de989, 0x6669e1, 0xa3a3a3})},
    {"pc64", "VICE's PC64",
     palette_from_hex({0x212121, 0xffffff, 0xb52121, 0x73ffff, 0xb521b5, 0x21b521, 0x2121b5, 0xffff21,
                      0xb57321, 0x944221, 0xff7373, 0x737373, 0x949494, 0x73ff73, 0x7373ff, 0xb5b5b5})},
    {"pepto-ntsc-sony", "VICE's Pepto (NTSC, Sony matrix)",
     palette_from_hex({0x000000, 0xffffff, 0x7c352b, 0x5aa6b1, 0x694185, 0x5d8643, 0x212e78, 0xcfbe6f,
                      0x894a26, 0x5b3300, 0xaf6459, 0x434343, 0x6b6b6b, 0xa0cb84, 0x5665b3, 0x959595})},
    {"pepto-ntsc", "VICE's Pepto (NTSC)",
     palette_from_hex({0x000000, 0xffffff, 0x67372b, 0x70a3b1, 0x6f3d86, 0x588c42, 0x342879, 0xb7c66e,
                      0x6f4e25, 0x423800, 0x996659, 0x434343, 0x6b6b6b, 0x9ad183, 0x6b5eb5, 0x959595})},
    {"pepto-pal", "VICE's Pepto (PAL)",
     palette_from_hex({0x000000, 0xffffff, 0x68372b, 0x70a4b2, 0x6f3d86, 0x588d43, 0x352879, 0xb8c76f,
                      0x6f4f25, 0x433900, 0x9a6759, 0x444444, 0x6c6c6c, 0x9ad284, 0x6c5eb5, 0x959595})},
    {"pepto-palold", "VICE's Pepto (old PAL)",
     palette_from_hex({0x000000, 0xffffff, 0x58291d, 0x91c6d5, 0x915ca8, 0x588d43, 0x352879, 0xb8c76f,
                      0x916f43, 0x433900, 0x9a6759, 0x353535, 0x747474, 0x9ad284, 0x7466be, 0xb8b8b8})},
    {"pixcen", "VICE's PixCen",
     palette_from_hex({0x000000, 0xffffff, 0x894036, 0x7abfc7, 0x8a46ae, 0x68a941, 0x3e31a2, 0xd0dc71,
                      0x905f25, 0x5c4700, 0xbb776d, 0x555555, 0x808080, 0xacea88, 0x7c70da, 0xababab})},
    {"ptoing", "VICE's Ptoing",
     palette_from_hex({0x000000, 0xffffff, 0x8c3e34, 0x7abfc7, 0x8d47b3, 0x68a941, 0x3e31a2, 0xd0dc71,
                      0x905f25, 0x574200, 0xbb776d, 0x545454, 0x808080, 0xacea88, 0x7c70da, 0xababab})},
    {"vice", "VICE's old default",
     palette_from_hex({0x000000, 0xfdfefc, 0xbe1a24, 0x30e6c6, 0xb41ae2, 0x1fd21e, 0x211bae, 0xdff60a,
                      0xb84104, 0x6a3304, 0xfe4a57, 0x424540, 0x70746f, 0x59fe59, 0x5f53fe, 0xa4a7a2})},
    {"c64hq-boosted", "VICE's C64HQ, at VICE's default settings",
     palette_from_hex({0x0d0d0d, 0xffffff, 0xbe1e00, 0x69ffd2, 0xe53cd8, 0x51e400, 0x1f09db, 0xffff3f,
                      0xeb5800, 0x5e2300, 0xff9986, 0x585858, 0xaeaeae, 0x9fff9f, 0x4fb9ff, 0xe9e9e9})},
    {"c64s-boosted", "VICE's C64S, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xf60000, 0x45ffff, 0xf100f1, 0x00e700, 0x0000ff, 0xffff00,
                      0xe76400, 0xb43100, 0xff5959, 0x696969, 0xa0a0a0, 0x4aff4a, 0x6363ff, 0xd2d2d2})},
    {"ccs64-boosted", "VICE's CCS64, at VICE's default settings",
     palette_from_hex({0x141414, 0xffffff, 0xff4141, 0x55ffff, 0xff68ff, 0x32ff32, 0x4b4bff, 0xffff1c,
                      0xffc630, 0xcd8f4a, 0xffbfbf, 0x696969, 0xaaaaaa, 0xb7ffb7, 0xc4c4ff, 0xf0f0f0})},
    {"cjam-boosted", "VICE's Christopher Jam, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xb01f32, 0x4eead3, 0xb722c3, 0x2dcb41, 0x331ce7, 0xf0ff3a,
                      0xae4e00, 0x683800, 0xf6596d, 0x4b4b4b, 0x7d7d7d, 0x87ff99, 0x7b5fff, 0xb8b8b8})},
    {"colodore-boosted", "VICE's Colodore (PAL) or THE64, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xd32831, 0x58ffff, 0xdb29f1, 0x3cf82b, 0x2c27ff, 0xffff29,
                      0xdc5404, 0x814000, 0xff6c76, 0x595959, 0x969696, 0xa1ff8d, 0x7d77ff, 0xdadada})},
    {"community-colors-boosted", "VICE's Community, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xf82827, 0x62ffff, 0xf040fa, 0x46ff46, 0x4042ff, 0xffff36,
                      0xfa6909, 0x8f4400, 0xff8679, 0x606060, 0xa5a5a5, 0xc1ffb4, 0x8699ff, 0xe4e4e2})},
    {"deekay-boosted", "VICE's Deekay, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xc21f00, 0x6dffd1, 0xe738db, 0x53f500, 0x1c0fd7, 0xffff45,
                      0xdd5400, 0x5f331a, 0xff8f82, 0x5a5a5a, 0xa0a0a0, 0xabffab, 0x54b8ff, 0xe6e6e6})},
    {"godot-boosted", "VICE's Godot, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xc80000, 0xc3ffff, 0xff44ff, 0x00ff5d, 0x0000ff, 0xffff74,
                      0xffa454, 0x8a5400, 0xff8888, 0x404040, 0x959595, 0xc7ff5d, 0x00b3ff, 0xeaeaea})},
    {"lemon64-boosted", "VICE's Lemon64, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xbe464c, 0x88ffff, 0xcc4cda, 0x64ea58, 0x4744f3, 0xffff68,
                      0xc8682d, 0x784a00, 0xff8c95, 0x646464, 0xa4a4a4, 0xceffbf, 0x9b99ff, 0xe9e9e9})},
    {"palette-boosted", "VICE's PALette, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0x9c3d2e, 0x72ccd7, 0x9a40c8, 0x63b930, 0x3828b4, 0xdbe95e,
                      0x9f6014, 0x634c00, 0xd07769, 0x595959, 0x868686, 0xaafa7c, 0x8071fb, 0xb3b3b3})},
    {"palette_6569R1_v1r-boosted", "VICE's PALette 6569R1, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xae1e3b, 0x95ffff, 0xf062ff, 0x4adc4e, 0x452dfb, 0xfaff49,
                      0xec8d33, 0x6f4c00, 0xff728f, 0x4c4c4c, 0xa0a0a0, 0x9effa1, 0x9981ff, 0xf3f3f3})},
    {"palette_6569R5_v1r-boosted", "VICE's PALette 6569R5, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xc43350, 0x6df9dc, 0xc436dc, 0x4adc4e, 0x452dfb, 0xfaff49,
                      0xc16208, 0x6f4c00, 0xff728f, 0x626262, 0x949494, 0x9effa1, 0x8c74ff, 0xcccccc})},
    {"palette_8565R2_v1r-boosted", "VICE's PALette 8565R2, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xc1383c, 0x6cf6ef, 0xbf37e0, 0x4cdc46, 0x3338f4, 0xffff4b,
                      0xc1600e, 0x714c00, 0xfe767b, 0x626262, 0x949494, 0xa0ff9a, 0x7b80ff, 0xcccccc})},
    {"pc64-boosted", "VICE's PC64, at VICE's default settings",
     palette_from_hex({0x292929, 0xffffff, 0xff1c1c, 0x71ffff, 0xfe17fe, 0x0ef50e, 0x2424ff, 0xffff00,
                      0xf48c0d, 0xcc4c19, 0xff8383, 0x909090, 0xb9b9b9, 0x76ff76, 0x8b8bff, 0xe2e2e2})},
    {"pepto-ntsc-sony-boosted", "VICE's Pepto (NTSC, Sony matrix), at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xab3c2c, 0x5fd6e7, 0x8a4bb5, 0x6eae45, 0x2438ab, 0xffef73,
                      0xba581f, 0x7c3d00, 0xeb7765, 0x545454, 0x868686, 0xc1ff95, 0x657df6, 0xbababa})},
    {"pepto-ntsc-boosted", "VICE's Pepto (NTSC), at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0x8c412e, 0x81d0e6, 0x9445b7, 0x65b742, 0x412ead, 0xe5fd73,
                      0x94601f, 0x564700, 0xcb7c67, 0x545454, 0x868686, 0xb8ff94, 0x8672f9, 0xbababa})},
    {"pepto-pal-boosted", "VICE's Pepto (PAL), at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0x8d412e, 0x81d2e7, 0x9445b7, 0x65b845, 0x422ead, 0xe6fe74,
                      0x94621f, 0x584900, 0xcc7d67, 0x555555, 0x878787, 0xb7ff95, 0x8772f9, 0xbababa})},
    {"pepto-palold-boosted", "VICE's Pepto (old PAL), at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0x79301d, 0xa9fdff, 0xbe6ce2, 0x65b845, 0x422ead, 0xe6fe74,
                      0xbe8a45, 0x584900, 0xcc7d67, 0x424242, 0x919191, 0xb7ff95, 0x917bff, 0xe6e6e6})},
    {"pixcen-boosted", "VICE's PixCen, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xbc4a3a, 0x8af5ff, 0xb84ef0, 0x78dd3b, 0x4c38e9, 0xffff71,
                      0xc17419, 0x7b5900, 0xf98f80, 0x6a6a6a, 0xa0a0a0, 0xcdff95, 0x9a87ff, 0xd6d6d6})},
    {"ptoing-boosted", "VICE's Ptoing, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xc14637, 0x8af5ff, 0xbc4ff8, 0x78dd3b, 0x4c38e9, 0xffff71,
                      0xc17419, 0x745300, 0xf98f80, 0x696969, 0xa0a0a0, 0xcdff95, 0x9a87ff, 0xd6d6d6})},
    {"vice-boosted", "VICE's old default, at VICE's default settings",
     palette_from_hex({0x000000, 0xffffff, 0xff1021, 0x15ffff, 0xfb0bff, 0x06ff04, 0x261cff, 0xffff00,
                      0xff4900, 0x923c00, 0xff4b5f, 0x53564f, 0x8b918a, 0x51ff51, 0x7360ff, 0xcdd1c9})},
}};

namespace {

// The largest frame times the largest scale find_scale tries: 504 * 8 = 4032 and 312 * 8 = 2496. A
// larger picture could not be reduced to an accepted size, so it is refused before its pixels are
// read.
constexpr std::size_t MAX_SOURCE_W = 4032, MAX_SOURCE_H = 2496;
// The largest entry of FRAME_SIZES; a new, larger frame there needs these limits raised, and with
// them the source limits above.
constexpr std::size_t MAX_FRAME_W = 504, MAX_FRAME_H = 312;
// One past the last C64 index, so it shares a byte with the indices 0 to 15. It must be kept out
// of every 16-entry array and out of the colour masks.
constexpr std::uint8_t TRANSPARENT = 16;
// Per channel, on the 0 to 255 scale. In a loose fit, a colour within this needs no comparison
// with the second nearest.
constexpr int STRICT_DEVIATION = 6;
// Caps the worst channel difference of a loose fit, which the ratio test in fit alone leaves
// unbounded.
constexpr int LOOSE_SCORE = 48;

// The picture as one byte a pixel: picture colours (later C64 indices) or TRANSPARENT.
struct Working {
    // Row by row without padding, w * h bytes; at() does no range check, so callers keep x and y
    // inside.
    std::vector<std::uint8_t> px;
    std::size_t w = 0, h = 0;

    std::uint8_t at(std::size_t x, std::size_t y) const { return px[y * w + x]; }
};

using Color = std::array<std::uint8_t, 3>;

// ---- Palette ----

int squared_distance(const Color& a, const Color& b) {
    // Squared distances order colours as true distances would and stay whole numbers; the largest,
    // 3 * 255 * 255 = 195075, fits an int with ease.
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const int d = int(a[c]) - int(b[c]);
        sum += d * d;
    }
    return sum;
}

// How one picture colour lies in a palette. The deviation is taken against the colour at index,
// the nearest by squared distance, which need not be the one with the least channel difference.
struct Nearest {
    std::size_t index = 0;
    int distance = 0;   // squared
    int deviation = 0;  // the largest channel difference
    int second = 0;     // the least squared distance to any other palette colour
};

// Needs two searches, since the second nearest can only be told once the nearest index is final.
// When the palette holds the same colour twice, second equals distance, and a loose fit then
// refuses any colour that relies on the ratio test.
Nearest nearest_in(const Color& c, const PaletteColors& palette) {
    Nearest n;
    n.distance = INT_MAX;
    for (std::size_t i = 0; i < 16; ++i) {
        const int d = squared_distance(c, palette[i]);
        // The strict comparison keeps the lower index when two palette colours are equally near.
        if (d < n.distance) n.distance = d, n.index = i;
    }
    n.second = INT_MAX;
    for (std::size_t i = 0; i < 16; ++i)
        if (i != n.index) n.second = std::min(n.second, squared_distance(c, palette[i]));
    for (std::size_t ch = 0; ch < 3; ++ch)
        n.deviation = std::max(n.deviation, std::abs(int(c[ch]) - int(palette[n.index][ch])));
    return n;
}

// Only the first colors.size() entries of map are meaningful; the others stay 0, which is also a
// valid C64 index, so they must not be read as matches.
struct PaletteFit {
    int score = 0;                      // the largest deviation
    std::array<std::uint8_t, 16> map{};  // picture colour -> C64 index
};

// Strict: distinct nearest colours, each within STRICT_DEVIATION. Loose: distinct nearest colours,
// and any colour further off than that must be clearly nearer its own than any other.
std::optional<PaletteFit> fit(std::span<const Color> colors, const PaletteColors& palette, bool loose) {
    // Expects at most 16 colours, the size of map; detect_c64_screenshot stops at a seventeenth
    // before calling.
    PaletteFit out;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const Nearest n = nearest_in(colors[i], palette);
        // Two picture colours with the same nearest entry would merge into one index and lose a
        // difference the picture shows, so the whole palette is turned down.
        if (used & (1u << n.index)) return std::nullopt;
        used |= 1u << n.index;
        if (n.deviation > STRICT_DEVIATION) {
            if (!loose) return std::nullopt;
            // The figures compare squares, so 144 to 100 means a factor of 1.2 in distance. A
            // colour 10 away from its nearest (distance 100) passes only if every other entry is
            // more than 12 away (second above 144).
            if (!(144ll * n.distance < 100ll * n.second)) return std::nullopt;
        }
        out.map[i] = static_cast<std::uint8_t>(n.index);
        // The worst colour decides the score, so one poor match is not hidden by many exact ones.
        out.score = std::max(out.score, n.deviation);
    }
    return out;
}

// Tries every row and keeps the index and fit with the lowest score, the earlier row on a tie;
// empty when no row fits. The row count is a template parameter so that tables of different
// lengths can share it.
template <std::size_t N>
std::optional<std::pair<std::size_t, PaletteFit>> best_fit(std::span<const Color> colors,
                                                           const std::array<PaletteEntry, N>& rows, bool loose) {
    std::optional<std::pair<std::size_t, PaletteFit>> best;
    for (std::size_t r = 0; r < N; ++r) {
        auto f = fit(colors, rows[r].rgb, loose);
        if (f && (!best || f->score < best->second.score)) best.emplace(r, *f);
    }
    return best;
}

// Works on its own copy of the row, so the table stays as it is. Matched entries take the
// picture's exact colours and the others keep the row's; this relies on fit having given each
// colour an index of its own, or one would overwrite another.
PaletteColors with_picture_colors(PaletteColors palette, std::span<const Color> colors, const PaletteFit& f) {
    for (std::size_t i = 0; i < colors.size(); ++i) palette[f.map[i]] = colors[i];
    return palette;
}

// At most one of id and name is set: id for a strict match with a built-in palette, name for one
// with a VICE palette. Both stay empty after a loose match, where colors alone describes the
// palette.
struct PaletteChoice {
    PaletteFit fit;
    PaletteColors colors{};
    std::optional<std::string> id, name;
};

// Strict matches in both tables come first, and the loose rule is tried only when neither has one.
// It is tried on the built-in table alone.
std::optional<PaletteChoice> choose_palette(std::span<const Color> colors) {
    const auto builtin = best_fit(colors, BUILTIN_PALETTES, false);
    const auto vice = best_fit(colors, VICE_PALETTES, false);
    PaletteChoice out;
    // A VICE row must be strictly better to win. With both scores at 3 the built-in palette is
    // taken; with 2 against 3 the VICE one is.
    if (vice && (!builtin || vice->second.score < builtin->second.score)) {
        const PaletteEntry& row = VICE_PALETTES[vice->first];
        out.fit = vice->second;
        out.colors = with_picture_colors(row.rgb, colors, out.fit);
        out.name = std::string(row.name);
        return out;
    }
    if (builtin) {
        const PaletteEntry& row = BUILTIN_PALETTES[builtin->first];
        out.fit = builtin->second;
        // A built-in match reports the row's own colours, so they may differ from the picture's by
        // up to STRICT_DEVIATION a channel. The other two outcomes report the picture's colours.
        out.colors = row.rgb;
        out.id = std::string(row.id);
        return out;
    }
    const auto loose = best_fit(colors, BUILTIN_PALETTES, true);
    if (!loose || loose->second.score > LOOSE_SCORE) return std::nullopt;
    out.fit = loose->second;
    out.colors = with_picture_colors(BUILTIN_PALETTES[loose->first].rgb, colors, out.fit);
    return out;
}

// ---- Scale and border ----

bool uniform_blocks(const Working& p, std::size_t k) {
    // A side that isn't a multiple of k can't consist of whole blocks, and the check also keeps
    // reduce from dropping a remainder.
    if (p.w % k != 0 || p.h % k != 0) return false;
    for (std::size_t y = 0; y < p.h; ++y) {
        // Every pixel is compared with the top left one of its block: for k = 3, pixel (4, 5) with
        // (3, 3). With k = 1 each is compared with itself, so the test always holds.
        const std::size_t top = y - y % k;
        for (std::size_t x = 0; x < p.w; ++x)
            if (p.at(x, y) != p.at(x - x % k, top)) return false;
    }
    return true;
}

// Keeps the top left pixel of each block, which loses nothing only if uniform_blocks has held for
// the same k.
Working reduce(const Working& p, std::size_t k) {
    Working out;
    out.w = p.w / k;
    out.h = p.h / k;
    out.px.resize(out.w * out.h);
    for (std::size_t y = 0; y < out.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) out.px[y * out.w + x] = p.at(x * k, y * k);
    return out;
}

// Copies a rectangle that must lie inside p; there is no check here.
Working cut(const Working& p, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h) {
    Working out;
    out.w = w;
    out.h = h;
    out.px.resize(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) out.px[y * w + x] = p.at(x0 + x, y0 + y);
    return out;
}

// The reduced picture with what is needed to put it back in its frame. The origin stays 0, 0
// without a border, and fw and fh are then the picture's own size.
struct Framed {
    Working picture;  // reduced, and cut out of its frame when there is one
    std::size_t scale = 1;
    // Being set is what marks a framed picture for the later steps; the value is a C64 index.
    std::optional<std::uint8_t> border;
    std::size_t cx = 0, cy = 0, fw = 0, fh = 0;  // the picture's origin in the frame; the frame's size
};

// The screen sizes of the emulators' frames with border.
constexpr std::pair<std::size_t, std::size_t> FRAME_SIZES[] = {{384, 272}, {384, 247}, {384, 240}, {403, 284}, {504, 312}};

// Takes the picture by value so that one without a frame can be moved on instead of copied. An
// empty result means that this scale doesn't fit, and find_scale goes on to the next.
std::optional<Framed> unframe(Working reduced, std::size_t k) {
    Framed out;
    out.scale = k;
    out.fw = reduced.w;
    out.fh = reduced.h;
    // Anything that fits on the screen is taken whole, even if it has a plain margin; such a
    // margin is not reported as a border.
    if (reduced.w <= 320 && reduced.h <= 200) {
        out.picture = std::move(reduced);
        return out;
    }
    if (std::find(std::begin(FRAME_SIZES), std::end(FRAME_SIZES), std::pair{reduced.w, reduced.h}) == std::end(FRAME_SIZES))
        return std::nullopt;
    // The four corners must agree on one opaque colour for it to count as the border.
    const std::uint8_t border = reduced.at(0, 0);
    const std::size_t right = reduced.w - 1, bottom = reduced.h - 1;
    if (border == TRANSPARENT || reduced.at(right, 0) != border || reduced.at(0, bottom) != border ||
        reduced.at(right, bottom) != border)
        return std::nullopt;
    // Finds the smallest box around the pixels that differ from the border; x1 and y1 are one past
    // its end. The start values are inverted, so a picture all in the border colour leaves x0 >=
    // x1 and is refused below. Transparent pixels count as picture.
    std::size_t x0 = reduced.w, y0 = reduced.h, x1 = 0, y1 = 0;
    for (std::size_t y = 0; y < reduced.h; ++y)
        for (std::size_t x = 0; x < reduced.w; ++x)
            if (reduced.at(x, y) != border) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            }
    // The box may be smaller than the screen, since screen edges drawn in the border colour can't
    // be told from the border; cell_test finds the true place later. A box larger than 320 x 200
    // can't be one screen.
    if (x0 >= x1 || x1 - x0 > 320 || y1 - y0 > 200) return std::nullopt;
    out.border = border;
    out.cx = x0;
    out.cy = y0;
    out.picture = cut(reduced, x0, y0, x1 - x0, y1 - y0);
    return out;
}

// Tries the smallest scale first, and the first one unframe accepts wins. A 768 x 544 picture is
// too wide at scale 1; at scale 2, if made of 2 x 2 blocks, it becomes 384 x 272, a known frame
// size.
std::optional<Framed> find_scale(const Working& full) {
    for (std::size_t k = 1; k <= 8; ++k) {
        // These cheap tests on the size come before the scan of all pixels.
        if (full.w % k != 0 || full.h % k != 0 || full.w / k > MAX_FRAME_W || full.h / k > MAX_FRAME_H) continue;
        if (!uniform_blocks(full, k)) continue;
        if (auto framed = unframe(reduce(full, k), k)) return framed;
    }
    return std::nullopt;
}

// ---- Cell test ----

struct CellMode {
    // In the mode's own pixels: a multicolour pixel is twice as wide as a hires one, so 160 of
    // them span the same screen as 320.
    std::size_t canvas_w;
    std::size_t cell_w;
    int most_colors;  // in a cell
    bool multicolor;
};

// Both modes give 40 columns: 320 / 8 here and 160 / 4 below. cell_sets counts on the canvas being
// a whole number of cells wide.
constexpr CellMode HIRES_CELLS{320, 8, 2, false};
// The four colours of a cell include the background that all cells share; cell_sets checks the
// count for each cell, and colors_for then looks for the common background.
constexpr CellMode MULTICOLOR_CELLS{160, 4, 4, true};

// A place and colours that satisfy every cell. x and y are canvas positions in the mode's pixels;
// colors_for leaves them 0 and cell_test fills them in.
struct CellPass {
    std::size_t x = 0, y = 0;
    // The colour assumed wherever the picture leaves a cell uncovered or transparent.
    std::uint8_t fill = 0;
    std::optional<std::uint8_t> background;
};

// The x in [0, span] with x % cell == r nearest to `preferred`, the lower of two equally near.
std::optional<std::size_t> nearest_with_remainder(std::size_t r, std::size_t cell, std::size_t span, std::size_t preferred) {
    // Stays empty when r lies beyond span: a picture as wide as the canvas has span 0 and can only
    // take remainder 0.
    std::optional<std::size_t> best;
    // Walking upward with a strict comparison gives the lower of two equally near. With r = 3,
    // cell = 8, span = 20 and preferred = 7, both 3 and 11 are 4 away, and 3 is kept.
    for (std::size_t x = r; x <= span; x += cell) {
        const auto dist = [&](std::size_t v) { return v > preferred ? v - preferred : preferred - v; };
        if (!best || dist(x) < dist(*best)) best = x;
    }
    return best;
}

// Turns a wished position into one the picture can take, between 0 and span; without a wish the
// picture is centred.
std::size_t preferred_coordinate(std::optional<double> given, std::size_t span) {
    if (!given) return span / 2;
    const double rounded = std::round(*given);  // halves away from zero
    // Written as a negation so that a NaN also gives 0, along with zero and negative values.
    if (!(rounded > 0)) return 0;
    // The upper limit is compared as a double before the conversion, because converting a value
    // that size_t can't hold is undefined.
    return rounded >= double(span) ? span : static_cast<std::size_t>(rounded);
}

// One cell's colours as a 16-bit mask, with the open cells (not wholly inside the picture, or
// holding a transparent pixel) marked in bit 16.
constexpr std::uint32_t OPEN = 1u << 16;

// Lays the picture at (x, y) on the canvas and collects the colours of each cell. Empty as soon as
// one cell has more colours than the mode allows, since no choice of fill or background could mend
// that.
std::optional<std::vector<std::uint32_t>> cell_sets(const Working& p, const CellMode& mode, std::size_t x, std::size_t y) {
    const std::size_t cols = mode.canvas_w / mode.cell_w, rows = 25;
    std::vector<std::uint32_t> sets(cols * rows, 0);
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t col = 0; col < cols; ++col) {
            const std::size_t left = col * mode.cell_w, top = row * 8;
            // A cell the picture covers only in part is open from the start; the loops below then
            // skip its outside pixels. A cell wholly outside ends up as OPEN with no colours.
            const bool inside = left >= x && left + mode.cell_w <= x + p.w && top >= y && top + 8 <= y + p.h;
            std::uint32_t set = inside ? 0 : OPEN;
            for (std::size_t cy = top; cy < top + 8; ++cy) {
                if (cy < y || cy >= y + p.h) continue;
                for (std::size_t cx = left; cx < left + mode.cell_w; ++cx) {
                    if (cx < x || cx >= x + p.w) continue;
                    const std::uint8_t v = p.at(cx - x, cy - y);
                    set |= v == TRANSPARENT ? OPEN : 1u << v;
                }
            }
            // The mask leaves out bit 16, so being open doesn't count as a colour.
            if (std::popcount(set & 0xffffu) > mode.most_colors) return std::nullopt;
            sets[row * cols + col] = set;
        }
    // Only the distinct sets matter for the fill and background search.
    std::sort(sets.begin(), sets.end());
    // unique drops only neighbouring repeats, hence the sort. The up to 1000 cells usually shrink
    // to far fewer sets, which matters because colors_for may go through them for 16 * 16 pairs of
    // colours.
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    return sets;
}

// Returns the first fill, and in multicolour the first background under that fill, that suits all
// cells. The order of candidates thus decides which of several valid answers is reported.
std::optional<CellPass> colors_for(const std::vector<std::uint32_t>& sets, const CellMode& mode,
                                   const std::array<std::uint8_t, 16>& candidates) {
    const bool any_open = std::any_of(sets.begin(), sets.end(), [](std::uint32_t s) { return (s & OPEN) != 0; });
    // With no open cell the fill changes nothing, so the first candidate stands for all.
    const std::size_t fills = any_open ? 16 : 1;
    // Adds the fill to open cells only. A hires cell holding just colour 1 becomes 0x42 with fill
    // 6, two colours, and passes; an open cell that already holds 1 and 2 passes only with fill 1
    // or 2.
    const auto with_fill = [](std::uint32_t set, std::uint8_t f) { return (set & 0xffffu) | ((set & OPEN) ? 1u << f : 0); };
    for (std::size_t i = 0; i < fills; ++i) {
        const std::uint8_t f = candidates[i];
        if (!mode.multicolor) {
            if (std::all_of(sets.begin(), sets.end(), [&](std::uint32_t s) { return std::popcount(with_fill(s, f)) <= 2; }))
                return CellPass{0, 0, f, std::nullopt};
            continue;
        }
        for (const std::uint8_t b : candidates) {
            // The shared background is free in every cell, leaving room for three others. Cells
            // with colours 0, 1, 2, 3 and 0, 4, 5, 6 pass with background 0 and no other.
            const std::uint32_t keep = ~(1u << b);
            if (std::all_of(sets.begin(), sets.end(),
                            [&](std::uint32_t s) { return std::popcount(with_fill(s, f) & keep) <= 3; }))
                return CellPass{0, 0, f, b};
        }
    }
    return std::nullopt;
}

// Searches for a place on the canvas where the cells work out. Moving the picture by whole cells
// keeps the same pixels together, so one place for each pair of remainders is enough: at most 8 *
// 8 in hires and 4 * 8 in multicolour.
std::optional<CellPass> cell_test(const Working& p, const CellMode& mode, std::optional<std::pair<double, double>> preferred,
                                  const std::array<std::uint8_t, 16>& candidates) {
    // Also protects the unsigned subtractions below, which would wrap for a picture larger than
    // the canvas.
    if (p.w > mode.canvas_w || p.h > 200) return std::nullopt;
    const std::size_t span_x = mode.canvas_w - p.w, span_y = 200 - p.h;
    const std::size_t px = preferred_coordinate(preferred ? std::optional(preferred->first) : std::nullopt, span_x);
    const std::size_t py = preferred_coordinate(preferred ? std::optional(preferred->second) : std::nullopt, span_y);

    std::vector<std::pair<std::size_t, std::size_t>> positions;
    for (std::size_t rx = 0; rx < mode.cell_w; ++rx) {
        const auto x = nearest_with_remainder(rx, mode.cell_w, span_x, px);
        if (!x) continue;
        for (std::size_t ry = 0; ry < 8; ++ry)
            if (const auto y = nearest_with_remainder(ry, 8, span_y, py)) positions.emplace_back(*x, *y);
    }
    // A place on the cell grid goes before all others, however far it is from the preferred one. A
    // picture of few colours may pass in many places, so the order tried decides the answer.
    const auto aligned = [&](const std::pair<std::size_t, std::size_t>& q) {
        return q.first % mode.cell_w == 0 && q.second % 8 == 0;
    };
    const auto distance = [&](const std::pair<std::size_t, std::size_t>& q) {
        const auto d = [](std::size_t a, std::size_t b) { return a > b ? a - b : b - a; };
        return d(q.first, px) + d(q.second, py);
    };
    // Being stable, the sort leaves equally good places in the order they were made, which keeps
    // the result the same on every run.
    std::stable_sort(positions.begin(), positions.end(), [&](const auto& a, const auto& b) {
        if (aligned(a) != aligned(b)) return aligned(a);
        return distance(a) < distance(b);
    });
    std::vector<std::pair<std::size_t, std::size_t>> tried;
    for (const auto& [x, y] : positions) {
        if (std::find(tried.begin(), tried.end(), std::pair{x, y}) != tried.end()) continue;
        tried.emplace_back(x, y);
        const auto sets = cell_sets(p, mode, x, y);
        if (!sets) continue;
        if (auto pass = colors_for(*sets, mode, candidates)) {
            pass->x = x;
            pass->y = y;
            return pass;
        }
    }
    return std::nullopt;
}

// ---- Picture structure ----

bool has_pixel_pairs(const Working& p) {
    // Looks at pairs across only, starting at even columns; the rows may differ freely. An odd
    // width can't be made of pairs.
    if (p.w % 2 != 0) return false;
    for (std::size_t y = 0; y < p.h; ++y)
        for (std::size_t x = 0; x < p.w; x += 2)
            if (p.at(x, y) != p.at(x + 1, y)) return false;
    return true;
}

// Keeps the left pixel of each pair, so has_pixel_pairs must have held or detail is lost.
Working halve_width(const Working& p) {
    Working out;
    out.w = p.w / 2;
    out.h = p.h;
    out.px.resize(out.w * out.h);
    for (std::size_t y = 0; y < p.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) out.px[y * out.w + x] = p.at(2 * x, y);
    return out;
}

}  // namespace

std::optional<ScreenshotMatch> detect_c64_screenshot(const SourcePicture& source) {
    if (source.w > MAX_SOURCE_W || source.h > MAX_SOURCE_H) return std::nullopt;
    ensure(source.rgba.size() == std::size_t{source.w} * source.h * 4, "SourcePicture: pixel count differs from its size");

    // Colour set, numbered in order of first appearance.
    Working full;
    full.w = source.w;
    full.h = source.h;
    full.px.resize(full.w * full.h);
    std::vector<Color> colors;
    bool any_transparent = false;
    // No packed 24-bit colour has this value, so the first opaque pixel is always looked up. Later
    // pixels skip the search while the colour repeats, which is common in such pictures.
    std::uint32_t last_rgb = 0xffffffffu;
    std::uint8_t last_index = 0;
    for (std::size_t i = 0; i < full.px.size(); ++i) {
        const std::uint8_t* p = &source.rgba[i * 4];
        // The colour bytes of a fully transparent pixel are ignored and take no place among the
        // 16.
        if (p[3] == 0) {
            full.px[i] = TRANSPARENT;
            any_transparent = true;
            continue;
        }
        // A half-transparent pixel has no counterpart among C64 colours, so one of them ends the
        // detection.
        if (p[3] != 255) return std::nullopt;
        const std::uint32_t rgb = p[0] | p[1] << 8 | p[2] << 16;
        if (rgb != last_rgb) {
            const Color c{p[0], p[1], p[2]};
            auto found = std::find(colors.begin(), colors.end(), c);
            if (found == colors.end()) {
                // A seventeenth colour can't be given an index of its own.
                if (colors.size() == 16) return std::nullopt;
                colors.push_back(c);
                found = colors.end() - 1;
            }
            last_rgb = rgb;
            last_index = static_cast<std::uint8_t>(found - colors.begin());
        }
        full.px[i] = last_index;
    }
    // A picture with no opaque pixel, or of one flat colour throughout, gives nothing to judge a
    // screen by. One colour with transparency around it has a shape and goes on.
    if (colors.empty() || (colors.size() == 1 && !any_transparent)) return std::nullopt;

    const auto palette = choose_palette(colors);
    if (!palette) return std::nullopt;
    // The map gives different colours different indices, so pixels are equal after this exactly
    // when they were before, and the block and pair tests below hold for the source too.
    for (std::uint8_t& v : full.px)
        if (v != TRANSPARENT) v = palette->fit.map[v];

    auto framed = find_scale(full);
    if (!framed) return std::nullopt;
    const Working& picture = framed->picture;
    const bool in_2x2 = uniform_blocks(picture, 2);
    // Blocks left after the reduction mean that the scale found was not the whole enlargement. A
    // 600 x 400 picture in 4 x 4 blocks is too wide at scale 1 and comes out as 300 x 200 at scale
    // 2, still in 2 x 2 blocks, and is refused. A full 320 x 200 screen is exempt.
    if (framed->scale >= 2 && in_2x2 && !(picture.w == 320 && picture.h == 200)) return std::nullopt;

    // Candidates: the border first, then by pixel count, most first, ties by index.
    std::array<std::size_t, 16> counts{};
    // TRANSPARENT would index one past the end of counts, so it must be left out.
    for (const std::uint8_t v : picture.px)
        if (v != TRANSPARENT) ++counts[v];
    std::array<std::uint8_t, 16> candidates;
    for (std::uint8_t i = 0; i < 16; ++i) candidates[i] = i;
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::uint8_t a, std::uint8_t b) {
        // Applies only when exactly one of the two is the border; otherwise the counts decide, as
        // the sort needs a consistent order.
        if (framed->border && (a == *framed->border) != (b == *framed->border)) return a == *framed->border;
        return counts[a] > counts[b];
    });
    const auto present = std::count_if(counts.begin(), counts.end(), [](std::size_t n) { return n > 0; });

    std::optional<std::pair<double, double>> preferred;
    // Takes the screen to be centred in the frame. In a 384 x 272 frame the margins are 32 and 36,
    // so a box that starts at (40, 36) is wished at (8, 0): the screen's first 8 columns are in
    // the border colour. An odd frame width such as 403 gives a half, which preferred_coordinate
    // rounds.
    if (framed->border)
        preferred = std::pair{double(framed->cx) - (double(framed->fw) - 320) / 2,
                              double(framed->cy) - (double(framed->fh) - 200) / 2};

    // The outcome of one mode's cell test; n is how many picture pixels one canvas pixel spans
    // across, 2 when the width was halved.
    struct Attempt {
        std::optional<CellPass> pass;
        std::size_t n = 1;
    };
    const bool pairs = has_pixel_pairs(picture);
    const auto multicolor_attempt = [&]() -> Attempt {
        if (!pairs) return {};
        // Halved in a copy, because the hires attempt may still follow and needs the position in
        // full pixels.
        auto half_preferred = preferred;
        if (half_preferred) half_preferred->first /= 2;
        return {cell_test(halve_width(picture), MULTICOLOR_CELLS, half_preferred, candidates), 2};
    };
    const auto hires_attempt = [&]() -> Attempt { return {cell_test(picture, HIRES_CELLS, preferred, candidates), 1}; };

    Attempt found;
    bool multicolor = false;
    // Pixels doubled across but not down, in more than two colours, point to multicolour. This
    // only sets the order; the other mode is still tried if the first one fails.
    const bool multicolor_first = pairs && !in_2x2 && present > 2;
    for (int step = 0; step < 2 && !found.pass; ++step) {
        // Step 0 takes the favoured mode and step 1 the other. The loop stops once a place is
        // found, so multicolor still names the mode that passed.
        multicolor = (step == 0) == multicolor_first;
        found = multicolor ? multicolor_attempt() : hires_attempt();
    }
    // A picture may also hold one pixel for each multicolour pixel, 160 across. There are no pairs
    // to halve then, so it is tested as it is, with n = 1 and the preferred place unchanged.
    if (!found.pass && picture.w == 160 && picture.h == 200) {
        multicolor = true;
        found = {cell_test(picture, MULTICOLOR_CELLS, preferred, candidates), 1};
    }
    if (!found.pass) return std::nullopt;

    const CellPass& pass = *found.pass;
    const double n = double(found.n);
    // Matches the canvas width of the mode that passed, as pass.x is counted in that mode's
    // pixels.
    const double canvas_w = multicolor ? 160 : 320;
    // Without a border the frame is the picture itself, so the place below is simply the picture's
    // own rectangle.
    const double cx = double(framed->border ? framed->cx : 0), cy = double(framed->border ? framed->cy : 0);
    const double fw = double(framed->border ? framed->fw : picture.w), fh = double(framed->border ? framed->fh : picture.h);
    const double x = double(pass.x), y = double(pass.y);

    ScreenshotMatch match;
    // Left, top, right and bottom as fractions of the canvas, below 0 or above 1 where the border
    // reaches past it. For a 384 x 272 frame with a full screen at (32, 36) in multicolour, x is 0
    // and n is 2: left is -16 / 160 = -0.1, right is 176 / 160 = 1.1, top is -0.18 and bottom is
    // 1.18. Only the horizontal terms are divided by n, since lines are never halved.
    match.frame_place = {(x - cx / n) / canvas_w, (y - cy) / 200, (x - cx / n + fw / n) / canvas_w, (y - cy + fh) / 200};
    match.palette_id = palette->id;
    match.palette_name = palette->name;
    match.colors = palette->colors;
    // In the mode's own pixels: a 320-wide picture with pixel pairs is reported as 160. The
    // division leaves no remainder, as n is 2 only for an even width.
    match.picture_w = picture.w / found.n;
    match.picture_h = picture.h;
    // The enlargement undone by find_scale; the doubled width of multicolour pixels is not part of
    // it.
    match.scale = framed->scale;
    match.fill_color = pass.fill;
    match.format = multicolor ? Format::koala : Format::hires;
    match.multicolor = multicolor;
    match.background = multicolor ? pass.background : std::nullopt;
    match.border_color = framed->border;
    return match;
}

}  // namespace kelvorin::core
