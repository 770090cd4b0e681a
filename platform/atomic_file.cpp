#include "platform/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kelvorin::platform {

namespace {

SystemError io_failure(int code) { return SystemError{code, {}}; }

// Closes the descriptor and removes the temporary file; the removal's own failure is not reported.
void abandon(int fd, const std::string& temporary) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
}

}  // namespace

std::string atomic_temporary_path(const std::string& target) { return target + ".tmp"; }

SystemResult<void> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                   const std::function<void()>& before_rename) {
    const std::string temporary = atomic_temporary_path(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_failure(errno));

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            abandon(fd, temporary);
            return std::unexpected(io_failure(code));
        }
        if (n == 0) {
            abandon(fd, temporary);
            return std::unexpected(SystemError{0, "failed to write whole buffer"});
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        abandon(fd, temporary);
        return std::unexpected(io_failure(code));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        abandon(-1, temporary);
        return std::unexpected(io_failure(code));
    }
    if (before_rename) {
        try {
            before_rename();
        } catch (...) {
            abandon(-1, temporary);
            throw;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        abandon(-1, temporary);
        return std::unexpected(io_failure(code));
    }
    return {};
}

SystemResult<void> write_file_atomically(const std::string& target, std::string_view text,
                                   const std::function<void()>& before_rename) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return write_file_atomically(target, std::span<const std::uint8_t>(data, text.size()), before_rename);
}

}  // namespace kelvorin::platform
