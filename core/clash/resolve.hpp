// Clash resolution: for the bitmaps with sprite overlays, extra sprites may first be placed and
// pinned over the pixels that can't show as painted; what still clashes is then recoloured. A plan
// works it all out without changing the document (the preview); resolving applies it as one step.
#pragma once

#include "core/clash/settle.hpp"
#include "core/document/document.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// What the sprite assistant and the pinning give a plan.
struct SpritePlacement {
    Settings settings;                // the settings with the placed sprites pinned
    std::vector<Pin> placed;          // the pins added
    std::optional<std::string> note;  // when it set shared colours that were automatic
};

struct ResolveServices {
    ClashServices clash;
    // assist_place_sprites and add_sprite_pins: sprites over the painted pixels that don't show, within
    // the budget, pinned in a copy of the settings; none when the picture is no bitmap with sprite
    // overlays.
    std::function<std::optional<SpritePlacement>(const Conversion&, const IndexImage& painted, const Settings&,
                                                 std::size_t budget)>
        place_sprites;
};

struct ClashResolution {
    Settings settings;
    std::shared_ptr<Conversion> conversion;  // the trial, only when `settings` differ from the current ones
    std::vector<Pin> placed;
    IndexImage shown;
    EditLayer edits;
    std::optional<std::string> note;
    json::Value report = json::Value::object();
    std::size_t cells = 0;
    std::size_t left = 0;
    std::size_t recolored = 0;
};

inline constexpr std::size_t MAX_PINS = 64;

// `Document::convert_trial`: a conversion under other settings that leaves the conversion cache alone
// (the prepared source is brought up to date and kept).
Result<std::shared_ptr<Conversion>> convert_trial(Document& document, const Settings& settings, bool best);

// New settings stored as the document takes them (fitted, a free placement carried), with `trial`,
// a conversion made under them, as the cached one when it stands for them (not while a refined
// conversion is held for them: that one is made again at best). A new canvas size goes through
// Document::set_settings under `label` instead, and nothing is returned. Otherwise the settings
// before and the conversion under the new ones; when that fails the old settings are back, nothing
// is cached, and the failure is returned.
struct AdoptedSettings {
    Settings before;
    std::shared_ptr<Conversion> conversion;
};
Result<std::optional<AdoptedSettings>> adopt_trial_settings(Document& document, const Settings& wanted,
                                                            std::shared_ptr<Conversion> trial, const std::string& label);

// `Document::plan_clash_resolution`.
Result<ClashResolution> plan_clash_resolution(Document& document, const ResolveServices& services, bool sprites);

// `Document::resolve_clashes`: the plan applied as one undo step; nothing recorded when it changes nothing.
Result<ClashResolution> resolve_clashes(Document& document, const ResolveServices& services, std::string label,
                                        bool sprites);

}  // namespace kelvorin::core
