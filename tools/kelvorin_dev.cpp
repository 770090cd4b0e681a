// kelvorin-dev: converts a picture from the command line as the program would, for developers.
//
//   kelvorin-dev convert SOURCE -o OUT.png [--settings FILE.json] [--format NAME] [--dither NAME]
//                        [--quality fast|best]
//
// Writes the picture as the C64 shows it (one PNG pixel a screen pixel, in the conversion's palette)
// and prints one JSON line: format, w, h, ms, error, note. A failure prints the message on standard
// error and exits 1.
#include "core/catalogue/catalogue.hpp"
#include "core/convert/driver.hpp"
#include "core/convert/painted.hpp"
#include "core/convert/prepare.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/color/metric.hpp"
#include "core/settings/json.hpp"
#include "core/source/source.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kelvorin::core;

struct Options {
    std::string source;
    std::string out;
    std::optional<std::string> settings_file;
    std::optional<std::string> format;
    std::optional<std::string> dither;
    std::optional<std::string> quality;
};

constexpr const char* USAGE =
    "usage: kelvorin-dev convert SOURCE -o OUT.png [--settings FILE.json] [--format NAME] [--dither NAME] "
    "[--quality fast|best]";

Result<Options> parse_args(int argc, char** argv) {
    const auto fail = [](std::string text) { return std::unexpected(EngineError::msg(std::move(text))); };
    if (argc < 2 || std::string(argv[1]) != "convert") return fail(USAGE);
    Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string>* slot = nullptr;
        if (a == "-o") {
            auto v = value();
            if (!v) return fail(USAGE);
            o.out = *v;
            continue;
        }
        if (a == "--settings") slot = &o.settings_file;
        else if (a == "--format") slot = &o.format;
        else if (a == "--dither") slot = &o.dither;
        else if (a == "--quality") slot = &o.quality;
        if (slot) {
            *slot = value();
            if (!*slot) return fail(USAGE);
        } else if (o.source.empty() && !a.starts_with("-")) {
            o.source = a;
        } else {
            return fail(USAGE);
        }
    }
    if (o.source.empty() || o.out.empty()) return fail(USAGE);
    return o;
}

Result<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(EngineError::msg("cannot read " + path));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class E>
Result<E> enum_named(const std::string& name) {
    auto e = E::from_name(name);
    if (!e) return std::unexpected(EngineError::msg(e.error()));
    return *e;
}

Result<Settings> settings_of(const Options& o) {
    Settings s;
    if (o.settings_file) {
        Result<std::string> text = read_file(*o.settings_file);
        if (!text) return std::unexpected(text.error());
        auto tree = json::parse(*text);
        if (!tree) return std::unexpected(EngineError(tree.error()));
        json::Value args = json::Value::object();
        args["settings"] = std::move(*tree);
        Result<Settings> read = arg_settings(args);
        if (!read) return read;
        s = std::move(*read);
    }
    if (o.format) {
        Result<Format> f = enum_named<Format>(*o.format);
        if (!f) return std::unexpected(f.error());
        // A new format starts at its own default canvas.
        s.format = *f;
        s.w = describe_format(*f).w;
        s.h = describe_format(*f).h;
    }
    if (o.dither) {
        Result<DitherMethod> m = enum_named<DitherMethod>(*o.dither);
        if (!m) return std::unexpected(m.error());
        s.dither.method = *m;
    }
    if (o.quality) {
        Result<Quality> q = enum_named<Quality>(*o.quality);
        if (!q) return std::unexpected(q.error());
        s.quality = *q;
    }
    return s;
}

// The shown picture in its palette, each format pixel as many screen pixels as it covers.
SourcePicture screen_picture(const IndexImage& shown, const PaletteColors& palette, std::size_t pw, std::size_t ph) {
    SourcePicture out;
    out.w = static_cast<std::uint32_t>(shown.w * pw);
    out.h = static_cast<std::uint32_t>(shown.h * ph);
    out.rgba.resize(std::size_t{out.w} * out.h * 4);
    for (std::size_t y = 0; y < out.h; ++y)
        for (std::size_t x = 0; x < out.w; ++x) {
            const auto& c = palette[shown.at(x / pw, y / ph) & 15];
            std::uint8_t* p = &out.rgba[(y * out.w + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return out;
}

Result<std::string> run(const Options& o) {
    Result<Settings> settings = settings_of(o);
    if (!settings) return std::unexpected(settings.error());
    Result<SourcePicture> source = SourcePicture::load(o.source);
    if (!source) return std::unexpected(source.error());

    const auto start = std::chrono::steady_clock::now();
    Result<PreparedSource> prepared = prepare_source(*source, settings->effective(), std::nullopt);
    if (!prepared) return std::unexpected(prepared.error());
    Result<Conversion> conversion = convert_picture(*settings, &*prepared);
    const auto stop = std::chrono::steady_clock::now();
    if (!conversion) return std::unexpected(conversion.error());

    const FormatInfo& info = describe_format(conversion->settings.format);
    const PictureView view = resolve_painted_pixels(*conversion, nullptr);
    const SourcePicture png = screen_picture(view.shown, conversion->palette, info.px.w, info.px.h);
    Result<std::vector<std::uint8_t>> bytes = png.encode_png();
    if (!bytes) return std::unexpected(bytes.error());
    std::ofstream out(o.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!out.flush()) return std::unexpected(EngineError::msg("cannot write " + o.out));

    const float error = mean_indexed_error(conversion->target, conversion->pixels, conversion->palette,
                                           PixelShape{info.px.w, info.px.h});
    json::TextWriter w;
    w.begin_object();
    w.key("format");
    w.string(conversion->settings.format.name());
    w.key("w");
    w.unsigned_integer(conversion->pixels.w);
    w.key("h");
    w.unsigned_integer(conversion->pixels.h);
    w.key("ms");
    w.f64(std::chrono::duration<double, std::milli>(stop - start).count());
    w.key("error");
    w.f32(error);
    w.key("note");
    if (conversion->note) w.string(*conversion->note);
    else w.null();
    w.end_object();
    return w.take();
}

}  // namespace

int main(int argc, char** argv) {
    Result<Options> options = parse_args(argc, argv);
    if (!options) {
        std::cerr << options.error().display() << '\n';
        return 1;
    }
    try {
        Result<std::string> line = run(*options);
        if (!line) {
            std::cerr << line.error().display() << '\n';
            return 1;
        }
        std::cout << *line << '\n';
    } catch (const std::exception& e) {
        std::cerr << "internal error in convert: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
