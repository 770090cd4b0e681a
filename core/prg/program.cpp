/*
 * Builds a C64 program from blocks and reports which memory it leaves free. Each block is broken
 * into addressed pieces, the pieces are sorted by address, and the build checks them for overlap
 * before copying them into one image that starts at $0801. The free-memory search uses the same
 * sorted layout, together with the run-time regions, so these have to be set before it is asked.
 * Expected failures come back as a Result; broken preconditions go through `ensure`.
 */
#include "core/prg/program.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>

namespace kelvorin::core {

namespace {

// Has to equal BASIC_START + BASIC_STUB_BYTES ($0801 + 47 = $0830), because the length check in
// basic_stub measures against this address while the array it fills has the other size.
constexpr std::uint16_t CODE_START = 0x0830;
// One past the last address, which does not fit in 16 bits; ends of pieces are therefore computed
// as std::size_t.
constexpr std::size_t MEMORY = 0x10000;
constexpr std::size_t MIN_FREE_RUN = 16;

}  // namespace

// With sys = 2096 the line takes 26 bytes: 3 + 4 digits + 2 + 16 of version text + the closing
// zero. With the link and the end mark that is 30 of the 47 bytes.
std::array<std::uint8_t, BASIC_STUB_BYTES> basic_stub(std::uint16_t sys) {
    const std::string digits = std::to_string(sys);
    std::vector<std::uint8_t> line{0x0A, 0x00, 0x9E};  // line number 10, SYS
    line.insert(line.end(), digits.begin(), digits.end());
    line.push_back(0x3A);  // ":"
    // The REM token keeps BASIC from running the version text as a statement.
    line.push_back(0x8F);  // REM
    const std::string_view version = version_text();
    line.insert(line.end(), version.begin(), version.end());
    line.push_back(0x00);
    // The link and the line, then the two end-of-program zeros, must lie before the code.
    ensure(2 + line.size() + 2 <= CODE_START - BASIC_START,
           "the BASIC line runs past $0830: the version is too long for its REM");
    // The address just behind the line's closing zero, $081D for sys = 2096. The two zeros found
    // there, left by the zeroed array, tell BASIC that the program ends.
    const std::size_t link = BASIC_START + 2 + line.size();
    std::array<std::uint8_t, BASIC_STUB_BYTES> out{};
    out[0] = static_cast<std::uint8_t>(link & 0xFF);
    out[1] = static_cast<std::uint8_t>(link >> 8);
    std::copy(line.begin(), line.end(), out.begin() + 2);
    return out;
}

std::vector<std::uint8_t> prg_bytes(std::uint16_t load_address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(2 + bytes.size());
    out[0] = static_cast<std::uint8_t>(load_address & 0xFF);
    out[1] = static_cast<std::uint8_t>(load_address >> 8);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 2);
    return out;
}

Block Block::basic(std::uint16_t sys) {
    return Block{"basic", fmt::format("the BASIC line: 10 SYS{}:REM{}", sys, version_text()), std::nullopt, BASIC_START,
                 Basic{sys}};
}

Result<Block> Block::code(std::string name, std::string description, Asm assembler) {
    Result<std::vector<std::uint8_t>> linked = assembler.assemble();
    if (!linked) return std::unexpected(std::move(linked.error()));
    // Read before the assembler is moved into the block.
    const std::uint16_t address = assembler.origin();
    return Block{std::move(name), std::move(description), std::nullopt, address,
                 Code{std::move(assembler), std::move(*linked)}};
}

Block Block::data(std::uint16_t address, std::string name, std::string description, std::vector<std::uint8_t> bytes,
                  std::size_t per_line) {
    return Block{std::move(name), std::move(description), std::nullopt, address, Data{std::move(bytes), {}, per_line}};
}

Block Block::with_sections(Block block, std::vector<DataSection> sections) {
    if (auto* data = std::get_if<Data>(&block.kind)) data->sections = std::move(sections);
    return block;
}

// The spans point into this block's own bytes, so they hold as long as the block lives and its
// bytes are not changed. For code, each segment's start and end are offsets into the linked bytes.
std::vector<BlockPiece> Block::pieces() const {
    if (std::holds_alternative<Basic>(kind)) return {BlockPiece{address, {}}};
    if (const auto* data = std::get_if<Data>(&kind)) return {BlockPiece{address, data->bytes}};
    const auto& code = std::get<Code>(kind);
    std::vector<BlockPiece> out;
    for (const AsmSegment& segment : code.assembler.segments())
        out.push_back({segment.address, std::span(code.bytes).subspan(segment.start, segment.end - segment.start)});
    return out;
}

