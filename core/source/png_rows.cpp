// The direct road for the PNG layout of large photographs, 8-bit RGB or RGBA without interlacing or a
// transparent colour: libpng reads the chunks before the pixels, and the pixel stream is inflated
// in one call by libdeflate (some twice as fast as zlib's streaming, which libpng drives a row at a
// time), then unfiltered and widened to RGBA in the picture's own buffer. The rows come out as
// libpng's reader gives them; anything unusual in the stream (a bad CRC or checksum, too little or
// too much data, an unknown filter) sends the file back to libpng, whose answer then holds.
#include "core/source/png_rows.hpp"

#include "core/source/codecs.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvorin::core::codec {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The data of the IDAT chunks that start at `at`, each checked against its CRC; empty when a chunk
// is cut or damaged.
std::vector<std::span<const std::uint8_t>> idat_chunks(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::vector<std::span<const std::uint8_t>> chunks;
    while (at + 12 <= bytes.size() && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
        const std::size_t length = be32(bytes.data() + at);
        if (length > bytes.size() - at - 12) return {};
        const std::uint8_t* type = bytes.data() + at + 4;
        if (libdeflate_crc32(0, type, length + 4) != be32(type + 4 + length)) return {};
        chunks.emplace_back(type + 4, length);
        at += 12 + length;
    }
    return chunks;
}

// Inflates the whole stream into `out`, which it must fill exactly. `room` is free memory the
// stream is gathered into when it lies in several chunks; a stream larger than that is gathered in
// a buffer of its own, no larger than the file, so that it too is inflated in one call.
bool inflate_stream(const std::vector<std::span<const std::uint8_t>>& chunks, std::span<std::uint8_t> out,
                    std::span<std::uint8_t> room) {
    std::size_t total = 0;
    for (const auto& c : chunks) total += c.size();
    std::span<const std::uint8_t> whole = chunks.front();
    std::unique_ptr<std::uint8_t[]> own;
    if (chunks.size() > 1) {
        std::uint8_t* gathered = room.data();
        if (total > room.size()) {
            own = std::make_unique_for_overwrite<std::uint8_t[]>(total);
            gathered = own.get();
        }
        std::size_t at = 0;
        for (const auto& c : chunks) {
            if (!c.empty()) std::memcpy(gathered + at, c.data(), c.size());
            at += c.size();
        }
        whole = {gathered, total};
    }
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    std::size_t made = 0;
    return libdeflate_zlib_decompress(inflater.get(), whole.data(), whole.size(), out.data(), out.size(), &made) ==
               LIBDEFLATE_SUCCESS &&
           made == out.size();
}

// A row is unfiltered a pixel at a time, each channel in its own lane, since every pixel needs the
// one to its left. `prior` is the RGBA row above (all zero above the first), `out` the RGBA row
// made; a three-channel pixel's fourth lane carries nothing and its alpha is set to 255.
#if defined(__SSE2__)

using Pixel = __m128i;

// Four bytes, of which a three-channel pixel uses three: only the last pixel of a row must not
// read past it.
template <bool last_of_three = false>
Pixel load(const std::uint8_t* p) {
    std::uint32_t v = 0;
    if constexpr (last_of_three) v = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    else std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <std::size_t bpp>
void store(std::uint8_t* out, Pixel v) {
    if constexpr (bpp == 3) v = _mm_or_si128(v, _mm_cvtsi32_si128(static_cast<int>(0xff000000u)));
    const std::uint32_t bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(out, &bits, 4);
}

Pixel add(Pixel a, Pixel b) { return _mm_add_epi8(a, b); }

Pixel average(Pixel a, Pixel b) {
    // _mm_avg_epu8 rounds up; the format's mean rounds down.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

Pixel select(Pixel mask, Pixel yes, Pixel no) { return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no)); }

