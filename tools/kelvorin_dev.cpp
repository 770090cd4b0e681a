// kelvorin-dev: developer tools on the command line.
//
//   kelvorin-dev convert SOURCE -o OUT.png [--settings FILE.json] [--format NAME] [--dither NAME]
//                        [--quality fast|best] [--data FILE] [--report FILE] [--program FILE]
//                        [--target TARGET.png]
//
// Converts a picture as the program would, writes it as the C64 shows it (one PNG pixel a screen
// pixel, an indexed PNG whose palette is the conversion's 16 colours in the C64's order) and prints
// one JSON line: format, w, h, ms, error, note.
// --data writes the picture's C64 data, --program its viewer (PRG), --report a JSON object: the
// format's report and the viewer's processor use as the render reply gives them ("report", "usage")
// and the viewer's blocks, notes and run-time writes, or why it can't be built ("viewer").
// --target writes the picture the conversion aimed at (framed, resampled and toned), at the same
// screen size, to judge the result against.
//
//   kelvorin-dev export SOURCE --target ID [convert's flags] [--opts JSON] -o FILE
//   kelvorin-dev export SOURCE --list [convert's flags]
//
// Converts as convert does, then writes the export target ID of the picture to FILE (with the
// export options given as JSON, the export command's `opts`) and prints {"name", "size"}: the
// file name the program would give it (from FILE's stem) and its length. --list prints the
// picture's targets as the export dialog gets them.
//
//   kelvorin-dev trace PRG [--ntsc] [--scpu] [--frames N] [--addr d011,d016,...]
//
// Runs a C64 program on the timing model for N frames (1 by default) and prints each of its writes
// to the I/O page (only those to the given addresses), one a line: its frame, raster line, cycle in
// the line (cycle 0 shows the line in $D012), address and value.
//
//   kelvorin-dev blue-noise
//
// Prints the engine's two 64 x 64 blue-noise rankings, the square and the wide one, as the JSON text
// the interface keeps (ui/src/patterns/blue_noise.json): {"square": {"h", "r", "w"}, "wide": {...}},
// `r` holding every rank 0-4095 once, row by row.
//
//   kelvorin-dev open FILE [-o OUT.png]
//
// Opens an exported or C64 picture file as the program would and prints one JSON line: format, w,
// h, read_as, note; -o writes the opened picture as the C64 shows it.
//
// A failure prints the message on standard error and exits 1.
#include "api/args.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/formats/table.hpp"
#include "core/formats/painted.hpp"
#include "core/convert/prepare.hpp"
#include "core/dither/threshold.hpp"
#include "core/document/document.hpp"
#include "core/export/open.hpp"
#include "core/export/mod.hpp"
#include "core/export/program.hpp"
#include "core/export/targets.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/parallel.hpp"
#include "core/color/metric.hpp"
#include "core/prg/program.hpp"
#include "core/prg/trace.hpp"
#include "core/prg/viewer_usage.hpp"
#include "core/settings/json.hpp"
#include "core/source/codecs.hpp"
#include "core/source/source.hpp"
#include "platform/file_size_limit.hpp"
#include "platform/freed_memory.hpp"
#include "platform/large_pages.hpp"
#include "platform/thread_aside.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kelvorin::core;

struct Options {
    bool export_command = false;
    std::optional<std::string> target;
    std::optional<std::string> opts;
    bool list = false;
    std::string source;
    std::string out;
    std::optional<std::string> settings_file;
    std::optional<std::string> format;
    std::optional<std::string> dither;
    std::optional<std::string> quality;
    std::optional<std::string> data;
    std::optional<std::string> report;
    std::optional<std::string> program;
    // convert's --target: where the picture the conversion aimed at goes.
    std::optional<std::string> aimed;
};

constexpr const char* USAGE =
    "usage: kelvorin-dev convert SOURCE -o OUT.png [--settings FILE.json] [--format NAME] [--dither NAME] "
    "[--quality fast|best] [--data FILE] [--report FILE] [--program FILE] "
    "[--target TARGET.png]\n"
    "       kelvorin-dev export SOURCE (--target ID -o FILE [--opts JSON] | --list) [convert's flags]\n"
    "       kelvorin-dev trace PRG [--ntsc] [--scpu] [--frames N] [--addr d011,d016,...]\n"
    "       kelvorin-dev open FILE [-o OUT.png]\n"
    "       kelvorin-dev blue-noise";

