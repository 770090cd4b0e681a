// GIF through giflib, both ways. Reading takes the first frame, on the logical screen; pixels of the
// screen outside that frame are transparent. Writing makes one frame that fills its screen.
#include "core/source/codecs.hpp"

#include <fmt/format.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace kelvorin::core::codec {
namespace {

// The read position over borrowed bytes. `pos` never passes bytes.size(), so the subtractions that
// compute what is left can't wrap.
struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

// At the end of the data this returns fewer bytes than asked, which giflib reports as a failed
// read, so a file cut short surfaces as GIF_ERROR in the calls below.
int read_bytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(count < 0 ? 0 : count, source->bytes.size() - source->pos);
    if (n > 0) std::memcpy(out, source->bytes.data() + source->pos, n);
    source->pos += n;
    return static_cast<int>(n);
}

// GifErrorString returns null for a code it doesn't know, and appending null to a string would be
// undefined.
ImageError gif_error(int code) {
    const char* text = GifErrorString(code);
    return ImageError{std::string("damaged GIF: ") + (text != nullptr ? text : "unknown failure")};
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// An LZW code takes at least 2 bits and stands for at most 4096 pixels, so more pixels than this
// can't come out of what is left of the file.
bool holds_enough_data(const GifFileType* gif, std::uint64_t pixels) {
    // Counted from the current read position, so it bounds only what is still to come: 10 bytes
    // left are 80 bits, at most 40 codes, so up to 163,840 pixels pass.
    const auto* source = static_cast<const GifSource*>(gif->UserData);
    const std::uint64_t left = source->bytes.size() - source->pos;
    return pixels <= left * 8 / 2 * 4096;
}

// Walks the records up to the first image descriptor, remembering the transparent index on the
// way, then checks sizes, reads the colour indices and finally paints them as RGBA. `gif` must be
// freshly opened, since the walk starts wherever the reader stands.
Result<Decoded> read_first_frame(GifFileType* gif) {
    // This constant is -1, which no pixel index equals, so without a graphics control block the
    // whole frame comes out opaque.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
        if (type == TERMINATE_RECORD_TYPE) return std::unexpected(ImageError{"damaged GIF: it holds no picture"});
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            // giflib hands over a sub-block as a length byte followed by its data, hence the test
            // on block[0] and the data at block + 1. A later control block replaces the index of
            // an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be read until giflib gives null; otherwise the next
            // record type would be taken from the middle of the extension's data.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    // Fills gif->Image, including the frame's own colour table if it has one, so it has to come
    // before `frame` is used.
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));

    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0)
        return std::unexpected(ImageError{"damaged GIF: the frame has no pixels"});
    // A frame may reach past the logical screen it claims; the picture then grows to hold it.
    const std::uint64_t w = std::max<std::uint64_t>(gif->SWidth, std::uint64_t(frame.Left) + frame.Width);
    // With a screen 10 rows high and a frame of 8 rows starting at row 5, h becomes 13, which
    // keeps the frame's last row inside the output buffer.
    const std::uint64_t h = std::max<std::uint64_t>(gif->SHeight, std::uint64_t(frame.Top) + frame.Height);
    if (auto size = check_size(w, h); !size) return std::unexpected(size.error());
    if (!holds_enough_data(gif, std::uint64_t(frame.Width) * std::uint64_t(frame.Height)))
        return std::unexpected(ImageError{"damaged GIF: the data ends too early"});
    // The screen around the frame is transparent, but a screen no data of the file could fill is
    // not a picture worth its memory.
    if (!holds_enough_data(gif, w * h))
        return std::unexpected(
            ImageError{fmt::format("unsupported GIF: a screen of {} x {} pixels, more than its data could fill", w, h)});
    // The frame's own table wins over the screen's. Either one belongs to `gif`, so the pointer is
    // good only while that is open.
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || colors->Colors == nullptr)
        return std::unexpected(ImageError{"damaged GIF: it has no colour table"});

    // The frame's rows first, so a file cut short fails before the screen, which may be far
    // larger than the frame, is allocated.
    std::vector<GifPixelType> indices;
    try {
        indices.resize(std::size_t(frame.Width) * std::size_t(frame.Height));
    } catch (const std::bad_alloc&) {
        return std::unexpected(ImageError{"not enough memory for the picture"});
    }
    // An interlaced frame sends every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
    static constexpr int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    // DGifGetLine delivers rows in file order, so each is stored at its final place: an interlaced
    // frame 10 rows high arrives as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? first[pass] : 0, stride = frame.Interlace ? step[pass] : 1;
        for (int y = start; y < frame.Height; y += stride)
            if (DGifGetLine(gif, indices.data() + std::size_t(y) * std::size_t(frame.Width), frame.Width) == GIF_ERROR)
                return std::unexpected(gif_error(gif->Error));
    }

    Decoded out;
    out.w = static_cast<std::uint32_t>(w);
    out.h = static_cast<std::uint32_t>(h);
    if (!allocate_rgba(out.rgba, out.w, out.h)) return std::unexpected(ImageError{"not enough memory for the picture"});
    for (int y = 0; y < frame.Height; ++y) {
        const GifPixelType* line = indices.data() + std::size_t(y) * std::size_t(frame.Width);
        // Rows step by the screen's width, not the frame's: with out.w 100, Top 2 and Left 3, the
        // first row starts at byte (2 * 100 + 3) * 4 = 812.
        std::uint8_t* row = out.rgba.data() + ((std::size_t(frame.Top) + y) * out.w + frame.Left) * 4;
        for (int x = 0; x < frame.Width; ++x) {
            const int index = line[x];
            std::uint8_t* p = row + std::size_t(x) * 4;
            // An index at or past the table's length has no colour to read, so only its alpha is
            // set.
            if (index < colors->ColorCount) {
                const GifColorType& c = colors->Colors[index];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
            p[3] = index == transparent ? 0 : 255;
        }
    }
    return out;
}

