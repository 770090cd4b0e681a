#include "run/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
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

// The pipe's two ends, each closed on every way out unless handed on.
struct Pipe {
    int read = -1;
    int write = -1;
    int error = 0;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) error = errno;
        else read = ends[0], write = ends[1];
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

// The end of what a program printed, kept while a thread of ours drains its pipe.
struct OutputTail {
    std::mutex lock;
    std::string text;
    std::promise<void> drained;
};

void drain(int fd, const std::shared_ptr<OutputTail>& tail) {
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::scoped_lock held(tail->lock);
        tail->text.append(buffer, static_cast<std::size_t>(got));
        if (tail->text.size() > KEPT_OUTPUT) tail->text.erase(0, tail->text.size() - KEPT_OUTPUT);
    }
    ::close(fd);
    tail->drained.set_value();
}

// The child's start: /dev/null for its input, the pipe for its output and error, nothing else of
// ours, its own folder, its own session, and every signal as a fresh program has it.
int prepare(posix_spawn_file_actions_t* actions, posix_spawnattr_t* attributes, const fs::path& folder, int output) {
    if (int e = ::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0)) return e;
    if (int e = ::posix_spawn_file_actions_adddup2(actions, output, 1)) return e;
    if (int e = ::posix_spawn_file_actions_adddup2(actions, output, 2)) return e;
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
    Pipe output;
    if (output.error != 0) return failed(output.error);
    if (int e = prepare(&actions.value, &attributes.value, folder, output.write)) return failed(e);
    pid_t pid = -1;
    if (int e = ::posix_spawn(&pid, exe.c_str(), &actions.value, &attributes.value, argv.data(), environ))
        return failed(e);
    ::close(std::exchange(output.write, -1));
    auto tail = std::make_shared<OutputTail>();
    std::future<void> drained = tail->drained.get_future();
    std::thread(drain, std::exchange(output.read, -1), tail).detach();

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

    StartedProcess started{static_cast<std::uint32_t>(pid), std::nullopt, {}};
    if (ended.wait_for(watch) == std::future_status::ready) {
        started.ended = ended.get();
        // What it printed last is in the pipe already, unless a child of its own holds it open.
        drained.wait_for(std::chrono::milliseconds(200));
        const std::scoped_lock held(tail->lock);
        started.output = tail->text;
    }
    return started;
}

}  // namespace kelvorin::run
