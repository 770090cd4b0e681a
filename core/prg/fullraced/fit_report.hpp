// Whether a full-screen 16-colour picture packs into its C64 program, for the render reply
// ("packed") and the export list: the bytes it packs to, the room the program has, and, when it
// doesn't fit, why.
//
// The report packs with the two fixed codings first and then with the candidates as they come;
// it never refines the codes as the export's packing does, so a picture the report says fits
// always exports, while one whose refined coding alone would fit is reported as not fitting.
#pragma once

#include "core/catalogue/format.hpp"
#include "core/image.hpp"
#include "core/json/fwd.hpp"
#include "core/pack16/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::core {

struct FitReport {
    std::size_t bytes = 0;  // the packed length; when nothing fits, the fixed codings' smaller
    std::size_t room = 0;   // always 45,808: $D000 less the latest code end
    bool fits = false;
    std::optional<std::string> why;  // only when it doesn't fit: the packer's message

    // {"bytes", "fits", "room"} and, when it doesn't fit, "why".
    json::Value to_json() const;
    friend bool operator==(const FitReport&, const FitReport&) = default;
};

// The report of a picture of the screen's size, computed without a cache.
FitReport compute_fit_report(const IndexImage& picture, const FullScreenLayout& layout);

// SipHash-1-3 with both keys 0: the cache's hash of a picture is taken over its byte count (8
// bytes, little-endian) followed by its bytes.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes);
std::uint64_t picture_hash(const IndexImage& picture);

// The last report, kept for the same format and pixels. The lock is held only to look up and to
// store, never while computing: two callers that miss together both compute, the later store wins.
class FitReportCache {
public:
    using Compute = std::function<FitReport(const IndexImage&, const FullScreenLayout&)>;

    // Nothing for a format other than hires16full and hires16pal, or a picture not 384 wide and
    // as high as its screen.
    std::optional<FitReport> report(Format format, const IndexImage& picture, const Compute& compute);

private:
    struct Entry {
        Format format;
        std::uint64_t hash = 0;
        std::size_t w = 0, h = 0;
        FitReport report;
    };
    std::mutex mutex_;
    std::optional<Entry> last_;
};

// The report through the process's one cache.
std::optional<FitReport> hires16_fit_report(Format format, const IndexImage& picture);

}  // namespace kelvorin::core
