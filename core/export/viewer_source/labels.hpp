// The label names of the viewer source: every label of a viewer program gets a source label that
// KickAssembler and ACME both take as a symbol, unique whatever the letter case, and not one of the
// assemblers' own words (registers, undocumented mnemonics, constants, macros).
//
// Data blocks are named first, so they keep their plain names; a code label that is the same thing
// as a Data block (same name, same address) shares the block's label, written once, at the block.
#pragma once

#include "core/prg/program.hpp"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kelvorin::core {

using LabelNames = std::unordered_map<std::string, std::string>;
using LabelSet = std::unordered_set<std::string>;

struct ViewerLabels {
    LabelNames source_names;  // a code label or equate name to its source label
    LabelNames block_labels;  // a Data block's name to its source label
    LabelSet shared_labels;   // code labels written at their Data block instead of in the code
};

// The 40 words the assemblers keep for themselves besides the opcode table's mnemonics.
const LabelSet& reserved_label_words();

// The source label of `name`: letters and digits kept, anything else one underscore each, an
// underscore in front of an empty name or a leading digit, one behind a reserved word, then "_2",
// "_3", ... until no taken name matches. Its lower-case form joins `taken`. Both sets hold
// lower-case names.
std::string legal_label_name(std::string_view name, const LabelSet& reserved, LabelSet& taken);

// The source labels of a program's blocks.
ViewerLabels name_viewer_labels(std::span<const Block> blocks);

// The mapped source label, or `name` itself when the map lacks it.
const std::string& mapped_name(const LabelNames& names, const std::string& name);

}  // namespace kelvorin::core
