// Saving the open picture as a project file and opening one again.
//
// Writing builds the whole text in memory and puts it on the disk atomically, so a failed save
// leaves the old file in place. Reading is tolerant below the top level: the file must be JSON of a
// known version, but every part that can't be used (source, settings, edits, sketch, the opened C64
// file's picture, selections, guides) is left out with a sentence of its own and the rest opens.
#pragma once

#include "core/document/document.hpp"
#include "core/json/value.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kelvorin::core {

// The project text of a document. `recovery` is an autosave copy's note; `memory_source_path` names
// the file that stands for a source that exists only in memory.
Result<std::string> project_text(const Document& document, const std::string& path,
                                 const std::optional<json::Value>& recovery = std::nullopt,
                                 const std::optional<std::string>& memory_source_path = std::nullopt);

// `Document::write_project`: the text above, written atomically. `before_rename` is the atomic
// writer's hook, for tests.
Result<void> write_project(const Document& document, const std::string& path,
                           const std::optional<json::Value>& recovery = std::nullopt,
                           const std::optional<std::string>& memory_source_path = std::nullopt,
                           const std::function<void()>& before_rename = {});

// `Document::save_project`: a source that exists only in memory is saved first as
// "{stem}-source.png" beside the project (or "-source-2.png" and so on, the first free name); on
// success the document remembers the path and is no longer dirty, and that picture, wherever the
// document or its history holds it, takes the saved file as its path and name. A failure removes
// the saved picture again and changes nothing.
Result<void> save_project(Document& document, const std::string& path);

struct ProjectRead {
    Document document;
    std::optional<std::string> missing_source;  // the stored `source` text when no candidate exists
    std::optional<std::string> note;            // the sentences about the parts left out
};

inline constexpr std::string_view NEWER_PROJECT_TEXT = "this project was saved by a newer Kelvorin";

Result<ProjectRead> read_project(const std::string& path, std::shared_ptr<const ConversionPipeline> pipeline = {});

// The `recovery` value of an autosave copy; nothing for anything else.
std::optional<json::Value> read_recovery_info(const std::string& path);

}  // namespace kelvorin::core