Result<Options> parse_args(int argc, char** argv) {
    const auto fail = [](std::string text) { return std::unexpected(EngineError::msg(std::move(text))); };
    if (argc < 2 || (std::string_view(argv[1]) != "convert" && std::string_view(argv[1]) != "export")) return fail(USAGE);
    Options o;
    o.export_command = std::string_view(argv[1]) == "export";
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
        else if (a == "--data") slot = &o.data;
        else if (a == "--report") slot = &o.report;
        else if (a == "--program") slot = &o.program;
        else if (o.export_command && a == "--target") slot = &o.target;
        else if (o.export_command && a == "--opts") slot = &o.opts;
        else if (o.export_command && a == "--list") {
            o.list = true;
            continue;
        }
        else if (a == "--target") slot = &o.aimed;
        if (slot) {
            *slot = value();
            if (!*slot) return fail(USAGE);
        } else if (o.source.empty() && !a.starts_with("-")) {
            o.source = a;
        } else {
            return fail(USAGE);
        }
    }
    if (o.source.empty()) return fail(USAGE);
    if (o.export_command ? !o.list && (!o.target || o.out.empty()) : o.out.empty()) return fail(USAGE);
    return o;
}

Result<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(EngineError::msg("cannot read " + path));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An ordinary file already at the path is replaced by a new one rather than truncated and written
// again, as ext4 writes a truncated file's new blocks out when it is closed (half a millisecond or
// more). Anything else there, a link or a device such as /dev/stdout, is written through as before.
Result<void> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
        std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return std::unexpected(EngineError::msg("cannot write " + path));
    return {};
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

// A picture of w x h format pixels, each as many screen pixels as it covers; `colour` gives a
// format pixel's red, green and blue.
template <class Colour>
SourcePicture screen_picture(std::size_t w, std::size_t h, std::size_t pw, std::size_t ph, const Colour& colour) {
    SourcePicture out;
    out.w = static_cast<std::uint32_t>(w * pw);
    out.h = static_cast<std::uint32_t>(h * ph);
    kelvorin::platform::reserve_prepared(out.rgba, std::size_t{out.w} * out.h * 4);
    out.rgba.resize(std::size_t{out.w} * out.h * 4);
    const std::size_t row_bytes = std::size_t{out.w} * 4;
    for (std::size_t y = 0; y < out.h; ++y) {
        std::uint8_t* row = out.rgba.data() + y * row_bytes;
        // The screen rows of one format row are alike.
        if (y % ph != 0) {
            std::memcpy(row, row - row_bytes, row_bytes);
            continue;
        }
        for (std::size_t x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 3> c = colour(x, y / ph);
            for (std::uint8_t* p = row + x * pw * 4; p < row + (x + 1) * pw * 4; p += 4) {
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
                p[3] = 255;
            }
        }
    }
    return out;
}

