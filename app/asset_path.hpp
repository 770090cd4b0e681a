// Which request paths name an interface file, and the type each file is served as: the rule of the
// page's origin, shared by the shell and the loopback test server.
#pragma once

#include <string>
#include <string_view>

namespace kelvorin::app {

// The path without its query and fragment, "/" read as "/index.html", and without its leading "/";
// empty when it may not be served: a path that climbs out of the root or names a hidden file.
std::string asset_path(std::string_view request_path);

std::string content_type_of(std::string_view path);

}  // namespace kelvorin::app
