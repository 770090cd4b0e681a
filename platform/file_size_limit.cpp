#include "platform/file_size_limit.hpp"

#include <csignal>

namespace kelvorin::platform {

// The setting is process-wide, so one call covers every thread.
void fail_writes_past_file_size_limit() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kelvorin::platform