// An indexed picture in a palette, as screen_picture above draws it.
SourcePicture screen_picture(const IndexImage& shown, const PaletteColors& palette, std::size_t pw, std::size_t ph) {
    return screen_picture(shown.w, shown.h, pw, ph,
                          [&](std::size_t x, std::size_t y) { return palette[shown.at(x, y) & 15]; });
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// Encodes a picture as PNG and writes it.
Result<void> write_png(const std::string& path, const SourcePicture& png) {
    Result<std::vector<std::uint8_t>> bytes = png.encode_png();
    if (!bytes) return std::unexpected(bytes.error());
    return write_file(path, *bytes);
}

// Encodes an indexed picture as a PNG of its palette, each pixel as many screen pixels as it covers,
// and writes it.
Result<void> write_indexed_png(const std::string& path, const IndexImage& shown, const PaletteColors& palette,
                               PixelShape shape) {
    Result<std::vector<std::uint8_t>> bytes = codec::encode_png_indexed(
        shown.data, static_cast<std::uint32_t>(shown.w), static_cast<std::uint32_t>(shown.h), shape, palette);
    if (!bytes) return std::unexpected(bytes.error());
    return write_file(path, *bytes);
}

// What the viewer is made of: its blocks, notes and run-time writes; or why it couldn't be built.
json::Value viewer_json(const Result<Program>& program) {
    if (!program) return json::Value{{"error", program.error().display()}};
    json::Value blocks = json::Value::array();
    for (const Block& b : program->blocks) {
        std::size_t bytes = 0;
        for (const BlockPiece& piece : b.pieces()) bytes += piece.bytes.size();
        if (std::holds_alternative<Block::Basic>(b.kind)) bytes = BASIC_STUB_BYTES;
        blocks.push_back(json::Value{{"name", b.name}, {"address", b.address}, {"bytes", bytes}, {"description", b.description}});
    }
    json::Value written = json::Value::array();
    for (const RunTimeRegion& r : program->written_at_run_time)
        written.push_back(json::Value{{"from", r.from}, {"to", r.to}, {"what", r.what}});
    return json::Value{{"blocks", std::move(blocks)},
                       {"notes", program->notes},
                       {"written", std::move(written)},
                       {"per_picture", program->per_picture},
                       {"prg_bytes", program->prg.size()}};
}

// The export subcommand's work once the picture is converted: its line to print.
Result<std::string> export_picture_file(const Options& o, const Conversion& conversion, const IndexImage& shown) {
    if (o.list) return json::compact_text(export_targets_to_json(list_export_targets(conversion, shown)));
    json::JsonResult<json::Value> opts = o.opts ? json::parse(*o.opts) : json::JsonResult<json::Value>(json::Value());
    if (!opts) return std::unexpected(EngineError(opts.error()));
    auto options = kelvorin::api::arg_export_options(json::Value{{"opts", *opts}});
    if (!options) return std::unexpected(EngineError::msg(options.error()));
    Result<std::vector<std::uint8_t>> data = export_picture(conversion, shown, *o.target, *options);
    if (!data) return std::unexpected(data.error());
    if (Result<void> written = write_file(o.out, *data); !written) return std::unexpected(written.error());
    const std::string stem = std::filesystem::path(o.out).stem().string();
    return json::compact_text(
        json::Value{{"name", export_file_name(conversion, shown, *o.target, stem, *data)}, {"size", data->size()}});
}

Result<std::string> run(const Options& o) {
    // The pool starts while the source is read and decoded.
    const kelvorin::platform::ThreadAside pool(start_workers);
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
    if (o.export_command) return export_picture_file(o, *conversion, view.shown);
    // The error figure is worked out while the picture is encoded and written.
    Result<void> written = Result<void>();
    float error = 0;
    parallel_invoke([&] {
                        written = write_indexed_png(o.out, view.shown, conversion->palette, info.px);
                    },
                    [&] {
                        error = mean_indexed_error(conversion->target, conversion->pixels, conversion->palette,
                                                   PixelShape{info.px.w, info.px.h});
                    });
    if (!written) return std::unexpected(written.error());
    if (o.aimed) {
        const RgbImage& t = conversion->target;
        const SourcePicture aimed = screen_picture(t.w, t.h, info.px.w, info.px.h, [&](std::size_t x, std::size_t y) {
            const Rgb& c = t.at(x, y);
            return std::array<std::uint8_t, 3>{to_byte(c.r), to_byte(c.g), to_byte(c.b)};
        });
        if (Result<void> written = write_png(*o.aimed, aimed); !written) return std::unexpected(written.error());
    }
    if (o.data) {
        Result<std::vector<std::uint8_t>> data = native_data(*conversion, view.shown);
        if (!data) return std::unexpected(data.error());
        if (Result<void> written = write_file(*o.data, *data); !written) return std::unexpected(written.error());
    }
    std::optional<Result<Program>> program;
    if (o.program || o.report) program = export_program(*conversion, view.shown);
    if (o.program) {
        if (!*program) return std::unexpected(program->error());
        if (Result<void> written = write_file(*o.program, (*program)->prg); !written) return std::unexpected(written.error());
    }
    if (o.report) {
        const json::Value report{{"report", view.report},
                                 {"usage", viewer_usage_json(conversion->settings, view.shown, view.report)},
                                 {"viewer", viewer_json(*program)}};
        const std::string text = json::indented_text(report) + "\n";
        if (Result<void> written = write_file(*o.report, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            !written)
            return std::unexpected(written.error());
    }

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


struct TraceArgs {
    std::string prg;
    TraceOptions options;
};

// A number in `base`, the whole text and nothing else.
template <class T>
std::optional<T> number_of(std::string_view text, int base) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Result<TraceArgs> parse_trace_args(int argc, char** argv) {
    const auto fail = [](std::string text) { return std::unexpected(EngineError::msg(std::move(text))); };
    TraceArgs t;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ntsc") {
            t.options.standard = Standard::ntsc;
        } else if (a == "--scpu") {
            t.options.scpu = true;
        } else if (a == "--frames" && i + 1 < argc) {
            const auto frames = number_of<std::uint64_t>(argv[++i], 10);
            if (!frames || *frames == 0 || *frames > 100'000) return fail("--frames takes a count of 1 to 100000");
            t.options.frames = *frames;
        } else if (a == "--addr" && i + 1 < argc) {
            std::string_view list = argv[++i];
            while (!list.empty()) {
                const std::size_t comma = list.find(',');
                std::string_view item = list.substr(0, comma);
                if (item.starts_with('$')) item.remove_prefix(1);
                const auto address = number_of<std::uint16_t>(item, 16);
                if (!address) return fail("--addr takes hexadecimal addresses separated by commas, such as d011,d016");
                t.options.addresses.push_back(*address);
                list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
            }
        } else if (t.prg.empty() && !a.starts_with("-")) {
            t.prg = a;
        } else {
            return fail(USAGE);
        }
    }
    if (t.prg.empty()) return fail(USAGE);
    return t;
}

Result<void> run_trace(const TraceArgs& t) {
    Result<std::string> prg = read_file(t.prg);
    if (!prg) return std::unexpected(prg.error());
    const auto bytes = std::as_bytes(std::span(*prg));
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return trace_writes(data, t.options, [](const TracedWrite& w) {
        std::cout << "frame " << w.frame << " line " << w.line << " cycle " << w.cycle << ' '
                  << fmt::format("${:04X} = ${:02X}", w.address, w.value) << '\n';
    });
}

int trace_main(int argc, char** argv) {
    Result<TraceArgs> args = parse_trace_args(argc, argv);
    if (!args) {
        std::cerr << args.error().display() << '\n';
        return 1;
    }
    try {
        Result<void> done = run_trace(*args);
        std::cout.flush();
        if (!done) {
            std::cerr << done.error().display() << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "internal error in trace: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// A table's thresholds are (rank + 0.5) / 4096, exact in a float, so the rank comes back whole.
void write_ranking(json::TextWriter& w, const ThresholdMatrix& table) {
    w.begin_object();
    w.key("h");
    w.unsigned_integer(table.height);
    w.key("r");
    w.begin_array();
    for (const float t : table.values) w.unsigned_integer(static_cast<std::uint64_t>(std::lround(t * 4096.0f - 0.5f)));
    w.end_array();
    w.key("w");
    w.unsigned_integer(table.width);
    w.end_object();
}

int blue_noise_main(int argc) {
    if (argc != 2) {
        std::cerr << USAGE << '\n';
        return 1;
    }
    json::TextWriter w;
    w.begin_object();
    w.key("square");
    write_ranking(w, blue_noise_square_table());
    w.key("wide");
    write_ranking(w, blue_noise_wide_table());
    w.end_object();
    std::cout << w.text() << '\n';
    return 0;
}

}  // namespace

int open_main(int argc, char** argv) {
    std::optional<std::string> out;
    if (argc == 5 && std::string_view(argv[3]) == "-o") out = argv[4];
    if (argc != 3 && !out) {
        std::cerr << USAGE << '\n';
        return 1;
    }
    const std::string path = argv[2];
    const Result<std::string> bytes = read_file(path);
    if (!bytes) {
        std::cerr << bytes.error().display() << '\n';
        return 1;
    }
    const auto opened =
        open_picture_file(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), path);
    if (!opened) {
        std::cerr << opened.error().display() << '\n';
        return 1;
    }
    if (out) {
        const Settings settings = implied_settings(*opened).effective();
        const FormatInfo& info = describe_format(opened->format);
        const Result<std::vector<std::uint8_t>> png =
            screen_picture(opened->picture, settings.palette_colors(), info.px.w, info.px.h).encode_png();
        if (!png) {
            std::cerr << png.error().display() << '\n';
            return 1;
        }
        if (Result<void> written = write_file(*out, *png); !written) {
            std::cerr << written.error().display() << '\n';
            return 1;
        }
    }
    json::TextWriter w;
    w.begin_object();
    w.key("format");
    w.string(opened->format.name());
    w.key("w");
    w.unsigned_integer(opened->picture.w);
    w.key("h");
    w.unsigned_integer(opened->picture.h);
    w.key("read_as");
    w.string(opened->read_as);
    w.key("note");
    if (opened->note) w.string(*opened->note);
    else w.null();
    w.end_object();
    std::cout << w.text() << '\n';
    return 0;
}

int main(int argc, char** argv) {
    kelvorin::platform::fail_writes_past_file_size_limit();
    kelvorin::platform::keep_freed_memory();
    if (argc >= 2 && std::string_view(argv[1]) == "open") return open_main(argc, argv);
    if (argc >= 2 && std::string_view(argv[1]) == "trace") return trace_main(argc, argv);
    if (argc >= 2 && std::string_view(argv[1]) == "blue-noise") return blue_noise_main(argc);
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
        std::cout << *line << '\n' << std::flush;
        if (!std::cout || std::fflush(stdout) != 0) {
            std::cerr << "cannot write the result to standard output\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "internal error in convert: " << e.what() << '\n';
        return 1;
    }
    // Every file is written and closed and the line is out: the process ends here, without
    // freeing the picture's memory piece by piece or waiting for the pool's workers to wind down.
    std::_Exit(0);
}
