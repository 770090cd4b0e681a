// What the command layer reads of the system's clipboard: the picture on it as width, height and
// RGBA bytes, and the list of copied files as paths. The reader tells "no such content" apart from
// other failures. The shell provides the reader (GTK's clipboard, read on the window's thread).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace kelvorin::api {

struct ClipboardPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // row by row, 4 bytes a pixel
};

struct ClipboardError {
    bool no_content = false;  // the clipboard holds nothing of the kind asked for
    std::string text;         // otherwise, the reader's description
};

class ClipboardSource {
public:
    virtual ~ClipboardSource() = default;
    // Safe from any thread; the reading itself happens on the window's thread.
    virtual std::expected<std::vector<std::string>, ClipboardError> files() = 0;
    virtual std::expected<ClipboardPicture, ClipboardError> picture() = 0;
};

}  // namespace kelvorin::api
