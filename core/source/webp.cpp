// WebP through libwebp: a still picture, or the first frame of an animation on its canvas; the
// EXIF chunk through the demuxer.
#include "core/source/codecs.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace kelvorin::core::codec {
namespace {

ImageError webp_error(VP8StatusCode status) {
    // Kept for VP8_STATUS_OK and for any value without a case below.
    const char* reason = "unknown failure";
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: reason = "not enough memory"; break;
        case VP8_STATUS_INVALID_PARAM: reason = "invalid parameter"; break;
        case VP8_STATUS_BITSTREAM_ERROR: reason = "bitstream error"; break;
        case VP8_STATUS_UNSUPPORTED_FEATURE: reason = "unsupported feature"; break;
        case VP8_STATUS_SUSPENDED: reason = "suspended"; break;
        case VP8_STATUS_USER_ABORT: reason = "aborted"; break;
        case VP8_STATUS_NOT_ENOUGH_DATA: reason = "the data ends too early"; break;
        case VP8_STATUS_OK: break;
    }
    return ImageError{std::string("damaged WebP: ") + reason};
}

// Never fails the decoding: data the demuxer can't read, a missing EXIF flag or a missing chunk
// all give 1, which leaves the picture as stored.
unsigned orientation_of(const WebPData& data) {
    struct DemuxDeleter {
        void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
    };
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux || (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0) return 1;
    WebPChunkIterator chunk;
    unsigned orientation = 1;
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk))
        orientation = exif_orientation(std::span<const std::uint8_t>(chunk.chunk.bytes, chunk.chunk.size));
    // Released by hand while the demuxer it came from is still alive; the demuxer itself goes when
    // the function returns.
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

// Needs `out` to have its size set and its pixels allocated already, since it only fills them.
Result<void> first_frame(const WebPData& data, Decoded& out) {
    struct AnimDeleter {
        void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
    };
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected(ImageError{"damaged WebP: unusable decoder"});
    // Four bytes a pixel with alpha not premultiplied, the layout of Decoded's pixels, so the
    // canvas can be copied as it is.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return std::unexpected(ImageError{"damaged WebP: unreadable animation"});
    WebPAnimInfo info;
    // The copy below takes its length from `out`, so a canvas of another size must be turned away
    // here.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != out.w || info.canvas_height != out.h)
        return std::unexpected(ImageError{"damaged WebP: unreadable animation"});
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr)
        return std::unexpected(ImageError{"damaged WebP: unreadable first frame"});
    // The canvas belongs to the decoder and goes with it on return, so the pixels have to be
    // copied out now.
    std::memcpy(out.rgba.data(), canvas, out.rgba.size());
    return {};
}

}  // namespace

Result<Decoded> decode_webp(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        return std::unexpected(webp_error(status));
    // Comes before the calls below, where a negative int would turn into a huge unsigned size.
    if (features.width <= 0 || features.height <= 0)
        return std::unexpected(ImageError{"damaged WebP: the picture has no pixels"});
    if (auto size = check_size(features.width, features.height); !size) return std::unexpected(size.error());

    Decoded out;
    out.w = static_cast<std::uint32_t>(features.width);
    out.h = static_cast<std::uint32_t>(features.height);
    if (!allocate_rgba(out.rgba, out.w, out.h)) return std::unexpected(ImageError{"not enough memory for the picture"});
    // Points at the caller's bytes without owning them, so they must stay in place until the
    // orientation has been read.
    const WebPData data{bytes.data(), bytes.size()};
    // The plain decoding call does not handle animations, hence the two ways. Its row length is
    // passed as an int, which check_size makes possible: a width of at most 2^27 gives at most
    // 2^29 bytes.
    if (features.has_animation) {
        if (auto frame = first_frame(data, out); !frame) return std::unexpected(frame.error());
    } else if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(),
                                  static_cast<int>(out.w * 4)) == nullptr) {
        // The features were readable, so what failed is the picture data itself.
        return std::unexpected(ImageError{"damaged WebP: the picture data cannot be decoded"});
    }
    // Only recorded here; the pixels stay as stored, and SourcePicture::decode turns them once
    // through apply_orientation.
    out.orientation = orientation_of(data);
    return out;
}

}  // namespace kelvorin::core::codec
