#include "api/commands/run.hpp"

#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/commands/export.hpp"

#include "core/json/reader.hpp"
#include "run/vice/find.hpp"
#include "tests/core/scoped_env.hpp"
#include "tests/core/temp_folder.hpp"
#include "tests/run/ftp_fake.hpp"
#include "tests/run/http_fake.hpp"
#include "tests/run/vice/fake_emulator.hpp"
#include "tests/run/vice/monitor_fake.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace kelvorin::api {
namespace {

namespace fs = std::filesystem;
using core::testing::TempFolder;
using core::testing::ScopedEnv;
using run::testing::FakeConnection;
using run::testing::FakeEmulator;
using run::testing::FakePeer;
using run::testing::answer;
using run::testing::http_reply;
using namespace std::chrono_literals;

json::Value parse(std::string_view text) { return core::json::parse(text).value(); }

// The pipeline here can't convert, so commands that need a picture's program end in a failure.
// That suits tests of searches, queries and argument reading, which must work without a
// conversion.
struct RunCommands : ::testing::Test {
    TempFolder folder;
    // Declared after the folder because its data path is made from it; members are built in this
    // order and destroyed in reverse, so the folder outlives the app.
    App app{unavailable_pipeline(), folder / "data"};

    CommandReply run(std::string_view name, const json::Value& args) { return run_command_caught(app, name, args, {}); }
};

// The setting is the folder above bin, which holds two emulators, so the search has to go down
// into bin and choose x64sc by itself.
TEST_F(RunCommands, ViceFindNamesTheX64scTheSettingLeadsTo) {
    const std::string vice = folder / "vice";
    fs::create_directories(vice + "/bin");
    for (const char* name : {"/bin/x64sc", "/bin/xscpu64"}) {
        // The files are made executable as an installed emulator would be; their contents are
        // never run here.
        core::testing::put_file(vice + name, "#!/bin/sh\n");
        ::chmod((vice + name).c_str(), 0755);
    }
    const auto found = run("vice_find", {{"vice", vice}});
    ASSERT_TRUE(found.ok()) << *found.failure;
    EXPECT_EQ(found.json, json::Value({{"vice", vice + "/bin/x64sc"}}));
    EXPECT_TRUE(found.bytes.empty());
    // A file the setting names is used as it is, whatever its name.
    EXPECT_EQ(run("vice_find", {{"vice", vice + "/bin/xscpu64"}}).json, json::Value({{"vice", vice + "/bin/xscpu64"}}));
    // A setting of the wrong type is a failure that names the argument, unlike a path that leads
    // nowhere, which the next test shows to be a null reply.
    EXPECT_EQ(*run("vice_find", {{"vice", 5}}).failure, "vice: invalid type: integer `5`, expected path string");
}

TEST_F(RunCommands, ViceFindRepliesNullWithNothingInstalled) {
    ::unsetenv("KELVORIN_VICE");
    ::setenv("PATH", folder.path().c_str(), 1);
    ::setenv("HOME", folder.path().c_str(), 1);
    // Pointing PATH and HOME at the test's folder can't hide an emulator installed in a fixed
    // system folder. On such a machine the null reply can't be provoked, so the test is skipped
    // instead of failing.
    if (run::find_vice(false, std::nullopt))
        GTEST_SKIP() << "this machine has a VICE in /usr/local or /opt";
    // No argument, a null and a path to nothing are all a successful reply with a null, not a
    // failure, so a caller must look at the value and not only at ok().
    for (const json::Value& args : {json::Value(), parse(R"({"vice": null})"), parse(R"({"vice": ""})"),
                                    parse(R"({"vice": "/nowhere/x64sc"})")}) {
        const auto reply = run("vice_find", args);
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_EQ(reply.json, parse(R"({"vice": null})")) << args;
    }
}

// Serves as the info the peer answers with and, where the configuration can't be read, as the
// whole expected reply, since the info then comes back unchanged.
const std::string INFO = R"({"firmware_version": "3.11", "product": "Ultimate 64"})";

TEST_F(RunCommands, UltimateInfoAddsTheTurboControl) {
    struct Case {
        std::string_view name;
        // Only the body: the loop wraps it in a 200 reply, while config below already carries its
        // own status line.
        std::string info;
        std::string config;  // a whole HTTP reply
        std::string reply;
    };
    // An object gains turbo_control, which is null if the configuration was read but holds no
    // current value. A null info becomes an object with that one key, but stays null if the
    // configuration is refused. Other JSON, such as [1, 2], passes through untouched.
    const std::vector<Case> cases{
        {"current", INFO, http_reply("200 OK", R"({"U64 Specific Settings": {"Turbo Control": {"current": "Off"}}})"),
         R"({"firmware_version": "3.11", "product": "Ultimate 64", "turbo_control": "Off"})"},
        {"no configuration", INFO, http_reply("404 Not Found", ""), INFO},
        {"no current", INFO, http_reply("200 OK", R"({"U64 Specific Settings": {"Turbo Control": {"values": []}}})"),
         R"({"firmware_version": "3.11", "product": "Ultimate 64", "turbo_control": null})"},
        {"null info", "null", http_reply("200 OK", R"({"current": "4 MHz"})"), R"({"turbo_control": "4 MHz"})"},
        {"null info, no configuration", "null", http_reply("404 Not Found", ""), "null"},
        {"neither object nor null", "[1, 2]", http_reply("200 OK", R"({"current": "Off"})"), "[1, 2]"},
    };
    for (const Case& c : cases) {
        // The peer gives its answers in order, so the info must be asked for first and the
        // configuration second; swapping the two requests would hand each the other's reply.
        FakePeer fake({answer(http_reply("200 OK", c.info)), answer(c.config)});
        const auto reply = run("ultimate_info", {{"host", fmt::format("127.0.0.1:{}", fake.port())}});
        ASSERT_TRUE(reply.ok()) << c.name << ": " << *reply.failure;
        EXPECT_EQ(reply.json, parse(c.reply)) << c.name;
        EXPECT_TRUE(reply.bytes.empty());
        // The second request is made in every case, even where its answer can't be used, as for
        // [1, 2]. The spaces in both path parts must be sent as %20, since a raw space would end
        // the path in the request line.
        EXPECT_TRUE(fake.received()[1].starts_with("GET /v1/configs/U64%20Specific%20Settings/Turbo%20Control HTTP/1.1"))
            << c.name;
    }
}

TEST_F(RunCommands, UltimateInfoFailsOnItsArgumentAndOnTheInfo) {
    {
        // An empty refusal is named by its status line.
        FakePeer empty(answer(http_reply("404 Not Found", "")));
        const std::string at = fmt::format("127.0.0.1:{}", empty.port());
        EXPECT_EQ(*run("ultimate_info", {{"host", at}}).failure,
                  fmt::format("the Ultimate at {} answered GET /v1/info with HTTP 404 (Not Found)", at));
    }
    // A missing host reads as null and is a type error here, whereas run_ultimate answers the same
    // argument by asking for the address.
    EXPECT_EQ(*run("ultimate_info", json::Value::object()).failure, "host: invalid type: null, expected a string");
    EXPECT_EQ(*run("ultimate_info", {{"host", 5}}).failure, "host: invalid type: integer `5`, expected a string");
    // A 200 status alone isn't enough: a body that isn't JSON is reported as coming from something
    // that isn't an Ultimate.
    FakePeer fake(answer(http_reply("200 OK", "<html>")));
    const std::string host = fmt::format("127.0.0.1:{}", fake.port());
    EXPECT_EQ(*run("ultimate_info", {{"host", host}}).failure,
              host + " didn't answer as an Ultimate does (not JSON: expected value at line 1 column 1)");
}

// The search goes down through objects but not into arrays: [{"current": 1}] yields nothing, and
// with an array under a and an object under b, the value "On" below b is found. An object's own
// current wins over a nested one, so 5 is found and not 6.
TEST(CurrentValue, IsFoundDepthFirstInKeyOrder) {
    struct Case {
        std::string_view value;
        std::optional<std::string_view> found;
    };
    for (const Case& c : {Case{R"({"a": {"current": 1}, "b": {"current": 2}})", "1"}, Case{R"({"current": null})", "null"},
                          Case{R"([{"current": 1}])", std::nullopt}, Case{R"({"current": 5, "a": {"current": 6}})", "5"},
                          Case{R"({"a": [{"current": 1}], "b": {"x": {"current": "On"}}})", R"("On")"},
                          Case{R"({"a": {"b": {}}, "c": 3})", std::nullopt}, Case{R"("current")", std::nullopt}}) {
        const auto found = find_current_value(parse(c.value));
        // Nothing found and a found JSON null are different results, so the two are compared
        // separately: {"current": null} must give a null value, not an empty optional.
        if (!c.found) EXPECT_EQ(found, std::nullopt) << c.value;
        else EXPECT_EQ(found, parse(*c.found)) << c.value;
    }
}

TEST(UltimateAddress, IsAskedForWhenBlank) {
    const std::string ask = "set your C64 Ultimate's address in Preferences first";
    // Blank covers more than ASCII spaces: the last text is a no-break space, a tab and an
    // ideographic space. Missing arguments and a null host get the same request for an address.
    for (std::string_view args : {"{}", "null", R"({"host": null})", R"({"host": ""})", R"({"host": "   "})",
                                  R"({"host": "\u00a0\t\u3000"})"})
        EXPECT_EQ(read_ultimate_address(parse(args)).error(), ask) << args;
    EXPECT_EQ(read_ultimate_address(parse(R"({"host": 5})")).error(), "host: invalid type: integer `5`, expected a string");
    // The blank test doesn't trim the result: the spaces around c64u are returned as given.
    EXPECT_EQ(read_ultimate_address(parse(R"({"host": " c64u "})")), " c64u ");
}

TEST(VideoStandard, IsTheFormatsWhereItIsMadeForOne) {
    using core::Format;
    struct Case {
        Format format;
        bool asked;
        bool ntsc;
        // Set only when the format overrules what was asked for, so a caller can tell the user
        // about the change; empty when the two agree.
        std::optional<std::string_view> forced;
    };
    std::vector<Case> cases;
    // These formats are NTSC whatever was asked. Asking for PAL (false) gives ntsc true with
    // forced "ntsc"; asking for NTSC gives the same standard with nothing forced.
    for (const Format f : {Format::hiresbdr_ntsc, Format::koalabdr_ntsc, Format::hiresfull_ntsc, Format::koalafull_ntsc}) {
        cases.push_back({f, false, true, "ntsc"});
        cases.push_back({f, true, true, std::nullopt});
    }
    // The mirror image: these stay PAL, and only a request for NTSC is reported as forced to
    // "pal".
    for (const Format f : {Format::hiresbdr, Format::koalabdr, Format::hiresfull, Format::koalafull}) {
        cases.push_back({f, true, false, "pal"});
        cases.push_back({f, false, false, std::nullopt});
    }
    // The remaining formats follow the request and never force anything. That includes hires16pal,
    // whose name might suggest it is tied to PAL.
    for (const Format f : {Format::hires, Format::koala, Format::hiresspr, Format::fli, Format::hires16pal, Format::koalascpu})
        for (const bool asked : {false, true}) cases.push_back({f, asked, asked, std::nullopt});
    for (const Case& c : cases) {
        const VideoStandard got = settle_video_standard(c.format, c.asked);
        EXPECT_EQ(got.ntsc, c.ntsc) << c.format.name() << " " << c.asked;
        EXPECT_EQ(got.forced, c.forced) << c.format.name() << " " << c.asked;
    }
}

// Runs whose programs go to a runtime folder of the test's own, with a fake emulator to find and
// the monitor looked for on a port of the test's choosing.
struct ViceRunCommands : RunCommands {
    // Must come before xdg, which takes its path while the members are being built.
    TempFolder runtime;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path()};
    FakeEmulator emulator;
    // Both programs hold the same three bytes; the flag alone decides whether x64sc or xscpu64 is
    // looked for.
    const RunProgram hires{{0x01, 0x08, 0x60}, false};
    const RunProgram supercpu{{0x01, 0x08, 0x60}, true};

