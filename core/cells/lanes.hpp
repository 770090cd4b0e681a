// Four floats side by side in an SSE register, for the cell solvers' inner loops. Each lane does
// the scalar code's IEEE operations in the scalar code's order, so every value is the same bits
// the scalar code gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvorin::core::lanes {

using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
using Ints = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));
using Counts = std::uint32_t __attribute__((vector_size(4 * sizeof(std::uint32_t))));
constexpr std::size_t LANES = 4;

inline Lanes load(const float* from) {
    Lanes v;
    std::memcpy(&v, from, sizeof v);
    return v;
}
inline void store(float* to, Lanes v) { std::memcpy(to, &v, sizeof v); }
inline Lanes broadcast(float x) { return Lanes{x, x, x, x}; }
// std::min(a, b) and std::max(a, b) lane by lane: b only where it is below (above) a.
inline Lanes min(Lanes a, Lanes b) { return b < a ? b : a; }
inline Lanes max(Lanes a, Lanes b) { return a < b ? b : a; }
// std::clamp(v, lo, hi) lane by lane.
inline Lanes clamp(Lanes v, float lo, float hi) { return v < broadcast(lo) ? broadcast(lo) : broadcast(hi) < v ? broadcast(hi) : v; }

}  // namespace kelvorin::core::lanes
