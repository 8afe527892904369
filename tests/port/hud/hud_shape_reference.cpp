/*
 * Computes on the CPU the colour of one point of a HUD shape, its shadow and the effects over it,
 * with no state kept between calls. A texture coordinate becomes an item point, the item point a
 * signed distance that is negative inside, and coverage, bevel, stroke and glow are all read from
 * that distance. Noise built from one hash feeds the wobbling edge and the reveal. The order of
 * the steps matters, because later ones work on the distance or colour that earlier ones left.
 * Colours come out premultiplied, the form in which fx() takes its source.
 */
#include "tests/port/hud/hud_shape_reference.h"

#include <algorithm>
#include <cmath>

namespace hud_ref {

namespace {

constexpr float kPi = 3.14159265f;

float fract(float x) {
    return x - std::floor(x);
}
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}
float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
// Equal ends would divide by zero, so they become a hard step with x = a on the upper side.
float ss(float a, float b, float x) {
    if (a == b) {
        return x < a ? 0.0f : 1.0f;
    }
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// Blends only where the two are closer than k; further apart h clamps to 0 or 1 and the plain
// minimum comes back. At a = b the result dips by k / 4: smin(0, 0, 4) is -1.
float smin(float a, float b, float k) {
    if (k <= 0) {
        return std::min(a, b);
    }
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return mix(b, a, h) - k * h * (1 - h);
}
float box(float qx, float qy, float bx, float by) {
    const float ex = qx - bx, ey = qy - by;
    return std::min(std::max(ex, ey), 0.0f) + std::hypot(std::max(ex, 0.0f), std::max(ey, 0.0f));
}
float sign(float x) {
    return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
}
// Signed distance to a triangle with its tip at the origin and its base at y = qy, reaching qx to
// either side. qx must not be 0, as px / qx is taken. With q = (2, 6) the point (0, 5) is nearest
// the base and gives -1.
float triangle(float px, float py, float qx, float qy) {
    px             = std::fabs(px);
    const float t  = clamp01((px * qx + py * qy) / (qx * qx + qy * qy));
    const float ax = px - qx * t, ay = py - qy * t;
    const float bx = px - qx * clamp01(px / qx), by = py - qy;
    const float s  = -sign(qy);
    const float dx = std::min(ax * ax + ay * ay, bx * bx + by * by);
    const float dy = std::min(s * (px * qy - py * qx), s * (py - qy));
    return -std::sqrt(dx) * sign(dy);
}

float outline(const HudShapeParams& s, float x, float y) {
    const float hw = s.uHalf[0], hh = s.uHalf[1];
    if (s.uPathN > 0.5f) {
        // Each path entry is an edge with its start and end. The smallest squared distance is kept
        // and its root taken once at the end. The sign starts as outside and flips at each edge
        // crossed on the point's level, so an odd count means inside.
        float least = 1e8f, sg = 1;
        for (int i = 0; i < 96 && float(i) < s.uPathN; ++i) {
            const float* e  = s.uPath[i];
            const float  ex = e[2] - e[0], ey = e[3] - e[1];
            const float  wx = x - e[0], wy = y - e[1];
            // The floor under the squared length makes an edge of no length count as a point
            // instead of dividing by zero.
            const float  h  = clamp01((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-6f));
            const float  tx = wx - ex * h, ty = wy - ey * h;
            least         = std::min(least, tx * tx + ty * ty);
            const bool c1 = y >= e[1], c2 = y<e[3], c3 = ex * wy> ey * wx;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                sg = -sg;
            }
        }
        return sg * std::sqrt(least);
    }
    const float qx = std::fabs(x), qy = std::fabs(y);
    // Corner 0 is (-, -), 1 is (+, -), 2 is (+, +) and 3 is (-, +); a coordinate of exactly 0 goes
    // with the positive side.
    const int   k     = x < 0 ? (y < 0 ? 0 : 3) : (y < 0 ? 1 : 2);
    const float r     = s.uCorner[k];
    const float style = s.uKind[k];
    if (style > 1.5f) {
        return std::max(box(qx, qy, hw, hh), r - std::hypot(qx - hw, qy - hh));
    }
    // Cut corner: the line qx + qy = hw + hh - r meets each side r before the corner. With half
    // sizes of 10 and r = 4, (10, 6) lies on it; the factor turns the sum into a distance.
    if (style > 0.5f) {
        return std::max(box(qx, qy, hw, hh), (qx + qy - (hw + hh - r)) * 0.7071068f);
    }
    // A radius above the smaller half size would make the inner box negative, so it stops there.
    const float rr = std::min(r, std::min(hw, hh));
    return box(qx, qy, hw - rr, hh - rr) - rr;
}

}  // namespace

