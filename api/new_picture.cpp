/*
 * Turns the user's current settings and a decoded picture into the settings a new document starts
 * with, and a note in words about what was decided. new_picture_settings runs the stages in a
 * fixed order: merge the carried pair, reset the last picture's framing, apply the preset, then
 * treat the picture as a C64 screenshot or frame it by its shape and look. The App's carried pair
 * links one opening to the next, holding the carried settings from before and after this picture's
 * own changes. The other functions work on what they are passed and touch no shared state.
 */
#include "api/new_picture.hpp"

#include "api/app.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/source/screenshot.hpp"
#include "core/frame/geometry.hpp"
#include "core/color/palette.hpp"
#include "core/preset/preset.hpp"
#include "core/text/english.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace kelvorin::api {

namespace {

using core::Format;

// ln 1.25: a picture this much wider or taller in shape than the canvas is fitted inside it.
constexpr double SHAPE_LIMIT = 0.22314355131420976;
// One more than the 64 colours the pixel-art tests accept, so that a count of 65 means "more than
// 64". With a limit of 64, every picture would pass those tests.
constexpr std::size_t COLOR_COUNT_LIMIT = 65;

bool is_free_size(Format format) { return core::describe_format(format).sized_from_picture; }

// The formats whose background `cells.bg` may fix (in multicolour FLI + sprites beside `fli.bg`).
bool has_background_cells(Format format) {
    const core::BackgroundSetting background = core::describe_format(format).background;
    return background == core::BackgroundSetting::cells || background == core::BackgroundSetting::fli;
}

bool has_sprite_overlays(Format format) {
    return core::describe_format(format).family == core::FormatFamily::bitmap_sprites;
}

// The step must not be 0. With a step of 8, 321 becomes 328 / 8 * 8 = 328, and 320 stays 320
// because 327 / 8 is 40.
std::uint64_t round_up(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

bool holds(const std::vector<core::PresetGroup>& groups, core::PresetGroup group) {
    return std::ranges::find(groups, group) != groups.end();
}

// Hue and sharpen are left as they are, which is why kept_items names just those two when auto
// tone is on.
void reset_tone_keeping_hue_and_sharpen(core::Tone& tone) {
    tone.brightness = 0;
    tone.contrast = 1;
    tone.gamma = 1;
    tone.saturation = 1;
    tone.black = 0;
    tone.curve.clear();
}

// The curve isn't compared: new_picture_settings has already cleared it whenever kept_items gets
// to ask this.
bool tone_at_defaults(const core::Tone& t) {
    return t.brightness == 0 && t.contrast == 1 && t.gamma == 1 && t.saturation == 1 && t.hue == 0 &&
           t.sharpen == 0 && t.black == 0;
}

// What belonged to the last picture's framing and placements.
void reset_previous_picture(core::Settings& s) {
    // Runs before the preset is applied, so that a preset's framing lands on top of these values
    // instead of being wiped by them. The pixel aspect isn't reset, and kept_items reports it when
    // it is PAL or NTSC.
    core::FrameSettings& f = s.frame;
    f.place.reset();
    f.matte = "#000000";
    f.zoom = 1;
    f.pan = {0.5, 0.5};
    f.rotate = 0;
    f.mode = core::FrameMode::fill;
    f.flip_h = false;
    f.flip_v = false;
    f.filter = core::ResampleFilter::lanczos;
    s.ks.pins.clear();
    s.ks.zones.clear();
    s.ks.zone_dma = true;
    s.sprites.owns.clear();
    s.sprites.auto_ = true;
    s.fli.owns.clear();
    s.fli.picked.clear();
    s.fli.bg.reset();
    s.lines.bg.clear();
    s.lines.border.clear();
    s.border.reset();
}

// An error text as a sentence: a capital first letter (when it is one byte) and a final period.
std::string as_sentence(std::string text) {
    text = core::text::capitalize_first(text);
    if (!text.ends_with('.')) text += '.';
    return text;
}

// Without a note, none of the framing cases applied and the settings come back as they went in.
struct Framing {
    core::Settings settings;
    std::optional<std::string> note;
};

// The framing of an ordinary picture: a size taken from it in the free-size formats, else pixel-art
// framing or fitting a picture of another shape.
Framing frame_ordinary_picture(core::Settings s, const core::SourcePicture& picture) {
    // Used for measuring only; the changes below go into s.
    const core::Settings e = s.effective();
    const core::FormatInfo& info = describe_format(e.format);
    // The canvas in square units, so that wide pixels count double: 160 pixels of width 2 make
    // 320.
    const double cw = static_cast<double>(e.w) * static_cast<double>(info.px.w);
    const double ch = static_cast<double>(e.h) * static_cast<double>(info.px.h);
    const std::uint64_t w = picture.w, h = picture.h;
    const double pw = static_cast<double>(w), ph = static_cast<double>(h);
    // At most four times the canvas each way: for 320 × 200, up to 1280 × 800.
    const bool fits = pw <= 4 * cw && ph <= 4 * ch;
    // The logarithm makes too wide and too tall symmetrical, so one limit on the absolute value
    // serves both. Against a canvas ratio of 1.6, a 1920 × 1080 picture gives ln(1.778 / 1.6) =
    // 0.105 and keeps its mode; a square one gives ln(1 / 1.6) = -0.47 and is fitted.
    const double shape = std::log((pw / ph) / (cw * core::aspect_factor(e.frame.aspect) / ch));
    const PictureLooks looks = look_at_picture(picture);

    // The free-size element formats take the picture's size, a source pixel a pixel (two across a
    // wide pixel), rounded up to whole steps, when it is within their largest canvas.
    std::optional<std::array<std::uint64_t, 2>> size;
    const core::FormatInfo& own = describe_format(s.format);
    const bool wide_pixels = own.px.w == 2;
    if (own.sized_from_picture) {
        // The width in canvas pixels, with an odd last source pixel getting one of its own: 321
        // across at a pixel width of 2 gives 322 / 2 = 161. A picture over the maximum leaves the
        // size empty and goes on to the fixed-size cases below.
        const std::uint64_t m = (w + own.px.w - 1) / own.px.w;
        if (m <= own.size.max_w && h <= own.size.max_h)
            size = std::array{round_up(m, own.size.step_w), round_up(h, own.size.step_h)};
    }

    Framing out;
    if (size) {
        s.w = (*size)[0];
        s.h = (*size)[1];
        s.frame.mode = core::FrameMode::fit;
        s.frame.aspect = core::PixelAspect::square;
        // The majority filter also keeps new_picture_settings from asking for auto tone.
        if (fits && looks.repeat > 0.6 && looks.colors <= 64) s.frame.filter = core::ResampleFilter::majority;
        out.note = wide_pixels
                       ? fmt::format("Sized from the picture: {} × {}, each wide pixel two source pixels across.",
                                     s.w, s.h)
                       : fmt::format("Sized from the picture: {} × {}, one source pixel per pixel.", s.w, s.h);
    } else if ((looks.repeat > 0.6 || w * h <= 256) && looks.colors <= 64 && fits) {
        // A picture of at most 256 pixels, such as 16 × 16, gets here without the repeat test, as
        // so few pixels may hardly repeat. The limits on colours and size still apply to it.
        s.frame.filter = core::ResampleFilter::majority;
        s.frame.mode = core::FrameMode::fit;
        out.note = "Looks like pixel art: framed to fit, scaled by majority, no dither.";
    } else if (std::abs(shape) > SHAPE_LIMIT) {
        s.frame.mode = core::FrameMode::fit;
        // The Frame tool's bar will offer the choice too; until that tool is built it is the Frame panel's.
        out.note =
            "The picture's shape differs from the format's: it is fitted inside the frame (Crop to fill, in the "
            "Frame panel, fills it instead).";
    }
    out.settings = std::move(s);
    return out;
}

std::string lower_first_without_periods(std::string text) {
    while (text.ends_with('.')) text.pop_back();
    // Lets a whole sentence stand in brackets inside another one. Only an ASCII capital is
    // lowered, so a multi-byte first letter is never cut apart.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The framing note and what the preset for new pictures did. A preset applied in a fixed-size
// format goes over the picture's own framing once more, and the note says so when that changed it.
std::optional<std::string> note_with_preset(core::Settings& s, const core::Preset* preset,
                                            const std::optional<std::string>& preset_error,
                                            const std::optional<std::string>& n) {
    if (!preset) return n;
    // A failed preset has changed nothing, so its error goes before the framing note and the
    // framing stands.
    if (preset_error) return n ? fmt::format("{} {}", *preset_error, *n) : *preset_error;
    const std::string started = fmt::format("Started from the preset {}.", preset->name);
    // A second application could undo the size, fit and square pixels just taken from the picture,
    // so it is left out here.
    if (is_free_size(s.format)) return join_sentences(n, started);
    // The framing ran after the first application and may have overwritten the preset's own
    // choices; this puts them back. Should it fail, s goes on unchanged.
    core::Settings again = preset->apply_to_settings(s).value_or(s);
    // The canvas size stays as it was before this second application.
    again.w = s.w;
    again.h = s.h;
    // Must be worked out before s is replaced, since it compares the two.
    const bool reframed = again.frame != s.frame || again.dither != s.dither;
    s = std::move(again);
    if (!n) return started;
    if (reframed)
        return fmt::format("Started from the preset {}, over the framing this picture would get ({}).", preset->name,
                           lower_first_without_periods(*n));
    return join_sentences(n, started);
}

// A recognised screenshot opens in its own format and palette, a pixel each and undithered.
std::string take_screenshot_settings(core::Settings& s, const core::ScreenshotMatch& d) {
    s.format = d.format;
    const core::PaletteEntry* builtin = nullptr;
    if (d.palette_id)
        for (const auto& entry : core::BUILTIN_PALETTES)
            if (entry.id == *d.palette_id) builtin = &entry;
    // An id that matches no built-in entry ends in the else branch too, so the picture's own
    // colours are kept rather than lost.
    if (builtin) {
        s.palette = std::string(builtin->id);
    } else {
        s.palette = "custom";
        s.custom_palette = core::Palette{d.colors};
    }
    // Any barred colour, tone change or dither would alter pixels that already are C64 colours, so
    // all three are cleared.
    s.allowed.fill(true);
    s.tone = core::Tone{};
    s.dither.method = core::DitherMethod::none;
    s.cells.bg = d.background;
    s.cells.reserve.reset();
    s.border = d.border_color;
    s.frame.place = d.frame_place;
    s.frame.filter = core::ResampleFilter::majority;
    // The mask keeps the index within 0 to 15. A colour of 0, 136, 255 becomes "#0088ff".
    const auto& fill = d.colors[d.fill_color & 15];
    s.frame.matte = fmt::format("#{:02x}{:02x}{:02x}", fill[0], fill[1], fill[2]);

    const core::FormatInfo& info = describe_format(d.format);
    const std::string kind = info.bitmap == core::BitmapMode::hires ? "a hires" : "a Koala (multicolor)";
    // The size is mentioned only when it differs from the format's full canvas.
    const std::string size = d.picture_w == info.w && d.picture_h == info.h
                                 ? std::string()
                                 : fmt::format(" {} × {}", d.picture_w, d.picture_h);
    const std::string scale = d.scale >= 2 ? fmt::format(", saved at {}×", d.scale) : std::string();
    std::string colors;
    if (builtin) colors = fmt::format(", {} colors", builtin->name);
    else if (d.palette_name) colors = fmt::format(", {} colors (kept as a custom palette)", *d.palette_name);
    else colors = ", its own C64 colors (kept as a custom palette)";
    return fmt::format(
        "Already {} picture{}{}{}: opened in that format, a pixel each and undithered, so it converts back exactly.",
        kind, size, scale, colors);
}

// What of the user's own settings the new picture keeps, as the "Kept from the last picture" list.
std::vector<std::string> kept_items(const core::Settings& s, const std::vector<core::PresetGroup>& groups,
                                    bool auto_tone) {
    using core::PresetGroup;
    // Each test on the groups asks whether the preset set that part; if so, the value came from
    // the preset and isn't "kept". The groups are empty when no preset was applied, so everything
    // that survived is then listed.
    std::vector<std::string> items;
    const bool adjust = holds(groups, PresetGroup::adjust);
    if (auto_tone && !adjust) {
        if (s.tone.hue != 0 && s.tone.sharpen != 0) items.emplace_back("its Hue and Sharpen");
        else if (s.tone.hue != 0) items.emplace_back("its Hue");
        else if (s.tone.sharpen != 0) items.emplace_back("its Sharpen");
    } else if (!adjust && !tone_at_defaults(s.tone)) {
        items.emplace_back("its adjustments");
    }
    const bool colors = holds(groups, PresetGroup::colors);
    // A fixed background is mentioned only in formats that use it, though the setting may hold a
    // value in others.
    if (has_background_cells(s.format) && s.cells.bg && !colors)
        items.push_back(fmt::format("its background ({} {})", *s.cells.bg, core::C64_COLOR_NAMES[*s.cells.bg & 15]));
    if (!colors && std::ranges::find(s.allowed, false) != s.allowed.end()) items.emplace_back("its allowed colors");
    if (!holds(groups, PresetGroup::framing)) {
        if (s.frame.aspect == core::PixelAspect::pal) items.emplace_back("its pixel aspect (PAL)");
        if (s.frame.aspect == core::PixelAspect::ntsc) items.emplace_back("its pixel aspect (NTSC)");
    }
    if (!holds(groups, PresetGroup::format)) {
        if (has_sprite_overlays(s.format)) {
            if (s.ks.auto_ != 64) items.push_back(fmt::format("its sprite count (up to {})", s.ks.auto_));
            if (s.ks.d025 || s.ks.d026) items.emplace_back("its sprites' shared colors");
        } else if (core::describe_format(s.format).family == core::FormatFamily::fli_sprites) {
            if (s.fli.d025 || s.fli.d026) items.emplace_back("its sprites' shared colors");
        }
    }
    return items;
}

}  // namespace

std::string join_sentences(const std::optional<std::string>& first, std::string_view second) {
    if (!first) return std::string(second);
    return fmt::format("{} {}", *first, second);
}

std::string auto_tone_note(const std::optional<std::string>& note, bool preset_failed) {
    constexpr std::string_view sentence = "Auto tone set its adjustments.";
    if (!note) return std::string(sentence);
    if (preset_failed) return fmt::format("{} {}", *note, sentence);
    return fmt::format("{} {}", sentence, *note);
}

PictureLooks look_at_picture(const core::SourcePicture& picture) {
    const std::size_t w = picture.w, h = picture.h;
    // Bounded by the bytes really there, so a short buffer isn't read past its end. With a width
    // of 0 the count is 0 and the loop's division by w is never reached.
    const std::size_t count = std::min(w * h, picture.rgba.size() / 4);
    const auto pixel = [&](std::size_t i) {
        std::uint32_t v;
        // memcpy reads the four bytes at any alignment. The value is only tested for equality, so
        // byte order doesn't matter, but alpha does: equal RGB with different alpha is two
        // colours.
        std::memcpy(&v, picture.rgba.data() + i * 4, 4);
        return v;
    };
    PictureLooks looks;
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(2 * COLOR_COUNT_LIMIT);
    std::uint64_t repeats = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = pixel(i);
        if (seen.size() < COLOR_COUNT_LIMIT) seen.insert(v);
        // The last pixel of a row is skipped, as its successor lies in the next row. One row A A A
        // B has 2 repeats of 4 pixels, 0.5; even a single-colour row of 4 reaches only 0.75.
        if ((i + 1) % w != 0 && i + 1 < count && pixel(i + 1) == v) ++repeats;
    }
    looks.colors = seen.size();
    // The floor of 1 gives an empty picture a share of 0 instead of a division by zero.
    looks.repeat = static_cast<double>(repeats) / static_cast<double>(std::max<std::size_t>(w * h, 1));
    return looks;
}

NewPictureSettings new_picture_settings(App& app, const core::Settings& current, const core::SourcePicture& picture,
                                        bool auto_tone) {
    NewPictureSettings out;
    core::Settings s = current;
    std::vector<core::PresetGroup> groups;
    {  // the carried pair stays locked until the new pair is stored
        auto carried = app.lock_carried();
        // Emptied as it is read, so a pair is merged at most once, and stays empty unless a new
        // one is stored below.
        if (const std::optional<CarriedPair> pair = std::exchange(*carried, std::nullopt))
            merge_carried_settings(pair->kept, pair->baseline, s);
        reset_previous_picture(s);

        // A copy, because the presets content is gone after the next statement while the preset is
        // needed to the end. If for_new names a preset that isn't found, this stays empty and no
        // note mentions it.
        std::optional<core::Preset> preset;
        if (const core::PresetsContent presets = app.presets(); presets && presets->for_new)
            if (const core::Preset* found = presets->find(*presets->for_new)) preset = *found;

        std::optional<std::string> preset_error;
        if (preset) {
            if (auto applied = preset->apply_to_settings(s)) {
                s = std::move(*applied);
            } else {
                out.preset_failed = true;
                preset_error = as_sentence(applied.error().display());
            }
        }
        // Taken after the preset and before the picture's own changes, so the pair doesn't count
        // the preset's values among those changes.
        const CarriedSettings k0 = extract_carried_settings(s);
        const bool preset_applied = preset && !preset_error;
        if (preset_applied) groups = preset->groups;

        const std::optional<core::ScreenshotMatch> screenshot = core::detect_c64_screenshot(picture);
        // In the free-size formats a screenshot is framed like any other picture and the chosen
        // format stays.
        if (screenshot && !is_free_size(s.format)) {
            out.note = take_screenshot_settings(s, *screenshot);
            out.to_frame = false;
        } else {
            // s is moved from here until the next line hands it back, so nothing may read it in
            // between.
            Framing framed = frame_ordinary_picture(std::move(s), picture);
            s = std::move(framed.settings);
            // The preset is passed even when it failed; the error text beside it tells the two
            // cases apart.
            out.note = note_with_preset(s, preset ? &*preset : nullptr, preset_error, framed.note);
            out.to_frame = true;
        }

        const CarriedSettings k1 = extract_carried_settings(s.effective());
        // Equal halves mean the picture changed nothing carried, so there is nothing for the next
        // one to take back.
        if (k0 != k1) *carried = CarriedPair{k0, k1};
    }
    // A screenshot must keep its neutral tone to convert back exactly, so it skips auto tone and
    // the kept list.
    if (!out.to_frame) {
        out.settings = std::move(s);
        return out;
    }

    const bool adjust = holds(groups, core::PresetGroup::adjust);
    if (auto_tone && !adjust) {
        reset_tone_keeping_hue_and_sharpen(s.tone);
        // The tone is reset even when the majority filter rules out the run.
        out.run_auto_tone = s.frame.filter != core::ResampleFilter::majority;
    }
    // Also without auto tone: a curve survives only when the preset covers the adjustments.
    if (!adjust) s.tone.curve.clear();
    // Comes after the resets above, so that it lists only what really survived them.
    if (const auto items = kept_items(s, groups, auto_tone); !items.empty())
        out.note = join_sentences(out.note, fmt::format("Kept from the last picture: {}.", core::text::join_english_list(items)));
    out.settings = std::move(s);
    return out;
}

}  // namespace kelvorin::api
