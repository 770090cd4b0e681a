/*
 * Exports pictures by command and checks the bytes, the file names, the wording of failures and
 * what is left on disk. Without a path the reply carries the bytes; with one the file is written
 * and the reply holds only JSON; with name_only the reply gives just the name. ExportCommands
 * converts with the default pipeline and writes into a temporary folder. FakePictureExports puts
 * in a fake picture that notes when its data is asked for, which shows the exports that can be
 * named without making them.
 */
#include "api/commands/export.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/export/mod.hpp"
#include "core/json/reader.hpp"
#include "platform/atomic_file.hpp"
#include "tests/core/export/fake_picture.hpp"
#include "tests/core/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

struct ExportCommands : ::testing::Test {
    core::testing::TempFolder folder;
    // Uses folder, so it has to be declared after it. The App's own data goes into a subfolder,
    // apart from the files the tests export.
    std::unique_ptr<App> app = std::make_unique<App>(default_pipeline(), folder / "data");

    CommandReply run(std::string_view name, std::string_view args = "{}") {
        return run_command_caught(*app, name, parse(args), {});
    }
    // The ASSERT leaves only this helper, not the test that called it; a failure is still reported
    // there.
    void open_new(std::string_view format) {
        const auto made = run("new", fmt::format(R"({{"format":"{}"}})", format));
        ASSERT_TRUE(made.ok()) << *made.failure;
    }
    // The document's history and state, which no export changes.
    json::Value state() { return run("state").json; }
    // Tests put this path into JSON text as it stands, without escaping, so a name given here
    // can't hold a quote or a backslash.
    std::string path(std::string_view name) const { return (fs::path(folder.path()) / name).string(); }
};

TEST_F(ExportCommands, TheTargetsOfAKoalaPicture) {
    open_new("koala");
    const auto reply = run("export_targets");
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    const json::Value& targets = reply.json["targets"];
    ASSERT_EQ(targets.size(), 11u) << targets;
    EXPECT_EQ(targets[0]["id"], "prg");
    EXPECT_EQ(targets[0]["kind"], "prg");
    EXPECT_EQ(targets[1]["name"], "Koala Painter");
    // Index 10 is the last of the 11, so the checks fix both ends of the list.
    EXPECT_EQ(targets[10]["id"], "viewer-asm");
    EXPECT_TRUE(reply.bytes.empty());
}

