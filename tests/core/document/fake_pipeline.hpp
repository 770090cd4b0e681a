// A stand-in for the conversion pipeline that counts its calls. Its results are its own types,
// handed to the document as the opaque Conversion and PreparedSource it only passes back.
#pragma once

#include "core/document/document.hpp"

#include <memory>

namespace kelvorin::core::testing {

struct FakeConversion {
    Settings settings;
    IndexImage pixels;
    OptionalColor background;
};

// Remembers only the frame settings it was made with, since nothing else decides whether it is
// still current.
struct FakePrepared {
    FrameSettings key;
};

// These casts undo the ones in fake_pipeline, so they may be used only on objects that this
// pipeline made.
inline FakeConversion& fake(Conversion& c) { return *reinterpret_cast<FakeConversion*>(&c); }
inline const FakeConversion& fake(const Conversion& c) { return *reinterpret_cast<const FakeConversion*>(&c); }
inline const FakePrepared& fake(const PreparedSource& p) { return *reinterpret_cast<const FakePrepared*>(&p); }

struct FakeCounts {
    int conversions = 0;
    int preparations = 0;
    std::optional<Quality> last_quality;
    ColorNumber colour = 6;            // every pixel of a conversion
    OptionalColor background = 6;      // the background a conversion reports
    bool fail = false;
};

// Each callback that needs the counters holds its own shared pointer to them, so they live as long
// as the pipeline and react to changes made later by a test.
inline std::shared_ptr<ConversionPipeline> fake_pipeline(std::shared_ptr<FakeCounts> counts) {
    auto p = std::make_shared<ConversionPipeline>();
    p->convert = [counts](const Settings& s, std::shared_ptr<const PreparedSource>) -> Result<std::shared_ptr<Conversion>> {
        // Returns before counting, so a failed call leaves both conversions and last_quality as
        // they were.
        if (counts->fail) return std::unexpected(EngineError::msg("the fake conversion failed"));
        ++counts->conversions;
        counts->last_quality = s.quality;
        auto c = std::make_shared<FakeConversion>(FakeConversion{s, IndexImage(s.w, s.h, counts->colour), counts->background});
        // This pointer shares ownership with c but carries the opaque type, so the object is still
        // destroyed as a FakeConversion.
        return std::shared_ptr<Conversion>(c, reinterpret_cast<Conversion*>(c.get()));
    };
    p->prepare = [counts](const SourcePicture&, const Settings& s, std::shared_ptr<const PreparedSource>) {
        ++counts->preparations;
        auto prepared = std::make_shared<FakePrepared>(FakePrepared{s.frame});
        return std::shared_ptr<const PreparedSource>(prepared, reinterpret_cast<const PreparedSource*>(prepared.get()));
    };
    p->is_current = [](const PreparedSource& prepared, const Settings& s) { return fake(prepared).key == s.effective().frame; };
    p->settings_of = [](Conversion& c) -> Settings& { return fake(c).settings; };
    p->background_of = [](const Conversion& c) { return fake(c).background; };
    p->line_backgrounds = [](const Conversion& c, ColorNumber b) {
        std::vector<ColorNumber> lines(fake(c).settings.h, b);
        const auto& bg = fake(c).settings.lines.bg;
        for (std::size_t i = 0; i < lines.size() && i < bg.size(); ++i)
            if (bg[i]) lines[i] = *bg[i];
        return lines;
    };
    p->shown = [](const Conversion& c, const EditLayer* layer) -> Result<IndexImage> {
        // A null layer means no edits, so the plain pixels are returned.
        return layer ? layer->overlay(fake(c).pixels) : fake(c).pixels;
    };
    p->auto_tone = [](const Settings&, const PreparedSource&) -> std::optional<Tone> {
        Tone t;
        t.brightness = 0.25f;
        return t;
    };
    return p;
}

inline std::shared_ptr<const SourcePicture> picture(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    auto p = std::make_shared<SourcePicture>();
    p->w = w;
    p->h = h;
    // Fills all four channels, alpha included, with shade. Equal arguments give equal bytes in
    // separate objects, which the test for shared pictures relies on. Widening w first keeps the
    // product out of 32-bit arithmetic.
    p->rgba.assign(std::size_t{w} * h * 4, shade);
    return p;
}

}  // namespace kelvorin::core::testing
