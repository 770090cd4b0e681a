// Writes past the system's file size limit (`ulimit -f`). By default the system ends the whole
// program with SIGXFSZ at such a write, mid-file, and nothing can report it or tidy up. With the
// signal ignored, the write fails with EFBIG instead: the save or export that made it fails like
// any other, its temporary file is removed and the old file stays.
#pragma once

namespace kelvorin::platform {

// For the start of every program of the project; programs it starts get the default back.
void fail_writes_past_file_size_limit() noexcept;

}  // namespace kelvorin::platform