TEST_F(ExportCommands, AnExportWithoutOptionsUsesTheDefaults) {
    open_new("koala");
    const auto plain = run("export", R"({"target":"png-screen"})");
    ASSERT_TRUE(plain.ok()) << *plain.failure;
    // Every default written out: leaving the options away has to give the same bytes as this.
    const auto defaults =
        run("export", R"({"target":"png-screen","opts":{"scale":2,"aspect":"square","asm":"kickass","border":null}})");
    ASSERT_TRUE(defaults.ok()) << *defaults.failure;
    EXPECT_EQ(plain.bytes, defaults.bytes);
    // Another scale has to give other bytes; otherwise the equality above would hold even if the
    // options were ignored.
    EXPECT_NE(plain.bytes, run("export", R"({"target":"png-screen","opts":{"scale":1}})").bytes);
    // With no stem the name starts with "picture". "size" is the number of bytes sent with the
    // reply.
    EXPECT_EQ(plain.json, parse(fmt::format(R"({{"clash":0,"name":"picture.screen.png","size":{}}})", plain.bytes.size())));
    // No border given: the file's border byte follows the picture.
    const auto koala = run("export", R"({"target":"koala","stem":"pic"})");
    ASSERT_TRUE(koala.ok()) << *koala.failure;
    EXPECT_EQ(koala.json["name"], "pic.koa");
    // Two bytes of load address, 8000 of bitmap, 1000 of screen, 1000 of colour and one of
    // background.
    ASSERT_EQ(koala.bytes.size(), 10'003u);
    const auto ocp = run("export", R"({"target":"ocp"})");
    ASSERT_TRUE(ocp.ok()) << *ocp.failure;
    EXPECT_EQ(ocp.bytes, run("export", R"({"target":"ocp","opts":{"border":null}})").bytes);
    // null and no border at all mean the same, and 5 gives another file, so the option does reach
    // the bytes.
    EXPECT_NE(ocp.bytes, run("export", R"({"target":"ocp","opts":{"border":5}})").bytes);
    // A border is a C64 colour: 15 is written as it is, 16 or more refused before anything is written.
    const auto bright = run("export", R"({"target":"ocp","opts":{"border":15}})");
    ASSERT_TRUE(bright.ok()) << *bright.failure;
    // The border's place in this file, after 2 bytes of load address, 8000 of bitmap and 1000 of
    // screen. at() throws if the file is shorter, where an index would read past the end.
    EXPECT_EQ(bright.bytes.at(9'002), 15);
    // 16 is the first number that is no C64 colour, 99 one well outside. A path is given this
    // time, so a file written before the check would be found below.
    for (const int border : {16, 99}) {
        const auto refused = run("export", fmt::format(R"({{"target":"ocp","path":"{}","opts":{{"border":{}}}}})",
                                                       path("pic.ocp"), border));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(*refused.failure, "opts: border: 0 to 15");
        EXPECT_FALSE(fs::exists(path("pic.ocp")));
    }
}

TEST_F(ExportCommands, AnExportToAPathWritesTheFileWhole) {
    open_new("koala");
    const std::string target = path("pic.koa");
    // An old file stands in the way, so the export has to replace it and not just create one.
    core::testing::put_file(target, "old");
    const auto reply = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", target));
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json, parse(fmt::format(R"({{"clash":0,"name":"picture.koa","path":"{}","size":10003}})", target)));
    EXPECT_TRUE(reply.bytes.empty());
    // 10003 bytes and not the 3 of "old": the whole file was replaced.
    EXPECT_EQ(fs::file_size(target), 10'003u);
    // The data goes into a file of this name first and is then renamed over the target, so after a
    // success it is gone.
    EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// The file an export replaces keeps its permission bits: a read-only picture stays read-only.
TEST_F(ExportCommands, AReplacedFileKeepsItsMode) {
    open_new("koala");
    const std::string target = path("pic.kla");
    // A file with mode 0444 can still be replaced, because a rename needs write permission on the
    // folder and not on the file. 0640 shows that the bits are taken from the old file and aren't
    // one fixed mode.
    for (const mode_t mode : {0444, 0640}) {
        core::testing::put_file(target, "old");
        // Set with chmod and not when the file is created, so the umask can't change the bits
        // under test.
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const auto reply = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", target));
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(fs::file_size(target), 10'003u);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type, which st_mode holds as well, and leaves the permission
        // bits with setuid, setgid and sticky.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

// The system's failures name the path the user chose and say the reason in words. (A path that is
// a folder is refused before any write, with its own sentence.)
TEST_F(ExportCommands, AFailedWriteNamesThePath) {
    open_new("koala");
    fs::create_directory(path("folder.koa"));
    core::testing::put_file(path("file"), "a file");
    // Three ways the system refuses a path: a folder that isn't there, a plain file where a folder
    // should be, and a name of 304 characters where 255 is the usual limit.
    const std::pair<std::string, std::string> cases[] = {
        {path("gone/pic.koa"), "the folder doesn't exist"},
        {path("file/pic.koa"), "a part of its path isn't a folder"},
        {path(std::string(300, 'x') + ".koa"), "its name is too long"},
    };
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target);
        const auto failed = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", target));
        ASSERT_FALSE(failed.ok());
        // The message has the path exactly as it was given, not the name of the temporary file.
        EXPECT_EQ(*failed.failure, fmt::format("Couldn't write {}: {}.", target, reason));
    }
    EXPECT_TRUE(fs::is_directory(path("folder.koa")));
    EXPECT_EQ(core::testing::file_text(path("file")), "a file");
}

TEST_F(ExportCommands, TheViewerSourceNamesTheFileItIsWrittenTo) {
    open_new("koala");
    // The space in the name checks that the build line carries the name whole.
    const std::string target = path("My Pic.viewer.asm");
    const auto reply = run("export", fmt::format(R"({{"target":"viewer-asm","path":"{}","opts":{{"asm":"acme"}}}})", target));
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    // Read back from disk, since an export to a path sends no bytes in its reply.
    const std::string text = core::testing::file_text(target);
    // The build line names the file's last component, not the folder it sits in.
    EXPECT_NE(text.find("My Pic.viewer.asm"), std::string::npos);
    EXPECT_EQ(text.find(folder.path()), std::string::npos);
}

TEST_F(ExportCommands, BadArgumentsChangeNothing) {
    open_new("koala");
    const json::Value before = state();
    // The views point at string literals, which last as long as the program, so nothing here can
    // dangle.
    struct Case {
        std::string_view args, failure;
    };
    for (const Case& c : {
             Case{R"({})", "target: invalid type: null, expected a string"},
             Case{R"({"target":"png","opts":5})", "opts: invalid type: integer `5`, expected struct ExportOptions"},
             Case{R"({"target":"png","opts":{"aspect":"wide"}})",
                  "opts: unknown variant `wide`, expected one of `square`, `pal`, `ntsc`"},
             Case{R"({"target":"png","name_only":"yes"})", R"(name_only: invalid type: string "yes", expected a boolean)"},
             Case{R"({"target":"zzz"})", "zzz isn't an export this picture can have"},
             Case{R"({"target":"hed"})", "hed isn't an export this picture can have"},
         }) {
        const auto reply = run("export", c.args);
        ASSERT_FALSE(reply.ok()) << c.args;
        EXPECT_EQ(*reply.failure, c.failure) << c.args;
    }
    // Compared once after all six: a refused export adds no step and leaves the rest of the state
    // alone too.
    EXPECT_EQ(state(), before);
}

TEST_F(ExportCommands, TheSourceAndTheProjectAreNeverExportedOnto) {
    open_new("koala");
    const std::string source = path("photo.png"), project = path("pic.kelvorin");
    core::testing::put_file(source, "the source");
    core::testing::put_file(project, "the project");
    // Has to exist for "sub/../photo.png" below to lead anywhere: the system looks up sub before
    // it goes back out of it.
    fs::create_directory(path("sub"));
    // A second name for the source. Comparing path texts alone would miss it.
    fs::create_symlink(source, path("link.png"));
    {
        auto doc = app->lock_document();
        core::SourcePicture grey;
        grey.w = grey.h = 4;
        // 4 x 4 pixels of 4 bytes each are 64. The picture is handed over ready made, so the text
        // in photo.png is never read as an image.
        grey.rgba.assign(64, 0x80);
        doc->replace_source(core::Source{"photo.png", source, std::make_shared<const core::SourcePicture>(grey)}, "Source");
        doc->path = project;
    }
    const json::Value before = state();
    struct Case {
        std::string target_path, shown, what;
    };
    // The source is reached by its own path, by the link and by a detour through sub, and each
    // time it is known as the same file. The message shows the last part of the path the user
    // gave, so the link is called link.png and not photo.png.
    for (const Case& c : {Case{source, "photo.png", "the source picture this one is converted from"},
                          Case{path("link.png"), "link.png", "the source picture this one is converted from"},
                          Case{path("sub/../photo.png"), "photo.png", "the source picture this one is converted from"},
                          Case{project, "pic.kelvorin", "this picture's project file"}}) {
        const std::string want = fmt::format("{} is {}: export under another name.", c.shown, c.what);
        // Refused with name_only as well, so a caller asking only for the name learns it before
        // choosing to write.
        for (const std::string_view name_only : {"false", "true"}) {
            const auto reply = run("export", fmt::format(R"({{"target":"png","path":"{}","name_only":{}}})",
                                                         c.target_path, name_only));
            ASSERT_FALSE(reply.ok()) << c.target_path;
            EXPECT_EQ(*reply.failure, want);
        }
    }
    EXPECT_EQ(core::testing::file_text(source), "the source");
    EXPECT_EQ(core::testing::file_text(project), "the project");
    EXPECT_EQ(state(), before);
}

TEST_F(ExportCommands, AFailedWriteLeavesTheOldFileWhole) {
    open_new("koala");
    const std::string target = path("pic.koa");
    core::testing::put_file(target, "old");
    // Stopped between the finished temporary file and the rename.
    const Bytes data(100, 7);
    // The third argument is called once the temporary file is complete. What it throws has to come
    // out to the caller, with the old file untouched and the temporary one removed.
    EXPECT_THROW(write_export(target, data, [] { throw std::runtime_error("stopped"); }), std::runtime_error);
    EXPECT_EQ(core::testing::file_text(target), "old");
    EXPECT_FALSE(fs::exists(target + ".tmp"));

    const auto missing = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", path("gone/pic.koa")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(*missing.failure, fmt::format("Couldn't write {}: the folder doesn't exist.", path("gone/pic.koa")));
}

// An empty path once had a whole temporary file written into the current folder before it failed,
// and a folder's path answered "Directory not empty (os error 39)".
TEST_F(ExportCommands, APathThatNamesNoFileIsRefusedBeforeAnythingIsWritten) {
    open_new("koala");
    const std::string pics = path("pics");
    fs::create_directory(pics);
    core::testing::put_file(pics + "/kept.koa", "kept");
    // The current folder belongs to the whole process, so it is kept here and put back after the
    // loop.
    const fs::path was = fs::current_path();
    // An empty or relative path would leave its temporary file in the current folder. Making that
    // pics puts any such file where the listing below finds it.
    fs::current_path(pics);
    const std::string folder_only = " is a folder: choose a file name to export to.";
    // The message repeats the path as it was typed, with its last slash or dots, so each case
    // builds its text from the same string it passes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "No file was named to export to: choose a file name."},
        {pics + "/", pics + "/" + folder_only},
        {pics, pics + folder_only},
        {pics + "/..", pics + "/.." + folder_only},
        {".", "." + folder_only},
    };
    for (const auto& [named, failure] : cases) {
        const auto refused = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", named));
        ASSERT_FALSE(refused.ok()) << named;
        EXPECT_EQ(*refused.failure, failure);
    }
    fs::current_path(was);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(pics)) left.push_back(entry.path().filename());
    // The one file put there at the start. A temporary file left by any of the five refusals would
    // be a second name in this list.
    EXPECT_EQ(left, std::vector<std::string>{"kept.koa"});
    EXPECT_EQ(core::testing::file_text(pics + "/kept.koa"), "kept");
    // A name alone writes nothing, so it needs no file.
    EXPECT_TRUE(run("export", R"({"target":"koala","path":"","name_only":true})").ok());
}

TEST_F(ExportCommands, AWriteIntoAReadOnlyFolderFails) {
    open_new("koala");
    // Permission bits don't stop root, so the export would succeed and the test would fail for no
    // fault of the code.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    fs::create_directory(path("locked"));
    // Put there before the folder is locked, when a file can still be created in it.
    core::testing::put_file(path("locked/pic.koa"), "old");
    ::chmod(path("locked").c_str(), 0555);
    // Only this runs while the folder is locked. Its mode is put back before the checks, because
    // an ASSERT that fails leaves the test at once and the files in a locked folder can't be
    // removed.
    const auto refused = run("export", fmt::format(R"({{"target":"koala","path":"{}"}})", path("locked/pic.koa")));
    ::chmod(path("locked").c_str(), 0755);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(*refused.failure, fmt::format("Couldn't write {}: permission denied.", path("locked/pic.koa")));
    EXPECT_EQ(core::testing::file_text(path("locked/pic.koa")), "old");
}

TEST_F(ExportCommands, TheRunProgramIsThePrgExport) {
    open_new("koala");
    const auto prg = run("export", R"({"target":"prg"})");
    ASSERT_TRUE(prg.ok()) << *prg.failure;
    const auto built = build_run_program(*app);
    ASSERT_TRUE(built) << built.error();
    // The program built for running and the one the user exports have to be the same bytes, so
    // neither can change alone.
    EXPECT_EQ(*built, prg.bytes);
    EXPECT_EQ(prg.json["name"], "picture.prg");
    EXPECT_FALSE(is_supercpu_picture(*app));
    // The lock is a temporary that ends with this statement, so it is no longer held when the next
    // line looks at the document.
    app->lock_document()->settings.format = core::Format::koalascpu;
    EXPECT_TRUE(is_supercpu_picture(*app));
}

// A document whose every conversion holds one fake picture object, to see what an export asks of it.
struct FakePictureExports : ::testing::Test {
    core::testing::TempFolder folder;
    std::shared_ptr<core::testing::FakePicture> picture;
    std::unique_ptr<App> app;

    // Makes a new App around a new fake picture, so it can be called again within a test for
    // another format. The data is what the fake picture hands out when an export asks for it.
    void open(core::Format format, Bytes data) {
        picture = std::make_shared<core::testing::FakePicture>(core::IndexImage(), std::move(data));
        // A copy of the default pipeline in which only the conversion is replaced; every other
        // step stays the real one.
        auto pipeline = std::make_shared<core::ConversionPipeline>(*default_pipeline());
        // The lambda holds the same picture object as the fixture, so what an export asks of it
        // can be read from the test.
        pipeline->convert = [picture = picture](const core::Settings& settings, std::shared_ptr<const core::PreparedSource>)
            -> core::Result<std::shared_ptr<core::Conversion>> {
            const core::Settings s = settings.effective();
            return std::make_shared<core::Conversion>(
                core::testing::conversion_of(s.format, core::IndexImage(s.w, s.h), picture));
        };
        app = std::make_unique<App>(pipeline, folder / "data");
        const auto made = run_command_caught(*app, "new", parse(fmt::format(R"({{"format":"{}"}})", format.name())), {});
        ASSERT_TRUE(made.ok()) << *made.failure;
        // Making the new document may already have asked for the data; cleared so that only what
        // the test does next counts.
        picture->asked->pixels.reset();
    }
    CommandReply name_of(std::string_view target) {
        return run_command_caught(*app, "export", parse(fmt::format(R"({{"target":"{}","name_only":true,"stem":"pic"}})", target)), {});
    }
};

TEST_F(FakePictureExports, ANameAloneMakesDataOnlyWhereTheNameNeedsIt) {
    Bytes data(10'004, 0);
    // Byte 10003 is the sprite count: 10001 bytes of Koala data and two of colours come before it.
    // The 2 turns up in the name as "ks-2", so this name can't be known without the data.
    data[10'003] = 2;
    open(core::Format::koalaspr, data);
    const auto bin = name_of("bin");
    ASSERT_TRUE(bin.ok()) << *bin.failure;
    EXPECT_EQ(bin.json, parse(R"({"clash":0,"name":"pic.ks-2.bin"})"));
    EXPECT_TRUE(bin.bytes.empty());
    EXPECT_TRUE(picture->asked->pixels);
    // Cleared again, or the check after the png would still see what the bin export asked for.
    picture->asked->pixels.reset();
    EXPECT_EQ(name_of("png").json, parse(R"({"clash":0,"name":"pic.png"})"));
    EXPECT_FALSE(picture->asked->pixels);
    // The last of the bitmaps with sprite overlays, its count after the Koala data and $D025, $D026.
    Bytes full(10'004, 0);
    full[10'003] = 2;
    open(core::Format::koalafull_ntsc, full);
    EXPECT_EQ(name_of("bin").json, parse(R"({"clash":0,"name":"pic.kfn-2.bin"})"));
    EXPECT_TRUE(picture->asked->pixels);

    // A plain bitmap names its data without making it.
    open(core::Format::hires, Bytes{});
    // A hires bin has no count in its name, so the data, empty here, isn't asked for.
    EXPECT_EQ(name_of("bin").json, parse(R"({"clash":0,"name":"pic.bin"})"));
    EXPECT_FALSE(picture->asked->pixels);
}

}  // namespace
}  // namespace kelvorin::api
