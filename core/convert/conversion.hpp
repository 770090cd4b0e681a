// What a conversion is given and what it gives back.
//
// `ConvertContext` is everything a format solver reads, built once per conversion and never changed;
// `Solved` is what a solver gives back; `Conversion` is the finished picture the document caches;
// `Picture` is the interface of a converted picture's format data, which every format has: the
// formats whose data is their pixels (the plain bitmaps, the 16-colour formats, mixed and hires240)
// through one plain picture type, the others through their own.
#pragma once

#include "core/error.hpp"
#include "core/frame/geometry.hpp"
#include "core/image.hpp"
#include "core/color/palette.hpp"
#include "core/color/quantize.hpp"
#include "core/settings/settings.hpp"
#include "core/source/source.hpp"

#include <nlohmann/json.hpp>

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::core {

// A viewer program: blocks at fixed addresses and its PRG bytes; defined by the viewer builder.
struct Program;
class ConversionMemo;  // core/convert/memo.hpp
struct FormatCode;      // core/convert/format_code.hpp

// Everything a format solver is given. Lives for one conversion; solvers keep no reference into it.
struct ConvertContext {
    const Settings& settings;     // effective: solvers read their options here and nowhere else
    const RgbImage& source;       // the prepared source, or the matte canvas when there is none
    const PaletteColors& palette;
    const RgbImage* alpha;        // the prepared alpha plane (all three values the alpha); null when none
    std::size_t shrunk_w;         // the source's size after pre-shrinking, before turning
    std::size_t shrunk_h;
    CropRect frame;               // the part of `source` that fills the canvas, in its pixels
    LabPalette lab;
    ColorMask allowed;            // 0xFFFF when the settings allow none
    bool no_source;               // `source` is the matte canvas
    ConversionMemo* memo;         // the prepared source's memo of reusable steps; null when none
    const FormatCode* code;       // the format's row of the format table, which the picture answers through
};

// What Picture::show gives: the picture as the C64 shows it, the cells holding pixels they cannot
// show (column, row), and the format's report for the render reply.
struct PictureView {
    IndexImage shown;
    std::vector<std::array<std::size_t, 2>> cells;
    nlohmann::json report = nlohmann::json::object();
};

// The data of a converted picture of a format with data of its own. Never changed once built; the
// operations that encode take the pixels as an argument, since the user may have painted over them.
class Picture {
public:
    virtual ~Picture() = default;

    // The concrete picture, as a pointer to const of its own type: `picture_as<T>` recovers it.
    virtual std::any as_any() const = 0;
    // The indexed picture under the format data, one colour 0-15 a pixel.
    virtual const IndexImage& base() const = 0;
    // The picture's single background colour, if it has one.
    virtual OptionalColor background() const = 0;
    // The format data re-encoded for `pixels`.
    virtual PictureView show(const IndexImage& pixels) const = 0;
    // The raw C64 data of the format for `pixels`.
    virtual Result<std::vector<std::uint8_t>> data(const IndexImage& pixels) const = 0;
    // The self-showing viewer for `pixels`; an absent border is the picture type's own default.
    virtual Result<Program> program(const IndexImage& pixels, OptionalColor border) const = 0;
};

// The concrete picture behind `picture`, or null when it is of another type.
template <class T>
const T* picture_as(const Picture& picture) {
    const std::any any = picture.as_any();
    const T* const* concrete = std::any_cast<const T*>(&any);
    return concrete ? *concrete : nullptr;
}

// A reference-counted picture object, shared by the conversion's copies (cache, undo, replies).
using SharedPicture = std::shared_ptr<const Picture>;

// What a format's solver gives the driver: its picture object (never null), the target picture at
// the canvas size, and the edge list and note of the formats that make them. The pixels and the
// background are the picture object's.
struct Solved {
    SharedPicture picture;
    RgbImage target;
    std::optional<std::vector<std::uint8_t>> edges;
    std::optional<std::string> note;
};

struct Conversion;

// The viewer program last built from a conversion, with the pixels it shows. The full-screen
// 16-colour viewers take half a second to pack and build, and a picture is often exported more
// than once as it is (the program, then a run); it is kept with the conversion it comes from, and
// given back only for the same pixels and a conversion of the same settings, palette and background.
class ProgramMemo {
public:
    std::shared_ptr<const Program> find(const Conversion& conversion, const IndexImage& pixels) const;
    void keep(const Conversion& conversion, const IndexImage& pixels, std::shared_ptr<const Program> program);

private:
    mutable std::mutex mutex_;
    std::optional<Settings> settings_;
    PaletteColors palette_{};
    OptionalColor background_;
    IndexImage pixels_;
    std::shared_ptr<const Program> program_;
};

// One converted picture.
struct Conversion {
    Settings settings;   // the effective settings it was made with
    IndexImage pixels;   // palette indices at the format's picture size
    RgbImage target;     // the framed, resampled, toned source before dithering, at the canvas size
    std::optional<std::vector<std::uint8_t>> edges;  // nonzero on an outline, one byte a target pixel
    std::optional<std::string> note;                 // a sentence for the user
    PaletteColors palette{};
    CropRect frame;           // in the pixels of the rotated full-size source (or the matte canvas)
    SourceSize source_size;   // the size of the space `frame` is given in
    SharedPicture picture;    // the format's object; set in every conversion the driver makes
    OptionalColor background;
    // Shared by the conversion's copies, which show the same picture.
    std::shared_ptr<ProgramMemo> programs = std::make_shared<ProgramMemo>();
};

// The palette a conversion with these (effective) settings uses: the custom colours when the name is
// exactly "custom" and they are set, otherwise the built-in palette of that name (colodore for any
// name it does not know).
const PaletteColors& conversion_palette(const Settings& settings);

}  // namespace kelvorin::core