Pixel absolute(Pixel v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The format's predictor: the neighbour nearest a + b - c, ties to a, then b.
Pixel paeth(Pixel a8, Pixel b8, Pixel c8) {
    const Pixel zero = _mm_setzero_si128();
    Pixel a = _mm_unpacklo_epi8(a8, zero), b = _mm_unpacklo_epi8(b8, zero);
    const Pixel c = _mm_unpacklo_epi8(c8, zero);
    Pixel pa = absolute(_mm_sub_epi16(b, c));
    Pixel pb = absolute(_mm_sub_epi16(a, c));
    const Pixel pc = absolute(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    const Pixel c_nearer = _mm_cmplt_epi16(pc, pb);
    pb = select(c_nearer, pc, pb);
    b = select(c_nearer, c, b);
    a = select(_mm_cmplt_epi16(pb, pa), b, a);
    return _mm_packus_epi16(a, a);
}

#else

struct Pixel {
    int v[4] = {};
};

template <bool last_of_three = false>
Pixel load(const std::uint8_t* p) {
    Pixel out;
    for (std::size_t k = 0; k < (last_of_three ? 3 : 4); ++k) out.v[k] = p[k];
    return out;
}

template <std::size_t bpp>
void store(std::uint8_t* out, Pixel v) {
    for (std::size_t k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(bpp == 3 && k == 3 ? 0xff : v.v[k]);
}

template <class F>
Pixel each(Pixel a, Pixel b, Pixel c, F f) {
    Pixel out;
    for (std::size_t k = 0; k < 4; ++k) out.v[k] = f(a.v[k], b.v[k], c.v[k]) & 0xff;
    return out;
}

Pixel add(Pixel a, Pixel b) { return each(a, b, b, [](int x, int y, int) { return x + y; }); }
Pixel average(Pixel a, Pixel b) { return each(a, b, b, [](int x, int y, int) { return (x + y) >> 1; }); }

Pixel paeth(Pixel a, Pixel b, Pixel c) {
    return each(a, b, c, [](int x, int y, int z) {
        const int pa = std::abs(y - z), pb = std::abs(x - z), pc = std::abs(x + y - 2 * z);
        return pa <= pb && pa <= pc ? x : pb <= pc ? y : z;
    });
}

#endif

template <std::size_t bpp, int type>
void unfilter_pixels(const std::uint8_t* raw, const std::uint8_t* prior, std::uint8_t* out, std::size_t w) {
    Pixel left{}, up_left{};
    for (std::size_t x = 0; x < w; ++x, raw += bpp, prior += 4, out += 4) {
        const Pixel stored = bpp == 3 && x + 1 == w ? load<true>(raw) : load(raw), up = load(prior);
        Pixel value = stored;
        if constexpr (type == 1) value = add(stored, left);
        if constexpr (type == 2) value = add(stored, up);
        if constexpr (type == 3) value = add(stored, average(left, up));
        if constexpr (type == 4) value = add(stored, paeth(left, up, up_left));
        store<bpp>(out, value);
        left = value;
        up_left = up;
    }
}

// Unfilters one stored row (`raw`, its filter type at raw[0]); false for a type the format lacks.
template <std::size_t bpp>
bool unfilter_row(const std::uint8_t* raw, const std::uint8_t* prior, std::uint8_t* out, std::size_t w) {
    switch (raw[0]) {
        case 0: unfilter_pixels<bpp, 0>(raw + 1, prior, out, w); return true;
        case 1: unfilter_pixels<bpp, 1>(raw + 1, prior, out, w); return true;
        case 2: unfilter_pixels<bpp, 2>(raw + 1, prior, out, w); return true;
        case 3: unfilter_pixels<bpp, 3>(raw + 1, prior, out, w); return true;
        case 4: unfilter_pixels<bpp, 4>(raw + 1, prior, out, w); return true;
        default: return false;
    }
}

// Unfilters the stored rows at `stored` and writes them as RGBA from the start of `rgba`. The stored
// rows lie at the buffer's end, so each RGBA row ends before the next stored row begins, and the
// RGBA row above is the prior row a filter reads.
template <std::size_t channels>
bool unfilter_rows(std::uint8_t* rgba, const std::uint8_t* stored, std::uint32_t w, std::uint32_t h) {
    const std::size_t n = std::size_t{w} * channels;
    const std::vector<std::uint8_t> zero_row(std::size_t{w} * 4, 0);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* prior = y == 0 ? zero_row.data() : rgba + (y - 1) * w * 4;
        if (!unfilter_row<channels>(stored + y * (n + 1), prior, rgba + y * w * 4, w)) return false;
    }
    return true;
}

}  // namespace

bool read_png_rows(std::span<const std::uint8_t> bytes, std::size_t idat_at, std::uint32_t w, std::uint32_t h,
                   unsigned channels, std::vector<std::uint8_t>& rgba) noexcept {
    if (channels != 3 && channels != 4) return false;
    try {
        const auto chunks = idat_chunks(bytes, idat_at);
        if (chunks.empty()) return false;
        const std::size_t picture = std::size_t{w} * h * 4;
        const std::size_t stored = std::size_t{h} * (std::size_t{w} * channels + 1);
        if (!allocate_bytes(rgba, std::max(picture, stored))) return false;
        const std::span<std::uint8_t> buffer(rgba);
        const std::span<std::uint8_t> rows = buffer.last(stored);
        if (!inflate_stream(chunks, rows, buffer.first(buffer.size() - stored))) return false;
        const bool ok = channels == 3 ? unfilter_rows<3>(rgba.data(), rows.data(), w, h)
                                      : unfilter_rows<4>(rgba.data(), rows.data(), w, h);
        if (!ok) return false;
        rgba.resize(picture);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace kelvorin::core::codec