    // The port decides which way a run goes: on a closed one no VICE answers and a new emulator is
    // started, while a fake peer's port stands for a VICE that is already running.
    run::ViceRunSettings settings(std::uint16_t port) const {
        return {{100ms, 400ms, 400ms, 400ms}, port};
    }
    // Calls the run without the dispatcher, so a test can choose program, format and port freely,
    // with no picture behind them.
    CommandReply run_vice(const RunProgram& program, core::Format format, bool ntsc, std::uint16_t port,
                          std::optional<std::string> vice) {
        CommandReply reply = run_program_in_vice(program, format, ntsc, vice, settings(port));
        // Only a launch carries a pid; a reply of "Monitor" has none and must not be parsed. The
        // prefix "Launched { pid: " is 16 characters long, so the digits start at 16, and stoul
        // stops at the first character after them. The fake is told the pid of the process that
        // was started for it.
        if (reply.ok())
            if (const std::string how = reply.json["how"]; how.starts_with("Launched { pid: "))
                emulator.started(static_cast<std::uint32_t>(std::stoul(how.substr(16))));
        return reply;
    }
};

TEST_F(ViceRunCommands, ANewViceRepliesHowItWasStartedAndWhichRan) {
    // With a second emulator in the same folder, the machine has to be chosen by the program's
    // flag and not by what happens to be there.
    emulator.add("xscpu64");
    const std::uint16_t port = run::testing::closed_port();
    struct Case {
        RunProgram program;
        core::Format format;
        bool asked;
        std::string forced_json;  // the reply's `forced`
        std::string machine;
        std::string model;
    };
    // The third case asks for PAL on an NTSC format: the reply says "ntsc" was forced, and the
    // emulator must really be started with that model. The SuperCPU case is started with model
    // c64, though its request for PAL is the same as the first one's.
    const std::vector<Case> cases{
        {hires, core::Format::hires, false, "null", "x64sc", "pal"},
        {hires, core::Format::hires, true, "null", "x64sc", "ntsc"},
        {hires, core::Format::koalabdr_ntsc, false, R"("ntsc")", "x64sc", "ntsc"},
        {supercpu, core::Format::koalascpu, false, "null", "xscpu64", "c64"},
    };
    for (const Case& c : cases) {
        const auto start = run::Clock::now();
        const CommandReply reply = run_vice(c.program, c.format, c.asked, port, emulator.folder());
        // Taken around the whole call, this is an upper bound for the ms the reply gives, so the
        // check needs no fixed time limit.
        const double took = std::chrono::duration<double, std::milli>(run::Clock::now() - start).count();
        ASSERT_TRUE(reply.ok()) << *reply.failure;
        EXPECT_TRUE(reply.bytes.empty());
        std::vector<std::string> keys;
        for (const auto& [key, value] : reply.json.items()) keys.push_back(key);
        // The exact list, so a key added to or dropped from the reply fails here.
        EXPECT_EQ(keys, (std::vector<std::string>{"forced", "how", "machine", "ms", "vice"}));
        EXPECT_EQ(reply.json["forced"], parse(c.forced_json));
        EXPECT_TRUE(std::string(reply.json["how"]).starts_with("Launched { pid: ")) << reply.json;
        EXPECT_EQ(reply.json["machine"], c.machine);
        EXPECT_EQ(reply.json["vice"], emulator.path(c.machine));
        ASSERT_TRUE(reply.json["ms"].is_number_float());
        EXPECT_LE(double(reply.json["ms"]), took);
        const auto args = emulator.run_of(c.machine);
        ASSERT_TRUE(args);
        EXPECT_EQ((*args)[3], c.model);
        // The monitor the new VICE opens is the port the run looked on.
        EXPECT_EQ((*args)[c.program.scpu ? 10 : 12], fmt::format("ip4://127.0.0.1:{}", port));
        // The first three cases all start x64sc, so a record left behind could be taken for the
        // next case's run.
        std::filesystem::remove(emulator.folder() + "/" + c.machine + ".run");
    }
}

