/*
 * Fills two tables of callbacks with functions of the conversion, so that whoever holds a table
 * can ask for painted pixels, the picture as shown, line colors and sheet roles. The callbacks
 * capture nothing and work only on the arguments they are given. Each accessor returns the same
 * table on every call.
 */
#include "api/clash_services.hpp"

#include "core/chars/picture.hpp"
#include "core/convert/conversion.hpp"
#include "core/convert/painted.hpp"
#include "core/formats/painted.hpp"
#include "core/export/mod.hpp"
#include "core/export/png/note.hpp"

#include <algorithm>

namespace kelvorin::api {

namespace {

core::ClashServices make_clash_services() {
    core::ClashServices s;
    s.resolve = [](const core::Conversion& c, const core::EditLayer& edits) {
        return core::resolve_painted_pixels(c, &edits);
    };
    s.as_shown = [](const core::Conversion& c, const core::PictureView& view) {
        return core::picture_as_shown(c, view.shown);
    };
    s.follow_line_colors = [](const core::Conversion& c, const core::EditLayer& edits) {
        return core::apply_line_color_edits(c, edits);
    };
    // Counts the cells whose `repaired` flag is exactly 1. A conversion without a picture, or with
    // one that isn't a character picture, counts as 0.
    s.marked_char_cells = [](const core::Conversion& c, const core::IndexImage& painted) -> std::size_t {
        const auto* chars = c.picture ? core::picture_as<core::CharsPicture>(*c.picture) : nullptr;
        if (!chars) return 0;
        const core::CharCells cells = core::chars_of_picture(chars->setup, chars->palette, painted);
        return static_cast<std::size_t>(std::ranges::count(cells.repaired, std::uint8_t{1}));
    };
    return s;
}

core::FreezeServices make_freeze_services() {
    core::FreezeServices s;
    s.shown = [](const core::Conversion& c, const core::EditLayer& edits) {
        core::PictureView view = core::resolve_painted_pixels(c, &edits);
        core::ShownPicture shown{std::move(view.shown)};
        // A report that isn't a JSON object is left behind, and `shown` keeps the report it was
        // constructed with.
        if (view.report.is_object()) shown.report = std::move(view.report);
        return shown;
    };
    s.ks_with_placed_pins = [](const core::Conversion& c) { return core::ks_with_placed_pins(c).ks; };
    s.sheet_roles = [](const core::Conversion& c) { return core::ks_with_placed_pins(c).sheet; };
    return s;
}

}  // namespace

const core::ClashServices& conversion_clash_services() {
    // Built on the first call, once even when threads race for it, so the reference stays valid
    // until the program ends.
    static const core::ClashServices services = make_clash_services();
    return services;
}

const core::FreezeServices& conversion_freeze_services() {
    static const core::FreezeServices services = make_freeze_services();
    return services;
}

}  // namespace kelvorin::api
