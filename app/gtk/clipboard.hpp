// The system's clipboard through GTK. GTK may be touched only on the window's thread, so a read
// asked for from another thread (the off-thread commands) is carried there and waited for.
#pragma once

#include "api/clipboard_source.hpp"

namespace kelvorin::app {

class Clipboard final : public api::ClipboardSource {
public:
    std::expected<std::vector<std::string>, api::ClipboardError> files() override;
    std::expected<api::ClipboardPicture, api::ClipboardError> picture() override;
};

}  // namespace kelvorin::app
