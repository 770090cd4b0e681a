// TIFF through libtiff: the first directory. Plain 8-bit RGB, RGBA, grey and grey-with-alpha strips
// are read as stored, so their colours come out exactly; every other kind goes through libtiff's
// RGBA reader, whose premultiplied alpha is undone. libtiff's own orientation handling is turned
// off so that the orientation tag is applied once, by the caller.
#include "core/source/codecs.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace kelvorin::core::codec {
namespace {

struct TiffSource {
    std::span<const std::uint8_t> bytes;
    std::uint64_t pos = 0;
    std::string message;  // libtiff's first error
};

TiffSource& source_of(thandle_t handle) { return *static_cast<TiffSource*>(handle); }

tmsize_t read_bytes(thandle_t handle, void* out, tmsize_t count) {
    TiffSource& source = source_of(handle);
    if (count <= 0 || source.pos >= source.bytes.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), source.bytes.size() - source.pos);
    std::memcpy(out, source.bytes.data() + source.pos, n);
    source.pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t refuse_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = source_of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source.pos;
    else if (whence == SEEK_END) base = source.bytes.size();
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    source.pos = base + offset;
    return source.pos;
}

int close_nothing(thandle_t) { return 0; }
toff_t size_of(thandle_t handle) { return source_of(handle).bytes.size(); }
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto& source = *static_cast<TiffSource*>(user);
    if (source.message.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        source.message = module != nullptr && module[0] != '\0' ? std::string(module) + ": " + text : text;
    }
    return 1;  // handled: nothing goes to standard error
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

ImageError tiff_error(const TiffSource& source, const char* fallback) {
    return ImageError{std::string("damaged TIFF: ") + (source.message.empty() ? fallback : source.message)};
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::uint8_t unpremultiply(std::uint32_t value, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

// 8-bit contiguous strips of RGB (3 or 4 samples) or grey (1 or 2), the fourth or second being
// alpha; anything else is left to the RGBA reader.
struct PlainLayout {
    bool usable = false;
    std::uint16_t samples = 0;
    bool alpha = false;
    bool premultiplied = false;
};

PlainLayout plain_layout(TIFF* tiff) {
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return {};
    if (TIFFIsTiled(tiff) || bits != 8 || planar != PLANARCONFIG_CONTIG) return {};
    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
    if (!rgb && !grey) return {};
    PlainLayout layout{true, samples, false, false};
    if (samples == 4 || samples == 2) {
        std::uint16_t extra_count = 0;
        std::uint16_t* extra = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) == 1 && extra_count == 1 && extra) {
            layout.alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
            layout.premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
        }
    }
    return layout;
}

Result<void> read_plain(TIFF* tiff, const TiffSource& source, const PlainLayout& layout, Decoded& out) {
    if (TIFFScanlineSize64(tiff) != std::uint64_t{out.w} * layout.samples)
        return std::unexpected(tiff_error(source, "unexpected row layout"));
    std::vector<std::uint8_t> line(std::size_t{out.w} * layout.samples);
    for (std::uint32_t y = 0; y < out.h; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) return std::unexpected(tiff_error(source, "unreadable row"));
        std::uint8_t* row = out.rgba.data() + std::size_t{y} * out.w * 4;
        for (std::uint32_t x = 0; x < out.w; ++x) {
            const std::uint8_t* s = line.data() + std::size_t{x} * layout.samples;
            std::uint8_t* p = row + std::size_t{x} * 4;
            const bool grey = layout.samples <= 2;
            p[0] = s[0];
            p[1] = grey ? s[0] : s[1];
            p[2] = grey ? s[0] : s[2];
            p[3] = layout.alpha ? s[layout.samples - 1] : 255;
            if (layout.premultiplied)
                for (int c = 0; c < 3; ++c) p[c] = unpremultiply(p[c], p[3]);
        }
    }
    return {};
}

