/*
 * Reads JSON text in one forward pass, either piece by piece for typed readers or whole into a
 * value tree. The methods share a byte index, a nesting depth, a per-depth flag for "no element
 * read yet" and the end of the last key. Callers peek at the kind of the next value and then call
 * the matching read; a container is entered, stepped through until its next call reports the end,
 * and then closed explicitly. A failed read does not rewind the index or the depth, so reading
 * should stop at the first error.
 */
#include "core/json/reader.hpp"

#include "core/text/unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvorin::core::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The decimal exponent of the first significant digit of a float literal: above 0 the literal
// overflowed when it did not fit, otherwise it only underflowed towards zero.
long long literal_magnitude(std::string_view literal) {
    // Needs a literal that number() has already checked. For 0.00012e3 there is one integer digit
    // and the first nonzero digit is at position 4, so the result is 1 - 4 - 1 + 3 = -1, the
    // exponent of 0.12.
    long long integer_digits = 0;
    long long first_significant = -1;
    long long position = 0;
    std::size_t i = literal[0] == '-' ? 1 : 0;
    bool fraction = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        if (literal[i] == '.') {
            fraction = true;
            continue;
        }
        if (!fraction) ++integer_digits;
        if (literal[i] != '0' && first_significant < 0) first_significant = position;
        ++position;
    }
    long long exponent = 0;
    if (i < literal.size()) {
        ++i;
        bool negative = false;
        if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
        // The cap keeps a very long exponent from overflowing long long; only the sign of the
        // result matters to number().
        for (; i < literal.size(); ++i) exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    // All digits are zero, so whatever the exponent says the value is zero and must not count as
    // an overflow.
    if (first_significant < 0) return 0;
    return integer_digits - first_significant - 1 + exponent;
}

}  // namespace

// Walks one code point at a time: the lead byte sets the length and the range allowed for the
// second byte, and later bytes must lie in 0x80..0xBF. Empty input is valid.
bool valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After 0xE0 a smaller second byte would be an overlong form; after 0xED a larger one
            // would encode a surrogate, U+D800 to U+DFFF.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // The same for four bytes: 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most
            // 0x8F to stay within U+10FFFF.
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // This must come before p[1] is read, since the sequence may be cut off by the end of the
        // input.
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        p += length;
    }
    return true;
}

