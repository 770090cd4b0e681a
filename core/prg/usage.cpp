/*
 * Produces the processor and sprite figures of a report and writes them as JSON, either into a
 * value tree or straight to a text writer. Processor use comes by three routes: a 1 MHz viewer is
 * run on the machine model, once for each standard, the SuperCPU viewer has constant figures, and
 * a raced viewer's use is calculated from its line count. Sprite use is a count per line folded
 * into bands. Nothing is shared between calls.
 */
#include "core/prg/usage.hpp"

#include "core/json/value.hpp"
#include "core/json/writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace kelvorin::core {

// ---- JSON ----

void Measure::to_json(json::TextWriter& w, std::string_view key) const {
    // The keys are the same as in the json::Value form below. The two are written out separately,
    // so a change to one needs the same change in the other.
    w.key(key);
    w.begin_object();
    w.key("frame");
    w.unsigned_integer(frame);
    w.key("kernel");
    w.unsigned_integer(kernel);
    w.key("left");
    w.unsigned_integer(left);
    w.key("vic");
    w.unsigned_integer(vic);
    w.end_object();
}

void Measure::to_json(json::Value& object, std::string_view key) const {
    json::Value& m = object[std::string(key)];
    // `m` refers to the entry inside `object`, so this replaces whatever the key held before.
    m = json::Value::object();
    m["frame"] = frame;
    m["kernel"] = kernel;
    m["left"] = left;
    m["vic"] = vic;
}

json::Value Usage::to_json() const {
    json::Value o = json::Value::object();
    o["per_phi2"] = per_phi2;
    o["clock"] = clock;
    pal.to_json(o, "pal");
    ntsc.to_json(o, "ntsc");
    o["whole"] = whole;
    o["how"] = how;
    return o;
}

void Usage::to_json(json::TextWriter& w) const {
    w.begin_object();
    w.key("per_phi2");
    w.unsigned_integer(per_phi2);
    w.key("clock");
    w.string(clock);
    pal.to_json(w, "pal");
    ntsc.to_json(w, "ntsc");
    w.key("whole");
    w.boolean(whole);
    w.key("how");
    w.string(how);
    w.end_object();
}

json::Value SpriteUse::to_json() const {
    json::Value o = json::Value::object();
    o["hardware"] = hardware;
    o["placed"] = placed;
    o["roles"] = json::Value::array();
    for (const std::string& role : roles) o["roles"].push_back(role);
    o["bands"] = json::Value::array();
    // A band goes out as a bare array, so the order first, last, sprites is the only thing that
    // tells the numbers apart; the text writer below keeps the same order.
    for (const Band& b : bands) o["bands"].push_back(json::Value::array({b.first, b.last, b.sprites}));
    o["most"] = most;
    return o;
}

void SpriteUse::to_json(json::TextWriter& w) const {
    w.begin_object();
    w.key("hardware");
    w.unsigned_integer(hardware);
    w.key("placed");
    w.unsigned_integer(placed);
    w.key("roles");
    w.begin_array();
    for (const std::string& role : roles) w.string(role);
    w.end_array();
    w.key("bands");
    w.begin_array();
    for (const Band& b : bands) {
        w.begin_array();
        w.unsigned_integer(b.first);
        w.unsigned_integer(b.last);
        w.unsigned_integer(b.sprites);
        w.end_array();
    }
    w.end_array();
    w.key("most");
    w.unsigned_integer(most);
    w.end_object();
}

// ---- measuring ----

Result<Measure> measure_frame(std::span<const std::uint8_t> prg, Standard standard) {
    Machine m(standard, false);
    m.load_prg(prg);
    const std::uint64_t frame = cycles_per_frame(standard);
    // Four frames for the set-up to finish and the interrupts to settle.
    while (m.phi2() < 4 * frame)
        if (Result<void> r = m.step(); !r) return std::unexpected(r.error());

    // The model's counters run on from the start, so the values here are the baseline that the
    // measured frame is taken from.
    const std::uint64_t stolen_from = m.stolen();
    const std::uint64_t cpu_from = m.cpu_cycles();
    std::uint64_t idle = 0, idle_stolen = 0;
    while (m.cpu_cycles() - cpu_from < frame) {
        // Asked before the step, so that all the cycles of a step are booked to the state it began
        // in, even when the step leaves the idle loop.
        const bool idling = m.in_idle_loop();
        const std::uint64_t cpu = m.cpu_cycles(), stolen = m.stolen();
        if (Result<void> r = m.step(); !r) return std::unexpected(r.error());
        if (idling) {
            idle += m.cpu_cycles() - cpu;
            idle_stolen += m.stolen() - stolen;
        }
    }
    // Scaled to one frame exactly, so the last step's overshoot vanishes.
    const std::uint64_t e = m.cpu_cycles() - cpu_from;
    // The loop ends with e at or above frame, so the divisor is never 0. With a frame of 19,656, e
    // = 19,658 and 9,829 idle cycles, the share is 9,829 * 19,656 / 19,658 = 9,828, and the kernel
    // gets the other 9,828.
    const std::uint64_t idle_share = std::min(frame, idle * frame / e);
    const std::uint64_t idle_vic = idle_stolen * frame / e;
    // Kernel and idle share add up to the frame exactly. Kernel and left can add up to less, the
    // gap being the cycles the VIC took during the idle loop.
    return Measure{frame, frame - idle_share, idle_share > idle_vic ? idle_share - idle_vic : 0,
                   (m.stolen() - stolen_from) * frame / e};
}