TEST_F(ViceRunCommands, MsCountsTheRunItselfAndARunningViceTakesTheProgram) {
    // The VICE on the port answers its first request only after 200 ms.
    FakePeer vice([](FakeConnection& c) {
        std::this_thread::sleep_for(200ms);
        run::testing::FakeVice{1, 0x8f, 0, nullptr}(c);
    });
    const auto start = run::Clock::now();
    // An emulator that could be started is offered as well, so that finding the running VICE, and
    // not a lack of choice, is what prevents a launch.
    const CommandReply reply = run_vice(hires, core::Format::hires, false, vice.port(), emulator.path());
    const double took = std::chrono::duration<double, std::milli>(run::Clock::now() - start).count();
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    EXPECT_EQ(reply.json["how"], "Monitor");
    // The peer's 200 ms pause falls inside the run, so ms must include it; a clock started after
    // the monitor had answered would fall short.
    EXPECT_GE(double(reply.json["ms"]), 200.0);
    EXPECT_LE(double(reply.json["ms"]), took);
    // Waits 300 ms for a sign of a launch before concluding there was none, since a process
    // started by mistake would need a moment to leave its record.
    EXPECT_FALSE(emulator.run_of("x64sc", 300ms));
}

TEST_F(ViceRunCommands, NothingFoundIsTheSearchsMessage) {
    // These hold until the test ends and are then put back, so the search finds neither a setting
    // nor an emulator by way of the environment.
    const ScopedEnv no_setting("KELVORIN_VICE", nullptr), path("PATH", folder.path()), home("HOME", folder.path());
    // Both emulators are searched for because both messages are checked below; finding either one
    // would turn its expected failure into a launch.
    if (run::find_vice(false, std::nullopt) || run::find_vice(true, std::nullopt))
        GTEST_SKIP() << "this machine has a VICE in /usr/local or /opt";
    EXPECT_EQ(*run_vice(hires, core::Format::hires, false, run::testing::closed_port(), std::nullopt).failure,
              "VICE (x64sc) wasn't found: set VICE's path in the settings, or put x64sc on the PATH");
    EXPECT_EQ(*run_vice(supercpu, core::Format::koalascpu, false, run::testing::closed_port(), "").failure,
              "VICE's SuperCPU emulator (xscpu64) wasn't found: set VICE's path in the settings, or put xscpu64 on "
              "the PATH");
}

