// The names of the JSON layer that record headers declare their readers and writers with, without
// pulling in the whole layer.
#pragma once

#include "core/error.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>

namespace kelvorin::core::json {

using Value = nlohmann::json;

template <class T>
using JsonResult = std::expected<T, JsonError>;

class TextReader;
class TextWriter;

}  // namespace kelvorin::core::json