float hash(float x, float y) {
    float       fx = fract(x * 123.34f), fy = fract(y * 456.21f);
    const float d = fx * (fx + 45.32f) + fy * (fy + 45.32f);
    fx += d;
    fy += d;
    return fract(fx * fy);
}

float vn(float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y);
    const float fx = x - ix, fy = y - iy;
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    return mix(mix(hash(ix, iy), hash(ix + 1, iy), ux), mix(hash(ix, iy + 1), hash(ix + 1, iy + 1), ux), uy);
}

// The weights add up to 0.9375, so the middle of the range is near 0.47, the number that callers
// subtract to centre the noise on zero.
float fbm(float x, float y) {
    float sum = 0, amp = 0.5f;
    for (int i = 0; i < 4; ++i) {
        sum += amp * vn(x, y);
        x = 2.03f * x + 17.1f;
        y = 2.03f * y + 9.2f;
        amp *= 0.5f;
    }
    return sum;
}

float distance(const HudShapeParams& s, float x, float y) {
    const float hw = s.uHalf[0], hh = s.uHalf[1], k = s.uBlend;
    float       d = outline(s, x, y);
    if (s.uBow > 0) {
        const float b = s.uBow;
        // The bow spans the edge between its two corners, at least 1 to either side. R belongs to
        // the circle through both ends that rises by b between them: a = 40 and b = 10 give 1700 /
        // 20 = 85.
        const float a = std::max(hw - std::max(s.uCorner[0], s.uCorner[1]), 1.0f);
        const float R = (a * a + b * b) / (2 * b);
        const float cap =
            std::max(std::hypot(x, y - (R - hh - b)) - R, std::max(y + hh - 1, std::fabs(x) - a));
        d = smin(d, cap, k);
    }
    if (s.uSpines[0] > 0) {
        const float sp     = std::max(s.uSpines[1], 4.0f);
        // Both neighbouring cells are tried too, as a leaning spine can leave its own. With a
        // spacing of 10, x = 23 tries the centres 15, 25 and 35.
        const float c      = std::floor(x / sp);
        float       spines = 1e5f;
        for (int j = -1; j <= 1; ++j) {
            const float t  = c + float(j) + 0.5f;
            const float x0 = t * sp;
            if (std::fabs(x0) < hw - sp / 2) {
                // Hashing |t| gives a spine and its mirror image the same length, while sign(x0)
                // leans them opposite ways.
                const float h    = hash(1.7f * std::fabs(t), 3.7f);
                const float L    = s.uSpines[0] * (0.55f + 0.45f * h);
                const float H    = L + 6;
                const float lean = s.uSpines[3] * L * sign(x0) * (0.6f + 0.4f * h);
                const float wx = x - (x0 + lean), wy = y - (-hh - L);
                // Shears the triangle: the tip is moved by the whole lean, but at the base, where
                // wy = H, the shift is gone and the centre is x0 again.
                const float xs = wx + lean * wy / H;
                spines =
                    std::min(spines, triangle(std::fabs(xs), wy, std::max(sp * s.uSpines[2] / 2, 1e-4f), H));
            }
        }
        d = smin(d, spines, k);
    }
    for (int i = 0; i < 4 && float(i) < s.uCutN; ++i) {
        const float rho = s.uCutR[i];
        const float c   = box(std::fabs(x - s.uCut[i][0]), std::fabs(y - s.uCut[i][1]), s.uCut[i][2] - rho,
                              s.uCut[i][3] - rho) -
                        rho;
        // Negating the blend turns a union into a subtraction, a smooth max(d, -c).
        d = -smin(-d, c, k);
    }
    const float n = s.uSegments[0];
    if (n > 1.5f) {
        const float g = 2 * hw / n;
        const float t = (x + hw) / g;
        // Nearest division; 0 and n are left out because they are the box's own ends. With hw =
        // 50, n = 4 and a gap of 4, x = -24 is 1 from the division at -25, so gap = 2 - 1 = 1,
        // which is outside.
        const float i = std::floor(t + 0.5f);
        if (i > 0.5f && i < n - 0.5f) {
            const float gap = s.uSegments[1] / 2 - std::fabs(t - i) * g;
            d               = -smin(-d, -gap, k / 2);
        }
    }
    if (s.uWobble[0] > 0) {
        const float qx = x / std::max(s.uWobble[1], 1.0f) + s.uTime * s.uWobble[2];
        const float qy = y / std::max(s.uWobble[1], 1.0f) - 0.7f * s.uTime * s.uWobble[2];
        // Added last, so the noise moves the edges of cuts and gaps too, by up to about uWobble[0]
        // either way.
        d += 2 * s.uWobble[0] * (fbm(qx, qy) - 0.47f);
    }
    return d;
}

