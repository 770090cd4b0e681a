/*
 * Exercises the commands that open a picture, from bytes or from a path, and checks the reply's
 * note, settings, history and source. Tests on the fixture share one App over a temporary data
 * folder and run without a working converter; the tests that compare rendered pixels build their
 * own App with the default pipeline. Commands run by name, and what they leave behind is read back
 * through the "state" command or the App's locked document and carried pair. Order matters inside
 * a test: a refused open is checked against whatever the earlier opens left. The helpers build
 * small pictures and C64 files in memory, so no sample files are needed.
 */
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/open_file.hpp"
#include "api/recovery.hpp"

#include "core/export/elements/spd.hpp"
#include "core/export/files.hpp"
#include "core/json/reader.hpp"
#include "tests/api/test_pictures.hpp"

#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using testing::few_colors;
using testing::noise;
using testing::png_of;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// The refusal for bytes that no decoder recognizes. A file that is recognized but broken gets
// another message, as the shortened PNG further down shows.
std::string unreadable(std::string_view name) {
    return fmt::format(
        "{} isn't a picture Kelvorin can read (PNG, JPEG, GIF, BMP, WebP, TIFF, TGA, or a C64 picture file).", name);
}

// Expected when a source of other proportions arrives under a free placement, for example 100 ×
// 200 after 320 × 200. With equal proportions the note is null.
constexpr std::string_view SHAPE_NOTE =
    "The new source has another shape: its free placement kept its center and height, and its width follows the "
    "new shape.";

// GoogleTest constructs a new fixture for each test, so no document, preset or autosave copy
// passes from one test to the next. The members depend on their order: `data` is made from
// `folder`, and `app` from `data`. They are destroyed in reverse, so the App is gone before the
// folder object it works in.
struct Opening : ::testing::Test {
    core::testing::TempFolder folder;
    fs::path data{folder.path()};
    App app{unavailable_pipeline(), data};


    // Refusals come back as text in `failure` and successes in `json`, so a test should check ok()
    // before it reads the reply. Commands that take no bytes leave `body` empty.
    CommandReply run(std::string_view name, const json::Value& args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, args, body);
    }
    // Stands for a paste or a drop: the command gets bytes and no path. Without a "name" in `args`
    // the picture is called "pasted".
    CommandReply open_bytes(const std::vector<std::uint8_t>& bytes, json::Value args = json::Value::object()) {
        return run("open_file_bytes", args, bytes);
    }
    json::Value state() { return run("state", json::Value::object()).json; }
    // Sends the complete settings back with the change made in them, so whatever `change` leaves
    // alone keeps its current value. The ASSERT returns from this helper alone: the calling test
    // is marked as failed but runs on.
    void set_settings(const std::function<void(json::Value&)>& change) {
        json::Value s = state()["settings"];
        change(s);
        ASSERT_TRUE(run("set_settings", {{"settings", s}}).ok());
    }
    // The stream is a temporary, closed at the end of its statement, so the bytes are flushed
    // before the path is handed to a command. Binary mode keeps them unaltered.
    fs::path write(std::string_view name, std::span<const std::uint8_t> bytes) {
        const fs::path path = data / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The App already exists when a test calls this, so the preset tests also rely on the presets
    // being read after construction, no later than when a picture is opened.
    void write_presets(std::string_view text) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        write("presets.json", bytes);
    }
};

TEST_F(Opening, APastedPhotographOpensWithOnlyTheOpenedSentence) {
    auto opened = open_bytes(png_of(noise(320, 200)));
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened pasted (320 × 200).");
    EXPECT_EQ(opened.json["to_frame"], true);
    EXPECT_EQ(opened.json["source"]["name"], "pasted");
    EXPECT_EQ(opened.json["dirty"], false);
    EXPECT_EQ(opened.json["history"], json::Value::array());
    EXPECT_EQ(opened.json["settings"]["format"], "koala");
    EXPECT_EQ(opened.json["settings"]["frame"]["filter"], "lanczos");
    // Nothing was adjusted, so nothing is carried to the next picture.
    EXPECT_FALSE(*app.lock_carried());

    // "unsaved" makes the new document dirty from the start, although it has no edits. The reply
    // and the later state must agree on it.
    auto named = open_bytes(png_of(noise(320, 200, 2)), {{"name", "photo.png"}, {"unsaved", true}});
    EXPECT_EQ(named.json["note"], "Opened photo.png (320 × 200).");
    EXPECT_EQ(named.json["dirty"], true);
    EXPECT_TRUE(state()["dirty"].get<bool>());
}