TEST_F(ViceRunCommands, AViceThatRefusesItsOptionsIsQuotedByItsLastErrorLine) {
    // The error goes to stderr and the usage to stdout, with the usage printed last. The reply
    // must quote the error line and not simply the last thing printed.
    FakeEmulator refusing("x64sc",
                          "echo 'Error parsing command-line options' >&2\n"
                          "echo 'Usage: x64sc [-<option> [<value>]]... [-- <file>]'\nexit 255");
    const CommandReply reply = run_vice(hires, core::Format::hires, false, run::testing::closed_port(), refusing.folder());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(*reply.failure, "VICE stopped as soon as it started (exit status 255), saying \"Error parsing command-line options\"");
}

TEST_F(ViceRunCommands, RunViceReadsItsArgumentsFirstAndChangesNoHistory) {
    // Read through a temporary, so the document isn't held while the commands below run.
    const auto made = app.lock_document()->made;
    struct Case {
        std::string_view args;
        std::string failure;
    };
    // The order of the checks shows in the failures: with both arguments wrong ntsc is reported,
    // with only vice wrong it is vice, and only when both can be read does the run get as far as
    // the conversion, which this app lacks. Null arguments count as not given.
    for (const Case& c : {
             Case{R"({"ntsc": "yes", "vice": 5})", R"(ntsc: invalid type: string "yes", expected a boolean)"},
             Case{R"({"ntsc": true, "vice": 5})", "vice: invalid type: integer `5`, expected path string"},
             Case{R"({"ntsc": null, "vice": null})", "conversion isn't available in this build yet."},
             Case{"null", "conversion isn't available in this build yet."},
         }) {
        const CommandReply reply = handle_run_vice(app, parse(c.args), {});
        ASSERT_FALSE(reply.ok()) << c.args;
        EXPECT_EQ(*reply.failure, c.failure) << c.args;
    }
    // A run that fails must leave the document as it was, with no new step to undo or redo.
    const auto document = app.lock_document();
    EXPECT_EQ(document->made, made);
    EXPECT_TRUE(document->undo.empty());
    EXPECT_TRUE(document->redo.empty());
}

