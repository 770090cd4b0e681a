// JPEG through libjpeg-turbo. libjpeg reports failures by longjmp, so the function that calls it
// after setjmp holds nothing with a destructor of its own; the output lives in the caller's frame.
#include "core/source/codecs.hpp"

#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kelvorin::core::codec {
namespace {

// A progressive file may hold any number of scans, each costing a pass over the picture.
constexpr int MAX_SCANS = 1000;

struct JpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64] = "";
    bool created = false;
    bool too_large = false;
};

JpegState& state_of(j_common_ptr info) {
    // `info` is the first member of JpegState.
    return *reinterpret_cast<JpegState*>(info);
}

[[noreturn]] void fail(j_common_ptr info) {
    JpegState& state = state_of(info);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    std::snprintf(state.message, sizeof state.message, "%s", text);
    std::longjmp(state.jump, 1);
}

// Warnings are ignored, except that the data ran out: libjpeg would go on with grey rows, and a
// picture cut short must not open as if it were whole.
void on_message(j_common_ptr info, int level) {
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}

void on_progress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MAX_SCANS) {
        JpegState& state = state_of(info);
        std::snprintf(state.message, sizeof state.message, "the JPEG holds more than %d scans", MAX_SCANS);
        std::longjmp(state.jump, 1);
    }
}

// CMYK as libjpeg gives it: Adobe's files store the inks inverted.
void cmyk_row_to_rgba(std::uint8_t* row, std::uint32_t w, bool inverted) {
    for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = row + std::size_t{x} * 4;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        p[3] = 255;
    }
}

bool read_jpeg(JpegState& state, std::span<const std::uint8_t> bytes, Decoded& out) {
    state.info.err = jpeg_std_error(&state.errors);
    state.errors.error_exit = fail;
    state.errors.emit_message = on_message;
    if (setjmp(state.jump)) return false;
    jpeg_create_decompress(&state.info);
    state.created = true;
    state.info.mem->max_memory_to_use = static_cast<long>(MAX_DECODED_BYTES);
    state.progress.progress_monitor = on_progress;
    state.info.progress = &state.progress;
    jpeg_mem_src(&state.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&state.info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&state.info, TRUE);

    out.w = state.info.image_width;
    out.h = state.info.image_height;
    if (!check_size(out.w, out.h)) {
        state.too_large = true;
        return false;
    }
    for (jpeg_saved_marker_ptr marker = state.info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6 || std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        out.orientation = exif_orientation(std::span<const std::uint8_t>(marker->data, marker->data_length));
        break;
    }

    const bool cmyk = state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK;
    state.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&state.info);
    if (state.info.output_width != out.w || state.info.output_height != out.h || state.info.output_components != 4) {
        std::snprintf(state.message, sizeof state.message, "unexpected JPEG output layout");
        return false;
    }
    if (!allocate_rgba(out.rgba, out.w, out.h)) {
        std::snprintf(state.message, sizeof state.message, "not enough memory for the picture");
        return false;
    }
    while (state.info.output_scanline < out.h) {
        JSAMPROW row = out.rgba.data() + std::size_t{state.info.output_scanline} * out.w * 4;
        if (jpeg_read_scanlines(&state.info, &row, 1) != 1) {
            std::snprintf(state.message, sizeof state.message, "the JPEG data ends too early");
            return false;
        }
        if (cmyk) cmyk_row_to_rgba(row, out.w, state.info.saw_Adobe_marker);
    }
    return true;
}

}  // namespace

Result<Decoded> decode_jpeg(std::span<const std::uint8_t> bytes) {
    JpegState state;
    Decoded out;
    const bool ok = read_jpeg(state, bytes, out);
    if (state.created) jpeg_destroy_decompress(&state.info);
    if (state.too_large) return std::unexpected(check_size(out.w, out.h).error());
    if (!ok) return std::unexpected(ImageError{std::string("damaged JPEG: ") + state.message});
    return out;
}

}  // namespace kelvorin::core::codec
