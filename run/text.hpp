// The text operations the run library needs: lower-casing, trimming and splitting at white space.
//
// Stand-ins until the program's shared Unicode text component is in place: lower-casing and the
// split know only ASCII here, trimming borrows the saved selections' Unicode trim, and the lossy
// reading leans on the JSON layer's UTF-8 check. Callers
// use only these names, so moving to the shared component changes this file alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::run {

// The bytes as UTF-8 text, each byte that begins no valid sequence replaced by U+FFFD.
std::string utf8_lossy_text(std::string_view bytes);
// Lower-cased (ASCII letters only, for now).
std::string lower_case_utf8(std::string_view text);
// Without white space (Unicode's) at either end.
std::string trim_white_space(std::string_view text);
// The words between runs of white space (ASCII white space, for now).
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace kelvorin::run
