// The commands that run the picture on a C64 or ask about the machine that would run it. None of
// them changes the document; the runs read it only while the program is built and the format read.
#pragma once

#include "api/args.hpp"
#include "api/channel.hpp"
#include "run/vice/run.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::api {

// {"forced", "how", "machine", "ms", "vice"}: the picture's program run in VICE, PAL or NTSC as
// asked unless the picture's format is made for one standard only.
CommandReply handle_run_vice(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The video standard a run uses, and the one the format imposed against the request.
struct VideoStandard {
    bool ntsc = false;
    std::optional<std::string_view> forced;  // "ntsc" or "pal"
};
VideoStandard settle_video_standard(core::Format format, bool ntsc_asked);

// A picture's program for a run, and whether it needs the SuperCPU.
struct RunProgram {
    std::vector<std::uint8_t> prg;
    bool scpu = false;
};

// The current picture's program, or why it can't be built.
std::expected<RunProgram, std::string> build_picture_run_program(App& app);

// The half of run_vice after the program is built: the emulator found, the program handed over.
CommandReply run_program_in_vice(const RunProgram& program, core::Format format, bool ntsc_asked,
                                 const std::optional<std::string>& vice, const run::ViceRunSettings& settings);

// {"vice": the x64sc that a run would use, or null}.
CommandReply handle_vice_find(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// {"ms"}: the picture's program uploaded to the C64 Ultimate and run there.
CommandReply handle_run_ultimate(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The Ultimate's info object with `turbo_control` added: the configuration's current value, null
// when it has none, left out when the configuration can't be read.
CommandReply handle_ultimate_info(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// In an object, its "current" value, else the first found in its member objects, depth first in
// key order; arrays and other values hold none.
std::optional<json::Value> find_current_value(const json::Value& value);

// `run_ultimate`'s `host`, exactly as typed; absent, null or only white space asks for an address.
ArgResult<std::string> read_ultimate_address(const json::Value& args);

}  // namespace kelvorin::api
