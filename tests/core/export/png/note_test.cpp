#include "core/export/png/note.hpp"

#include "core/export/png/writer.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/export/fixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace kelvorin::core {
namespace {

using testing::fitted_conversion;

const std::string COLODORE =
    R"("palette":[[0,0,0],[255,255,255],[129,51,56],[117,206,200],[142,60,151],[86,172,77],[46,44,155],)"
    R"([237,241,113],[142,80,41],[85,56,0],[196,108,113],[74,74,74],[123,123,123],[169,255,159],)"
    R"([112,109,235],[178,178,178]])";

std::string note_json(Format format, std::size_t w, std::size_t h, OptionalColor background, Settings settings = {},
                      std::string_view view = VIEW_NATIVE) {
    return Meta::from_document(fitted_conversion(format, IndexImage(w, h), background, settings), view).to_json();
}

TEST(MetaNote, GoldenTexts) {
    Settings bordered;
    bordered.border = 5;
    Settings reserved;
    reserved.cells.reserve = 9;
    Settings band;
    band.mixed = {12, 92, Chunky::c4x4};
    band.clock = Clock::mhz48;
    band.border = 5;
    Settings logo;
    logo.ecm.mode = EcmMode::charset;
    logo.ecm.reserved = 3;
    const struct {
        std::string what, got, want;
    } cases[] = {
        {"hires without a background", note_json(Format::hires, 320, 200, std::nullopt),
         R"({"format":"hires","w":320,"h":200,"bg":null,"view":"native",)" + COLODORE + R"(,"mixed":null})"},
        {"koala without a background has background 0", note_json(Format::koala, 160, 200, std::nullopt),
         R"({"format":"koala","w":160,"h":200,"bg":0,"view":"native",)" + COLODORE + R"(,"mixed":null})"},
        {"koala with its background, reserve and border",
         note_json(Format::koala, 160, 200, 6, [&] {
             Settings s = reserved;
             s.border = 2;
             return s;
         }()),
         R"({"format":"koala","w":160,"h":200,"bg":6,"view":"native",)" + COLODORE +
             R"(,"mixed":null,"reserve":9,"border":2})"},
        {"hires keeps its border", note_json(Format::hires, 320, 200, 3, bordered, VIEW_SCREEN),
         R"({"format":"hires","w":320,"h":200,"bg":3,"view":"screen",)" + COLODORE + R"(,"mixed":null,"border":5})"},
        {"hires16 has no border and no clock choice", note_json(Format::hires16, 100, 50, std::nullopt, bordered),
         R"({"format":"hires16","w":100,"h":50,"bg":null,"view":"native",)" + COLODORE + R"(,"mixed":null})"},
        {"mixed has its band and clock, no border", note_json(Format::mixed, 320, 200, std::nullopt, band, VIEW_DISPLAY),
         R"({"format":"mixed","w":320,"h":200,"bg":null,"view":"display",)" + COLODORE +
             R"(,"mixed":{"y0":12,"y1":92,"chunky":"4x4"},"clock":"48"})"},
        {"chunky80 has its clock", note_json(Format::chunky80, 80, 50, std::nullopt),
         R"({"format":"chunky80","w":80,"h":50,"bg":null,"view":"native",)" + COLODORE +
             R"(,"mixed":null,"clock":"64"})"},
        {"hires240's clock is fixed", note_json(Format::hires240, 320, 200, std::nullopt),
         R"({"format":"hires240","w":320,"h":200,"bg":null,"view":"native",)" + COLODORE + R"(,"mixed":null})"},
        {"koalascpu keeps its border", note_json(Format::koalascpu, 160, 200, 0, bordered),
         R"({"format":"koalascpu","w":160,"h":200,"bg":0,"view":"native",)" + COLODORE +
             R"(,"mixed":null,"border":5})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // A charset-mode logo (through a fake picture, as its converter comes later) carries its
    // group last, so it opens again in that mode.
    const IndexImage logo_pixels(128, 64);
    Conversion fake = fitted_conversion(Format::ecm, logo_pixels, 0, logo,
                                    std::make_shared<testing::FakePicture>(logo_pixels, std::vector<std::uint8_t>{}, 0));
    const std::string text = Meta::from_document(fake, VIEW_NATIVE).to_json();
    EXPECT_EQ(text, R"({"format":"ecm","w":128,"h":64,"bg":0,"view":"native",)" + COLODORE +
                        R"(,"mixed":null,"ecm":{"shape":"auto","cut":0.5,"limit":64,"reduce":true,"clean":true,)"
                        R"("mode":"charset","reserved":3}})");
    const auto back = Meta::from_json(text);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->ecm);
    EXPECT_EQ(back->ecm->mode, EcmMode::charset);
}

TEST(MetaNote, LinesByFormat) {
    // Both lists set on the first two lines; each format takes the lists it has.
    Settings s;
    s.lines.bg = {2, std::nullopt};
    s.lines.border = {std::nullopt, 7};
    const struct {
        Format format;
        std::size_t w;
        bool bg, border;  // taken
    } cases[] = {
        {Format::hires, 320, false, true},  {Format::afli, 296, false, true}, {Format::koala, 160, true, true},
        {Format::fli, 148, true, true},     {Format::koalafli, 160, true, false},
        {Format::hiresfli, 320, false, false}, {Format::hires16, 320, false, false},
        {Format::koalascpu, 160, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Format(c.format).name()));
        const auto note = nlohmann::json::parse(note_json(c.format, c.w, 200, 0, s));
        if (!c.bg && !c.border) {
            EXPECT_FALSE(note.contains("lines"));
            continue;
        }
        const auto& lines = note.at("lines");
        // A taken list is written whole, one entry a line, its unset lines null.
        EXPECT_EQ(lines.at("bg").size(), c.bg ? 200u : 0u);
        EXPECT_EQ(lines.at("border").size(), c.border ? 200u : 0u);
        if (c.bg) {
            EXPECT_EQ(lines.at("bg")[0], 2);
            EXPECT_TRUE(lines.at("bg")[1].is_null());
        }
        if (c.border) {
            EXPECT_TRUE(lines.at("border")[0].is_null());
            EXPECT_EQ(lines.at("border")[1], 7);
        }
    }
    // Only a list the format doesn't take is set: no lines at all.
    Settings border_only;
    border_only.lines.border = {std::nullopt, 7};
    EXPECT_FALSE(nlohmann::json::parse(note_json(Format::koalafli, 160, 200, 0, border_only)).contains("lines"));
    // A koala picture with borders only writes an empty background list.
    const auto koala = nlohmann::json::parse(note_json(Format::koala, 160, 200, 0, border_only));
    EXPECT_EQ(koala.at("lines").at("bg"), nlohmann::json::array());
    EXPECT_EQ(koala.at("lines").at("border").size(), 200u);
}

TEST(MetaNote, PlacedSpritesBecomeThePins) {
    KoalaSprites settings;
    settings.auto_ = 12;
    settings.kinds = SpriteKinds::mc;
    settings.blend = 0.25f;
    settings.zones = {{1, 2, 3, 4}};
    settings.pins = {
        {10, 20, PinKind::automatic, std::nullopt, 5},  // where two sprites are placed
        {90, 90, PinKind::mc, 3, 8},                     // where none is: dropped
        {30, 40, PinKind::hires, 2, 0},                  // a pin without an id yet
    };
    const std::vector<Pin> placed{
        {10, 20, PinKind::mc, 4, 0},
        {10, 20, PinKind::hires, 1, 0},
        {30, 40, PinKind::hires, 2, 0},
        {50, 60, PinKind::mc, 7, 0},
    };
    const KoalaSprites out = pin_placed_sprites(settings, placed, 11, 12);
    const std::vector<Pin> want{
        {10, 20, PinKind::mc, 4, 5},     // the first at the pin's place keeps its id
        {10, 20, PinKind::hires, 1, 6},  // the second gets a fresh one, after the largest kept
        {30, 40, PinKind::hires, 2, 7},
        {50, 60, PinKind::mc, 7, 8},
    };
    EXPECT_EQ(out.pins, want);
    EXPECT_EQ(out.d025, 11);
    EXPECT_EQ(out.d026, 12);
    KoalaSprites rest = out;
    rest.pins = settings.pins;
    rest.d025 = settings.d025;
    rest.d026 = settings.d026;
    EXPECT_EQ(rest, settings);  // every other member as the settings have it

    // No placed sprite: no pins. Ids the placed sprites bring with them are not theirs to keep.
    EXPECT_TRUE(pin_placed_sprites(settings, {}, 0, 1).pins.empty());
    const std::vector<Pin> with_ids{{70, 80, PinKind::mc, 1, 42}};
    EXPECT_EQ(pin_placed_sprites(KoalaSprites{}, with_ids, 0, 1).pins[0].id, 1u);
}

TEST(MetaNote, APictureWithoutSpritesOrRolesHasNone) {
    const PlacedPins none = ks_with_placed_pins(fitted_conversion(Format::koala, IndexImage(160, 200), 0));
    EXPECT_FALSE(none.ks);
    EXPECT_FALSE(none.sheet);
    const auto note = nlohmann::json::parse(note_json(Format::sprites, 96, 42, 0));
    EXPECT_FALSE(note.contains("ks"));
    EXPECT_FALSE(note.contains("sheet"));
}

// A PNG's chunks put together by hand: the signature, IHDR, the given chunks, IDAT and IEND.
std::vector<std::uint8_t> png_of(const std::vector<std::vector<std::uint8_t>>& middle, bool end = true) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto add = [&out](const std::vector<std::uint8_t>& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
    const std::vector<std::uint8_t> ihdr{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
    add(png_chunk("IHDR", ihdr));
    for (const auto& chunk : middle) add(chunk);
    add(png_chunk("IDAT", std::vector<std::uint8_t>{0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01}));
    if (end) add(png_chunk("IEND", {}));
    return out;
}

std::vector<std::uint8_t> text_chunk(std::string_view keyword, std::string_view text) {
    std::vector<std::uint8_t> data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.begin(), text.end());
    return png_chunk("tEXt", data);
}

const std::string SMALL_PALETTE = R"("palette":[[0,0,0],[1,1,1],[2,2,2],[3,3,3],[4,4,4],[5,5,5],[6,6,6],[7,7,7],)"
                                  R"([8,8,8],[9,9,9],[10,10,10],[11,11,11],[12,12,12],[13,13,13],[14,14,14],)"
                                  R"([255,255,255]])";
const std::string GOOD = R"({"format":"koala","w":160,"h":200,"bg":6,"view":"screen",)" + SMALL_PALETTE +
                         R"(,"mixed":null,"ks":{"pins":[{"x":1,"y":2}]},"lines":{"bg":[null,3],"border":[]}})";

Meta good_meta() {
    Meta m;
    m.format = Format::koala;
    m.w = 160;
    m.h = 200;
    m.bg = 6;
    m.view = "screen";
    for (std::size_t i = 0; i < 15; ++i) m.palette[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    m.palette[15] = {255, 255, 255};
    m.ks = KoalaSprites{};
    Pin pin;
    pin.x = 1;
    pin.y = 2;
    m.ks->pins = {pin};
    m.lines = LineColors{{std::nullopt, 3}, {}};
    return m;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The PNGs of the note table, each with what Meta::parse must give.
struct NoteCase {
    std::string what;
    std::vector<std::uint8_t> png;
    std::optional<Meta> want;
};

std::vector<NoteCase> note_cases() {
    const Meta good = good_meta();
    Meta full = good;
    full.clock = Clock::mhz48;
    full.reserve = 9;
    full.border = 20;  // read as written: what it means is the opener's
    full.at = std::array<std::uint64_t, 2>{7, 8};
    full.mixed = Mixed{1, 2, Chunky::c2x1};
    const std::string array_form =
        R"(["koala",160,200,6,"screen",)" + SMALL_PALETTE.substr(10) +
        R"(,{"y0":1,"y1":2,"chunky":"2x1"},"48",{"pins":[{"x":1,"y":2}]},null,9,null,[7,8],{"bg":[null,3],"border":[]},20])";
    std::vector<NoteCase> out{
        {"the note", png_of({text_chunk("Kelvorin", GOOD)}), good},
        {"an unknown key with any value", png_of({text_chunk("Kelvorin", replaced(GOOD, "{\"format\"", R"({"x":{"a":[1,{"b":null}],"c":"d"},"format")"))}), good},
        {"no palette", png_of({text_chunk("Kelvorin", replaced(GOOD, SMALL_PALETTE + ",", ""))}), std::nullopt},
        {"no view", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("view":"screen",)", ""))}), std::nullopt},
        {"null w", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("w":160)", R"("w":null)"))}), std::nullopt},
        {"the optional keys null", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("bg":6)", R"("bg":null,"clock":null,"at":null)"))}),
         [&] { Meta m = good; m.bg.reset(); return m; }()},
        {"a key given twice", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("h":200)", R"("h":200,"h":200)"))}), std::nullopt},
        {"a sub-record's key given twice", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("y":2)", R"("y":2,"y":3)"))}), std::nullopt},
        {"a pin without y", png_of({text_chunk("Kelvorin", replaced(GOOD, R"(,"y":2)", ""))}), std::nullopt},
        {"a negative width", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("w":160)", R"("w":-160)"))}), std::nullopt},
        {"a fractional width", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("w":160)", R"("w":160.0)"))}), std::nullopt},
        {"a colour above 255", png_of({text_chunk("Kelvorin", replaced(GOOD, "[255,255,255]", "[256,255,255]"))}), std::nullopt},
        {"15 palette colours", png_of({text_chunk("Kelvorin", replaced(GOOD, ",[255,255,255]", ""))}), std::nullopt},
        {"a colour of four numbers", png_of({text_chunk("Kelvorin", replaced(GOOD, "[255,255,255]", "[255,255,255,0]"))}), std::nullopt},
        {"a background above 255", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("bg":6)", R"("bg":300)"))}), std::nullopt},
        {"an unknown format", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("koala")", R"("koala64")"))}), std::nullopt},
        {"an unknown chunky", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("mixed":null)", R"("mixed":{"chunky":"3x3"})"))}), std::nullopt},
        {"an unknown sprite kind", png_of({text_chunk("Kelvorin", replaced(GOOD, R"({"pins")", R"({"kinds":"big","pins")"))}), std::nullopt},
        {"an unknown pin kind", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("y":2)", R"("y":2,"kind":"x")"))}), std::nullopt},
        {"an unknown clock", png_of({text_chunk("Kelvorin", replaced(GOOD, R"("mixed":null)", R"("mixed":null,"clock":"32")"))}), std::nullopt},
        {"a trailing line feed", png_of({text_chunk("Kelvorin", " \t\r\n" + GOOD + "\n")}), good},
        {"a trailing character", png_of({text_chunk("Kelvorin", GOOD + "x")}), std::nullopt},
        {"a second value", png_of({text_chunk("Kelvorin", GOOD + " {}")}), std::nullopt},
        {"a trailing zero byte", png_of({text_chunk("Kelvorin", GOOD + std::string(1, '\0'))}), std::nullopt},
        {"the array form", png_of({text_chunk("Kelvorin", array_form)}), full},
        {"the array form one short", png_of({text_chunk("Kelvorin", replaced(array_form, ",20]", "]"))}), std::nullopt},
        {"the array form with ecm", png_of({text_chunk("Kelvorin", replaced(array_form, ",20]", ",20,null]"))}), std::nullopt},
        {"neither object nor array", png_of({text_chunk("Kelvorin", R"("koala")")}), std::nullopt},
        {"10,000 nested arrays", png_of({text_chunk("Kelvorin", replaced(GOOD, "{\"format\"", R"({"x":)" + nested_arrays(10000) + R"(,"format")"))}), std::nullopt},
        {"10,000 nested arrays alone", png_of({text_chunk("Kelvorin", nested_arrays(10000))}), std::nullopt},
        {"a longer keyword, then the note", png_of({text_chunk("Kelvorin2", "{}"), text_chunk("Kelvorinx", GOOD), text_chunk("Kelvorin", GOOD)}), good},
        {"another keyword alone", png_of({text_chunk("Comment", GOOD)}), std::nullopt},
        {"the keyword without its zero byte", png_of({png_chunk("tEXt", std::vector<std::uint8_t>(GOOD.begin(), GOOD.end()))}), std::nullopt},
        {"the first note counts", png_of({text_chunk("Kelvorin", GOOD), text_chunk("Kelvorin", "{}")}), good},
        {"a damaged first note hides the second", png_of({text_chunk("Kelvorin", "{}"), text_chunk("Kelvorin", GOOD)}), std::nullopt},
        {"a note after IEND", [&] {
             auto png = png_of({});
             const auto note = text_chunk("Kelvorin", GOOD);
             png.insert(png.end(), note.begin(), note.end());
             return png;
         }(), std::nullopt},
        {"a chunk running past the end", [&] {
             auto png = png_of({png_chunk("zTXt", std::vector<std::uint8_t>(4)), text_chunk("Kelvorin", GOOD)});
             png[33 + 3] = 0xff;  // the zTXt chunk's length
             return png;
         }(), std::nullopt},
        {"a chunk length of 2^32 - 1", [&] {
             auto png = png_of({png_chunk("zTXt", {}), text_chunk("Kelvorin", GOOD)});
             std::fill_n(png.begin() + 33, 4, 0xff);
             return png;
         }(), std::nullopt},
        {"CRCs are not checked", [&] {
             auto png = png_of({text_chunk("Kelvorin", GOOD)});
             png[33 + 8 + 9 + GOOD.size()] ^= 0xff;  // the note chunk's CRC
             return png;
         }(), good},
    };
    // Only the signature and most of a chunk header: too short to hold a note.
    out.push_back({"19 bytes", std::vector<std::uint8_t>(out[0].png.begin(), out[0].png.begin() + 19), std::nullopt});
    return out;
}

TEST(MetaNote, ParseTable) {
    for (const NoteCase& c : note_cases()) EXPECT_EQ(Meta::parse(c.png), c.want) << c.what;
}

// Every note PNG cut at every chunk boundary, and a byte either side of it: a note only when the
// cut leaves the note chunk's data whole, and never a crash.
TEST(HostileNote, NotesCutAtEveryChunkBoundary) {
    for (const NoteCase& c : note_cases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 8; at + 8 <= c.png.size();) {
            const std::size_t length = testing::big_endian(c.png, at);
            for (const std::size_t boundary : {at, at + 8, at + 8 + std::min<std::size_t>(length, c.png.size())})
                for (const std::size_t cut : {boundary - 1, boundary, boundary + 1})
                    if (cut <= c.png.size()) cuts.push_back(cut);
            if (length > c.png.size()) break;
            at += 12 + length;
        }
        for (const std::size_t cut : cuts) {
            const std::span<const std::uint8_t> part(c.png.data(), cut);
            const auto note = Meta::parse(part);
            if (note) {
                EXPECT_EQ(note, c.want) << "cut at " << cut;
            }
        }
    }
}

TEST(MetaNote, JsonRoundTrip) {
    Meta m = good_meta();
    m.clock = Clock::mhz64;
    m.sheet = SpriteSheet{};
    m.chars = Chars{};
    m.chars->colors[1] = 4;
    m.reserve = 2;
    m.at = std::array<std::uint64_t, 2>{32, 35};
    m.border = 14;
    m.ecm = Ecm{};
    m.mixed = Mixed{};
    EXPECT_EQ(Meta::from_json(m.to_json()), m);
    EXPECT_EQ(Meta::from_json(GOOD), good_meta());
}

}  // namespace
}  // namespace kelvorin::core