// The returned count tells giflib whether the write worked; anything short of `count` is a
// failure. Running out of memory is turned into 0 here because an exception must not pass through
// giflib's C code.
int write_bytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    if (count <= 0) return 0;
    try {
        out->insert(out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

ImageError gif_write_error(int code) {
    const char* text = GifErrorString(code);
    return ImageError{std::string("couldn't write the GIF: ") + (text != nullptr ? text : "unknown failure")};
}

// giflib copies the colour map it is given for the screen, so the one made in encode_gif stays
// ours to free.
struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

// Maps each pixel to an index in a table built on the fly, then lets giflib compress the rows into
// `out` through write_bytes. More than 256 distinct colours is an error, not a reason to quantise.
Result<std::vector<std::uint8_t>> encode_gif(std::span<const std::uint8_t> rgb, std::uint32_t w, std::uint32_t h) {
    if (auto size = check_size(w, h); !size) return std::unexpected(size.error());
    if (w > 0xffff || h > 0xffff)
        return std::unexpected(ImageError{"couldn't write the GIF: a GIF is at most 65,535 pixels a side"});
    ensure(rgb.size() == std::size_t{w} * h * 3, "encode_gif: pixel count differs from the size");

    // The colour table: the picture's colours in the order they first appear.
    std::vector<GifPixelType> indices(std::size_t{w} * h);
    std::vector<GifColorType> colors;
    std::unordered_map<std::uint32_t, GifPixelType> index_of;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* p = &rgb[i * 3];
        const std::uint32_t key = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        // The new index is computed even when the key exists, but then dropped. With 256 colours
        // the cast wraps to 0, which never reaches the output: a known key keeps its old index and
        // a new one fails just below.
        auto [found, added] = index_of.try_emplace(key, static_cast<GifPixelType>(colors.size()));
        if (added) {
            if (colors.size() == 256)
                return std::unexpected(ImageError{"couldn't write the GIF: the picture has more than 256 colours"});
            colors.push_back({p[0], p[1], p[2]});
        }
        indices[i] = found->second;
    }
    // GifMakeMapObject accepts only power-of-two sizes, so the table is padded with black: 5
    // colours give 3 bits and 8 entries, and a single colour still gets 1 bit and 2 entries.
    int bits = 1;
    while ((std::size_t{1} << bits) < colors.size()) ++bits;
    colors.resize(std::size_t{1} << bits, GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(1 << bits, colors.data()));
    if (!map) return std::unexpected(ImageError{"couldn't write the GIF: not enough memory"});

    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_bytes, &error);
    if (gif == nullptr) return std::unexpected(gif_write_error(error));
    // The null map makes the frame use the screen's table. The && keeps the frame descriptor from
    // being written after a failed screen descriptor.
    bool ok = EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), bits, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr) == GIF_OK;
    for (std::uint32_t y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + std::size_t{y} * w, static_cast<int>(w)) == GIF_OK;
    // The error has to be taken now, because closing frees `gif`.
    if (!ok) error = gif->Error;
    int close_error = 0;
    // Closing also writes the trailer, so `out` is complete only afterwards. It runs after a
    // failure too, to release the encoder, but its own error counts only if nothing failed
    // earlier.
    if (EGifCloseFile(gif, &close_error) != GIF_OK && ok) {
        ok = false;
        error = close_error;
    }
    if (!ok) return std::unexpected(gif_write_error(error));
    return out;
}

Result<Decoded> decode_gif(std::span<const std::uint8_t> bytes) {
    // Declared before `gif` so that it is destroyed after it: giflib holds a pointer to it until
    // the file is closed.
    GifSource source;
    source.bytes = bytes;
    int error = 0;
    // Opening already reads the signature and the screen descriptor, so the screen size and the
    // shared colour table are known before read_first_frame starts.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_bytes, &error));
    if (!gif) return std::unexpected(gif_error(error));
    return read_first_frame(gif.get());
}

}  // namespace kelvorin::core::codec
