#include "run/vice/launch.hpp"

#include "run/process.hpp"

#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <ranges>
#include <string_view>

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

// The emulator's own folder; the temporary folder for a bare program name.
fs::path working_folder(const fs::path& exe) {
    if (exe.has_parent_path()) return exe.parent_path();
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temporary;
}

// The last line of the emulator's output that names an error, white space trimmed; empty when none does.
std::string last_error_line(std::string_view output) {
    std::string found;
    for (const auto piece : std::views::split(output, '\n')) {
        const std::string line = core::text::trim_white_space_utf8(core::text::utf8_lossy(std::string_view(piece)));
        if (core::text::to_lower_utf8(line).find("error") != std::string::npos) found = line;
    }
    return found;
}

// What the emulator said is the cause; only when it said nothing is a missing ROM the likely one.
std::string early_end(const ProcessEnd& end, std::string_view output) {
    const std::string how = end.signalled ? fmt::format("signal {}", end.code) : fmt::format("exit status {}", end.code);
    if (const std::string said = last_error_line(output); !said.empty())
        return fmt::format("VICE stopped as soon as it started ({}), saying \"{}\"", how, said);
    if (end.signalled) return fmt::format("VICE stopped as soon as it started ({})", how);
    return fmt::format("VICE stopped as soon as it started ({}): are its ROM files installed?", how);
}

}  // namespace

std::vector<std::string> push_vice_rom_args(bool scpu) {
    if (scpu) return {"-scpu64", "scpu64", "-chargen", "chargen-901225-01.bin"};
    return {"-kernal", "kernal-901227-03.bin", "-basic", "basic-901226-01.bin", "-chargen", "chargen-901225-01.bin"};
}

std::vector<std::string> build_vice_command_line(const ViceLaunch& launch, const fs::path& program) {
    std::vector<std::string> args{"+saveres", "+confirmonexit", "-model", launch.ntsc ? "ntsc" : launch.scpu ? "c64" : "pal"};
    const std::vector<std::string> roms = push_vice_rom_args(launch.scpu);
    args.insert(args.end(), roms.begin(), roms.end());
    // The path goes as the file system names it: an argument here is bytes, not text.
    args.insert(args.end(), {"-binarymonitor", "-binarymonitoraddress", fmt::format("ip4://127.0.0.1:{}", launch.port),
                             "-autostartprgmode", "1", "-autostart-warp", "-autostart", program.native()});
    return args;
}

RunResult<std::uint32_t> launch_vice(const ViceLaunch& launch, const fs::path& program, Milliseconds watch) {
    const std::vector<std::string> args = build_vice_command_line(launch, program);
    auto started = start_detached(launch.exe, args, working_folder(launch.exe), watch);
    if (!started) return run_failure(fmt::format("VICE couldn't be started: {}", started.error().text));
    if (started->ended) return run_failure(early_end(*started->ended, started->output));
    return started->pid;
}

}  // namespace kelvorin::run