// Takes the number of bytes that count as read and finds the line and column by rescanning from
// the start, a cost paid only on errors. Lines start at 1, and the column counts bytes since the
// last newline, so it is the one-based column of the last byte read, or 0 right after a newline.
JsonError TextReader::fail_at(std::size_t index, std::string message) const {
    index = std::min(index, text_.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return JsonError{std::move(message), line, index - line_start};
}

// Points at the byte just consumed, so callers step over the offending byte first.
JsonError TextReader::fail(std::string message) const { return fail_at(index_, std::move(message)); }

// Points at the byte about to be read. In "[1,x" the x is at index 3, giving column 4; at the end
// of the text the index is clamped to the text's size.
JsonError TextReader::fail_next(std::string message) const { return fail_at(index_ + 1, std::move(message)); }

// Only meaningful before the key's value is read, because a nested object's keys overwrite
// key_end_.
JsonError TextReader::fail_after_key(std::string message) const { return fail_at(key_end_, std::move(message)); }

bool TextReader::next_is(char c) {
    skip_whitespace();
    return !at_end() && byte() == c;
}

void TextReader::skip_whitespace() {
    while (index_ < text_.size() && is_whitespace(text_[index_])) ++index_;
}

// Decides by the first byte alone and consumes only whitespace, so index_ is left on the value's
// first byte. A word such as "tru" still counts as a boolean here and fails when it is read.
Next TextReader::peek() {
    skip_whitespace();
    if (at_end()) return Next::end;
    switch (byte()) {
        case 'n': return Next::null;
        case 't':
        case 'f': return Next::boolean;
        case '"': return Next::string;
        case '[': return Next::array;
        case '{': return Next::object;
        case '-': return Next::number;
        default: return is_digit(byte()) ? Next::number : Next::other;
    }
}

// Matches what is left of a word whose first letter the caller has consumed. It does not look past
// the word, so in "nullx" the x is left for the next read to refuse.
JsonResult<void> TextReader::literal(std::string_view rest) {
    for (char expected : rest) {
        if (at_end()) return std::unexpected(fail("EOF while parsing a value"));
        // The byte is consumed before the comparison so that fail() points at the mismatch.
        const char c = text_[index_++];
        if (c != expected) return std::unexpected(fail("expected ident"));
    }
    return {};
}

JsonResult<void> TextReader::null() {
    ensure(peek() == Next::null, "null() reads a null");
    ++index_;
    return literal("ull");
}

JsonResult<bool> TextReader::boolean() {
    ensure(peek() == Next::boolean, "boolean() reads a boolean");
    const bool value = text_[index_++] == 't';
    KELVORIN_JSON_TRY(literal(value ? "rue" : "alse"));
    return value;
}

// Checks the JSON grammar by hand while gathering an integer, and converts to double only when
// there is a fraction or exponent, or when the integer does not fit. The result is unsigned,
// negative or floating accordingly.
JsonResult<Number> TextReader::number() {
    ensure(peek() == Next::number, "number() reads a number");
    const std::size_t start = index_;
    const bool negative = byte() == '-';
    if (negative) ++index_;
    if (at_end()) return std::unexpected(fail("invalid number"));
    std::uint64_t significand = 0;
    bool overflow = false;
    if (byte() == '0') {
        ++index_;
        // A leading zero must stand alone, so 01 is refused while 0 and 0.5 go on.
        if (!at_end() && is_digit(byte())) return std::unexpected(fail_next("invalid number"));
    } else if (is_digit(byte())) {
        while (!at_end() && is_digit(byte())) {
            const auto digit = static_cast<std::uint64_t>(byte() - '0');
            // Tests before multiplying, so the sum never wraps. With 1844674407370955161 gathered,
            // a digit 5 gives exactly the 64-bit maximum and a digit 6 sets the flag. The flag
            // stays set, and the literal's text is then converted as a double.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            else significand = significand * 10 + digit;
            ++index_;
        }
    } else {
        ++index_;
        return std::unexpected(fail("invalid number"));
    }
    bool floating = false;
    // A fraction or an exponent needs at least one digit.
    auto digits = [&]() -> JsonResult<void> {
        if (at_end()) return std::unexpected(fail_next("EOF while parsing a value"));
        if (!is_digit(byte())) return std::unexpected(fail_next("invalid number"));
        while (!at_end() && is_digit(byte())) ++index_;
        return {};
    };
    if (!at_end() && byte() == '.') {
        floating = true;
        ++index_;
        KELVORIN_JSON_TRY(digits());
    }
    if (!at_end() && (byte() == 'e' || byte() == 'E')) {
        floating = true;
        ++index_;
        if (!at_end() && (byte() == '+' || byte() == '-')) ++index_;
        KELVORIN_JSON_TRY(digits());
    }
    // A negative value fits down to -9223372036854775808. Its magnitude, equal to limit, has no
    // positive std::int64_t to negate, hence the separate case for the minimum. One further down
    // becomes a double.
    if (!floating && !overflow) {
        if (!negative) return Number::of_unsigned(significand);
        // -0 has no negative integer: it is the float -0.0.
        constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (significand != 0 && significand <= limit)
            return Number::of_signed(significand == limit ? std::numeric_limits<std::int64_t>::min()
                                                          : -static_cast<std::int64_t>(significand));
    }
    const std::string_view literal = text_.substr(start, index_ - start);
    double value = 0;
    // std::from_chars ignores the locale, and it leaves value untouched when the result is out of
    // range, so both out-of-range cases are settled below.
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    ensure(end == literal.data() + literal.size(), "a checked number literal parses whole");
    if (error == std::errc::result_out_of_range) {
        // The error code is the same for too large and too small. 1e400 has magnitude 400 and is
        // refused; 1e-400 has -400 and becomes a zero that keeps its sign.
        if (literal_magnitude(literal) > 0) return std::unexpected(fail("number out of range"));
        value = negative ? -0.0 : 0.0;
    } else if (!std::isfinite(value)) {
        return std::unexpected(fail("number out of range"));
    }
    return Number::of_float(value);
}

JsonResult<std::uint32_t> TextReader::hex_escape() {
    if (text_.size() - index_ < 4) {
        // Moving to the end makes the error point at the end of the text instead of at the escape.
        index_ = text_.size();
        return std::unexpected(fail("EOF while parsing a string"));
    }
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = text_[index_++];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else return std::unexpected(fail("invalid escape"));
        value = value * 16 + digit;
    }
    return value;
}

