/*
 * Copies the settings that carry over between pictures out of a full settings record, and merges
 * them back group by group with a three-way comparison of kept, baseline and target.
 */
#include "api/carried_settings.hpp"

namespace kelvorin::api {

CarriedSettings extract_carried_settings(const core::Settings& s) {
    CarriedSettings c;
    // These lists fill the groups by position, so their order must match the fields in the header;
    // swapping two of one type, such as d025 and d026, would still compile.
    c.format_size = {s.format, s.w, s.h};
    c.dither = s.dither;
    c.palette = {s.palette, s.custom_palette};
    c.tone = s.tone;
    c.allowed = s.allowed;
    c.cells = s.cells;
    c.sprite_options = {s.ks.auto_, s.ks.kinds, s.ks.d025, s.ks.d026, s.ks.blend};
    c.fli_colors = {s.fli.d025, s.fli.d026};
    c.aspect = s.frame.aspect;
    c.sprites = s.sprites;
    return c;
}

void merge_carried_settings(const CarriedSettings& kept, const CarriedSettings& baseline, core::Settings& target) {
    // Taken once before the first write, so each test below sees the target as it was passed in.
    const CarriedSettings now = extract_carried_settings(target);
    // A group moves as a whole. With a baseline of 320 by 200 and a target now at 320 by 100, the
    // height alone makes the group differ, so format and width stay as well.
    if (now.format_size == baseline.format_size) {
        target.format = kept.format_size.format;
        target.w = kept.format_size.w;
        target.h = kept.format_size.h;
    }
    if (now.dither == baseline.dither) target.dither = kept.dither;
    // The name and the custom colours travel together, so one picture's name never ends up with
    // another's colours.
    if (now.palette == baseline.palette) {
        target.palette = kept.palette.palette;
        target.custom_palette = kept.palette.custom_palette;
    }
    if (now.tone == baseline.tone) target.tone = kept.tone;
    if (now.allowed == baseline.allowed) target.allowed = kept.allowed;
    if (now.cells == baseline.cells) target.cells = kept.cells;
    if (now.sprite_options == baseline.sprite_options) {
        target.ks.auto_ = kept.sprite_options.auto_;
        target.ks.kinds = kept.sprite_options.kinds;
        target.ks.d025 = kept.sprite_options.d025;
        target.ks.d026 = kept.sprite_options.d026;
        target.ks.blend = kept.sprite_options.blend;
    }
    if (now.fli_colors == baseline.fli_colors) {
        target.fli.d025 = kept.fli_colors.d025;
        target.fli.d026 = kept.fli_colors.d026;
    }
    if (now.aspect == baseline.aspect) target.frame.aspect = kept.aspect;
    if (now.sprites == baseline.sprites) target.sprites = kept.sprites;
}

}  // namespace kelvorin::api
