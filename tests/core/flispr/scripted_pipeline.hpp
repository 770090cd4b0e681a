// A conversion pipeline for the settling tests whose FLI + sprites conversions are the striped
// picture with colours a test decides: every slot the settings fix or a tool picked shows that
// colour, every other slot and the background what the test's converter says.
#pragma once

#include "core/flispr/settle.hpp"
#include "core/formats/pipeline.hpp"
#include "tests/core/flispr/painting_fixture.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace kelvorin::core::testing {

struct ScriptedConverter {
    // The colours the converter gives the slots the settings leave to it.
    std::function<SlotColors(const Settings&)> automatic = [](const Settings&) {
        SlotColors colors{};
        colors.fill(2);
        colors[Fli::d025_slot] = 0;
        colors[Fli::d026_slot] = 1;
        return colors;
    };
    // The background it chooses when the settings give none (multicolour only).
    std::function<OptionalColor(const Settings&)> background = [](const Settings&) { return OptionalColor(0); };
    // Changes nothing once a slot is picked, unless a test wants a converter that ignores picks.
    bool keeps_picks = true;
    bool fail = false;
    std::vector<Quality> qualities;  // of every conversion, in order
};

inline std::shared_ptr<ConversionPipeline> scripted_pipeline(std::shared_ptr<ScriptedConverter> script) {
    auto p = std::make_shared<ConversionPipeline>(conversion_pipeline());
    p->convert = [script](const Settings& s, std::shared_ptr<const PreparedSource>) -> Result<std::shared_ptr<Conversion>> {
        if (script->fail) return std::unexpected(EngineError::msg("the scripted conversion failed"));
        script->qualities.push_back(s.quality);
        const bool mc = s.format == Format::koalafli;
        FlisprPicture picture = striped_flispr_picture(mc ? FlisprKind::multicolor : FlisprKind::hires);
        SlotColors colors = script->automatic(s);
        for (std::size_t slot = 0; slot < Fli::slots; ++slot) {
            const OptionalColor set = script->keeps_picks ? s.fli.slot_colour(slot) : s.fli.fixed_colour(slot);
            if (set) colors[slot] = *set;
        }
        std::copy_n(colors.begin(), SPRITE_BAND_COUNT, picture.owns.begin());
        picture.shared = static_cast<std::uint16_t>(colors[Fli::d025_slot] | colors[Fli::d026_slot] << 8);
        if (mc) picture.bg = s.cells.bg ? s.cells.bg : s.fli.bg ? s.fli.bg : script->background(s);
        auto c = std::make_shared<Conversion>(conversion_of(picture));
        c->settings = s;
        c->background = picture.bg;
        return c;
    };
    return p;
}

}  // namespace kelvorin::core::testing
