// The whole-file exclusive locks of the program's own files, on POSIX systems: the non-blocking one
// that marks a running instance, and the short waiting one that serialises the instances' changes
// of a shared file.
//
// flock locks belong to the open file, not to the process, so a second open of the same file in
// this process is refused like any other holder; the system drops the lock when the holder dies.
// Lock files are created 0600: they are the program's own.
#pragma once

#include "platform/system_error.hpp"

#include <chrono>
#include <string>

namespace kelvorin::platform {

// An open file with the exclusive lock on it; closing the file drops the lock.
class LockedFile {
public:
    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

private:
    friend SystemResult<LockedFile> lock_file_exclusively(const std::string& path);
    friend SystemResult<LockedFile> lock_file_waiting(const std::string& path, std::chrono::milliseconds patience);
    explicit LockedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Opens (creating when missing) and locks the file without waiting. A holder in the way fails with
// the system's "would block" failure; on any failure the file is closed again.
SystemResult<LockedFile> lock_file_exclusively(const std::string& path);

// The same, waiting up to `patience` for another holder to let go; a holder that keeps it longer
// fails with the system's "would block".
SystemResult<LockedFile> lock_file_waiting(const std::string& path, std::chrono::milliseconds patience);

// Whether another open file holds the lock on this existing file. A file that can't be opened, or
// any failure other than a lock violation, counts as not held.
bool is_file_lock_held(const std::string& path);

}  // namespace kelvorin::platform
