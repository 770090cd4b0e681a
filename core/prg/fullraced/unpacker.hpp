// The full-screen 16-colour viewer's unpacker: 6502 code that decodes the packer's stream on the C64
// itself, once, at 64 MHz with the I/O switched out, into one memory page per column pair, the
// memory that also holds the packed bytes' first part ("in place").
//
// The decoding is the packer's own, step for step (core/pack16/coder.hpp): a binary arithmetic
// decoder with a 16-bit range and two adaptive context models whose contexts are the colours of
// already decoded neighbours, pixels in column-pair order.
//
// Memory while it runs ($01 = $34, RAM everywhere):
//   m-$D6FF        the packed bytes, moved there first (m = $D700 − n)
//   $0200-$07FF    column pairs 0-5 } pair p's line y (0-255) at column_page(p) × 256 + y,
//   $1600-$CFFF    pairs 6-191      } the left pixel in the low nybble
//   $E000-$EBFF    lines 256-271 (hires16pal) at $E000 + 16p + (y − 256)
//   $D700-$DDFF    model 2: page $D6 + node (nodes 1-7), a state byte per context
//   $EC00-$FAFF    model 1: page $EB + node (nodes 1-15)
//   $DE00-$DFFF, $FB00-$FFF3, $53-$62   the coder's tables, copied from "fr_tabs"
// Zero page $10-$62 is the unpacker's.
#pragma once

#include "core/pack16/candidate.hpp"
#include "core/prg/asm.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvorin::core {

inline constexpr std::size_t UNPACKER_TABLE_BYTES = 1808;

// The coder's tables as the unpacker reads them, from the packer's (core/pack16/tables.hpp):
//   0-255      the low byte of the less probable bit's range, by quarter × 64 + coder row
//   256-511    its high byte
//   512-767    a model state's next state after a 0
//   768-1023   after a 1
//   1024-1279  the state's class, 0-15
//   1280-1535  the class × 16
//   1536-1807  MIX_STATE turned one bit right: bit 7 the more probable bit, bits 0-5 the row
// Built once per process.
const std::array<std::uint8_t, UNPACKER_TABLE_BYTES>& unpacker_tables();

// The subroutine "fr_unpack" and its helpers: the tables to their places, the n packed bytes
// loaded at `load` moved to end at $D6FF (`moved` = $D700 − n), the models cleared, then the
// picture of `rows` lines (240 or 272) decoded with `coding`. It returns with $01 = $35. The caller
// puts the tables at the label "fr_tabs".
void emit_unpacker(Asm& a, std::uint16_t load, std::uint16_t moved, std::size_t n, const PackCandidate& coding,
                   std::size_t rows);

// One binary decision of the decoder, entered and left with the carry clear: node $1E becomes
// 2 × node + the bit, both models' states learn it, the range is renormalised. Without
// `two_models` only model 1 takes part (a pixel's fourth decision). Labels: the stem followed by
// m, l, b, 0, 1, r, n, g, i and d.
void emit_bit_kernel(Asm& a, std::string_view stem, bool two_models);

// A column pair in A becomes its page (column_page): 2 more for pairs 0-5, 16 more for 6-191.
// Labels S.lo and S.pd.
void emit_pair_page(Asm& a, std::string_view stem);

}  // namespace kelvorin::core