// With a half size of 50 and a margin of 10, u = 0, 0.5 and 1 give x = -60, 0 and 60.
void point(const HudShapeParams& s, float u, float v, float& x, float& y) {
    x = u * (2 * s.uHalf[0] + 2 * s.uMargin) - s.uMargin - s.uHalf[0];
    y = v * (2 * s.uHalf[1] + 2 * s.uMargin) - s.uMargin - s.uHalf[1];
}

Rgba shadow(const HudShapeParams& s, float u, float v) {
    float x = 0, y = 0;
    point(s, u, v, x, y);
    // Reading the distance nearer the light makes the shadow fall away from it.
    const float d     = distance(s, x + s.uLightFrom[0] * s.uShadow[1], y + s.uLightFrom[1] * s.uShadow[1]);
    const float sigma = std::max(s.uShadow[2], s.uPx);
    return {0, 0, 0, clamp01((1 - ss(-sigma, sigma, d)) * s.uShadow[0])};
}

Rgba plain_shape(const HudShapeParams& s, float u, float v) {
    const float hw = s.uHalf[0], hh = s.uHalf[1], px = s.uPx;
    float       x = 0, y = 0;
    point(s, u, v, x, y);
    const float d     = distance(s, x, y);
    const float cov   = clamp01(0.5f - d / px);
    const float depth = std::max(-d, 0.0f);
    const float gx    = distance(s, x + 0.5f, y) - distance(s, x - 0.5f, y);
    const float gy    = distance(s, x, y + 0.5f) - distance(s, x, y - 0.5f);
    const float gl    = std::max(std::hypot(gx, gy), 1e-4f);
    const float nx = gx / gl, ny = gy / gl;
    const float bu = (x + hw) / std::max(2 * hw, 1e-4f), bv = (y + hh) / std::max(2 * hh, 1e-4f);
    const float ndl = nx * s.uLightFrom[0] + ny * s.uLightFrom[1];

    const float t = clamp01((bu - 0.5f) * s.uFillDir[0] + (bv - 0.5f) * s.uFillDir[1] + 0.5f) *
                    std::max(s.uFillN - 1, 1.0f);
    Rgba fill = {s.uFill[0][0], s.uFill[0][1], s.uFill[0][2], s.uFill[0][3]};
    // Each stop takes over during its own unit of t: with three stops and t = 1.5, stop 1 is fully
    // in and stop 2 half in.
    for (int i = 1; i < 4 && float(i) < s.uFillN; ++i) {
        for (int c = 0; c < 4; ++c) {
            fill[size_t(c)] = mix(fill[size_t(c)], s.uFill[i][c], clamp01(t - float(i - 1)));
        }
    }
    float C[3] = {fill[0], fill[1], fill[2]};
    float A    = fill[3];
    float S    = 0;
    if (s.uBevel > 0) {
        S = 1 - ss(0, std::max(s.uBevel, 0.001f), depth);
    }
    const float lit = ndl * S * s.uBevelStrength * s.uRelief[0];
    for (int c = 0; c < 3; ++c) {
        C[c] = C[c] + s.uHighlight[c] * s.uHighlight[3] * std::max(lit, 0.0f) -
               0.8f * C[c] * std::max(-lit, 0.0f);
    }
    if (s.uLine > 0 && s.uStroke[3] > 0) {
        // The stroke lies inside the edge, from d = -uLine to 0: for a width of 4, d = -2 gives
        // -2, and both 0 and -4 give 0.
        const float sigma = std::fabs(d + s.uLine / 2) - s.uLine / 2;
        const float kappa = clamp01(0.5f - sigma / px) * s.uStroke[3];
        for (int c = 0; c < 3; ++c) {
            C[c] = mix(C[c], s.uStroke[c], kappa);
        }
        A = std::max(A, kappa);
    }
    float O[3] = {0, 0, 0};
    float Q    = 0;
    if (s.uEnergy > 0) {
        // The box's place along the outline; a path's is not worked out here.
        float place = y < 0 ? hw + x : 3 * hw + 2 * hh - x;
        // Measured from the (-hw, -hh) corner along the y < 0 side, then x > 0, y > 0 and x < 0,
        // ending at P.
        if (std::fabs(x) - hw > std::fabs(y) - hh) {
            place = x > 0 ? 2 * hw + hh + y : 4 * hw + 3 * hh - y;
        }
        const float P     = 4 * (hw + hh);
        // Whole wave counts let the pulse meet itself where the outline closes. Half sizes of 100
        // and 50 give P = 600, k1 = 9 and k2 = 2.
        const float k1    = std::max(1.0f, std::floor(0.09f * P / (2 * kPi) + 0.5f));
        const float k2    = std::max(1.0f, std::floor(0.023f * P / (2 * kPi) + 0.5f));
        const float pulse = 0.55f + 0.45f * std::sin(2 * kPi * k1 * place / P - 7 * s.uTime) *
                                        std::sin(2 * kPi * k2 * place / P + 2.3f * s.uTime);
        const float e = std::exp(-std::fabs(d) / std::max(s.uEnergyWidth, 0.01f)) * pulse * s.uEnergy;
        for (int c = 0; c < 3; ++c) {
            O[c] = s.uEnergyColor[c] * s.uEnergyColor[3] * e;
            C[c] += O[c];
        }
        Q = std::max(0.0f, e * s.uEnergyColor[3]);
    }
    if (s.uOuterGlow[3] > 0) {
        const float g = std::exp(-std::max(d, 0.0f) / std::max(s.uOuterGlowSize, 0.01f)) * s.uOuterGlow[3];
        for (int c = 0; c < 3; ++c) {
            O[c] += s.uOuterGlow[c] * g;
        }
        Q = std::max(Q, g);
    }
    if (s.uReveal < 0.999f) {
        // rv grows from the centre outwards, roughened by noise, and R is how far the reveal has
        // come. Inside the box rv stays under 1.16, while R - 0.16 is about 1.19 at the cut-off,
        // so the whole box is shown before this step is dropped.
        const float rv = 0.65f * std::hypot(x / std::max(hw, 1e-4f), y / std::max(hh, 1e-4f)) +
                         0.5f * (fbm(0.03f * x + 3, 0.03f * y + 3) - 0.47f);
        const float R     = 1.35f * s.uReveal;
        const float shown = 1 - ss(R - 0.16f, R - 0.1f, rv);
        const float k     = (rv - R + 0.13f) / 0.035f;
        const float edge  = std::exp(-k * k);
        for (int c = 0; c < 3; ++c) {
            const float K = s.uRevealColor[c] * s.uRevealColor[3] * edge;
            C[c] += 1.5f * K;
            O[c] = (O[c] + K * shown) * shown;
        }
        A = A * std::max(shown, edge * s.uRevealColor[3]);
        Q = Q * shown;
    }
    const float alpha = A * cov;
    Rgba        out;
    for (int c = 0; c < 3; ++c) {
        // C still needs its alpha here, while O already carries its strength and takes the part
        // the shape leaves uncovered.
        out[size_t(c)] = clamp01(C[c] * alpha + O[c] * (1 - cov));
    }
    out[3] = clamp01(alpha + clamp01(Q) * (1 - cov));
    return out;
}

