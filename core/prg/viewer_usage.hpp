// The processor and sprite use a render reply shows beside the picture: the viewer's "frame" use
// and the picture's "sprites", chosen by format.
#pragma once

#include "core/image.hpp"
#include "core/json/fwd.hpp"

namespace kelvorin::core {

struct Settings;

// {"sprites", "frame"} for a rendered picture (its effective settings and indexed image) and its
// format's report. The raced formats' use is computed from their line count (1-200), hires and
// Koala with per-line colours get the per-line colour viewer's measured use, and every other
// picture the report's own "frame_use"; "sprites" is the report's "sprite_use". What a report
// lacks is null.
json::Value viewer_usage_json(const Settings& settings, const IndexImage& image, const json::Value& report);

}  // namespace kelvorin::core