// The commands as the dispatcher runs them, on a converted picture.
struct PictureRunCommands : ::testing::Test {
    TempFolder folder;
    TempFolder runtime;
    // Set before the app is built and put back only after it is gone, so the app never sees the
    // real runtime folder.
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path()};
    App app{default_pipeline(), folder / "data"};

    void SetUp() override {
        // Gives the app a converted picture, without which there would be no program to run.
        const auto made = run("new", parse(R"({"format": "hires"})"));
        ASSERT_TRUE(made.ok()) << *made.failure;
    }
    CommandReply run(std::string_view name, const json::Value& args) { return run_command_caught(app, name, args, {}); }
    // Builds the program afresh, as the bytes a run is expected to send. If the build fails, its
    // error comes back in parentheses, which then won't match what was sent, instead of an empty
    // result being read.
    std::string program() {
        const auto prg = build_run_program(app);
        return prg ? std::string(prg->begin(), prg->end()) : "(" + prg.error() + ")";
    }
    // Only the FTP port is set here; the web port reaches the command through its host argument,
    // so a test can let one service work and the other fail.
    void ftp_on(std::uint16_t port) {
        run::UltimateSettings settings;
        settings.ftp = {port, 1s, 1s, 1s, "tarnwick@"};
        app.set_ultimate_settings(settings);
    }
};

