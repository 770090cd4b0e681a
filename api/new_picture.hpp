// The settings a picture opened as a new document starts with: the user's current settings, with
// what the last picture adjusted by itself taken back, the framing reset, the preset for new
// pictures, and what this picture calls for (a size, pixel-art framing, a C64 screenshot's own
// format and palette).
#pragma once

#include "core/settings/settings.hpp"
#include "core/source/source.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::api {

class App;

struct NewPictureSettings {
    core::Settings settings;  // not yet fitted to its format
    std::optional<std::string> note;
    bool to_frame = true;          // false only for a recognised C64 screenshot
    bool run_auto_tone = false;    // the caller runs auto tone once the document exists
    bool preset_failed = false;    // the preset for new pictures didn't fit; its sentence leads the note
};

// Takes the App's carried pair and stores the new one; the caller holds the document lock, this
// takes the carried pair's lock and, while the preset is looked up, the presets lock.
NewPictureSettings new_picture_settings(App& app, const core::Settings& current, const core::SourcePicture& picture,
                                        bool auto_tone);

// The first text, one space and the second; the second alone without a first.
std::string join_sentences(const std::optional<std::string>& first, std::string_view second);

// The note once auto tone has changed the tone: its sentence first, or after a failed preset's note.
std::string auto_tone_note(const std::optional<std::string>& note, bool preset_failed);

// What the framing of a new picture looks at: its distinct colours, counted up to 65, and the
// share of pixels equal to their right neighbour.
struct PictureLooks {
    std::size_t colors = 0;
    double repeat = 0;
};
PictureLooks look_at_picture(const core::SourcePicture& picture);

}  // namespace kelvorin::api
