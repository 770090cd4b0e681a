// The sprite sheet's conversion and picture: a framed source turned into a role picture, the roles'
// colours chosen from the source (transparency from its alpha, or from the background around it)
// or matched to the colours the user set, and the picture that snaps hand edits to what each
// sprite column can show.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/prg/usage.hpp"
#include "core/sprites/roles.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

class SpriteSheetPicture final : public Picture {
public:
    IndexImage base_pixels;  // the converted sheet
    LabPalette palette{};    // the conversion's, for snapping painted colours
    bool auto_ = false;      // the solver chose the roles
    SheetRoles roles;

    std::any as_any() const override { return this; }
    const IndexImage& base() const override { return base_pixels; }
    OptionalColor background() const override { return std::nullopt; }
    PictureView show(const IndexImage& pixels) const override;
    Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const override;
    Result<Program> program(const IndexImage& pixels, OptionalColor border) const override;
};

// The format's solver: "a sprite sheet is 1 to 8 sprites across and 1 to 9 down" for another size.
Result<Solved> convert_sprite_sheet(const ConvertContext& context);

// The roles chosen from the source, and one role a pixel.
struct SolvedSheet {
    SheetRoles roles;
    std::vector<std::uint8_t> role_pixels;
};
SolvedSheet solve_sprite_sheet(const ConvertContext& context, const SheetRoles& settings);

// One role a pixel: the role whose match colour is nearest the source there.
std::vector<std::uint8_t> match_sheet_roles(const ConvertContext& context, const SheetRoles& roles);

// A candidate plan of the colours: $D026 and one own colour a column, each where the picture has one.
struct SheetPlan {
    std::optional<std::uint8_t> second;
    std::vector<std::optional<std::uint8_t>> owns;
};

// The commonest colour with a count that `leave_out` doesn't hold, the lowest on a tie.
std::optional<std::uint8_t> most_common_color(const std::array<std::uint32_t, 16>& counts,
                                              std::span<const std::optional<std::uint8_t>> leave_out);

// The pixels the plan's colours cover, column by column.
std::uint64_t plan_coverage(std::span<const std::array<std::uint32_t, 16>> columns, std::optional<std::uint8_t> d025,
                            const SheetPlan& plan);

// The preferred colour when neither list holds it, else the lowest allowed colour neither holds, else
// the lowest neither holds, else the preferred one; appended to `taken`.
std::uint8_t pick_spare_color(ColorMask allowed, std::uint8_t preferred, std::vector<std::uint8_t>& taken,
                              std::span<const std::uint8_t> also);

// The report of a snapped picture, without `auto`, `sprite_use` and `frame_use`.
json::Value sheet_report(const IndexImage& snapped, const SheetRoles& roles, std::size_t unshown);
SpriteUse sheet_sprite_use(std::size_t across, std::size_t down);
// The viewer's frame use for a sheet of this size, measured once a size; null when it can't be built.
json::Value sheet_frame_use(std::size_t across, std::size_t down);

}  // namespace kelvorin::core
