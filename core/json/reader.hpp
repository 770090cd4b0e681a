// The strict JSON text reader.
//
// It reads UTF-8 bytes: every string must be valid UTF-8, a number is an unsigned integer, a
// negative integer or a float (a fraction or an exponent makes it a float even when whole, and an
// integer beyond 64 bits is a float too), and at most 128 arrays and objects may nest, so a crafted
// text cannot exhaust the stack. Every failure carries the line and column where reading stopped
// (1-based; a column counts bytes).
//
// Besides parsing a whole value into a tree, the reader offers the steps other readers walk a
// text with: look at the next value, read a scalar, enter an array or object and walk its
// elements or keys. A record reader reads its part of the text and leaves the reader right after
// it, so the caller continues from there.
#pragma once

#include "core/json/value.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Returns the failure of a JsonResult expression, else goes on (for readers built on these steps).
#define KELVORIN_JSON_TRY(...)                                                            \
    do {                                                                                  \
        if (auto kelvorin_json_step = (__VA_ARGS__); !kelvorin_json_step)                 \
            return std::unexpected(std::move(kelvorin_json_step.error()));                \
    } while (false)

namespace kelvorin::core::json {

inline constexpr std::size_t max_depth = 128;
inline constexpr std::string_view too_deep = "the JSON text is nested too deeply (more than 128 levels)";

// What parsing text into a value does with a key given twice in one object.
enum class DuplicateKeys : std::uint8_t { keep_last, refuse };

// The next value, as its first byte tells.
enum class Next : std::uint8_t { end, null, boolean, number, string, array, object, other };

class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // Skips white space and tells what follows.
    Next peek();
    // Skips white space and tells whether the next byte is `c`.
    bool next_is(char c);
    // The offset of the next byte to read.
    std::size_t offset() const { return index_; }

    // One whole value as a tree.
    JsonResult<Value> value(DuplicateKeys duplicates = DuplicateKeys::keep_last);
    // Reads over one well-formed value.
    JsonResult<void> skip_value();
    // Fails with "trailing characters" unless only white space is left.
    JsonResult<void> finish();

    // Scalars: each reads the value of its kind that peek() announced.
    JsonResult<void> null();
    JsonResult<bool> boolean();
    JsonResult<Number> number();
    JsonResult<std::string> string();

    // Arrays: begin, then next_element() before each element (false at the closing bracket), then
    // end_array(). end_array() right after some elements were read fails with "trailing
    // characters" ("trailing comma" when only a comma is left) when more follow.
    JsonResult<void> begin_array();
    JsonResult<bool> next_element();
    JsonResult<void> end_array();
    // Objects: begin, then next_key() before each entry (nothing at the closing brace; the key's
    // colon is read too, its value is next), then end_object().
    JsonResult<void> begin_object();
    JsonResult<std::optional<std::string>> next_key();
    JsonResult<void> end_object();

    // A failure at the last byte read.
    JsonError fail(std::string message) const;
    // A failure at the next byte, the one that did not fit.
    JsonError fail_next(std::string message) const;
    // A failure at the end of the key just read (a key given twice, a name that is no variant).
    JsonError fail_after_key(std::string message) const;
    // "invalid type: {what is here}, expected {expected}": reads a scalar to name it; an array or
    // object is named without being read.
    JsonError invalid_type(std::string_view expected);

private:
    JsonError fail_at(std::size_t index, std::string message) const;
    void skip_whitespace();
    bool at_end() const { return index_ >= text_.size(); }
    char byte() const { return text_[index_]; }
    JsonResult<void> literal(std::string_view rest);
    JsonResult<void> enter(char bracket);
    JsonResult<void> string_into(std::string& out);
    JsonResult<std::uint32_t> hex_escape();

    std::string_view text_;
    std::size_t index_ = 0;
    std::size_t depth_ = 0;
    std::size_t key_end_ = 0;
    // Whether the open array or object at each depth has had no element yet.
    std::array<bool, max_depth + 1> first_{};
};

// Parses a whole text into a value; nothing but white space may follow it.
JsonResult<Value> parse(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::keep_last);

// Whether bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
bool valid_utf8(std::string_view bytes);

}  // namespace kelvorin::core::json
