#include "run/vice/programs.hpp"

#include "run/number.hpp"

#include <fmt/format.h>

#include <atomic>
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

RunResult<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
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
    std::string pattern = (parent / "kelvorin-run-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) return system_failure(errno);
    return fs::path(pattern);
}

RunResult<fs::path> program_folder() {
    const fs::path parent = program_folder_parent();
    std::lock_guard guard(made_mutex);
    if (made && made->pid == ::getpid() && made->parent == parent && is_folder(made->folder)) return made->folder;
    auto folder = make_program_folder(parent);
    if (!folder) return folder;
    made = MadeFolder{::getpid(), parent, *folder};
    return folder;
}

std::uint32_t next_program_sequence() { return sequence_counter.fetch_add(1); }

std::string program_prefix(std::uint32_t pid) { return fmt::format("show-{}-", pid); }

void clean_up_programs(const fs::path& folder, std::uint32_t pid, std::uint32_t sequence) {
    const std::string prefix = program_prefix(pid);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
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
    if (::close(fd) != 0 && written) return system_failure(errno);
    if (!written) return std::unexpected(std::move(written.error()));
    return path;
}

}  // namespace kelvorin::run
