// Makes every write that would take a file past `bytes` fail with EFBIG while it lives, whoever runs
// the test: root passes every permission check, but not the file size limit.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kelvorin::core::testing {

class WritesCutShort {
public:
    explicit WritesCutShort(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = old_;
        cut.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cut);
    }
    WritesCutShort(const WritesCutShort&) = delete;
    WritesCutShort& operator=(const WritesCutShort&) = delete;
    ~WritesCutShort() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

private:
    rlimit old_{};
    void (*old_signal_)(int) = nullptr;
};

}  // namespace kelvorin::core::testing
