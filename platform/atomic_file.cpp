#include "platform/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::platform {

namespace {

constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RANDOM_LETTERS = 6;
constexpr int MAX_NAME_TRIES = 100;
// A temporary file this old and unlocked was left by a writer that died.
constexpr std::time_t STALE_SECONDS = 60;

SystemError io_failure(int code) { return SystemError{code, {}}; }

// Unlocks and closes the descriptor and removes the temporary file; the removal's own failure is
// not reported.
void abandon(int fd, const std::string& temporary) {
    ::unlink(temporary.c_str());
    if (fd >= 0) ::close(fd);
}

struct Temporary {
    int fd = -1;
    std::string path;
};

// A new temporary file beside the target under a name no one else has, locked while it is written.
SystemResult<Temporary> create_temporary(const std::string& target, FileAccess access) {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, LETTERS.size() - 1);
    // A user's file keeps the permission bits of the regular file it replaces.
    struct stat replaced {};
    const bool keep = access == FileAccess::user && ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    const mode_t mode = access == FileAccess::owner ? 0600 : keep ? replaced.st_mode & 0777 : 0666;
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        std::string path = target;
        path += ATOMIC_TEMPORARY_INFIX;
        for (std::size_t i = 0; i < RANDOM_LETTERS; ++i) path += LETTERS[pick(random)];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::unexpected(io_failure(errno));
        // The replaced file's bits whatever the umask: a read-only file stays read-only.
        if (keep && ::fchmod(fd, mode) != 0) {
            const int code = errno;
            abandon(fd, path);
            return std::unexpected(io_failure(code));
        }
        // Nobody else can hold it yet: it was made just now under a name of our own.
        ::flock(fd, LOCK_EX | LOCK_NB);
        return Temporary{fd, std::move(path)};
    }
    return std::unexpected(io_failure(EEXIST));
}

// The folder ("." when the target has none) and the file name of the target.
std::pair<std::string, std::string> split_target(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {".", target};
    return {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
}

// Temporary files of this target left by writers that died: regular files of this user, not
// locked by a writer, and at least a minute old. Links and everything else stay.
void remove_stale_temporaries(const std::string& target) {
    const auto [folder, name] = split_target(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_atomic_temporary_name(name, entry->d_name)) continue;
        const int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           now - info.st_mtime >= STALE_SECONDS && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale) ::unlinkat(dir_fd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

bool is_atomic_temporary_name(std::string_view target_name, std::string_view name) {
    if (name.size() != target_name.size() + ATOMIC_TEMPORARY_INFIX.size() + RANDOM_LETTERS) return false;
    if (!name.starts_with(target_name)) return false;
    name.remove_prefix(target_name.size());
    if (!name.starts_with(ATOMIC_TEMPORARY_INFIX)) return false;
    name.remove_prefix(ATOMIC_TEMPORARY_INFIX.size());
    return std::ranges::all_of(name, [](char c) { return LETTERS.find(c) != std::string_view::npos; });
}

SystemResult<void> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                         FileAccess access, const std::function<void()>& before_rename) {
    if (auto checked = refuse_cut_path(target); !checked) return checked;
    auto temporary = create_temporary(target, access);
    if (!temporary) return std::unexpected(temporary.error());
    const int fd = temporary->fd;

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            abandon(fd, temporary->path);
            return std::unexpected(io_failure(code));
        }
        if (n == 0) {
            abandon(fd, temporary->path);
            return std::unexpected(SystemError{0, "failed to write whole buffer"});
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        abandon(fd, temporary->path);
        return std::unexpected(io_failure(code));
    }
    if (before_rename) {
        try {
            before_rename();
        } catch (...) {
            abandon(fd, temporary->path);
            throw;
        }
    }
    // The lock is held across the rename, so no one takes the file for a dead writer's meanwhile.
    if (::rename(temporary->path.c_str(), target.c_str()) != 0) {
        const int code = errno;
        abandon(fd, temporary->path);
        return std::unexpected(io_failure(code));
    }
    ::close(fd);  // the bytes are on the disk already (fsync); a late failure here changes nothing
    remove_stale_temporaries(target);
    return {};
}

SystemResult<void> write_file_atomically(const std::string& target, std::string_view text, FileAccess access,
                                         const std::function<void()>& before_rename) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return write_file_atomically(target, std::span<const std::uint8_t>(data, text.size()), access, before_rename);
}

}  // namespace kelvorin::platform
