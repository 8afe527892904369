/*
 * Fits linear colour transforms to byte tables by summing products of palette colours, scaled to 0
 * to 1, and solving the small systems in closed form. The fog fit runs the remap fit on one
 * 256-byte row of the shading table per level, then moves each matrix towards the identity by the
 * strength. The three weight functions fill arrays of the kind these two fits take as weights.
 * Work is done in double and nothing is kept between calls.
 */
#include "port/looks/port_colour_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Added to the diagonal so that a palette of greys alone, whose three channels are equal and whose
// matrix is singular, can still be inverted. Against sums over many entries it hardly moves the
// result.
constexpr double kRidge           = 1e-4;
constexpr double kDegenerate      = 1e-12;
constexpr double kBlendSingular   = 1e-9;
constexpr double kNoVariance      = 1e-9;
constexpr int    kFittedFogLevels = 31;

void colour_of(const uint8_t* palette, int entry, double out[3]) {
    for (int c = 0; c < 3; ++c) {
        out[c] = palette[4 * entry + c] / 255.0;
    }
}

double determinant(const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

}  // namespace

ColourMatrix identity_colour_matrix() {
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

ColourMatrix fit_remap_matrix(const uint8_t* palette, const uint8_t remap[256], const double weights[256]) {
    double a[3][3] = {};
    double b[3][3] = {};
    for (int i = 1; i < kPaletteEntries; ++i) {
        const double w = weights[i];
        // Written as a negated test so that a NaN weight is skipped along with zero and negative
        // ones.
        if (!(w > 0)) {
            continue;
        }
        double x[3], y[3];
        colour_of(palette, i, x);
        colour_of(palette, remap[i], y);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // The normal equations: a gathers w x xT and b gathers w y xT, so the matrix
                // sought is b times the inverse of a.
                a[r][c] += w * x[r] * x[c];
                b[r][c] += w * y[r] * x[c];
            }
        }
    }
    for (int d = 0; d < 3; ++d) {
        a[d][d] += kRidge;
    }
    const double det = determinant(a);
    if (std::fabs(det) <= kDegenerate) {
        return identity_colour_matrix();
    }
    // A's inverse by the adjugate: the transposed cofactors over the determinant.
    double inverse[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Swapping r and c gives the transpose, and wrapping modulo 3 gives the cofactor its
            // sign without a separate factor. For r = 0, c = 1 the rows are 2, 0 and the columns
            // 1, 2, which yields a01's cofactor term already negated.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3;
            const int c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            inverse[r][c] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    }
    ColourMatrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += b[r][k] * inverse[k][c];
            }
            m.m[r][c] = sum;
        }
    }
    return m;
}

BlendFit fit_blend_table(const uint8_t* palette, const uint8_t* table, int rows) {
    // Sums for the model result = alpha x destination + beta x source, solved for each channel on
    // its own.
    double dd[3] = {}, ss[3] = {}, ds[3] = {}, rd[3] = {}, rs[3] = {};
    for (int i = 1; i < rows && i < kPaletteEntries; ++i) {
        double s[3];
        colour_of(palette, i, s);
        for (int j = 1; j < kPaletteEntries; ++j) {
            double d[3], r[3];
            colour_of(palette, j, d);
            colour_of(palette, table[i * 256 + j], r);
            for (int c = 0; c < 3; ++c) {
                dd[c] += d[c] * d[c];
                ss[c] += s[c] * s[c];
                ds[c] += d[c] * s[c];
                rd[c] += r[c] * d[c];
                rs[c] += r[c] * s[c];
            }
        }
    }
    BlendFit fit{};
    double   alpha_sum = 0;
    for (int c = 0; c < 3; ++c) {
        double       alpha = 1, beta = 1;
        const double det = dd[c] * ss[c] - ds[c] * ds[c];
        // The determinant is near zero when source and destination are proportional over the
        // pairs, or when rows is below 2 and nothing was summed. Both weights then stay 1, a plain
        // addition.
        if (det > kBlendSingular) {
            alpha = (rd[c] * ss[c] - rs[c] * ds[c]) / det;
            beta  = (rs[c] * dd[c] - rd[c] * ds[c]) / det;
        }
        fit.source[c] = static_cast<float>(std::max(beta, 0.0));
        alpha_sum += alpha;
    }
    // One share serves all three channels, so the alphas are averaged: 0.4, 0.5 and 0.6 give 0.5.
    fit.destination_share = static_cast<float>(std::clamp(alpha_sum / 3, 0.0, 1.0));
    return fit;
}

