#include "platform/whole_file.hpp"

#include "platform/large_pages.hpp"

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

    // Read straight into a string of the file's size; a file that grows on the way goes through
    // the chunk.
    std::string bytes;
    reserve_prepared(bytes, static_cast<std::size_t>(info.st_size));
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    char chunk[1 << 16];
    for (;;) {
        const bool inside = have < bytes.size();
        char* into = inside ? bytes.data() + have : chunk;
        const std::size_t room = inside ? bytes.size() - have : sizeof chunk;
        const ssize_t n = ::read(fd, into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(SystemError{errno, {}});
        if (n == 0) break;
        // A file that grows while it is read stops at the limit all the same.
        if (have + static_cast<std::size_t>(n) > limit) return fail(too_large(limit));
        if (!inside) bytes.append(chunk, static_cast<std::size_t>(n));
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    ::close(fd);
    return bytes;
}

}  // namespace kelvorin::platform
