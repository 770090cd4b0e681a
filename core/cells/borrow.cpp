#include "core/cells/borrow.hpp"

#include "core/dither/block_field.hpp"
#include "core/error.hpp"
#include "core/optimize/seen_check.hpp"
#include "core/parallel.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvorin::core {
namespace {

// The dE a cell's mean may lie from the nearest mix of its colours before it borrows.
constexpr float MISS = 2;
constexpr std::size_t ROUNDS = 16;

using Vec3 = std::array<double, 3>;

// Solves the n x n system `a` x = `b` (n <= 3) in place, x into `b`; false where it is singular.
bool solve_small(std::array<Vec3, 3>& a, Vec3& b, std::size_t n) {
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        if (!(std::abs(a[pivot][col]) > 1e-12)) return false;
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const double k = a[r][col] / a[col][col];
            for (std::size_t c = col; c < n; ++c) a[r][c] -= k * a[col][c];
            b[r] -= k * b[col];
        }
    }
    for (std::size_t r = 0; r < n; ++r) b[r] /= a[r][r];
    return true;
}

// The weights of the mix of `points` (at most five) that lies nearest the origin: the nearest
// point of their hull is the nearest point of the face it lies inside, so it is the nearest of
// the faces' own nearest points that fall inside them.
std::vector<double> nearest_weights(const std::vector<Vec3>& points) {
    const std::size_t n = points.size();
    std::vector<double> best(n, 0.0);
    double best_d = std::numeric_limits<double>::infinity();
    for (std::uint32_t subset = 1; subset < (1u << n); ++subset) {
        const auto k = static_cast<std::size_t>(std::popcount(subset));
        if (k > 4) continue;
        std::array<std::size_t, 4> at{};
        for (std::size_t i = 0, m = 0; i < n; ++i)
            if (subset >> i & 1) at[m++] = i;
        const Vec3& q0 = points[at[0]];
        std::array<Vec3, 3> d{};
        for (std::size_t j = 1; j < k; ++j)
            for (std::size_t c = 0; c < 3; ++c) d[j - 1][c] = points[at[j]][c] - q0[c];
        std::array<Vec3, 3> g{};
        Vec3 t{};
        for (std::size_t i = 0; i + 1 < k; ++i) {
            for (std::size_t j = 0; j + 1 < k; ++j) g[i][j] = d[i][0] * d[j][0] + d[i][1] * d[j][1] + d[i][2] * d[j][2];
            t[i] = -(d[i][0] * q0[0] + d[i][1] * q0[1] + d[i][2] * q0[2]);
        }
        if (k > 1 && !solve_small(g, t, k - 1)) continue;
        double sum = 0;
        bool inside = true;
        for (std::size_t i = 0; i + 1 < k; ++i) {
            inside = inside && t[i] >= -1e-9;
            sum += t[i];
        }
        if (!inside || sum > 1 + 1e-9) continue;
        Vec3 p = q0;
        for (std::size_t i = 0; i + 1 < k; ++i)
            for (std::size_t c = 0; c < 3; ++c) p[c] += t[i] * d[i][c];
        const double dist = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        if (dist < best_d) {
            best_d = dist;
            std::fill(best.begin(), best.end(), 0.0);
            best[at[0]] = 1 - sum;
            for (std::size_t i = 0; i + 1 < k; ++i) best[at[i + 1]] = t[i];
        }
    }
    return best;
}

}  // namespace

float distance_to_mixes(const LinearRgb& mean, ColorMask mask, const LinearPalette& palette) {
    std::vector<std::uint8_t> colors;
    for (std::uint8_t c = 0; c < 16; ++c)
        if (mask >> c & 1) colors.push_back(c);
    ensure(colors.size() <= 5, "distance_to_mixes: more than five colours");
    if (colors.empty()) return std::numeric_limits<float>::infinity();
    const Lab at = linear_to_lab(mean);
    // Lab's derivative at the mean: nearness in plain linear light takes black for a deep blue's
    // nearest mix.
    std::array<Vec3, 3> slope{};
    constexpr float step = 1e-3f;
    for (std::size_t k = 0; k < 3; ++k) {
        LinearRgb up = mean, down = mean;
        up[k] += step, down[k] -= step;
        const Lab u = linear_to_lab(up), d = linear_to_lab(down);
        slope[k] = {(u.l - d.l) / (2.0 * step), (u.a - d.a) / (2.0 * step), (u.b - d.b) / (2.0 * step)};
    }
    std::vector<Vec3> points;
    for (const std::uint8_t c : colors) {
        Vec3 p{};
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t j = 0; j < 3; ++j) p[j] += slope[k][j] * (palette[c][k] - mean[k]);
        points.push_back(p);
    }
    const std::vector<double> w = nearest_weights(points);
    LinearRgb mix{0, 0, 0};
    for (std::size_t i = 0; i < colors.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) mix[k] += static_cast<float>(w[i]) * palette[colors[i]][k];
    return std::sqrt(squared_distance(linear_to_lab(mix), at));
}