TEST_F(Opening, SmallFewColourPicturesAreFramedAsPixelArt) {
    struct Case {
        std::uint32_t w, h, colors;
        bool pixel_art;
    };
    // The first case sits exactly on the limit, 16 × 16 = 256, so the limit itself is included.
    // The last has 40 × 30 = 1200 pixels and is well past it.
    const Case cases[] = {
        {16, 16, 10, true},     // at most 256 pixels: pixel art though no pixel repeats
        {1600, 800, 8, false},  // more than four koala canvases across
        {40, 30, 64, false},    // neither repeating nor at most 256 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {}", c.w, c.h));
        auto opened = open_bytes(png_of(few_colors(c.w, c.h, c.colors)));
        ASSERT_TRUE(opened.ok()) << *opened.failure;
        const json::Value& frame = opened.json["settings"]["frame"];
        if (c.pixel_art) {
            EXPECT_EQ(opened.json["note"], fmt::format("Opened pasted ({} × {}). Looks like pixel art: framed to fit, "
                                                       "scaled by majority, no dither.",
                                                       c.w, c.h));
            EXPECT_EQ(frame["filter"], "majority");
            EXPECT_EQ(frame["mode"], "fit");
        } else {
            EXPECT_EQ(frame["filter"], "lanczos");
        }
    }
}

TEST_F(Opening, FreeSizeFormatsTakeTheirSizeFromThePicture) {
    set_settings([](json::Value& s) {
        s["format"] = "mcchars";
        s["frame"]["aspect"] = "pal";
    });
    auto opened = open_bytes(png_of(noise(300, 180)));
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    // 300 source pixels make 150 wide pixels, rounded up to whole characters of 4 × 8: 150 / 4 =
    // 37.5 gives 38 × 4 = 152, and 180 / 8 = 22.5 gives 23 × 8 = 184.
    EXPECT_EQ(opened.json["settings"]["w"], 152);
    EXPECT_EQ(opened.json["settings"]["h"], 184);
    // Sizing from the picture also replaces the PAL aspect set above with square pixels, which is
    // what the carried pair has to undo later.
    EXPECT_EQ(opened.json["settings"]["frame"]["mode"], "fit");
    EXPECT_EQ(opened.json["settings"]["frame"]["aspect"], "square");
    EXPECT_EQ(opened.json["note"],
              "Opened pasted (300 × 180). Sized from the picture: 152 × 184, each wide pixel two source pixels across.");
    // The size and aspect were the picture's doing: `new` takes the user's aspect back.
    ASSERT_TRUE(*app.lock_carried());
    // `new` uses the carried pair up: it restores the aspect, says so in its note and leaves
    // nothing for a later picture.
    auto fresh = run("new", {{"format", "koala"}});
    EXPECT_EQ(fresh.json["note"], "Kept from the last picture: its pixel aspect (PAL).");
    EXPECT_EQ(fresh.json["settings"]["frame"]["aspect"], "pal");
    EXPECT_FALSE(*app.lock_carried());

    // A sprite sheet 200 pixels wide is too wide to size from (100 wide pixels): the pixel-art test decides.
    set_settings([](json::Value& s) { s["format"] = "sprites"; });
    // Here the PAL aspect survives, because the sheet isn't sized from the picture; the note then
    // reports it as kept.
    auto wide = open_bytes(png_of(few_colors(200, 20, 4, 4)));
    ASSERT_TRUE(wide.ok()) << *wide.failure;
    EXPECT_EQ(wide.json["note"],
              "Opened pasted (200 × 20). Looks like pixel art: framed to fit, scaled by majority, no dither. Kept from "
              "the last picture: its pixel aspect (PAL).");
}