// A Basic piece carries no bytes, so its length is filled in here; otherwise the overlap check
// would see it as empty.
std::vector<LayoutPiece> Program::layout(std::span<const Block> blocks) {
    std::vector<LayoutPiece> out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool basic = std::holds_alternative<Block::Basic>(blocks[i].kind);
        const std::vector<BlockPiece> pieces = blocks[i].pieces();
        for (std::size_t j = 0; j < pieces.size(); ++j)
            out.push_back({basic ? BASIC_STUB_BYTES : pieces[j].bytes.size(), i, j, pieces[j].address});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LayoutPiece& a, const LayoutPiece& b) { return a.address < b.address; });
    return out;
}

Result<Program> Program::build(std::vector<Block> blocks, std::vector<std::string> notes) {
    const std::vector<LayoutPiece> pieces = layout(blocks);
    // The front piece is the lowest, so this also refuses a block below $0801 and keeps the
    // offsets into the image from going negative.
    if (pieces.empty() || pieces.front().address != BASIC_START)
        return std::unexpected(EngineError::msg("a program starts at $0801"));
    const auto end_of = [](const LayoutPiece& p) { return std::size_t{p.address} + p.length; };
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const LayoutPiece& a = pieces[k];
        // Nothing wraps round to the zero page: a piece's last byte is at most $FFFF.
        if (end_of(a) > MEMORY)
            return std::unexpected(EngineError::msg(
                fmt::format("{} reaches ${:04X}, past the end of memory", blocks[a.block].name, end_of(a))));
        // Comparing neighbours is enough: the pieces are sorted, so if each ends at or before the
        // next one's start, no two further apart can overlap.
        if (k + 1 < pieces.size() && pieces[k + 1].address < end_of(a)) {
            const LayoutPiece& b = pieces[k + 1];
            return std::unexpected(
                EngineError::msg(fmt::format("{} reaches ${:04X}, past {} at ${:04X}", blocks[a.block].name, end_of(a),
                                             blocks[b.block].name, b.address)));
        }
    }
    std::size_t top = 0;
    for (const LayoutPiece& p : pieces) top = std::max(top, end_of(p));
    std::vector<std::uint8_t> image(top - BASIC_START, 0);
    for (const LayoutPiece& p : pieces) {
        const Block& block = blocks[p.block];
        const auto at = image.begin() + (p.address - BASIC_START);
        if (const auto* basic = std::get_if<Block::Basic>(&block.kind)) {
            const auto stub = basic_stub(basic->sys);
            std::copy(stub.begin(), stub.end(), at);
        } else {
            // The temporary vector of pieces is gone after this line, but the span stays valid
            // because it refers to the block's bytes.
            const std::span<const std::uint8_t> bytes = block.pieces()[p.piece].bytes;
            std::copy(bytes.begin(), bytes.end(), at);
        }
    }
    Program program;
    // Moved last, since the checks and the copying above read the blocks through indexes.
    program.blocks = std::move(blocks);
    program.notes = std::move(notes);
    program.prg = prg_bytes(BASIC_START, image);
    return program;
}

Program& Program::set_written_at_run_time(std::vector<RunTimeRegion> regions, std::string per_picture_text) {
    for (const RunTimeRegion& r : regions) ensure(r.from <= r.to, "a run-time region ends before it starts");
    written_at_run_time = std::move(regions);
    per_picture = std::move(per_picture_text);
    return *this;
}

// With just the BASIC line and no run-time regions, the result is $0200-$0800, $0830-$CFFF and
// $E000-$FFFF.
std::vector<FreeRun> Program::free_ram() const {
    std::bitset<MEMORY> used;
    for (const LayoutPiece& p : layout(blocks))
        for (std::size_t a = p.address; a < std::min(MEMORY, std::size_t{p.address} + p.length); ++a) used.set(a);
    // The counter is wider than 16 bits so that a region ending at $FFFF still ends the loop.
    for (const RunTimeRegion& r : written_at_run_time)
        for (std::size_t a = r.from; a <= r.to; ++a) used.set(a);
    // The C64's I/O area counts as used even where no block lies.
    for (std::size_t a = 0xD000; a <= 0xDFFF; ++a) used.set(a);
    std::vector<FreeRun> out;
    std::size_t a = 0x0200;
    while (a < MEMORY) {
        if (used.test(a)) {
            ++a;
            continue;
        }
        const std::size_t first = a;
        while (a < MEMORY && !used.test(a)) ++a;
        // A gap of 15 bytes is dropped, one of 16 is kept. At the top of memory a is $10000, so
        // the 1 is taken off before narrowing to 16 bits.
        if (a - first >= MIN_FREE_RUN)
            out.push_back({static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(a - 1)});
    }
    return out;
}

}  // namespace kelvorin::core