Result<Usage> measure_viewer_usage(std::span<const std::uint8_t> prg, std::string_view note) {
    Result<Measure> pal = measure_frame(prg, Standard::pal);
    if (!pal) return std::unexpected(pal.error());
    Result<Measure> ntsc = measure_frame(prg, Standard::ntsc);
    if (!ntsc) return std::unexpected(ntsc.error());
    std::string how = fmt::format(
        "{} Counted by running the viewer's code on a model of the C64: the cycles outside its idle loop are the "
        "kernel's (the VIC's cycles in them too); the idle loop's, less the VIC's, are left.",
        note);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    const auto first = std::ranges::find_if_not(how, space);
    // An empty note leaves the format's leading space in front, which this trim removes.
    how.erase(how.begin(), first);
    while (!how.empty() && space(how.back())) how.pop_back();
    return Usage{1, "1 MHz", *pal, *ntsc, pal->left == 0 && ntsc->left == 0, std::move(how)};
}

// In both rows kernel and left add up to the frame, as 255,915 + 143,091 = 399,006. The frame is
// not 20 times the phi2 count, since the ratio used is the one named in the text; a new figure has
// to keep the sum.
Usage scpu_viewer_usage() {
    return Usage{
        20,
        "20 MHz (SuperCPU)",
        {399'006, 255'915, 143'091, 0},
        {334'302, 254'320, 79'982, 0},
        false,
        "The kernel holds raster lines 51-250 by construction: each line polls for the next, then writes $D021 "
        "once a phi2 cycle. From line 251 to line 50 the viewer only waits for the next frame. The SuperCPU runs "
        "from its own memory: the VIC slows only its I/O. Its 20 MHz isn't locked to phi2: 20.30 cycles a phi2 "
        "cycle on PAL, 19.56 on NTSC.",
    };
}

Usage raced_viewer_usage(std::uint64_t lines, Clock clock) {
    const bool fast = clock == Clock::mhz64;
    const std::uint64_t per_phi2 = fast ? 63 : 47;
    const std::uint64_t sync = fast ? 7 : 3;
    const std::int64_t adjustment = fast ? 8 : -5;
    // For 200 lines at 64 MHz on PAL a line is 63 * 63 = 3,969 cycles, so the kernel takes 3,969 *
    // 207 + 8 = 821,591 of the frame's 1,238,328, and 416,737 are left.
    const auto measure = [&](Standard standard) {
        const std::uint64_t line = per_phi2 * cycles_per_line(standard);
        const std::uint64_t frame = per_phi2 * cycles_per_frame(standard);
        // The line count may be any 64-bit value, so the product is formed in 128 bits and then
        // clamped; in 64 bits it could wrap round to a small kernel.
        const unsigned __int128 wide =
            static_cast<unsigned __int128>(line) * (static_cast<unsigned __int128>(lines) + sync);
        constexpr auto most = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t kernel = wide > most ? most : static_cast<std::uint64_t>(wide);
        // The adjustment saturates at both ends: adding stops at the largest value and subtracting
        // stops at 0, as unsigned arithmetic would wrap.
        if (adjustment >= 0) kernel = kernel > most - adjustment ? most : kernel + adjustment;
        else kernel = kernel < static_cast<std::uint64_t>(-adjustment) ? 0 : kernel - static_cast<std::uint64_t>(-adjustment);
        return Measure{frame, kernel, frame > kernel ? frame - kernel : 0, 0};
    };
    return Usage{
        per_phi2,
        fmt::format("{} MHz", fast ? 64 : 48),
        measure(Standard::pal),
        measure(Standard::ntsc),
        false,
        fmt::format("Each of the picture's {} lines is a loop exactly a raster line long ({} turbo cycles PAL, {} "
                    "NTSC), after a sync of {} lines; the screen is blanked, so the VIC takes nothing. The time "
                    "from the picture's end to the next frame's sync is free{}. The kernel's lines include the "
                    "cycles they wait for the line's end: only cycle-exact code could use those.",
                    lines, format_thousands(per_phi2 * cycles_per_line(Standard::pal)),
                    format_thousands(per_phi2 * cycles_per_line(Standard::ntsc)), sync,
                    fast ? " (the viewer counts it, at $0340)" : ""),
    };
}

SpriteUse count_sprite_use(std::uint64_t hardware, std::span<const SpriteSpan> spans, std::uint64_t lines,
                           std::vector<std::string> roles) {
    std::vector<std::uint64_t> count(lines, 0);
    const auto n = static_cast<__int128>(lines);
    for (const SpriteSpan& span : spans) {
        const __int128 from = std::max<std::int64_t>(span.first, 0);
        const __int128 to = std::min(static_cast<__int128>(span.first) + span.lines, n);
        for (__int128 line = from; line < to; ++line) ++count[static_cast<std::size_t>(line)];
    }
    // Spans that miss the picture still count as placed, though they add to no line.
    SpriteUse use{hardware, spans.size(), std::move(roles), {}, 0};
    for (std::uint64_t line = 0; line < lines; ++line) {
        const std::uint64_t c = count[line];
        use.most = std::max(use.most, c);
        // A band grows only while the count stays the same and the lines touch. Counts 2, 2, 0, 2,
        // 1 give [0, 1, 2], [3, 3, 2] and [4, 4, 1]: the empty line makes no band, and the check
        // on `last` keeps the runs on either side of it apart.
        if (!use.bands.empty() && use.bands.back().sprites == c && use.bands.back().last + 1 == line)
            use.bands.back().last = line;
        else if (c > 0)
            use.bands.push_back({line, line, c});
    }
    return use;
}

}  // namespace kelvorin::core
