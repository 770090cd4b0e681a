/*
 * Turns failures into text. A visitor over the variant gives each kind two forms: display has the
 * words for users, debug a quoted literal form for internal messages. System failures come in
 * through from_errno or from_system, which keep the errno, so on_path and reason can later choose
 * their wording by the code rather than by the text. wrap boxes an engine error inside an I/O
 * error, whose debug form then calls back into the boxed one.
 */
#include "core/error.hpp"

#include <cerrno>
#include <cstring>

namespace kelvorin::core {

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    // Reading the bytes as unsigned keeps those of a multi-byte UTF-8 character, 0x80 and up, out
    // of the test for control characters, so they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

const char* kind_name(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::not_found: return "NotFound";
        case IoErrorKind::permission_denied: return "PermissionDenied";
        case IoErrorKind::already_exists: return "AlreadyExists";
        case IoErrorKind::invalid_data: return "InvalidData";
        case IoErrorKind::unexpected_eof: return "UnexpectedEof";
        case IoErrorKind::other: break;
    }
    return "Other";
}

std::string payload_debug(const EngineError::Variant& v) {
    struct Visitor {
        std::string operator()(const EngineError::Msg& m) const { return debug_quoted(m.text); }
        std::string operator()(const ImageError& e) const { return debug_quoted(e.text); }
        std::string operator()(const IoError& e) const {
            // The boxed error is tested first: wrap leaves the code 0 and the text a copy of the
            // inner display, while the inner debug form also tells the kind.
            if (e.inner) return std::string("Custom { kind: ") + kind_name(e.kind) + ", error: " + e.inner->debug() + " }";
            if (e.os_code != 0)
                return "Os { code: " + std::to_string(e.os_code) + ", kind: " + kind_name(e.kind) +
                       ", message: " + debug_quoted(e.text) + " }";
            return std::string("Custom { kind: ") + kind_name(e.kind) + ", error: " + debug_quoted(e.text) + " }";
        }
        std::string operator()(const JsonError& e) const {
            return "Error(" + debug_quoted(e.message) + ", line: " + std::to_string(e.line) +
                   ", column: " + std::to_string(e.column) + ")";
        }
    };
    return std::visit(Visitor{}, v);
}

// The reason of a failure on a file, in words: the common system errors the program's own way,
// any other as the system says it.
std::string reason_of(FileAction action, const IoError& error) {
    switch (error.os_code) {
        case 0: {
            // Trailing full stops go because on_path ends the sentence with its own, which would
            // otherwise be doubled.
            std::string text = error.text;
            while (text.ends_with('.')) text.pop_back();
            return text;
        }
        // A write can normally create the file itself, so ENOENT there points at the folder.
        case ENOENT: return action == FileAction::write ? "the folder doesn't exist" : "it doesn't exist";
        case ENOTDIR: return "a part of its path isn't a folder";
        case EISDIR: return "it is a folder";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "the disk is read-only";
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        case EFBIG: return "it is larger than this system lets a file grow";
        case ENAMETOOLONG: return "its name is too long";
        case ELOOP: return "its path has too many symbolic links";
        default: break;
    }
    std::string text = std::strerror(error.os_code);
    // The reason follows a colon in on_path, hence the small first letter. Only ASCII A to Z is
    // changed, whatever the locale.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text + " (os error " + std::to_string(error.os_code) + ")";
}

}  // namespace

IoError IoError::from_errno(int code) {
    IoErrorKind kind = IoErrorKind::other;
    if (code == ENOENT) kind = IoErrorKind::not_found;
    else if (code == EACCES || code == EPERM || code == EROFS) kind = IoErrorKind::permission_denied;
    else if (code == EEXIST) kind = IoErrorKind::already_exists;
    // The text keeps the system's own wording with the code; the plainer wording is made only when
    // on_path or reason is called.
    std::string text = std::strerror(code);
    return IoError{kind, text + " (os error " + std::to_string(code) + ")", code, nullptr};
}

IoError IoError::from_system(const platform::SystemError& error) {
    if (error.code != 0) return from_errno(error.code);
    return IoError{IoErrorKind::other, error.text, 0, nullptr};
}

IoError IoError::wrap(EngineError error) {
    // The text must be taken before the error is moved into the shared pointer.
    std::string text = error.display();
    return IoError{IoErrorKind::other, std::move(text), 0, std::make_shared<const EngineError>(std::move(error))};
}

IoError IoError::on_path(FileAction action, std::string_view path) const {
    IoError out = *this;
    out.text = std::string(action == FileAction::write ? "Couldn't write " : "Couldn't read ") + std::string(path) +
               ": " + reason_of(action, *this) + ".";
    return out;
}

std::string IoError::reason(FileAction action) const { return reason_of(action, *this); }

std::string EngineError::display() const {
    struct Visitor {
        std::string operator()(const Msg& m) const { return m.text; }
        std::string operator()(const ImageError& e) const { return "couldn't read the picture: " + e.text; }
        std::string operator()(const IoError& e) const { return e.text; }
        std::string operator()(const JsonError& e) const {
            if (e.line == 0) return e.message;
            return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
        }
    };
    return std::visit(Visitor{}, value_);
}

std::string EngineError::debug(bool pretty) const {
    // The order must follow the alternatives of EngineError::Variant, as index() picks the name.
    static constexpr const char* names[] = {"Msg", "Image", "Io", "Json"};
    std::string payload = payload_debug(value_);
    if (!pretty) return std::string(names[value_.index()]) + "(" + payload + ")";
    return std::string(names[value_.index()]) + "(\n    " + payload + ",\n)";
}

std::string format_thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    const std::size_t count = digits.size();
    std::string out;
    out.reserve(count + count / 3);
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes where a multiple of three digits is left: 1234567 has 7 digits, so at i = 1
        // (6 left) and i = 4 (3 left). The test for i > 0 keeps 123456 from starting with one.
        if (i > 0 && (count - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace kelvorin::core
