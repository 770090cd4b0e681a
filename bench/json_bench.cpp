// Reading and writing a large JSON value: a project-sized text of many settings-like records.
#include "core/json/reader.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kelvorin::core;

// A record with a mix of field kinds: numbers, a string, fixed arrays and a long list of
// optionals. `format` has no initialiser here and samples() sets it; `pan` and `matte` keep their
// defaults in each generated record.
struct Sample {
    Format format;
    std::size_t w = 160;
    double zoom = 1.0;
    std::array<double, 2> pan{0.5, 0.5};
    float spread = 0.15f;
    std::string matte = "#000000";
    std::array<bool, 16> allowed{};
    std::vector<std::optional<std::uint8_t>> lines;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses the primary template, which the
// unnamed namespace doesn't, so that one is closed above and opened again below. It must also come
// before the first code that reads or writes a Sample.
template <>
struct json::Description<Sample> {
    static constexpr std::string_view name = "Sample";
    // Each entry ties a member pointer to its JSON key. A member added to Sample needs an entry
    // here too, or the benchmarks don't cover it.
    static constexpr std::array fields{
        json::field<&Sample::format>("format"), json::field<&Sample::w>("w"),
        json::field<&Sample::zoom>("zoom"),     json::field<&Sample::pan>("pan"),
        json::field<&Sample::spread>("spread"), json::field<&Sample::matte>("matte"),
        json::field<&Sample::allowed>("allowed"), json::field<&Sample::lines>("lines"),
    };
};

namespace {

// The fixed seed and the plain `%` draws, instead of the library's distributions, give the same
// records at every call, so large_text() and write_records_as_text work on equal data. Adding or
// moving a draw changes all the values after it.
std::vector<Sample> samples() {
    std::mt19937 random(3);
    std::vector<Sample> out(2000);
    for (auto& s : out) {
        // The remainder keeps the index below Format::count(), which is what makes it valid to
        // dereference the result at once.
        s.format = *Format::from_index(random() % Format::count());
        s.w = random() % 400;
        // The generator gives 32-bit values, so scaling by 2^-31 lands in 0 up to just under 2: a
        // draw of 3221225472 becomes 1.5. Most draws need many digits as text.
        s.zoom = std::ldexp(static_cast<double>(random()), -31);
        s.spread = static_cast<float>(random() % 1000) / 1000.0f;
        for (auto& a : s.allowed) a = random() % 2 != 0;
        // The slots start empty and about a third stay so; the others get 0 to 15. With 2000
        // records this makes 400,000 entries, the bulk of the text.
        s.lines.resize(200);
        for (auto& l : s.lines)
            if (random() % 3 != 0) l = static_cast<std::uint8_t>(random() % 16);
    }
    return out;
}

// Made on the first call and kept. The benchmarks call it ahead of their loops, so generating and
// writing the text stays out of their times.
const std::string& large_text() {
    static const std::string text = [] {
        json::TextWriter writer(json::Layout::indented);
        json::to_text(writer, samples());
        return writer.take();
    }();
    return text;
}

void parse_into_tree(benchmark::State& state) {
    const std::string& text = large_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Goes from the text to typed records in one call; parse_into_tree and read_records_from_tree time
// the same road in two steps.
void read_records_from_text(benchmark::State& state) {
    const std::string& text = large_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::from_text<std::vector<Sample>>(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void read_records_from_tree(benchmark::State& state) {
    // Parsed before the loop, so that only the step from tree to records is timed.
    const json::Value tree = *json::parse(large_text());
    for (auto _ : state) benchmark::DoNotOptimize(json::from_value<std::vector<Sample>>(tree));
}

void write_tree_compact(benchmark::State& state) {
    const json::Value tree = *json::parse(large_text());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = json::compact_text(tree);
        // The rate counts the bytes written, summed from the real output, because the compact text
        // differs in length from the indented text the tree was parsed from.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void write_tree_indented(benchmark::State& state) {
    const json::Value tree = *json::parse(large_text());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = json::indented_text(tree);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Writes straight from the records with no tree between, in the same layout as large_text().
void write_records_as_text(benchmark::State& state) {
    const std::vector<Sample> records = samples();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new writer each round, so that the text starts empty and its size is that of one
        // writing.
        json::TextWriter writer(json::Layout::indented);
        json::to_text(writer, records);
        bytes += writer.text().size();
        benchmark::DoNotOptimize(writer.text().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

BENCHMARK(parse_into_tree)->Unit(benchmark::kMillisecond);
BENCHMARK(read_records_from_text)->Unit(benchmark::kMillisecond);
BENCHMARK(read_records_from_tree)->Unit(benchmark::kMillisecond);
BENCHMARK(write_tree_compact)->Unit(benchmark::kMillisecond);
BENCHMARK(write_tree_indented)->Unit(benchmark::kMillisecond);
BENCHMARK(write_records_as_text)->Unit(benchmark::kMillisecond);
