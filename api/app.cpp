/*
 * Builds the state that the commands share, with a name for this instance and a blank koala
 * document on the given pipeline, and supplies the two pipelines an App can start with.
 */
#include "api/app.hpp"

#include "api/dispatch.hpp"
#include "core/formats/pipeline.hpp"
#include "run/vice/programs.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

namespace kelvorin::api {

namespace {

std::atomic<std::uint64_t> apps_made{0};

std::string make_instance_id() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // The counter tells apart two Apps made by one process in the same millisecond: the first ends
    // in 0, the next in 1.
    return fmt::format("{}-{}-{}", ms < 0 ? 0 : ms, static_cast<long>(::getpid()), apps_made.fetch_add(1));
}

}  // namespace

// Members initialise in the order the class declares them, so pipeline_ must stay declared before
// document_, which reads it; the parameter itself is empty after the move.
App::App(std::shared_ptr<const core::ConversionPipeline> pipeline, std::filesystem::path data)
    : recovery_dir_(data / "recovery"),
      instance_id_(make_instance_id()),
      pipeline_(std::move(pipeline)),
      document_(core::Document::blank(core::Format::koala, pipeline_)),
      presets_((data / "presets.json").string()) {
    // What an earlier run that didn't end normally left for VICE.
    run::remove_stale_program_folders();
}

std::shared_ptr<const core::ConversionPipeline> unavailable_pipeline() {
    auto pipeline = std::make_shared<core::ConversionPipeline>();
    // Ignores its input and returns the failure as a value, so callers handle it like any failed
    // conversion.
    pipeline->convert = [](const core::Settings&, std::shared_ptr<const core::PreparedSource>)
        -> core::Result<std::shared_ptr<core::Conversion>> {
        return std::unexpected(core::EngineError::msg(not_in_this_build("conversion")));
    };
    return pipeline;
}

std::shared_ptr<const core::ConversionPipeline> default_pipeline() { return core::shared_conversion_pipeline(); }

}  // namespace kelvorin::api
