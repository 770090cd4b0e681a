// Stand-ins for the format solvers not built yet: each fails with a sentence naming the format, so
// choosing such a format gives a message, never a wrong picture. A format component replaces its
// stand-in here with its own definition.
#include "core/catalogue/catalogue.hpp"
#include "core/convert/solvers.hpp"

#include <fmt/format.h>

namespace kelvorin::core {
namespace {

Result<SharedPicture> not_available(const Settings& settings) {
    return std::unexpected(EngineError::msg(format_not_available(settings.format)));
}

}  // namespace

std::string format_not_available(Format format) {
    return fmt::format("Converting to {} isn't available in this version yet: choose another format.",
                       describe_format(format).name);
}

Result<SharedPicture> convert_koalaspr(const Settings& settings, const RgbImage&, const PaletteColors&, ColorMask) {
    return not_available(settings);
}
Result<SharedPicture> convert_flispr(const ConvertContext& context) { return not_available(context.settings); }
Result<SharedPicture> convert_fli(const ConvertContext& context) { return not_available(context.settings); }
Result<SharedPicture> convert_charset_logo(const ConvertContext& context) { return not_available(context.settings); }
Result<SharedPicture> convert_chars(const ConvertContext& context) { return not_available(context.settings); }
Result<SharedPicture> convert_sprite_sheet(const ConvertContext& context) { return not_available(context.settings); }
Result<SharedPicture> convert_koalascpu(const ConvertContext& context) { return not_available(context.settings); }



}  // namespace kelvorin::core
