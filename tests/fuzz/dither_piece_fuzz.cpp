// The piece dither's request: the argument object's JSON text, a line feed, then the body (the
// pixels' colours, their states and, for "ordered", the thresholds). A reply is w × h bytes, each
// pixel to dither an allowed colour, one of its cell's free colours or its row's line colour, and
// every other pixel 255.
#include "api/app.hpp"
#include "api/channel.hpp"
#include "api/dither/piece.hpp"
#include "api/dither_piece_args.hpp"
#include "core/json/reader.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

namespace {

api::App& app() {
    static api::App made(api::default_pipeline(), fuzz::private_folder() + "/data");
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text_of(data, size);
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) return 0;
    const auto parsed = core::json::parse(input.substr(0, end));
    const api::json::Value args = parsed ? *parsed : api::json::Value();
    const auto body = fuzz::bytes_of(data + end + 1, size - end - 1);
    const api::CommandReply reply = api::run_command_caught(app(), "dither_piece", args, body);
    if (!reply.ok()) {
        fuzz::check(!fuzz::is_internal_error(*reply.failure), "a refused piece fails with a sentence");
        return 0;
    }

    const auto read = api::read_dither_piece_args(args);
    fuzz::check(read.has_value(), "a dithered piece's arguments read");
    const auto piece = api::prepare_dither_piece(*read, body);
    fuzz::check(piece.has_value(), "a dithered piece's body holds it");
    const std::size_t n = piece->w * piece->h;
    fuzz::check(reply.bytes.size() == n, "a reply is w x h bytes");
    const std::span<const std::uint8_t> states = body.subspan(12 * n, n);
    const auto& cells = piece->cells;
    const std::uint16_t usable = piece->allowed | (cells ? cells->free : 0);
    const bool lines = cells && cells->lines && cells->lines->size() >= piece->h;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = reply.bytes[i];
        if (states[i] != api::dither::STATE_DITHER) {
            fuzz::check(c == api::dither::NOT_DITHERED, "a pixel not dithered is 255");
            continue;
        }
        const bool line = lines && c == ((*cells->lines)[i / piece->w] & 15);
        fuzz::check(c < 16 && ((usable >> c & 1) != 0 || line), "a dithered pixel takes a colour it may");
    }
    return 0;
}
