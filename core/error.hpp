// The engine's failure value and the one formatter of counts shown to users.
//
// Every engine operation that can fail returns std::expected<T, EngineError>. All the rest of the
// program ever does with an error is take its text (`display`), so the four kinds exist only to
// keep where a failure came from; `debug` is for internal-failure texts and never reaches a reply.
// A broken internal invariant is not an EngineError: it throws `Panic`, which the command boundary
// catches.
#pragma once

#include "platform/system_error.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace kelvorin {

// A broken internal invariant: a caller broke a rule the code relies on.
class Panic : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws Panic with `message` unless `condition` holds.
inline void ensure(bool condition, const char* message) {
    if (!condition) throw Panic(message);
}

}  // namespace kelvorin

namespace kelvorin::core {

class EngineError;

// A failure of the picture codecs, when decoding or encoding.
struct ImageError {
    std::string text;
};

// The kinds of operating-system I/O failure that the program words differently.
enum class IoErrorKind : std::uint8_t { other, not_found, permission_denied, already_exists, invalid_data, unexpected_eof };

// What the program was doing with a file when the system failed.
enum class FileAction : std::uint8_t { read, write };

// A file failure. It may box an engine error met where an I/O error had to be returned; its text is
// then that error's display text.
struct IoError {
    IoErrorKind kind = IoErrorKind::other;
    std::string text;
    int os_code = 0;  // errno, 0 when the failure did not come from the system
    std::shared_ptr<const EngineError> inner;

    // The failure of a system call, from errno.
    static IoError from_errno(int code);
    // The platform layer's failure: the system's, or one of its own of kind other.
    static IoError from_system(const platform::SystemError& error);
    // An engine error boxed as an I/O error of kind other.
    static IoError wrap(EngineError error);

    // The failure as a sentence that names the file or folder the user chose and says the system's
    // reason in words: "Couldn't write /home/u/pics/x.kla: the folder doesn't exist." A failure
    // that isn't the system's gives its own text as the reason. Kind and code stay.
    IoError on_path(FileAction action, std::string_view path) const;
    // That reason alone, without a full stop: "the folder doesn't exist".
    std::string reason(FileAction action) const;
};

// A failure of the JSON reader or writer; line and column are 1-based, 0 when there is no position.
struct JsonError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;
};

class EngineError {
public:
    // A finished sentence of the engine's own.
    struct Msg {
        std::string text;
    };
    using Variant = std::variant<Msg, ImageError, IoError, JsonError>;

    EngineError(Msg m) : value_(std::move(m)) {}
    EngineError(ImageError e) : value_(std::move(e)) {}
    EngineError(IoError e) : value_(std::move(e)) {}
    EngineError(const platform::SystemError& e) : value_(IoError::from_system(e)) {}
    EngineError(JsonError e) : value_(std::move(e)) {}

    static EngineError msg(std::string text) { return Msg{std::move(text)}; }

    // The text users see.
    std::string display() const;
    // "Msg(\"…\")" and the like; `pretty` puts the payload on its own indented line.
    std::string debug(bool pretty = false) const;

    const Variant& value() const { return value_; }
    // The variant's number: Msg 0, Image 1, Io 2, Json 3.
    std::size_t index() const { return value_.index(); }

private:
    Variant value_;
};

template <class T>
using Result = std::expected<T, EngineError>;

// A text as a double-quoted literal with its quotes, backslashes and control characters escaped,
// as debug forms and messages show it.
std::string debug_quoted(std::string_view text);

// 1234567 → "1,234,567", whatever the locale.
std::string format_thousands(std::uint64_t n);

}  // namespace kelvorin::core
