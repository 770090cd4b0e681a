/*
 * Builds JSON text by appending to one string while a stack holds one flag per open container.
 * Keys, scalars and opening brackets pass through `before_value`, which settles the comma and line
 * break, so callers add only their own token. A whole tree is written by recursion over the same
 * public calls a caller can make by hand. The stack doesn't record whether a container is an
 * object or an array, so the caller must pair each begin with its own end and give each object
 * value a key.
 */
#include "core/json/writer.hpp"

#include "core/json/number_text.hpp"
#include "core/json/reader.hpp"

#include <cmath>

namespace kelvorin::core::json {
namespace {

// The length of the well-formed UTF-8 sequence at `i`, 0 when it is not one.
std::size_t sequence_length(std::string_view text, std::size_t i) {
    // The lead byte only suggests a length; a stray continuation byte such as 0x82 gets 2 here and
    // is turned down by `valid_utf8`.
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (text.size() - i < length) return 0;
    return valid_utf8(text.substr(i, length)) ? length : 0;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = sequence_length(text, i);
            if (length == 0) {
                // Only one byte is replaced before the scan resumes, so nothing readable after it
                // is lost: E2 82 followed by `A` gives two U+FFFD and then `A`.
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out += text.substr(i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// The indent is the stack's depth, so two open containers with a two-space unit give four spaces.
void TextWriter::line_break() {
    if (layout_ == Layout::compact) return;
    out_ += '\n';
    for (std::size_t i = 0; i < filled_.size(); ++i) out_ += unit_;
}

// A value after its key stays on the key's line and uses up the flag. Any other value in a
// container gets a comma unless it is the first, then a new line; at the top level nothing is
// added.
void TextWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;
    if (filled_.back()) out_ += ',';
    filled_.back() = true;
    line_break();
}

void TextWriter::key(std::string_view name) {
    ensure(!after_key_, "a key is followed by its value");
    before_value();
    append_string(out_, name);
    out_ += layout_ == Layout::compact ? ":" : ": ";
    // Set only after `before_value` has run, which would otherwise take the key for a value and
    // leave out its comma.
    after_key_ = true;
}

void TextWriter::begin_object() {
    before_value();
    out_ += '{';
    // Pushed after `before_value`, so that the comma is settled in the parent's flag, not in the
    // new container's.
    filled_.push_back(false);
}

void TextWriter::begin_array() {
    before_value();
    out_ += '[';
    filled_.push_back(false);
}

void TextWriter::end_object() {
    ensure(!filled_.empty() && !after_key_, "an object is closed after its last value");
    const bool filled = filled_.back();
    // Popped before the line break, so the bracket lines up with the parent's level; an empty
    // object skips the break and stays {}.
    filled_.pop_back();
    if (filled) line_break();
    out_ += '}';
}

void TextWriter::end_array() {
    ensure(!filled_.empty() && !after_key_, "an array is closed after its last element");
    const bool filled = filled_.back();
    filled_.pop_back();
    if (filled) line_break();
    out_ += ']';
}

void TextWriter::null() {
    before_value();
    out_ += "null";
}

void TextWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void TextWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void TextWriter::signed_integer(std::int64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void TextWriter::f64(double value) {
    before_value();
    // JSON has no spelling for NaN or an infinity.
    if (std::isfinite(value)) append_f64(out_, value);
    else out_ += "null";
}

void TextWriter::f32(float value) {
    before_value();
    if (std::isfinite(value)) append_f32(out_, value);
    else out_ += "null";
}

void TextWriter::string(std::string_view text) {
    before_value();
    append_string(out_, text);
}

// Recursion goes as deep as the tree is nested.
void TextWriter::value(const Value& tree) {
    switch (tree.type()) {
        case Value::value_t::null: null(); return;
        case Value::value_t::boolean: boolean(tree.get<bool>()); return;
        case Value::value_t::number_unsigned: unsigned_integer(tree.get<std::uint64_t>()); return;
        case Value::value_t::number_integer: signed_integer(tree.get<std::int64_t>()); return;
        case Value::value_t::number_float: f64(tree.get<double>()); return;
        case Value::value_t::string: string(tree.get_ref<const std::string&>()); return;
        case Value::value_t::array:
            begin_array();
            for (const auto& element : tree) value(element);
            end_array();
            return;
        case Value::value_t::object:
            begin_object();
            for (auto it = tree.begin(); it != tree.end(); ++it) {
                key(it.key());
                value(it.value());
            }
            end_object();
            return;
        default: break;
    }
    throw Panic("a JSON tree holds no binary or discarded values");
}

std::string compact_text(const Value& tree) {
    TextWriter writer(Layout::compact);
    writer.value(tree);
    return writer.take();
}

std::string indented_text(const Value& tree) {
    TextWriter writer(Layout::indented);
    writer.value(tree);
    return writer.take();
}

}  // namespace kelvorin::core::json
