// For the fuzz targets of the commands that need a picture: for each format, a program's state whose
// document is a new picture of that format, made the first time it is asked for. New pictures, not
// converted photos: what is fuzzed is the commands' arguments, and under the sanitizers a first
// conversion takes seconds even so, too long to make them all before the first input.
#pragma once

#include "api/app.hpp"
#include "api/channel.hpp"
#include "core/catalogue/format.hpp"
#include "tests/fuzz/fuzz.hpp"

#include <fmt/format.h>

#include <array>
#include <memory>

namespace kelvorin::fuzz {

// A format that doesn't convert in this version still has its picture: its commands refuse.
inline api::App& new_picture(core::Format format) {
    static std::array<std::unique_ptr<api::App>, core::Format::count()> made;
    std::unique_ptr<api::App>& app = made[format.index()];
    if (!app) {
        app = std::make_unique<api::App>(api::default_pipeline(),
                                         fmt::format("{}/data-{}", private_folder(), format.name()));
        check(api::run_command_caught(*app, "new", {{"format", format.name()}}, {}).ok(), "a new picture is made");
    }
    return *app;
}

}  // namespace kelvorin::fuzz
