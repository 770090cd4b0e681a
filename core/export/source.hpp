// The picture's native data as assembly source, and reading it back.
//
// The text is a comment header naming the format, the dialect, the layout word (the raw-data tag
// the .bin file carries) and every block with its offset, size and meaning, then each block under
// its label as byte lines. The reader takes only the byte lines and the layout word, so a source
// opens as the .bin file of the same data would.
#pragma once

#include "core/convert/conversion.hpp"
#include "core/error.hpp"
#include "core/export/options.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::core {

struct ChunkComment {
    std::size_t every = 0;
    std::string_view word;
};

struct DataBlock {
    std::string_view name;
    std::string description;
    std::size_t size = 0;
    std::size_t per_line = 16;  // 0 counts as 1
    std::optional<ChunkComment> chunk_comment;
};

std::vector<DataBlock> hires_data_blocks();
std::vector<DataBlock> multicolor_data_blocks();

// The prefix, a space and the text (the prefix alone for an empty text), and a line feed.
void push_comment_line(std::string& out, std::string_view prefix, std::string_view text);

// The source text, lines ended by a line feed. The blocks are fitted to the data, so it never fails.
std::vector<std::uint8_t> write_data_source(const Conversion& conversion, std::span<const std::uint8_t> data,
                                            std::string_view layout, Assembler assembler);

struct DataSource {
    std::vector<std::uint8_t> data;
    std::string layout;  // empty for "plain"
};

Result<DataSource> read_data_source(std::span<const std::uint8_t> bytes);

}  // namespace kelvorin::core
