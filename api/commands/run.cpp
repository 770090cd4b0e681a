/*
 * Runs the current picture in an emulator or on a C64 Ultimate, and answers questions about either
 * machine. A run reads its arguments, builds the program from the document, hands it to the run
 * layer and reports the time taken; a step that fails ends the command with its own message. For
 * VICE the work is split in two, so the second half needs only a finished program, a format and
 * settings, not the App.
 */
#include "api/commands/run.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/export.hpp"
#include "api/dispatch.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/json/reader.hpp"
#include "core/text/unicode.hpp"
#include "run/ultimate.hpp"
#include "run/vice/find.hpp"

#include <array>
#include <chrono>

namespace kelvorin::api {

namespace {

// The emulator's path as reply text. A reply carries text only; a name that isn't can't be shown,
// let alone passed on.
ArgResult<std::string> vice_path_text(const std::filesystem::path& vice) {
    // native() gives the path's raw bytes, and a file name may hold bytes that aren't valid UTF-8,
    // so they are checked before they become JSON text.
    if (!core::json::valid_utf8(vice.native()))
        return std::unexpected("VICE was found under a folder name that isn't UTF-8 text: rename it or set VICE's path");
    return vice.native();
}

}  // namespace

CommandReply handle_run_vice(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    auto ntsc = arg_opt_bool(args, "ntsc");
    if (!ntsc) return CommandReply::fail(std::move(ntsc.error()));
    auto vice = arg_opt_path(args, "vice");
    if (!vice) return CommandReply::fail(std::move(vice.error()));
    auto program = build_picture_run_program(app);
    if (!program) return CommandReply::fail(std::move(program.error()));
    // The lock lives in a temporary that ends with this statement, so it isn't held while VICE is
    // found and run.
    const core::Format format = app.lock_document()->settings.format;
    return run_program_in_vice(*program, format, ntsc->value_or(false), *vice, app.vice_settings());
}

// For a format made for NTSC, asking for PAL gives {true, "ntsc"} and asking for NTSC gives {true,
// none}: `forced` is set only when the request was overruled. A one-standard format whose video
// isn't "ntsc" counts as PAL. The views point at literals, so they outlive the call.
VideoStandard settle_video_standard(core::Format format, bool ntsc_asked) {
    // A picture that opens the borders for one standard runs only in it.
    if (!core::opens_borders_for_one_standard(format)) return {ntsc_asked, std::nullopt};
    const bool ntsc = core::describe_format(format).video == "ntsc";
    if (ntsc == ntsc_asked) return {ntsc, std::nullopt};
    return {ntsc, ntsc ? "ntsc" : "pal"};
}

std::expected<RunProgram, std::string> build_picture_run_program(App& app) {
    auto prg = build_run_program(app);
    if (!prg) return std::unexpected(std::move(prg.error()));
    return RunProgram{std::move(*prg), is_supercpu_picture(app)};
}

CommandReply run_program_in_vice(const RunProgram& program, core::Format format, bool ntsc_asked,
                                 const std::optional<std::string>& vice, const run::ViceRunSettings& settings) {
    const VideoStandard standard = settle_video_standard(format, ntsc_asked);
    auto launch = run::locate_vice(program.scpu, vice);
    if (!launch) return CommandReply::fail(launch.error().display());
    launch->ntsc = standard.ntsc;
    if (settings.monitor_port) launch->port = *settings.monitor_port;
    // Checked before the launch: a path that can't go into the reply would otherwise fail the
    // command after the program had already been run.
    auto vice_text = vice_path_text(launch->exe);
    if (!vice_text) return CommandReply::fail(std::move(vice_text.error()));
    const auto result = run::run_in_vice(*launch, program.prg, settings);
    if (!result) return CommandReply::fail(result.error().display());
    // A count of nanoseconds is always a finite number of milliseconds.
    const double ms = std::chrono::duration<double, std::milli>(result->elapsed).count();
    return CommandReply::success(json::Value{
        {"forced", standard.forced ? json::Value(std::string(*standard.forced)) : json::Value(nullptr)},
        {"how", run::describe_launch_outcome(result->outcome)},
        {"machine", std::string(run::vice_program_file(program.scpu))},
        {"ms", ms},
        {"vice", std::move(*vice_text)},
    });
}

// Finding no emulator is an answer here, a null `vice`, and not a failure. The command fails only
// when the argument can't be read or the path found isn't text.
CommandReply handle_vice_find(App&, const json::Value& args, std::span<const std::uint8_t>) {
    auto vice = arg_opt_path(args, "vice");
    if (!vice) return CommandReply::fail(std::move(vice.error()));
    const auto found = run::find_vice(false, *vice);
    if (!found) return CommandReply::success(json::Value{{"vice", nullptr}});
    auto text = vice_path_text(*found);
    if (!text) return CommandReply::fail(std::move(text.error()));
    return CommandReply::success(json::Value{{"vice", std::move(*text)}});
}

CommandReply handle_ultimate_info(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    auto host = arg_string(args, "host");
    if (!host) return CommandReply::fail(std::move(host.error()));
    const run::UltimateSettings& settings = app.ultimate_settings();
    // Both requests together within the command's time.
    const auto end = run::ultimate_command_end(settings);
    auto info = run::fetch_ultimate_info(*host, settings, end);
    if (!info) return CommandReply::fail(info.error().display());
    // A failure here isn't returned, because the info already fetched is a useful reply without
    // the setting.
    const auto config = run::fetch_ultimate_config(*host, "U64 Specific Settings", "Turbo Control", settings, end);
    // An answer that is neither an object nor null can't take the key: it goes back as it came.
    if (config && (info->is_object() || info->is_null()))
        (*info)["turbo_control"] = find_current_value(*config).value_or(json::Value());
    return CommandReply::success(std::move(*info));
}

// An object's own `current` wins over those deeper down, wherever its key sorts. In {"a": {"b":
// 1}, "c": {"current": 5}}, `a` has no such key and its member 1 isn't an object, so the search
// moves on to `c` and returns 5.
std::optional<json::Value> find_current_value(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    if (const auto current = value.find("current"); current != value.end()) return *current;
    for (const json::Value& member : value)
        if (auto found = find_current_value(member)) return found;
    return std::nullopt;
}

CommandReply handle_run_ultimate(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    // Before the address is read: no address would make this picture run there.
    if (is_supercpu_picture(app))
        return CommandReply::fail("this picture needs a SuperCPU: the C64 Ultimate has none (run it in VICE's xscpu64)");
    auto host = read_ultimate_address(args);
    if (!host) return CommandReply::fail(std::move(host.error()));
    auto prg = build_run_program(app);
    if (!prg) return CommandReply::fail(std::move(prg.error()));
    // The clock starts after the build, so `ms` covers only the exchange with the machine; a
    // steady clock doesn't jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    if (auto run = run::run_prg_on_ultimate(*host, *prg, app.ultimate_settings()); !run)
        return CommandReply::fail(run.error().display());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return CommandReply::success(json::Value{{"ms", ms}});
}

ArgResult<std::string> read_ultimate_address(const json::Value& args) {
    auto host = arg_opt_string(args, "host");
    if (!host) return std::unexpected(std::move(host.error()));
    // The first test guards the dereference in the second. Trimming serves only to detect a blank
    // address; the string returned keeps its spaces.
    if (!*host || core::text::trim_white_space_utf8(**host).empty())
        return std::unexpected("set your C64 Ultimate's address in Preferences first");
    return std::move(**host);
}

}  // namespace kelvorin::api