// Each share is the slope of a regression of the results on the colour that varies along the row,
// with the channels pooled. A row that returns that colour unchanged gives 1, a row of one
// constant colour gives 0.
void fit_blend_rows(const uint8_t* palette, const uint8_t* table, int layout_kind, float out[256]) {
    double colours[kPaletteEntries][3];
    double mean[3] = {};
    for (int k = 0; k < kPaletteEntries; ++k) {
        colour_of(palette, k, colours[k]);
        for (int c = 0; c < 3; ++c) {
            mean[c] += colours[k][c] / kPaletteEntries;
        }
    }
    double variance = 0;
    for (const auto& colour : colours) {
        for (int c = 0; c < 3; ++c) {
            variance += (colour[c] - mean[c]) * (colour[c] - mean[c]);
        }
    }
    for (int j = 0; j < kPaletteEntries; ++j) {
        // A palette of a single colour has no spread to divide by, so its shares are 0.
        if (variance <= kNoVariance) {
            out[j] = 0;
            continue;
        }
        double row_mean[3] = {};
        auto   result      = [&](int k) { return table[layout_kind == 2 ? j * 256 + k : k * 256 + j]; };
        for (int k = 0; k < kPaletteEntries; ++k) {
            for (int c = 0; c < 3; ++c) {
                row_mean[c] += colours[result(k)][c] / kPaletteEntries;
            }
        }
        double covariance = 0;
        for (int k = 0; k < kPaletteEntries; ++k) {
            for (int c = 0; c < 3; ++c) {
                covariance += (colours[result(k)][c] - row_mean[c]) * (colours[k][c] - mean[c]);
            }
        }
        out[j] = static_cast<float>(std::clamp(covariance / variance, 0.0, 1.0));
    }
}

void build_luminance_table(const uint8_t* palette, const int16_t values[256], float out[kLuminanceBins]) {
    int    count[kLuminanceBins] = {};
    double sum[kLuminanceBins]   = {};
    for (int i = 1; i < kPaletteEntries; ++i) {
        const uint8_t* p   = palette + 4 * i;
        const double   y   = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        // Rounds luminance to the nearest of the 32 bins: y = 128 gives 15.56 + 0.5, bin 16. The
        // minimum keeps the index inside the array.
        const int      bin = std::min(kLuminanceBins - 1, static_cast<int>(y / 255.0 * 31 + 0.5));
        ++count[bin];
        sum[bin] += values[i];
    }
    for (int b = 0; b < kLuminanceBins; ++b) {
        out[b] = 0;
        // Searches outwards from the bin itself. With entries only in bins 3 and 7, bin 5 finds
        // both at distance 2 and takes bin 3. The 0 set above stays when every bin is empty.
        for (int distance = 0; distance < kLuminanceBins; ++distance) {
            const int lower = b - distance, upper = b + distance;
            if (lower >= 0 && count[lower] > 0) {
                out[b] = static_cast<float>(sum[lower] / count[lower]);
                break;
            }
            if (upper < kLuminanceBins && count[upper] > 0) {
                out[b] = static_cast<float>(sum[upper] / count[upper]);
                break;
            }
        }
    }
}

ColourMatrixRows matrix_rows_with_strength(const ColourMatrix& matrix, float strength) {
    ColourMatrixRows rows{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double identity = r == c ? 1.0 : 0.0;
            // Strength is not clamped: 0 gives the identity, 1 the matrix, and 0.5 turns a
            // diagonal 0.6 into 0.8.
            rows.row[r][c]        = static_cast<float>(identity + strength * (matrix.m[r][c] - identity));
        }
        rows.row[r][3] = 0;
    }
    return rows;
}

void fit_fog_matrices(const uint8_t* palette, const uint8_t* shading, const double weights[256], bool fog_on,
                      float strength, ColourMatrixRows out[kFogLevels]) {
    for (int level = 0; level < kFogLevels; ++level) {
        // The shading table is not read at all with the fog off, and its last row is not read even
        // with it on.
        const ColourMatrix m = fog_on && level < kFittedFogLevels
                                   ? fit_remap_matrix(palette, shading + level * 256, weights)
                                   : identity_colour_matrix();
        out[level]           = matrix_rows_with_strength(m, strength);
    }
}

void remap_fit_weights(double out[256]) {
    for (int i = 0; i < kPaletteEntries; ++i) {
        // Entry 0 gets 1 here too, which has no effect on fit_remap_matrix because its loop starts
        // at 1.
        out[i] = i >= 8 && i <= 15 ? 0.0 : 1.0;
    }
}

void sprite_fog_weights(double out[256]) {
    out[0] = 0;
    for (int i = 1; i < kPaletteEntries; ++i) {
        out[i] = 1;
    }
}

void terrain_fog_weights(const uint8_t* minitiles, int32_t count, double out[256]) {
    uint64_t     counts[kPaletteEntries]{};
    // Widening before the multiplication keeps a large count from overflowing 32 bits. A null
    // picture or a count of 0 or less leaves all counts at 0, and the weights then equal those of
    // sprite_fog_weights.
    const size_t bytes = minitiles != nullptr && count > 0 ? size_t(count) * 64 : 0;
    for (size_t i = 0; i < bytes; ++i) {
        ++counts[minitiles[i]];
    }
    out[0] = 0;
    for (int i = 1; i < kPaletteEntries; ++i) {
        // The added 1 keeps entries that no picture shows in the fit, with little pull.
        out[i] = 1.0 + double(counts[i]);
    }
}
