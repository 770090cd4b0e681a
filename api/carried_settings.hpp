// The settings that carry from one picture to the next, as ten groups, and the pair the App keeps
// so that the next picture takes back what the last one adjusted by itself.
#pragma once

#include "core/settings/settings.hpp"

#include <array>
#include <optional>
#include <string>

namespace kelvorin::api {

struct CarriedSettings {
    struct FormatSize {
        core::Format format = core::Format::koala;
        std::uint64_t w = 0;
        std::uint64_t h = 0;
        friend bool operator==(const FormatSize&, const FormatSize&) = default;
    };
    struct PaletteChoice {
        std::string palette;
        std::optional<core::Palette> custom_palette;
        friend bool operator==(const PaletteChoice&, const PaletteChoice&) = default;
    };
    // The sprite options of the formats with sprite overlays, without pins, zones and zone_dma.
    struct SpriteOptions {
        std::uint64_t auto_ = 64;
        core::SpriteKinds kinds = core::SpriteKinds::both;
        core::OptionalColor d025;
        core::OptionalColor d026;
        float blend = 0.5f;
        friend bool operator==(const SpriteOptions&, const SpriteOptions&) = default;
    };
    struct FliColors {
        core::OptionalColor d025;
        core::OptionalColor d026;
        friend bool operator==(const FliColors&, const FliColors&) = default;
    };

    // The groups in the order they merge. Floats compare as numbers, so a NaN never matches.
    FormatSize format_size;
    core::Dither dither;
    PaletteChoice palette;
    core::Tone tone;
    std::array<bool, 16> allowed{};
    core::Cells cells;
    SpriteOptions sprite_options;
    FliColors fli_colors;
    core::PixelAspect aspect = core::PixelAspect::square;
    core::SpriteSheet sprites;

    friend bool operator==(const CarriedSettings&, const CarriedSettings&) = default;
};

// `kept`: the groups as the user had them before a picture adjusted them; `baseline`: as the
// picture's own adjustments left them.
struct CarriedPair {
    CarriedSettings kept;
    CarriedSettings baseline;
};

CarriedSettings extract_carried_settings(const core::Settings& settings);

// Each group of `target` that still equals the baseline's takes the kept values; a group the user
// changed since stays.
void merge_carried_settings(const CarriedSettings& kept, const CarriedSettings& baseline, core::Settings& target);

}  // namespace kelvorin::api
