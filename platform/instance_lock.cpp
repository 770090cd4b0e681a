/*
 * Locks files with flock, where the open descriptor carries the lock and LockedFile closes it to
 * let go. The two locking functions differ when someone else holds the lock: one fails at once,
 * the other polls until its patience runs out.
 */
#include "platform/instance_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kelvorin::platform {

namespace {

SystemResult<int> open_lock_file(const std::string& path) {
    if (auto checked = refuse_cut_path(path); !checked) return std::unexpected(checked.error());
    // A flock lasts until every copy of its descriptor is closed, so O_CLOEXEC keeps a program
    // started from here from holding it on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(SystemError{errno, {}});
    return fd;
}

}  // namespace

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LockedFile::~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
}

SystemResult<LockedFile> lock_file_exclusively(const std::string& path) {
    const auto fd = open_lock_file(path);
    if (!fd) return std::unexpected(fd.error());
    if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may overwrite errno.
        const int code = errno;
        ::close(*fd);
        return std::unexpected(SystemError{code, {}});
    }
    return LockedFile(*fd);
}

SystemResult<LockedFile> lock_file_waiting(const std::string& path, std::chrono::milliseconds patience) {
    const auto fd = open_lock_file(path);
    if (!fd) return std::unexpected(fd.error());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Tried before the deadline is checked, so a patience of zero still gets one attempt.
        if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) return LockedFile(*fd);
        const int code = errno;
        if ((code != EWOULDBLOCK && code != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(*fd);
            return std::unexpected(SystemError{code, {}});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool is_file_lock_held(const std::string& path) {
    if (!refuse_cut_path(path)) return false;
    // Without O_CREAT, asking about a missing file doesn't create it.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // flock ties a lock to the opening, not the process, so one held elsewhere in this process is
    // seen too.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops a lock that was just granted
    return held;
}

}  // namespace kelvorin::platform
