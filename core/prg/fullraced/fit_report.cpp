/*
 * Tells whether a full-screen picture packs into the room its program has, and keeps the last
 * answer so that asking again about the same picture costs a hash instead of a packing. A request
 * goes from hires16_fit_report to the process-wide cache, which turns away other formats and
 * sizes, hashes the picture and, on a miss, calls compute_fit_report. Callers share one kept
 * entry, guarded by a mutex.
 */
#include "core/prg/fullraced/fit_report.hpp"

#include "core/json/value.hpp"
#include "core/pack16/fullscreen.hpp"
#include "core/pack16/search.hpp"

#include <algorithm>
#include <bit>

namespace kelvorin::core {

namespace {

constexpr std::size_t ROOM = 0xD000 - LATEST_CODE_END;

// SipHash with `c` rounds a word and `d` at the end, keys 0 and 0.
template <int c, int d>
class SipHash {
public:
    // Bytes fill word_ from its low end and length_ runs on between calls, so input split over
    // several writes hashes as if written at once. After 10 bytes one word has been compressed and
    // word_ holds the last two.
    void write(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) {
            word_ |= std::uint64_t{b} << (8 * (length_ % 8));
            if (++length_ % 8 == 0) {
                compress(word_);
                word_ = 0;
            }
        }
    }
    // Call this once, after the last write: it changes the state it reads.
    std::uint64_t finish() {
        // The 0-7 bytes left over lie below the length's low byte, which takes bits 56-63. Empty
        // input still compresses one word, 0.
        compress(word_ | std::uint64_t{length_ & 0xFF} << 56);
        v_[2] ^= 0xFF;
        for (int i = 0; i < d; ++i) round();
        return v_[0] ^ v_[1] ^ v_[2] ^ v_[3];
    }

private:
    void round() {
        auto& [v0, v1, v2, v3] = v_;
        v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
        v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v_[3] ^= m;
        for (int i = 0; i < c; ++i) round();
        v_[0] ^= m;
    }

    // "somepseudorandomlygeneratedbytes" xor the keys, 0.
    std::array<std::uint64_t, 4> v_{0x736f6d6570736575, 0x646f72616e646f6d, 0x6c7967656e657261, 0x7465646279746573};
    std::uint64_t word_ = 0;
    std::size_t length_ = 0;
};

}  // namespace

json::Value FitReport::to_json() const {
    json::Value out = {{"bytes", bytes}, {"fits", fits}, {"room", room}};
    if (why) out["why"] = *why;
    return out;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes) {
    SipHash<1, 3> hash;
    hash.write(bytes);
    return hash.finish();
}

std::uint64_t picture_hash(const IndexImage& picture) {
    SipHash<1, 3> hash;
    std::array<std::uint8_t, 8> count{};
    for (std::size_t i = 0; i < count.size(); ++i) count[i] = static_cast<std::uint8_t>(picture.data.size() >> (8 * i));
    hash.write(count);
    hash.write(picture.data);
    return hash.finish();
}

FitReport compute_fit_report(const IndexImage& picture, const FullScreenLayout& layout) {
    const std::array<PackCandidate, 2> fixed = order_fixed_codings(picture);
    Result<FittedPacking> packed = pack_with_best_pair(picture, layout, fixed);
    // This result replaces the first one, so when both tries fail, `why` carries the second try's
    // message.
    if (!packed) packed = pack_with_best_pair(picture, layout, pack16_candidates(picture));
    if (packed) return {packed->packed.bytes.size(), ROOM, true, std::nullopt};
    std::size_t smallest = SIZE_MAX;
    for (const PackCandidate& coding : fixed)
        smallest = std::min(smallest, pack16_encode(picture, coding).bytes.size());
    return {smallest, ROOM, false, packed.error().display()};
}

std::optional<FitReport> FitReportCache::report(Format format, const IndexImage& picture, const Compute& compute) {
    const std::optional<FullScreenLayout> layout = full_screen_layout(format);
    if (!layout || picture.w != FULL_SCREEN_WIDTH || picture.h != layout->lines) return std::nullopt;
    // The entry keeps no pixels: a hit rests on this 64-bit hash together with the format and
    // size.
    const std::uint64_t hash = picture_hash(picture);
    {
        const std::lock_guard lock(mutex_);
        if (last_ && last_->format == format && last_->hash == hash && last_->w == picture.w && last_->h == picture.h)
            return last_->report;
    }
    // If compute throws, nothing is stored and the earlier entry stays.
    FitReport report = compute(picture, *layout);
    const std::lock_guard lock(mutex_);
    last_ = Entry{format, hash, picture.w, picture.h, report};
    return report;
}

std::optional<FitReport> hires16_fit_report(Format format, const IndexImage& picture) {
    static FitReportCache cache;
    return cache.report(format, picture, compute_fit_report);
}

}  // namespace kelvorin::core
