// For the fuzz targets of the commands that need a picture: a program's state whose document is a
// small picture of many colours converted to one format, made once a process for each format that
// converts in this version.
#pragma once

#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/catalogue/format.hpp"
#include "tests/api/test_pictures.hpp"
#include "tests/fuzz/fuzz.hpp"

#include <fmt/format.h>

#include <memory>
#include <vector>

namespace kelvorin::fuzz {

struct ConvertedPicture {
    core::Format format;
    std::unique_ptr<api::App> app;
};

// Every format whose picture converts, in the formats' order.
inline const std::vector<ConvertedPicture>& converted_pictures() {
    static const std::vector<ConvertedPicture> made = [] {
        std::vector<ConvertedPicture> pictures;
        const std::vector<std::uint8_t> png = api::testing::png_of(api::testing::few_colors(96, 60, 24, 3));
        for (std::size_t i = 0; i < core::Format::count(); ++i) {
            const core::Format format = *core::Format::from_index(i);
            auto app = std::make_unique<api::App>(api::default_pipeline(),
                                                  fmt::format("{}/data-{}", private_folder(), format.name()));
            const auto run = [&](std::string_view name, const api::json::Value& args, std::span<const std::uint8_t> body) {
                return api::run_command_caught(*app, name, args, body).ok();
            };
            if (!run("new", {{"format", format.name()}}, {}) || !run("open_source_bytes", {{"name", "many.png"}}, png))
                continue;
            const bool kept = app->lock_document()->settings.format == format;  // the lock goes here
            if (kept && run("export_targets", nullptr, {})) pictures.push_back({format, std::move(app)});
        }
        check(!pictures.empty(), "some format converts");
        return pictures;
    }();
    return made;
}

}  // namespace kelvorin::fuzz
