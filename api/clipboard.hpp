// Pasting: what the clipboard holds, handed back for the interface to open. Changes no state.
#pragma once

#include "api/channel.hpp"

#include <string_view>

namespace kelvorin::api {

// The file extensions a copied file may have, lower case.
bool is_pasteable_extension(std::string_view lower_extension);

// A picture as {"name": null} with PNG bytes, a file in the temporary folder as {"name"} with its
// bytes, any other copied file as {"path"}.
CommandReply read_clipboard(App& app);

}  // namespace kelvorin::api
