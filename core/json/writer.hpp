// The JSON text writer: compact (no white space at all) or indented (a fixed unit a level, every
// object entry and every array element on a line of its own, an empty array or object as [] or
// {} on the line of its key).
//
// Numbers: integers in decimal; a double with the shortest digits that read back to it, a float
// written as such with the shortest digits that read back to the same float (0.15f is "0.15"), a
// value that is not finite as null. A tree holds its floats as doubles, so a float in a printed
// tree shows the double's digits (0.15f prints 0.15000000596046448). Strings escape the quote, the
// backslash and every control character; any other byte is copied, except that a byte sequence
// that is not UTF-8 becomes U+FFFD so the text always reads back.
#pragma once

#include "core/json/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core::json {

enum class Layout : std::uint8_t { compact, indented };

class TextWriter {
public:
    explicit TextWriter(Layout layout = Layout::compact, std::string_view unit = "  ")
        : layout_(layout), unit_(unit) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next entry of the open object; its value follows.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void f64(double value);
    void f32(float value);
    void string(std::string_view text);
    // A whole tree, its objects in their (sorted) key order.
    void value(const Value& tree);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    // The separator and line break before a value, unless it follows its key.
    void before_value();
    void line_break();

    Layout layout_;
    std::string unit_;
    std::string out_;
    // For each open container: whether it holds an entry yet.
    std::vector<bool> filled_;
    bool after_key_ = false;
};

// A tree as compact or indented (two spaces a level) text.
std::string compact_text(const Value& tree);
std::string indented_text(const Value& tree);

// Appends a string literal with its escapes.
void append_string(std::string& out, std::string_view text);

}  // namespace kelvorin::core::json
