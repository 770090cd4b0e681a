/*
 * Keeps this process's program files in a private, marked folder. program_folder hands out the
 * folder remembered in `made`, or makes a new one when that can't be reused; clean_up_programs and
 * write_program then work inside it by process id and sequence number. One removal routine serves
 * both the normal exit and the sweep of stale folders. made_mutex guards `made`, while the
 * sequence counter is atomic and needs no lock. A failed removal is ignored, but a failure to make
 * a folder or write a program comes back as an error.
 */
#include "run/vice/programs.hpp"

#include "run/number.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

std::unexpected<RunError> system_failure(int code) { return std::unexpected(RunError(core::IoError::from_errno(code))); }

constexpr std::string_view FOLDER_PREFIX = "kelvorin-run-";
constexpr std::size_t FOLDER_RANDOM = 6;  // mkdtemp's XXXXXX
constexpr std::string_view MARKER = ".kelvorin-run";
// A folder of another process unchanged for this long was left by one that died: every run
// writes a program into its folder.
constexpr std::chrono::hours STALE_AGE{24};

// lstat looks at the entry itself, so a link to a folder doesn't count as one.
bool is_folder(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder as made, and for which process and parent: a forked child makes its own.
struct MadeFolder {
    pid_t pid = -1;
    fs::path parent;
    fs::path folder;
};

std::mutex made_mutex;
std::optional<MadeFolder> made;
std::atomic<std::uint32_t> sequence_counter{0};

// This process's folder goes when the program ends normally; a forked child leaves its parent's.
struct RemovedAtExit {
    RemovedAtExit() = default;
    RemovedAtExit(const RemovedAtExit&) = delete;
    RemovedAtExit& operator=(const RemovedAtExit&) = delete;
    // Runs while made_mutex and made still exist, because the statics of one file are destroyed in
    // reverse order of their definition; removed_at_exit must stay below them.
    ~RemovedAtExit() {
        std::lock_guard guard(made_mutex);
        // A forked child holds a copy of `made` with the parent's pid, so it fails this test.
        // remove_program_folder doesn't lock made_mutex itself, which lets it run under the guard.
        if (made && made->pid == ::getpid()) remove_program_folder(made->folder);
    }
} removed_at_exit;

bool is_program_name(std::string_view name) { return name.starts_with("show-") && name.ends_with(".prg"); }

RunResult<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes: when 600 of 1000 are taken, the next turn offers
        // the last 400.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

fs::path program_folder_parent() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && fs::path(runtime).is_absolute())
        return runtime;
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) return "/tmp";
    // The path lands on VICE's command line, read from VICE's own folder.
    fs::path absolute = fs::absolute(temporary, error);
    return error ? temporary : absolute;
}

RunResult<fs::path> make_program_folder(const fs::path& parent) {
    std::error_code ignored;
    fs::create_directories(parent, ignored);  // a failure shows in mkdtemp's
    std::string pattern = (parent / (std::string(FOLDER_PREFIX) + "XXXXXX")).native();
    // mkdtemp replaces the X's inside `pattern`, so the folder's real name can be read only after
    // this call.
    if (::mkdtemp(pattern.data()) == nullptr) return system_failure(errno);
    const fs::path folder(pattern);
    const int marker = ::open((folder / MARKER).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker < 0) {
        // rmdir may change errno, so the cause is saved first. The new folder goes because the
        // stale sweep passes over one without a marker.
        const int code = errno;
        ::rmdir(folder.c_str());
        return system_failure(code);
    }
    ::close(marker);
    return folder;
}

void remove_program_folder(const fs::path& folder) {
    std::error_code error;
    // A folder that can't be read sets `error` and ends the loop; the rmdir below still refuses
    // one that isn't empty.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        // unlink never removes a folder, so a program name on one leaves it and the folder be.
        if (name == MARKER || is_program_name(name)) ::unlink(it->path().c_str());
    }
    ::rmdir(folder.c_str());
}

void remove_stale_program_folders(const fs::path& parent) {
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const fs::path& folder = it->path();
        const std::string name = folder.filename().native();
        // 13 characters of prefix and 6 random ones make 19, so "kelvorin-run-old" with its 16 is
        // passed over.
        if (!name.starts_with(FOLDER_PREFIX) || name.size() != FOLDER_PREFIX.size() + FOLDER_RANDOM) continue;
        struct stat info {}, marker {};
        // A mode of 0750 fails here, for 0750 & 077 leaves 050; mkdtemp's 0700 leaves 0.
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            (info.st_mode & 077) != 0)
            continue;
        if (::lstat((folder / MARKER).c_str(), &marker) != 0 || !S_ISREG(marker.st_mode)) continue;
        // A folder's modification time moves when an entry is added or removed. At exactly 24
        // hours the folder already counts as stale.
        if (now - std::chrono::system_clock::from_time_t(info.st_mtime) < STALE_AGE) continue;
        {
            // A long idle process can have an old folder of its own, so age alone doesn't decide.
            std::lock_guard guard(made_mutex);
            if (made && made->folder == folder) continue;
        }
        remove_program_folder(folder);
    }
}

RunResult<fs::path> program_folder() {
    const fs::path parent = program_folder_parent();
    // Held while the folder is made too, so two threads asking at once share one folder.
    std::lock_guard guard(made_mutex);
    if (made && made->pid == ::getpid() && made->parent == parent && is_folder(made->folder)) return made->folder;
    auto folder = make_program_folder(parent);
    if (!folder) return folder;
    made = MadeFolder{::getpid(), parent, *folder};
    return folder;
}

std::uint32_t next_program_sequence() { return sequence_counter.fetch_add(1); }

std::string program_prefix(std::uint32_t pid) { return fmt::format("show-{}-", pid); }

// With sequence 5, programs 0 to 2 go and 3 and 4 stay; once 5 is written, there are three.
void clean_up_programs(const fs::path& folder, std::uint32_t pid, std::uint32_t sequence) {
    const std::string prefix = program_prefix(pid);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        // For "show-12-3.prg" and pid 12 the rest is "3.prg", and the part before the dot gives 3.
        const auto n = parse_unsigned(rest.substr(0, rest.find('.')), UINT32_MAX);
        // In 64 bits, so that the last numbers never wrap round to look old.
        if (!n || *n + 2 >= sequence) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

RunResult<fs::path> write_program(const fs::path& folder, std::uint32_t pid, std::uint32_t sequence,
                                  std::span<const std::uint8_t> prg) {
    fs::path path = folder / fmt::format("{}{}.prg", program_prefix(pid), sequence);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return system_failure(errno);
    auto written = write_all(fd, prg);
    // The file is closed even after a failed write, but then the write's error is the one
    // reported, not close's.
    if (::close(fd) != 0 && written) return system_failure(errno);
    if (!written) return std::unexpected(std::move(written.error()));
    return path;
}

}  // namespace kelvorin::run