// Expects index_ on the opening quote and appends the decoded text to out without clearing it. On
// failure out may hold part of the string.
JsonResult<void> TextReader::string_into(std::string& out) {
    ++index_;  // the opening quote
    bool valid = true;
    for (;;) {
        // Bytes that need no decoding are copied as one run. A run stops only at an ASCII byte,
        // which can never be part of a multi-byte sequence, so checking each run separately misses
        // no broken sequence.
        const std::size_t run = index_;
        while (index_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        const std::string_view raw = text_.substr(run, index_ - run);
        // Bad UTF-8 is only noted here and reported after the closing quote, so a syntax error
        // later in the same string is reported instead.
        if (!valid_utf8(raw)) valid = false;
        out += raw;
        if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
        const char c = text_[index_++];
        if (c == '"') break;
        if (c != '\\') return std::unexpected(fail("control character (\\u0000-\\u001F) found while parsing a string"));
        if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
        switch (text_[index_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto first = hex_escape();
                if (!first) return std::unexpected(std::move(first.error()));
                std::uint32_t cp = *first;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected(fail("lone leading surrogate in hex escape"));
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
                    if (text_[index_++] != '\\') return std::unexpected(fail("unexpected end of hex escape"));
                    if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
                    if (text_[index_++] != 'u') return std::unexpected(fail("unexpected end of hex escape"));
                    auto second = hex_escape();
                    if (!second) return std::unexpected(std::move(second.error()));
                    if (*second < 0xDC00 || *second > 0xDFFF)
                        return std::unexpected(fail("lone leading surrogate in hex escape"));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
                }
                text::append_utf8(out, cp);
                break;
            }
            default: return std::unexpected(fail("invalid escape"));
        }
    }
    if (!valid) return std::unexpected(fail("invalid unicode code point"));
    return {};
}

// The peek() also skips whitespace, which string_into() relies on to start at the quote.
JsonResult<std::string> TextReader::string() {
    ensure(peek() == Next::string, "string() reads a string");
    std::string out;
    KELVORIN_JSON_TRY(string_into(out));
    return out;
}

// The depth check comes before anything is consumed or written, so first_ is never indexed beyond
// max_depth and the recursion in value() and skip_value() stays bounded.
JsonResult<void> TextReader::enter(char bracket) {
    skip_whitespace();
    ensure(!at_end() && byte() == bracket, "a container is entered at its bracket");
    if (depth_ >= max_depth) return std::unexpected(fail_next(std::string(too_deep)));
    ++index_;
    ++depth_;
    // A closed sibling at this depth may have left the flag false, so it is set again on each
    // entry.
    first_[depth_] = true;
    return {};
}

JsonResult<void> TextReader::begin_array() { return enter('['); }

JsonResult<void> TextReader::begin_object() { return enter('{'); }

