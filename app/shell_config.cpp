/*
 * Answers the shell's permission questions from compile-time constants alone. A window's request
 * must pass the label check and then the grant list, while addresses have two separate rules: a
 * fixed prefix for those the page asks to open, and a list of schemes for clicked links. No
 * function here keeps state between calls.
 */
#include "app/shell_config.hpp"

#include <algorithm>
#include <cctype>

#ifndef KELVORIN_SITE_HOST
#define KELVORIN_SITE_HOST "kelvorin.invalid"
#endif

namespace kelvorin::app {

bool known_window(std::string_view label) { return label == main_window.label || label == preview_label; }

bool operation_granted(std::string_view label, std::string_view operation) {
    if (!known_window(label)) return false;
    return operation == destroy_operation ||
           std::ranges::find(granted_operations, operation) != granted_operations.end();
}

std::string link_pattern() { return std::string("https://") + KELVORIN_SITE_HOST + "/kelvorin*"; }

bool link_allowed(std::string_view address) {
    const std::string pattern = link_pattern();
    // Without its final "*" the pattern is a plain, case-sensitive prefix: on the right host the
    // path /kelvorin-help passes and /help doesn't.
    const std::string_view prefix = std::string_view(pattern).substr(0, pattern.size() - 1);
    // A control character or a space could make the handler read another address than the one checked.
    const bool plain = std::ranges::all_of(address, [](char c) {
        // Where char is signed, a byte from 0x80 up would be negative and fail the test below; the
        // cast keeps UTF-8 text acceptable.
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7f;
    });
    return plain && address.starts_with(prefix);
}

bool clicked_link_scheme_allowed(std::string_view address) {
    const auto colon = address.find(':');
    // No colon means no scheme, so a relative address is refused; "MAILTO:x" is cut to "MAILTO",
    // lowered and accepted.
    if (colon == std::string_view::npos) return false;
    std::string scheme(address.substr(0, colon));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace kelvorin::app