TEST_F(PictureRunCommands, RunViceStartsTheEmulatorWithThePicturesProgram) {
    FakeEmulator emulator;
    // The dispatcher's command takes its port from the app's settings and not from its arguments,
    // so the closed port has to be set here before the run.
    app.set_vice_settings({{100ms, 400ms, 400ms, 400ms}, run::testing::closed_port()});
    const json::Value before = run("state", json::Value::object()).json;
    const auto reply = run("run_vice", {{"ntsc", true}, {"vice", emulator.folder()}});
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    const std::string how = reply.json["how"];
    ASSERT_TRUE(how.starts_with("Launched { pid: ")) << how;
    emulator.started(static_cast<std::uint32_t>(std::stoul(how.substr(16))));
    EXPECT_EQ(reply.json["forced"], json::Value());
    EXPECT_EQ(reply.json["machine"], "x64sc");
    const auto args = emulator.run_of();
    ASSERT_TRUE(args);
    EXPECT_EQ((*args)[3], "ntsc");
    // The program handed over is the picture's.
    const std::string file = args->back().starts_with("cwd ") ? (*args)[args->size() - 2] : args->back();
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's path and not two binary
    // programs.
    EXPECT_TRUE(core::testing::file_text(file) == program()) << file;
    EXPECT_EQ(run("state", json::Value::object()).json, before);
}

