// Font files: our own reader of the faces' names, and FreeType's face as the text tool uses it
// (metrics, the character map, advances, kerning and the outline of a few characters).
#include "api/text/font_faces.hpp"
#include "api/text/text_font.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = fuzz::input_file(fuzz::bytes_of(data, size), "input.ttf");
    (void)api::text::read_font_faces(std::span(&path, 1));
    (void)api::text::lookup_font_name(fuzz::bytes_of(data, size), 1);
    const auto font = api::text::TextFont::parse(std::string(fuzz::text_of(data, size)), 0);
    if (!font) return 0;
    std::lock_guard lock(font->mutex());
    std::uint32_t previous = 0;
    for (const char32_t c : {U'A', U'g', U'\u00e9', U' '}) {
        const std::uint32_t glyph = font->glyph_of(c);
        (void)font->advance(glyph);
        (void)font->kerning(previous, glyph);
        previous = glyph;
        if (const auto outline = font->outline(glyph)) {
            (void)api::text::TextFont::curves(*outline);
            std::vector<std::uint8_t> coverage;
            (void)font->rasterize(*outline, 0.01f, 0.01f, 0.0f, 16.0f, 16, 16, coverage);
        }
    }
    return 0;
}