Rgba fx(const HudFxParams& f, Rgba c, float u, float v) {
    const float w = f.gFxBox[0], h = f.gFxBox[1], m = f.gFxBox[2];
    const float x = u * (w + 2 * m) - m, y = v * (h + 2 * m) - m;
    auto        span = [&](float dx, float dy, float& lo, float& hi) {
        const float a = 0, b = w * dx, cc = h * dy, e = w * dx + h * dy;
        lo = std::min({a, b, cc, e});
        hi = std::max({a, b, cc, e});
    };
    if (f.gMeter[0] < 1) {
        const float fill   = std::max(f.gMeter[0], 0.0f);
        const int   from   = int(f.gMeter[1] + 0.5f);
        const bool  inside = x >= 0 && y >= 0 && x < w && y < h;
        const bool  in_bar = from == 0   ? x < w * fill
                             : from == 1 ? x >= w * (1 - fill)
                             : from == 2 ? y < h * fill
                                         : y >= h * (1 - fill);
        if (!(inside && in_bar)) {
            c = {0, 0, 0, 0};
        }
    }
    // Added colour and scan both use the alpha from before either, so the first does not
    // strengthen the second.
    const float a0 = c[3];
    if (!(f.gTint[0] == 1 && f.gTint[1] == 1 && f.gTint[2] == 1 && f.gTint[3] == 1)) {
        for (int k = 0; k < 3; ++k) {
            c[size_t(k)] = mix(c[size_t(k)], c[size_t(k)] * f.gTint[k], f.gTint[3]);
        }
    }
    if (f.gAddScan[0] > 0) {
        const float k = std::min(f.gAddScan[0], 1.0f) * f.gAddColor[3] * a0;
        for (int i = 0; i < 3; ++i) {
            c[size_t(i)] += f.gAddColor[i] * k;
        }
        c[3] = clamp01(c[3] + k);
    }
    if (f.gAddScan[1] > -1 && f.gAddScan[2] > 0) {
        const float dx = std::cos(f.gScanShape[0]), dy = std::sin(f.gScanShape[0]);
        float       lo = 0, hi = 0;
        span(dx, dy, lo, hi);
        float strength = 0;
        if (f.gAddScan[3] > 0.5f) {
            const float s = std::max(f.gScanShape[2], 2.0f);
            const float t = (x - w / 2) * dx + (y - h / 2) * dy + std::hypot(w, h) / 2 + s - f.gScanShape[3];
            strength      = (t >= 0 && t - s * std::floor(t / s) < std::max(1.0f, 0.4f * s) ? 1.0f : 0.0f) *
                       f.gScanColor[3];
        } else {
            const float ww    = std::max(f.gScanShape[1], 1.0f);
            // The band starts wholly before the box and ends wholly past it: for a box 100 wide, a
            // band of 20 and angle 0, start runs from -20 to 120.
            const float start = lo - ww + f.gAddScan[1] * ((hi - lo) + 2 * ww);
            const float uu    = (x * dx + y * dy - start) / ww;
            strength          = uu >= 0 && uu <= 1 ? 1 - std::fabs(2 * uu - 1) : 0;
        }
        const float k = strength * a0 * std::min(f.gAddScan[2], 1.0f);
        for (int i = 0; i < 3; ++i) {
            c[size_t(i)] += f.gScanColor[i] * k;
        }
        c[3] = clamp01(c[3] + k);
    }
    if (f.gWipe[0] < 1) {
        const float dx = std::cos(f.gWipe[1]), dy = std::sin(f.gWipe[1]);
        float       lo = 0, hi = 0;
        span(dx, dy, lo, hi);
        const float soft = std::max(f.gWipe[2], 0.01f);
        // Counting the soft width in lets 0 hide the whole box and 1 show all of it.
        const float edge = lo + std::max(f.gWipe[0], 0.0f) * ((hi - lo) + soft);
        const float k    = clamp01((edge - (x * dx + y * dy)) / soft);
        for (float& channel : c) {
            channel *= k;
        }
    }
    for (float& channel : c) {
        channel = clamp01(channel);
    }
    return c;
}

}  // namespace hud_ref