TEST_F(Opening, TheExtensionTellsAC64PictureFile) {
    const std::vector<std::uint8_t> photo = png_of(noise(8, 8));
    std::vector<std::uint8_t> exported = photo;
    using namespace std::string_view_literals;
    // The `sv` suffix takes the length from the literal. Converted from a plain character pointer,
    // the text would end at its first zero byte and be empty.
    const std::string_view note = "\x00\x00\x00\x10tEXtKelvorin"sv;
    // A PNG begins with an 8-byte signature and a 25-byte IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum), so offset 33 is where the next chunk starts. These bytes are just passed to
    // is_c64_picture_file and aren't decoded as a picture here.
    exported.insert(exported.begin() + 33, note.begin(), note.end());
    struct Case {
        std::string name;
        const std::vector<std::uint8_t>* bytes;
        bool c64;
    };
    // Letter case is ignored and the part after the last dot counts, so "a.b.s" has the extension
    // "s". For a PNG the name alone isn't enough: "photo.png" lacks the note, and "exported.jpg"
    // has the note but the wrong extension; "exported.PNG" has both.
    const Case cases[] = {
        {"PICTURE.KOA", &photo, true},
        {"picture.koa", &photo, true},
        {"koa", &photo, true},  // no ".": the whole name is the extension
        {"x.Mpic", &photo, true},
        {"a.b.s", &photo, true},
        {"picture.", &photo, false},
        {"picture.koala", &photo, false},
        {"photo.png", &photo, false},
        {"exported.PNG", &exported, true},
        {"exported.jpg", &exported, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_c64_picture_file(c.name, *c.bytes), c.c64);
    }
    // Through the command: a C64 picture file goes to the file reader, an ordinary picture opens
    // whatever its name.
    const auto as_file = open_bytes(photo, {{"name", "PICTURE.KOA"}});
    ASSERT_TRUE(as_file.ok()) << *as_file.failure;
    EXPECT_EQ(as_file.json["note"], "Opened PICTURE.KOA (PNG, 8 × 8). A 8 × 8 picture: opened as hires-16.");
    // 8 × 8 is 64 pixels, under the 256-pixel limit, so even this noise is framed as pixel art.
    EXPECT_EQ(open_bytes(photo, {{"name", "picture."}}).json["note"], "Opened picture. (8 × 8). Looks like pixel art: "
                                                                       "framed to fit, scaled by majority, no dither.");
}

TEST_F(Opening, KeepReplacesTheSourceButNeverWithAC64File) {
    ASSERT_TRUE(open_bytes(png_of(noise(320, 200))).ok());
    // The whole state is compared afterwards, so a refusal that touched the history, the settings
    // or the source name would show.
    const json::Value before = state();
    // Without reading the bytes as a picture: they are a perfectly good PNG.
    auto refused = open_bytes(png_of(noise(16, 16)), {{"name", "game.prg"}, {"keep", true}});
    EXPECT_EQ(*refused.failure,
              "game.prg is a C64 picture file: open it as a picture of its own (File ▸ Open picture), not as the "
              "source of this one.");
    EXPECT_EQ(state(), before);

    // With "keep" the document stays and the replacement becomes a history step that can be
    // undone, unlike a plain open, whose history is empty.
    auto same = open_bytes(png_of(noise(320, 200, 5)), {{"name", "other.png"}, {"keep", true}});
    ASSERT_TRUE(same.ok()) << *same.failure;
    EXPECT_EQ(same.json["note"], "Replaced the source with other.png (320 × 200).");
    EXPECT_EQ(same.json["to_frame"], true);
    EXPECT_EQ(same.json["history"], parse(R"([{"done":true,"label":"Replace source"}])"));
    EXPECT_EQ(same.json["source"]["name"], "other.png");
}

// A pipe would hold the command (and the document) until some writer came; an endless device would
// fill the memory. Both are refused at once.
TEST_F(Opening, APipeOrAnEndlessDeviceIsRefusedAtOnce) {
    const std::string fifo = (data / "pipe.png").string();
    // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
    // wait on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        const std::string name = fs::path(path).filename().string();
        // The two commands word the same refusal differently: open_file puts the file's name in
        // front, open_source gives the bare reason.
        EXPECT_EQ(run("open_file", {{"path", path}}).failure, fmt::format("Couldn't read {}: it isn't a regular file", name));
        EXPECT_EQ(run("open_source", {{"path", path}}).failure, "it isn't a regular file");
    }
    // Catches a refusal that is slow. A command that really waited for a writer would hang above
    // and not reach this check.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(state()["source"], nullptr);
}

