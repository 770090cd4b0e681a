#include "run/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

std::unexpected<core::IoError> failed(int code) { return std::unexpected(core::IoError::from_errno(code)); }

// posix_spawn's records, each released on every way out.
struct FileActions {
    posix_spawn_file_actions_t value{};
    int error = ::posix_spawn_file_actions_init(&value);
    FileActions() = default;
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() {
        if (error == 0) ::posix_spawn_file_actions_destroy(&value);
    }
};
struct Attributes {
    posix_spawnattr_t value{};
    int error = ::posix_spawnattr_init(&value);
    Attributes() = default;
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() {
        if (error == 0) ::posix_spawnattr_destroy(&value);
    }
};

// The child's start: /dev/null for the standard streams, nothing else of ours, its own folder,
// its own session, and every signal as a fresh program has it.
int prepare(posix_spawn_file_actions_t* actions, posix_spawnattr_t* attributes, const fs::path& folder) {
    if (int e = ::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0)) return e;
    if (int e = ::posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0)) return e;
    if (int e = ::posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0)) return e;
    if (int e = ::posix_spawn_file_actions_addclosefrom_np(actions, 3)) return e;
    if (int e = ::posix_spawn_file_actions_addchdir_np(actions, folder.c_str())) return e;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int e = ::posix_spawnattr_setsigmask(attributes, &none)) return e;
    if (int e = ::posix_spawnattr_setsigdefault(attributes, &all)) return e;
    return ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

std::expected<StartedProcess, core::IoError> start_detached(const fs::path& program, std::span<const std::string> args,
                                                            const fs::path& folder, std::chrono::milliseconds watch) {
    // The child changes folder before it runs the program, so a relative path would miss it.
    std::error_code error;
    const fs::path exe = fs::absolute(program, error);
    if (error) return failed(error.value());
    std::vector<std::string> texts{exe.native()};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    FileActions actions;
    Attributes attributes;
    if (actions.error != 0) return failed(actions.error);
    if (attributes.error != 0) return failed(attributes.error);
    if (int e = prepare(&actions.value, &attributes.value, folder)) return failed(e);
    pid_t pid = -1;
    if (int e = ::posix_spawn(&pid, exe.c_str(), &actions.value, &attributes.value, argv.data(), environ))
        return failed(e);

    // None when the end can't be learnt (someone else reaped the child).
    auto end = std::make_shared<std::promise<std::optional<ProcessEnd>>>();
    std::future<std::optional<ProcessEnd>> ended = end->get_future();
    std::thread([pid, end] {
        int status = 0;
        pid_t got = -1;
        do got = ::waitpid(pid, &status, 0);
        while (got < 0 && errno == EINTR);
        if (got != pid) end->set_value(std::nullopt);
        else if (WIFSIGNALED(status)) end->set_value(ProcessEnd{true, WTERMSIG(status)});
        else end->set_value(ProcessEnd{false, WEXITSTATUS(status)});
    }).detach();

    StartedProcess started{static_cast<std::uint32_t>(pid), std::nullopt};
    if (ended.wait_for(watch) == std::future_status::ready) started.ended = ended.get();
    return started;
}

}  // namespace kelvorin::run