Result<void> read_through_rgba(TIFF* tiff, const TiffSource& source, Decoded& out) {
    char reason[1024] = "";
    if (!TIFFRGBAImageOK(tiff, reason)) return std::unexpected(ImageError{std::string("unsupported TIFF: ") + reason});
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, reason))
        return std::unexpected(ImageError{std::string("unsupported TIFF: ") + reason});
    image.req_orientation = image.orientation;  // rows as stored: no flips of libtiff's own
    // libtiff writes packed 32-bit pixels; they go straight into the picture's own bytes (whose
    // storage is aligned for them) and are unpacked in place, so no second buffer is needed.
    ensure(reinterpret_cast<std::uintptr_t>(out.rgba.data()) % alignof(std::uint32_t) == 0,
           "TIFF: picture bytes not aligned for 32-bit pixels");
    auto* raster = reinterpret_cast<std::uint32_t*>(out.rgba.data());
    const bool ok = TIFFRGBAImageGet(&image, raster, out.w, out.h) == 1;
    const bool alpha = image.alpha != 0;
    TIFFRGBAImageEnd(&image);
    if (!ok) return std::unexpected(tiff_error(source, "unreadable picture data"));
    for (std::size_t i = 0; i < std::size_t{out.w} * out.h; ++i) {
        std::uint8_t* p = out.rgba.data() + i * 4;
        std::uint32_t v = 0;
        std::memcpy(&v, p, 4);
        const std::uint32_t a = TIFFGetA(v);
        p[0] = alpha ? unpremultiply(TIFFGetR(v), a) : static_cast<std::uint8_t>(TIFFGetR(v));
        p[1] = alpha ? unpremultiply(TIFFGetG(v), a) : static_cast<std::uint8_t>(TIFFGetG(v));
        p[2] = alpha ? unpremultiply(TIFFGetB(v), a) : static_cast<std::uint8_t>(TIFFGetB(v));
        p[3] = static_cast<std::uint8_t>(a);
    }
    return {};
}

// The most a compression gives from its stored bits: `bytes` from `bits`.
struct Expansion {
    std::uint64_t bytes = 1, bits = 8;
};

// Stored as they are; PackBits' run of 128 bytes from two; an LZW code of at least 9 bits for at
// most 4,096 bytes; deflate's 258-byte match in two bits. Other compressions have no such bound.
std::optional<Expansion> expansion_of(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return Expansion{1, 8};
        case COMPRESSION_PACKBITS: return Expansion{128, 16};
        case COMPRESSION_LZW: return Expansion{4096, 9};
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return Expansion{258, 2};
        default: return std::nullopt;
    }
}

// Whether a picture's strips, as far as they lie inside the file, can hold all its rows at the
// most their compression gives: libtiff would otherwise be handed the whole picture's memory
// before finding its data missing. Tiled data, and compressions without a bound, can't be judged
// so; their rows are read as they come.
bool holds_enough_data(TIFF* tiff, const TiffSource& source, std::uint32_t h) {
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const std::optional<Expansion> most = expansion_of(compression);
    if (!most || TIFFIsTiled(tiff)) return true;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t size = source.bytes.size();
    std::uint64_t stored = 0;
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < strips && stored < size; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, i), count = TIFFGetStrileByteCount(tiff, i);
        if (offset < size) stored += std::min(count, size - offset);
    }
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t row = static_cast<std::uint64_t>(TIFFScanlineSize64(tiff));
    // In 128 bits, so no claimed size wraps round to one the file seems to hold.
    return static_cast<unsigned __int128>(row) * h * planes * most->bits <=
           static_cast<unsigned __int128>(stored) * 8 * most->bytes;
}

}  // namespace

Result<Decoded> decode_tiff(std::span<const std::uint8_t> bytes) {
    TiffSource source;
    source.bytes = bytes;
    struct OptionsDeleter {
        void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
    };
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) return std::unexpected(ImageError{"not enough memory to read the TIFF"});
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(MAX_DECODED_BYTES));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &source);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", &source, read_bytes, refuse_write, seek,
                                                             close_nothing, size_of, map_nothing, unmap_nothing,
                                                             options.get()));
    if (!tiff) return std::unexpected(tiff_error(source, "unreadable header"));

    std::uint32_t w = 0, h = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &h) != 1)
        return std::unexpected(tiff_error(source, "no picture size"));
    if (auto size = check_size(w, h); !size) return std::unexpected(size.error());

    Decoded out;
    out.w = w;
    out.h = h;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    out.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    if (!holds_enough_data(tiff.get(), source, h)) return std::unexpected(ImageError{"damaged TIFF: the data ends too early"});
    if (!allocate_rgba(out.rgba, out.w, out.h)) return std::unexpected(ImageError{"not enough memory for the picture"});

    const PlainLayout layout = plain_layout(tiff.get());
    auto read = layout.usable ? read_plain(tiff.get(), source, layout, out) : read_through_rgba(tiff.get(), source, out);
    if (!read) return std::unexpected(read.error());
    return out;
}

}  // namespace kelvorin::core::codec
