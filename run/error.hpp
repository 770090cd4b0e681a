// The failure of running on a C64: a finished sentence, a failure of the system (its text is the
// system's own description) or a JSON failure (the reader's text). Commands send the text as their
// error.
#pragma once

#include "core/error.hpp"

#include <expected>
#include <string>

namespace kelvorin::run {

class RunError {
public:
    RunError(core::IoError error) : error_(std::move(error)) {}
    RunError(core::JsonError error) : error_(std::move(error)) {}
    static RunError msg(std::string text) { return RunError(core::EngineError::msg(std::move(text))); }

    // The text users see.
    std::string display() const { return error_.display(); }
    // The system failure, when it is one.
    const core::IoError* io() const { return std::get_if<core::IoError>(&error_.value()); }

private:
    explicit RunError(core::EngineError error) : error_(std::move(error)) {}
    // Never the picture codecs' kind.
    core::EngineError error_;
};

template <class T>
using RunResult = std::expected<T, RunError>;

inline std::unexpected<RunError> run_failure(std::string text) { return std::unexpected(RunError::msg(std::move(text))); }

}  // namespace kelvorin::run