void borrow_neighbour_colors(const RgbImage& picture, const LabPalette& palette, std::size_t slots,
                             CellSolution& solution) {
    const std::size_t cw = solution.cell_w, ch = solution.cell_h, w = picture.w;
    ensure(cw > 0 && ch > 0, "borrow_neighbour_colors: a cell of no pixels");
    const std::size_t across = w / cw;
    if (across == 0 || solution.masks.empty()) return;
    const std::size_t down = solution.masks.size() / across;
    ensure(down * across == solution.masks.size() && down * ch <= picture.h,
           "borrow_neighbour_colors: the cells don't fit the picture");
    const BlockField smooth = smooth_field(picture);
    const BlockField grey = grey_field(picture);
    const LinearPalette linear = linear_palette(palette);
    const std::size_t cells = across * down;
    // The cells that borrow, and their source's mean in linear light and in Lab. A grey cell's
    // mean lies on the axis its greys draw, and a grey ramp's cells draw their own lightness.
    std::vector<std::uint8_t> open(cells, 0);
    std::vector<LinearRgb> means(cells);
    std::vector<Lab> mean_lab(cells);
    parallel_for(cells, [&](std::size_t c) {
        const std::size_t x0 = c % across * cw, y0 = c / across * ch;
        for (std::size_t y = y0; y < y0 + ch; y += BlockField::side)
            for (std::size_t x = x0; x < x0 + cw; x += BlockField::side)
                if (!smooth.at(x, y) || grey.at(x, y)) return;
        Vec3 sum{};
        for (std::size_t y = y0; y < y0 + ch; ++y)
            for (std::size_t x = x0; x < x0 + cw; ++x) {
                const LinearRgb l = to_linear(picture.data[y * w + x]);
                for (std::size_t k = 0; k < 3; ++k) sum[k] += l[k];
            }
        for (std::size_t k = 0; k < 3; ++k) means[c][k] = static_cast<float>(sum[k] / static_cast<double>(cw * ch));
        mean_lab[c] = linear_to_lab(means[c]);
        open[c] = distance_to_mixes(means[c], solution.masks[c], linear) > MISS;
    });
    // Each round reads the masks the one before left, so the cells are decided in no order of
    // their own; a colour moves on a cell a round, as far as ROUNDS cells.
    for (std::size_t round = 0; round < ROUNDS; ++round) {
        const std::vector<ColorMask> before = solution.masks;
        parallel_for(cells, [&](std::size_t c) {
            const ColorMask own = before[c];
            if (!open[c] || static_cast<std::size_t>(std::popcount(own)) >= slots) return;
            const std::size_t x = c % across, y = c / across;
            ColorMask offered = 0;
            if (x > 0) offered |= before[c - 1];
            if (x + 1 < across) offered |= before[c + 1];
            if (y > 0) offered |= before[c - across];
            if (y + 1 < down) offered |= before[c + across];
            const float miss = distance_to_mixes(means[c], own, linear);
            float best = std::numeric_limits<float>::infinity();
            for (std::uint8_t k = 0; k < 16; ++k) {
                // No colour far in hue from the mean: it would come out as dots of that colour.
                if (!(offered >> k & 1) || (own >> k & 1) || far_in_hue(mean_lab[c], palette[k])) continue;
                const auto with = static_cast<ColorMask>(own | 1u << k);
                const float d = distance_to_mixes(means[c], with, linear);
                if (d <= miss && d < best) {
                    best = d;
                    solution.masks[c] = with;
                }
            }
        });
        if (solution.masks == before) break;
    }
    for (std::size_t c = 0; c < cells; ++c)
        if (!solution.candidates.empty() && !solution.candidates[c].empty())
            solution.candidates[c].front() = solution.masks[c];
}

}  // namespace kelvorin::core