// True means index_ is at the next element, which the caller must read before calling again. False
// leaves the bracket unread for end_array().
JsonResult<bool> TextReader::next_element() {
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing a list"));
    if (byte() == ']') return false;
    // No comma is due before the first element. For "[,1]" this returns true, and the value read
    // then fails on the comma.
    if (first_[depth_]) {
        first_[depth_] = false;
        return true;
    }
    if (byte() != ',') return std::unexpected(fail_next("expected `,` or `]`"));
    ++index_;
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing a value"));
    if (byte() == ']') return std::unexpected(fail_next("trailing comma"));
    return true;
}

// A caller that wants a fixed number of elements may get here without next_element() having
// returned false, so a comma is possible: after two elements, "[1,2,]" is a trailing comma and
// "[1,2,3]" fails at the 3.
JsonResult<void> TextReader::end_array() {
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing a list"));
    if (byte() == ',') {
        ++index_;
        skip_whitespace();
        if (!at_end() && byte() == ']') return std::unexpected(fail_next("trailing comma"));
        return std::unexpected(fail_next("trailing characters"));
    }
    if (byte() != ']') return std::unexpected(fail_next("trailing characters"));
    ++index_;
    --depth_;
    return {};
}

// Consumes the comma, the key and the colon, leaving index_ ahead of the value. No key means the
// closing brace is next and still unread; an empty key is a present, empty string, so the two
// differ.
JsonResult<std::optional<std::string>> TextReader::next_key() {
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing an object"));
    if (byte() == '}') return std::optional<std::string>{};
    if (!first_[depth_]) {
        if (byte() != ',') return std::unexpected(fail_next("expected `,` or `}`"));
        ++index_;
        skip_whitespace();
        if (at_end()) return std::unexpected(fail_next("EOF while parsing a value"));
        if (byte() == '}') return std::unexpected(fail_next("trailing comma"));
    }
    first_[depth_] = false;
    if (byte() != '"') return std::unexpected(fail_next("key must be a string"));
    std::string key;
    KELVORIN_JSON_TRY(string_into(key));
    // Recorded before the colon is looked for, so fail_after_key() points at the key's closing
    // quote.
    key_end_ = index_;
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing an object"));
    if (byte() != ':') return std::unexpected(fail_next("expected `:`"));
    ++index_;
    return std::optional<std::string>(std::move(key));
}

// Usually called once next_key() has returned no key; a caller that stops earlier gets an error
// unless the brace comes next.
JsonResult<void> TextReader::end_object() {
    skip_whitespace();
    if (at_end()) return std::unexpected(fail_next("EOF while parsing an object"));
    if (byte() == ',') return std::unexpected(fail_next("trailing comma"));
    if (byte() != '}') return std::unexpected(fail_next("trailing characters"));
    ++index_;
    --depth_;
    return {};
}

// Builds the tree by recursion, passing the duplicate rule down to nested objects. Any error ends
// the whole read and the partial tree is dropped.
JsonResult<Value> TextReader::value(DuplicateKeys duplicates) {
    switch (peek()) {
        case Next::end: return std::unexpected(fail_next("EOF while parsing a value"));
        case Next::other: return std::unexpected(fail_next("expected value"));
        case Next::null: {
            KELVORIN_JSON_TRY(null());
            return Value(nullptr);
        }
        case Next::boolean: {
            auto b = boolean();
            if (!b) return std::unexpected(std::move(b.error()));
            return Value(*b);
        }
        case Next::number: {
            auto n = number();
            if (!n) return std::unexpected(std::move(n.error()));
            return number_value(*n);
        }
        case Next::string: {
            Value out = Value::string_t();
            // Decodes straight into the tree's own string, which spares a copy.
            KELVORIN_JSON_TRY(string_into(out.get_ref<Value::string_t&>()));
            return out;
        }
        case Next::array: {
            KELVORIN_JSON_TRY(begin_array());
            Value out = Value::array();
            auto& elements = out.get_ref<Value::array_t&>();
            for (;;) {
                auto more = next_element();
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                auto element = value(duplicates);
                if (!element) return element;
                elements.push_back(std::move(*element));
            }
            KELVORIN_JSON_TRY(end_array());
            return out;
        }
        case Next::object: {
            KELVORIN_JSON_TRY(begin_object());
            Value out = Value::object();
            auto& entries = out.get_ref<Value::object_t&>();
            for (;;) {
                auto key = next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) break;
                // Checked before the entry's value is read, while key_end_ still belongs to this
                // key.
                if (duplicates == DuplicateKeys::refuse && entries.contains(**key))
                    return std::unexpected(fail_after_key(duplicate_field(**key)));
                auto entry = value(duplicates);
                if (!entry) return entry;
                // Without the refuse rule a repeated key replaces the earlier entry, so
                // {"a":1,"a":2} gives a = 2.
                entries.insert_or_assign(std::move(**key), std::move(*entry));
            }
            KELVORIN_JSON_TRY(end_object());
            return out;
        }
    }
    throw Panic("peek() tells every kind of value");
}

