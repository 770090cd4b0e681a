// The program's conversion pipeline, but conversions to one format fail with a message: every
// format converts, so a test of what a failed conversion does makes one fail.
#pragma once

#include "api/app.hpp"
#include "core/document/document.hpp"

#include <memory>
#include <string>

namespace kelvorin::api::testing {

inline std::shared_ptr<const core::ConversionPipeline> failing_pipeline(core::Format format, std::string message) {
    auto pipeline = std::make_shared<core::ConversionPipeline>(*default_pipeline());
    pipeline->convert = [format, message, convert = pipeline->convert](
                            const core::Settings& s,
                            std::shared_ptr<const core::PreparedSource> source) -> core::Result<std::shared_ptr<core::Conversion>> {
        if (s.format == format) return std::unexpected(core::EngineError::msg(message));
        return convert(s, std::move(source));
    };
    return pipeline;
}

}  // namespace kelvorin::api::testing
