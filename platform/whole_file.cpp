#include "platform/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::platform {

namespace {

SystemError too_large(std::uint64_t limit) {
    const std::uint64_t mib = (limit + (1u << 20) - 1) >> 20;
    return SystemError{0, "it is larger than " + std::to_string(mib) + " MiB, more than is read from such a file"};
}

}  // namespace

SystemResult<std::string> read_whole_file(const std::string& path, std::uint64_t limit) {
    if (auto checked = refuse_cut_path(path); !checked) return std::unexpected(checked.error());
    // Without O_NONBLOCK, opening a pipe would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(SystemError{errno, {}});
    const auto fail = [fd](SystemError error) -> SystemResult<std::string> {
        ::close(fd);
        return std::unexpected(std::move(error));
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(SystemError{errno, {}});
    if (S_ISDIR(info.st_mode)) return fail(SystemError{EISDIR, {}});
    if (!S_ISREG(info.st_mode)) return fail(SystemError{0, "it isn't a regular file"});
    if (static_cast<std::uint64_t>(info.st_size) > limit) return fail(too_large(limit));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(SystemError{errno, {}});
        if (n == 0) break;
        // A file that grows while it is read stops at the limit all the same.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return fail(too_large(limit));
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace kelvorin::platform