// Checks what it passes over as value() does, including escapes, UTF-8, number range and depth,
// but builds no tree and does not look for repeated keys.
JsonResult<void> TextReader::skip_value() {
    switch (peek()) {
        case Next::end: return std::unexpected(fail_next("EOF while parsing a value"));
        case Next::other: return std::unexpected(fail_next("expected value"));
        case Next::null: return null();
        case Next::boolean: {
            KELVORIN_JSON_TRY(boolean());
            return {};
        }
        case Next::number: {
            KELVORIN_JSON_TRY(number());
            return {};
        }
        case Next::string: {
            std::string ignored;
            return string_into(ignored);
        }
        case Next::array: {
            KELVORIN_JSON_TRY(begin_array());
            for (;;) {
                auto more = next_element();
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                KELVORIN_JSON_TRY(skip_value());
            }
            return end_array();
        }
        case Next::object: {
            KELVORIN_JSON_TRY(begin_object());
            for (;;) {
                auto key = next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) break;
                KELVORIN_JSON_TRY(skip_value());
            }
            return end_object();
        }
    }
    throw Panic("peek() tells every kind of value");
}

// Call this after the outermost value; without it, text such as "1 2" would pass as 1.
JsonResult<void> TextReader::finish() {
    skip_whitespace();
    if (!at_end()) return std::unexpected(fail_next("trailing characters"));
    return {};
}

// For a caller that found the wrong kind of value. A scalar is read in full so that the message
// can show it and the position falls at its end; if it is malformed, its own error is returned
// instead. In {"a":true} the error is at column 9, the last letter of true.
JsonError TextReader::invalid_type(std::string_view expected) {
    std::string unexpected;
    switch (peek()) {
        case Next::end: return fail_next("EOF while parsing a value");
        case Next::other: return fail_next("expected value");
        // Containers are not entered, so the position is just before the bracket and nothing
        // inside is checked.
        case Next::array: return fail(json::invalid_type("sequence", expected));
        case Next::object: return fail(json::invalid_type("map", expected));
        case Next::null: {
            if (auto r = null(); !r) return r.error();
            unexpected = "null";
            break;
        }
        case Next::boolean: {
            auto b = boolean();
            if (!b) return b.error();
            unexpected = *b ? "boolean `true`" : "boolean `false`";
            break;
        }
        case Next::number: {
            auto n = number();
            if (!n) return n.error();
            unexpected = unexpected_text(*n);
            break;
        }
        case Next::string: {
            auto s = string();
            if (!s) return s.error();
            unexpected = unexpected_string(*s);
            break;
        }
    }
    return fail(json::invalid_type(unexpected, expected));
}

JsonResult<Value> parse(std::string_view text, DuplicateKeys duplicates) {
    TextReader reader(text);
    auto value = reader.value(duplicates);
    if (!value) return value;
    KELVORIN_JSON_TRY(reader.finish());
    return value;
}

}  // namespace kelvorin::core::json