TEST_F(PictureRunCommands, RunUltimateUploadsAndRunsTheProgram) {
    // Shared with the fake server, which fills it in during the upload, so the test can read the
    // received bytes afterwards.
    auto record = std::make_shared<run::testing::FtpRecord>();
    FakePeer ftp(run::testing::ftp_fake({}, record));
    FakePeer web({answer(http_reply("200 OK", "")), answer(http_reply("200 OK", ""))}, 500ms);
    ftp_on(ftp.port());
    const auto start = run::Clock::now();
    const auto reply = run("run_ultimate", {{"host", fmt::format("127.0.0.1:{}", web.port())}});
    const double took = std::chrono::duration<double, std::milli>(run::Clock::now() - start).count();
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    ASSERT_EQ(reply.json.size(), 1u);
    ASSERT_TRUE(reply.json["ms"].is_number_float());
    EXPECT_LE(double(reply.json["ms"]), took);
    EXPECT_TRUE(record->data == program()) << record->data.size() << " bytes uploaded";
    // With the upload done, the run request only names the file by its path on the Ultimate and
    // carries no program itself.
    EXPECT_TRUE(web.received()[0].starts_with("PUT /v1/runners:run_prg?file=/Temp/kelvorin.prg HTTP/1.1\r\n"));
}

TEST_F(PictureRunCommands, RunUltimateSendsTheProgramAlongWhenTheUploadFails) {
    FakePeer web(answer(http_reply("200 OK", R"({"errors": []})")));
    // Nothing listens on this port, so the upload fails and the run has to fall back on the web
    // service alone.
    ftp_on(run::testing::closed_port());
    const auto reply = run("run_ultimate", {{"host", fmt::format("127.0.0.1:{}", web.port())}});
    ASSERT_TRUE(reply.ok()) << *reply.failure;
    const std::string& request = web.received()[0];
    EXPECT_TRUE(request.starts_with("POST /v1/runners:run_prg HTTP/1.1\r\n"));
    // The fallback is a POST whose body, after the blank line that ends the headers, is the whole
    // program. The reply is still a success, so the failed upload doesn't surface.
    EXPECT_TRUE(request.ends_with("\r\n\r\n" + program()));
}

TEST_F(PictureRunCommands, RunUltimateRefusesBeforeItSendsAnything) {
    const std::string ask = "set your C64 Ultimate's address in Preferences first";
    EXPECT_EQ(*run("run_ultimate", json::Value::object()).failure, ask);
    EXPECT_EQ(*run("run_ultimate", {{"host", "  "}}).failure, ask);
    EXPECT_EQ(*run("run_ultimate", {{"host", 5}}).failure, "host: invalid type: integer `5`, expected a string");
    FakePeer web(answer(http_reply("404 Not Found", "")));
    ftp_on(run::testing::closed_port());
    // The upload can't be made and the web service answers 404, so no way is left and the run as a
    // whole must fail.
    EXPECT_FALSE(run("run_ultimate", {{"host", fmt::format("127.0.0.1:{}", web.port())}}).ok());
    // A SuperCPU picture is refused even before its address is looked at.
    app.lock_document()->settings.format = core::Format::koalascpu;
    const std::string scpu = "this picture needs a SuperCPU: the C64 Ultimate has none (run it in VICE's xscpu64)";
    // Neither argument holds a usable address, and each gave its own failure above. Getting the
    // SuperCPU message for both proves that the format is checked first.
    EXPECT_EQ(*run("run_ultimate", json::Value::object()).failure, scpu);
    EXPECT_EQ(*run("run_ultimate", {{"host", 5}}).failure, scpu);
}

}  // namespace
}  // namespace kelvorin::api