// A Koala Painter file of a known picture: the left half colour 1, the right half the background 6.
std::vector<std::uint8_t> koala_file() {
    // Koala's layout without the load address: 8,000 bytes of bitmap, 1,000 of screen colors,
    // 1,000 of color RAM and one background byte, together 10,001. Color RAM stays zero because no
    // pixel below uses it.
    std::vector<std::uint8_t> data(10'001, 0);
    for (std::size_t cell = 0; cell < 1'000; ++cell) {
        const bool left = cell % 40 < 20;
        // 0x55 is the bit pairs 01 01 01 01, four pixels that take the upper half of the cell's
        // screen byte: 0x10 gives color 1. The pairs 00 of the right half show the background.
        for (std::size_t row = 0; row < 8; ++row) data[cell * 8 + row] = left ? 0x55 : 0x00;
        data[8'000 + cell] = 0x10;
    }
    data.back() = 6;
    return core::write_multicolor_standard_file(*core::StandardFile::by_id("koala"), data, 0);
}

TEST_F(Opening, AC64PictureFileBecomesADocumentOfItsOwn) {
    ASSERT_TRUE(open_bytes(png_of(noise(320, 200))).ok());
    const fs::path path = write("PIC.KOA", koala_file());
    auto opened = run("open_file", {{"path", path.string()}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened PIC.KOA (Koala Painter, 160 × 200).");
    EXPECT_EQ(opened.json["opened_as"], "Koala Painter");
    EXPECT_EQ(opened.json["imported"]["name"], "PIC.KOA");
    EXPECT_EQ(opened.json["imported"]["path"], path.string());
    EXPECT_EQ(opened.json["history"], json::Value::array());
    EXPECT_EQ(opened.json["settings"]["format"], "koala");
    EXPECT_EQ(opened.json["settings"]["cells"]["bg"], 6);
    {
        // The lock ends with this block. Held any longer, it could block the commands below, which
        // need the document too.
        auto doc = app.lock_document();
        ASSERT_TRUE(doc->imported);
        EXPECT_EQ(doc->imported->path, path.string());
        // Every pixel is the file's own, held as a hand edit.
        ASSERT_EQ(doc->edits.data.size(), 160u * 200u);
        // Index 0 is the first pixel of the top row, in the left half, and 159 the last pixel of
        // that same row, in the right half. Together they show that the colors weren't swapped or
        // mirrored.
        EXPECT_EQ(doc->edits.data[0], 1);
        EXPECT_EQ(doc->edits.data[159], 6);
        EXPECT_TRUE(std::ranges::none_of(doc->edits.data, [](std::uint8_t p) { return p == 0xFF; }));
    }
    EXPECT_TRUE(*app.lock_carried());

    // Dropped, it has no path.
    auto dropped = open_bytes(koala_file(), {{"name", "pic.koa"}});
    ASSERT_TRUE(dropped.ok()) << *dropped.failure;
    EXPECT_EQ(dropped.json["imported"]["path"], nullptr);

    EXPECT_EQ(*open_bytes(koala_file(), {{"name", "pic.koa"}, {"keep", true}}).failure,
              "pic.koa is a C64 picture file: open it as a picture of its own (File ▸ Open picture), not as the "
              "source of this one.");
}

// Other programs name the standard files their own way (GIMP's Interpaint files are .ip64m and
// .ip64h): a file whose load address and size are a standard file's opens as one whatever its name.
TEST_F(Opening, AStandardFileOpensWhateverItsName) {
    const std::vector<std::uint8_t> koala = koala_file();
    const std::vector<std::uint8_t> ipt = [&] {
        std::vector<std::uint8_t> file = koala;
        // The load address is stored low byte first, so this is its high byte. The picture data
        // behind it is the same as in `koala`.
        file[1] = 0x40;  // Koala's layout at $4000
        return file;
    }();
    // Hires needs no color RAM and no background byte: 8,000 bytes of bitmap and 1,000 of screen
    // colors make the 9,000.
    const auto iph = core::write_hires_standard_file(*core::StandardFile::by_id("iph"),
                                                     std::vector<std::uint8_t>(9'000, 0x21), 0);
    const std::vector<std::uint8_t> photo = png_of(noise(8, 8));
    struct Case {
        std::string name;
        const std::vector<std::uint8_t>* bytes;
        bool c64;
    };
    // A known extension is enough even over an ordinary PNG, and a known load address and size are
    // enough under any of these names. The last case has neither and stays an ordinary picture.
    const Case cases[] = {
        {"pic.ip64m", &ipt, true},   {"pic.IP64H", &iph, true}, {"pic.ip64m", &photo, true},  // by its name
        {"pic.c64", &koala, true},   {"pic.", &koala, true},    {"PIC", &iph, true},          // by its content
        {"pic.c64", &photo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_c64_picture_file(c.name, *c.bytes), c.c64);
    }
    // Being sent to the file reader isn't enough: it must also pick the right layout. `ipt` and
    // `koala` differ in one byte, the high byte of the address, and still have to be read as two
    // different formats.
    for (const auto& [name, bytes, read_as] : {std::tuple{"pic.ip64m", &ipt, "Interpaint multicolor"},
                                               std::tuple{"pic.ip64h", &iph, "Interpaint hires"},
                                               std::tuple{"pic.c64", &koala, "Koala Painter"}}) {
        SCOPED_TRACE(name);
        const auto opened = open_bytes(*bytes, {{"name", name}});
        ASSERT_TRUE(opened.ok()) << *opened.failure;
        EXPECT_EQ(opened.json["opened_as"], read_as);
    }
}

TEST_F(Opening, SuperCpuDataOpensAsItsPicture) {
    // The bytes are all zero, so there is no content to recognize: the length of 18,000 and the
    // name are all the reader can go by.
    const auto opened = open_bytes(std::vector<std::uint8_t>(18'000, 0), {{"name", "pic.bin"}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["opened_as"], "SuperCPU multicolor data (.bin)");
    EXPECT_EQ(state()["settings"]["format"], "koalascpu");
}

TEST_F(Opening, ASpritePadFileOpensAsASpriteSheet) {
    // Two sprites, written by our own SpritePad writer.
    const std::vector<std::uint8_t> blocks(2 * 64, 0x1B), colors{3, 4};
    const auto spd = core::write_spd(blocks, colors, {0, 1, 2});
    ASSERT_TRUE(spd) << spd.error().display();
    const auto opened = open_bytes(*spd, {{"name", "ships.spd"}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(state()["settings"]["format"], "sprites");
}

TEST_F(Opening, AC64FileThatFailsLeavesTheDocumentAsItWas) {
    ASSERT_TRUE(open_bytes(png_of(noise(320, 200))).ok());
    // Replacing the source first puts a step in the history, so the comparison at the end also
    // notices a failed open that clears or extends it.
    ASSERT_TRUE(open_bytes(png_of(noise(320, 200, 3)), {{"name", "b.png"}, {"keep", true}}).ok());
    const json::Value before = state();
    std::vector<std::uint8_t> program(100, 0);
    // Low byte first this is $0801, where BASIC programs load on a C64; the refusal for a program
    // is expected instead of the one for an unknown file.
    program[0] = 0x01;
    program[1] = 0x08;
    EXPECT_EQ(*open_bytes(program, {{"name", "game.prg"}}).failure,
              "Couldn't open game.prg. This is a C64 program: Kelvorin opens picture files (Koala, Art Studio, "
              "Doodle…, .bin data, PNG), not programs. For one Kelvorin made, open the picture's project, PNG or "
              "data instead.");
    // 56 is the length of the expected beginning, up to and including the parenthesis. What
    // follows in the message isn't checked here.
    EXPECT_EQ(open_bytes(std::vector<std::uint8_t>(12'345, 1), {{"name", "x.bin"}}).failure.value().substr(0, 56),
              "Couldn't open x.bin. Not a picture file Kelvorin knows (");
    EXPECT_EQ(state(), before);
}

TEST_F(Opening, OpenFileReadsThePathAndExplainsWhatItCannot) {
    const fs::path photo = write("Photo.png", png_of(noise(320, 200)));
    auto opened = run("open_file", {{"path", photo.string()}});
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened Photo.png (320 × 200).");
    EXPECT_EQ(opened.json["source"]["name"], "Photo.png");

    fs::remove(photo);
    EXPECT_EQ(*run("open_file", {{"path", photo.string()}}).failure, "Photo.png isn't there any more (moved or deleted?).");
    // A directory exists but can't be read as a file. The text and its number 21 are what Linux
    // reports for that.
    EXPECT_EQ(*run("open_file", {{"path", data.string()}}).failure,
              fmt::format("Couldn't read {}: Is a directory (os error 21)", data.filename().string()));

    const std::string text = "just some words";
    const fs::path notes = write("notes.txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(*run("open_file", {{"path", notes.string()}}).failure, unreadable("notes.txt"));
    // A damaged PNG is no unsupported picture: its decoder's reason, without the repeated lead-in.
    std::vector<std::uint8_t> cut = png_of(noise(64, 64));
    // 60 bytes keep the signature and the header, which end at byte 33, so the file is still
    // recognized as a PNG and the failure comes from its decoder.
    cut.resize(60);
    const auto damaged = open_bytes(cut, {{"name", "cut.png"}});
    EXPECT_TRUE(damaged.failure->starts_with("Couldn't read cut.png: damaged PNG: ")) << *damaged.failure;
    // Argument types are checked before anything else.
    EXPECT_EQ(*run("open_file", {{"path", photo.string()}, {"keep", 1}}).failure,
              "keep: invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(*open_bytes(png_of(noise(4, 4)), {{"name", 3}}).failure,
              "name: invalid type: integer `3`, expected a string");
    // After all these failures the document is still the one from the single open that succeeded.
    EXPECT_EQ(state()["source"]["name"], "Photo.png");
}

TEST_F(Opening, OpenSourceSaysWhenTheShapeChanged) {
    ASSERT_TRUE(open_bytes(png_of(noise(320, 200))).ok());
    // A free placement, so the shape of the next source matters.
    set_settings([](json::Value& s) { s["frame"]["place"] = parse("[0.1, 0.1, 0.9, 0.9]"); });
    const fs::path same = write("same.png", png_of(noise(320, 200, 3)));
    auto kept = run("open_source", {{"path", same.string()}});
    ASSERT_TRUE(kept.ok()) << *kept.failure;
    // The shape is unchanged, so there is nothing to say. Unlike open_file_bytes with "keep", the
    // reply has no "to_frame" at all.
    EXPECT_EQ(kept.json["note"], nullptr);
    EXPECT_FALSE(kept.json.contains("to_frame"));

    // From 320 × 200 to 100 × 200 the proportions go from 8:5 to 1:2, so the free placement can't
    // keep its width.
    auto taller = run("open_source_bytes", {{"name", "tall"}}, png_of(noise(100, 200)));
    ASSERT_TRUE(taller.ok()) << *taller.failure;
    EXPECT_EQ(taller.json["note"], SHAPE_NOTE);
    EXPECT_EQ(taller.json["source"]["name"], "tall");
    // The history label tells this command from "keep", which records "Replace source".
    EXPECT_EQ(taller.json["history"].back()["label"], "Open source");

    EXPECT_TRUE(run("open_source_bytes", json::Value::object(), png_of(noise(4, 4))).ok());
    EXPECT_EQ(state()["source"]["name"], "pasted");
    // No extension rule here: the bytes are a picture, whatever the name.
    EXPECT_TRUE(run("open_source_bytes", {{"name", "x.koa"}}, png_of(noise(4, 4))).ok());
    const std::string text = "words";
    const auto refused = run("open_source_bytes", json::Value::object(),
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(*refused.failure, "couldn't read the picture: The image format could not be determined");
    // open_source passes the system's own error text on, where open_file says that the file isn't
    // there any more.
    EXPECT_TRUE(run("open_source", {{"path", (data / "gone.png").string()}}).failure->starts_with("No such file"));
}

TEST_F(Opening, ReplacingTheSourceLeavesTheCarriedPairOfTheFirstOpen) {
    set_settings([](json::Value& s) { s["format"] = "hireschars"; });
    ASSERT_TRUE(open_bytes(png_of(noise(100, 60))).ok());
    // `auto` copies the value out and the lock is released at the end of the statement. That keeps
    // the old pair for comparison and leaves the next command free to take the lock.
    const auto first = *app.lock_carried();
    ASSERT_TRUE(first);
    // 100 pixels are rounded up to whole 8-pixel characters: 100 / 8 = 12.5 gives 13 × 8 = 104.
    EXPECT_EQ(first->baseline.format_size.w, 104u);
    // 40 × 40 already fits whole characters, so sizing anew from this picture would give 40. The
    // baseline compared below must still hold 104.
    ASSERT_TRUE(open_bytes(png_of(noise(40, 40)), {{"keep", true}}).ok());
    const auto after = *app.lock_carried();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->kept, first->kept);
    EXPECT_EQ(after->baseline, first->baseline);
    // A failed open leaves it too.
    EXPECT_FALSE(open_bytes({1, 2, 3}).ok());
    EXPECT_TRUE(*app.lock_carried());
}

TEST_F(Opening, ANewPictureDeletesTheAutosaveCopyOfTheOldOne) {
    // "unsaved" makes the document dirty, so that autosave has something to write.
    ASSERT_TRUE(open_bytes(png_of(noise(32, 20)), {{"unsaved", true}}).ok());
    ASSERT_EQ(run("autosave", json::Value::object()).json, parse(R"({"saved": true})"));
    const fs::path copy = recovery_project_path(app);
    ASSERT_TRUE(fs::exists(copy));
    // Replacing the source keeps the document, and its copy.
    ASSERT_TRUE(open_bytes(png_of(noise(32, 20, 2)), {{"keep", true}}).ok());
    EXPECT_TRUE(fs::exists(copy));
    // A failed open changes nothing.
    EXPECT_FALSE(open_bytes({1, 2, 3}).ok());
    EXPECT_TRUE(fs::exists(copy));
    // This open has no "keep", so the document the copy belonged to is gone and its copy must go
    // with it.
    ASSERT_TRUE(open_bytes(png_of(noise(32, 20, 3))).ok());
    EXPECT_FALSE(fs::exists(copy));
}

TEST(OpeningWithTheConverter, AnExportedPngOpensAgainFromItsNote) {
    const core::testing::TempFolder data;
    App app{default_pipeline(), data.path()};
    const auto run = [&](std::string_view name, const json::Value& args, std::span<const std::uint8_t> body = {}) {
        return run_command_caught(app, name, args, body);
    };
    ASSERT_TRUE(run("open_file_bytes", json::Value::object(), png_of(noise(320, 200))).ok());
    json::Value settings = run("state", json::Value::object()).json["settings"];
    settings["format"] = "koala";
    ASSERT_TRUE(run("set_settings", {{"settings", settings}}).ok());
    // Without a "path" the exported file comes back in the reply's bytes, ready to be opened again
    // below.
    const auto exported = run("export", {{"target", "png"}});
    ASSERT_TRUE(exported.ok()) << *exported.failure;
    // Rendered before the second open, because that open replaces the document this result is
    // compared with.
    const auto shown = run("render", json::Value::object());
    ASSERT_TRUE(shown.ok()) << *shown.failure;

    auto opened = run("open_file_bytes", {{"name", "pic.png"}}, exported.bytes);
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened pic.png (PNG, 160 × 200).");
    EXPECT_EQ(opened.json["settings"]["format"], "koala");
    // The picture comes back pixel for pixel.
    const auto again = run("render", json::Value::object());
    ASSERT_TRUE(again.ok()) << *again.failure;
    const std::size_t n = 160 * 200;
    // std::equal reads `n` bytes from both replies without checking their ends, so both lengths
    // must be established first.
    ASSERT_GE(again.bytes.size(), n);
    ASSERT_GE(shown.bytes.size(), n);
    EXPECT_TRUE(std::equal(again.bytes.begin(), again.bytes.begin() + n, shown.bytes.begin()));
}

// AFLI and FLI pictures exported as their files and their raw data open again as the same picture,
// which renders as it did.
TEST(OpeningWithTheConverter, FliFilesAndDataOpenAgainAsThePictureTheyHold) {
    constexpr std::string_view FLI_NOTE =
        "The FLI bug's columns (the left 24 pixels) show as a C64 shows them, and lines 197-199 with line 196's colors.";
    struct Case {
        std::string_view format, target, file, read_as;
        bool black = false;  // FLI Designer's file holds no background: the picture's must be black
    };
    const Case cases[] = {
        {"afli", "afl", "pic.afl", "AFLI (.afl)"},
        {"afli", "bin", "pic.afli.bin", "AFLI data (.bin)"},
        {"fli", "bml", "pic.bml", "Blackmail FLI (.bml)"},
        {"fli", "bin", "pic.fli.bin", "FLI data (.bin)"},
        {"fli", "fli", "pic.fli", "FLI Designer (.fli)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file));
        // A folder and an App per case keep the settings and files of one format away from the
        // next.
        const core::testing::TempFolder data;
        App app{default_pipeline(), data.path()};
        const auto run = [&](std::string_view name, const json::Value& args) {
            return run_command_caught(app, name, args, {});
        };
        // Called directly because the lambda above passes an empty body, and this command needs
        // the picture's bytes.
        ASSERT_TRUE(run_command_caught(app, "open_file_bytes", json::Value::object(), png_of(noise(320, 200))).ok());
        json::Value settings = run("state", json::Value::object()).json["settings"];
        settings["format"] = c.format;
        if (c.black) settings["cells"]["bg"] = 0;
        ASSERT_TRUE(run("set_settings", {{"settings", settings}}).ok());
        const auto shown = run("render", json::Value::object());
        ASSERT_TRUE(shown.ok()) << *shown.failure;
        const std::string path = (fs::path(data.path()) / c.file).string();
        const auto exported = run("export", {{"target", c.target}, {"path", path}});
        ASSERT_TRUE(exported.ok()) << *exported.failure;

        const auto opened = run("open_file", {{"path", path}});
        ASSERT_TRUE(opened.ok()) << *opened.failure;
        EXPECT_EQ(opened.json["settings"]["format"], c.format);
        EXPECT_EQ(opened.json["opened_as"], c.read_as);
        const std::string note = opened.json["note"].get<std::string>();
        // The note about the FLI bug belongs to the real file formats. For raw data (".bin") it
        // must be absent, so the test checks both directions.
        EXPECT_EQ(note.find(FLI_NOTE) != std::string::npos, c.target != "bin") << note;
        const auto again = run("render", json::Value::object());
        ASSERT_TRUE(again.ok()) << *again.failure;
        // Without the 24 left pixels, 320 − 24 = 296 columns remain, or 160 − 12 = 148 wide pixels
        // for FLI. That makes 59,200 or 29,600 bytes to compare.
        const std::size_t n = (c.format == "fli" ? 148 : 296) * 200;
        EXPECT_EQ(again.json["w"], shown.json["w"]);
        ASSERT_GE(again.bytes.size(), n);
        ASSERT_GE(shown.bytes.size(), n);
        EXPECT_TRUE(std::equal(again.bytes.begin(), again.bytes.begin() + n, shown.bytes.begin()));
    }
}

TEST(OpeningWithTheConverter, AutoToneSaysItSetTheAdjustments) {
    const core::testing::TempFolder data;
    App app{default_pipeline(), data.path()};
    // A dim picture, so auto tone has something to lift.
    const auto dim = testing::picture_of(64, 40, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(20 + x % 16), static_cast<std::uint8_t>(30 + y % 9),
                                           static_cast<std::uint8_t>(25 + (x + y) % 7), 255};
    });
    const auto png = png_of(dim);
    auto opened = run_command_caught(app, "open_file_bytes", {{"auto_tone", true}}, png);
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened pasted (64 × 40). Auto tone set its adjustments.");
    const core::Settings defaults;
    EXPECT_NE(opened.json["settings"]["tone"], defaults.to_json_value()["tone"]);
    // Auto tone is part of opening, so it leaves no step of its own to undo.
    EXPECT_EQ(opened.json["history"], json::Value::array());
}

TEST_F(Opening, AFailingPresetForNewPicturesStillOpens) {
    write_presets(R"({"presets": [{"name": "Broken", "groups": ["dither"], "values": {"dither": {"method": "bogus"}}}],
                     "for_new": "Broken"})");
    // 640 × 200 is wider than the format's shape, so the note must carry two messages, the
    // preset's failure and the fitting, in this order.
    auto opened = open_bytes(png_of(noise(640, 200)));
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    // The reason in the middle of the note isn't compared; the checks pin just its beginning and
    // its end.
    const std::string note = opened.json["note"].get<std::string>();
    EXPECT_TRUE(note.starts_with("Opened pasted (640 × 200). The preset Broken doesn't fit these settings: ")) << note;
    EXPECT_TRUE(note.ends_with(". The picture's shape differs from the format's: it is fitted inside the frame (Crop "
                               "to fill, in the Frame panel, fills it instead)."))
        << note;
    EXPECT_EQ(opened.json["settings"]["dither"]["method"], "pair2");
}

TEST_F(Opening, APresetForNewPicturesIsNamedInTheNote) {
    // "for_new" says "calm" while the preset is called "Calm": the name is matched without regard
    // to case, and the note uses the preset's own spelling.
    write_presets(R"({"presets": [{"name": "Calm", "groups": ["dither"], "values": {"dither": {"method": "floyd"}}}],
                     "for_new": "calm"})");
    auto opened = open_bytes(png_of(noise(320, 200)));
    ASSERT_TRUE(opened.ok()) << *opened.failure;
    EXPECT_EQ(opened.json["note"], "Opened pasted (320 × 200). Started from the preset Calm.");
    EXPECT_EQ(opened.json["settings"]["dither"]["method"], "floyd");
    // The preset counts as the user's starting point, not as this picture's adjustment: nothing carried.
    EXPECT_FALSE(*app.lock_carried());
}

}  // namespace
}  // namespace kelvorin::api
