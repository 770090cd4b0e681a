// The conversion pipeline a document converts through, filled with the real conversion functions.
#pragma once

#include "core/document/document.hpp"

#include <memory>

namespace kelvorin::core {

ConversionPipeline conversion_pipeline();

// One shared copy for every document.
std::shared_ptr<const ConversionPipeline> shared_conversion_pipeline();

}  // namespace kelvorin::core
