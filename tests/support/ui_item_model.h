// A C++ model of how the front end's draw items are shown (the shader PSUi and the pipelines' blending): the
// reference the GPU drawing is held to. Each pixel centre takes every item in order: the clip, the turn, the
// rounded shape's coverage (a ring for outlines), gradients, glyph and picture atlases read as the shader
// samples them, glows that only add light.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "port/front/port_ui_gpu.h"

namespace test_support {

// An atlas as the model reads it: w x h texels of bpp bytes, and the rows marked changed.
struct UiModelAtlas {
    int                  w = 0, h = 0, bpp = 0;
    std::vector<uint8_t> pixels;
    int                  first = 0, count = 0;
};

struct UiRgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline UiRgba bilinear(const UiModelAtlas& atlas, float u, float v) {
    const float x = u * atlas.w - 0.5f, y = v * atlas.h - 0.5f;
    const int   x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto        at = [&](int i, int j, int c) {
        i = std::clamp(i, 0, atlas.w - 1);
        j = std::clamp(j, 0, atlas.h - 1);
        return atlas.pixels[(size_t(j) * atlas.w + i) * atlas.bpp + c] / 255.0f;
    };
    float out[4] = {0, 0, 0, 1};
    for (int c = 0; c < atlas.bpp; ++c) {
        out[c] = (1 - fy) * ((1 - fx) * at(x0, y0, c) + fx * at(x0 + 1, y0, c)) +
                 fy * ((1 - fx) * at(x0, y0 + 1, c) + fx * at(x0 + 1, y0 + 1, c));
    }
    return {out[0], out[1], out[2], out[3]};
}

inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}

// The source colour and whether it adds, for one item at pixel centre (px, py); false when not drawn there.
inline bool model_pixel(const PortDrawItem& it, const UiModelAtlas& glyphs, const UiModelAtlas& pictures,
                        float px, float py, UiRgba* out, bool* additive) {
    // The clip is in the target's pixels, before any turn.
    if (px < it.clip[0] || py < it.clip[1] || px >= it.clip[2] || py >= it.clip[3]) {
        return false;
    }
    // A turned item: the pixel turned back about the item's centre of rotation.
    if (it.shape[2] != kUiGlyph && it.shape[2] != kUiPicture && it.uv[0] != 0) {
        const float c = std::cos(it.uv[0]), s = std::sin(it.uv[0]);
        const float dx = px - it.uv[1], dy = py - it.uv[2];
        px = it.uv[1] + c * dx + s * dy;
        py = it.uv[2] - s * dx + c * dy;
    }
    const float lx = px - it.rect[0], ly = py - it.rect[1];
    const float sx = it.rect[2], sy = it.rect[3];
    if (lx < 0 || ly < 0 || lx >= sx || ly >= sy) {
        return false;
    }
    float c[4];
    for (int k = 0; k < 4; ++k) {
        float t = 0;
        if (it.shape[3] == 1) {
            t = std::clamp(ly / std::max(sy, 1.0f), 0.0f, 1.0f);
        } else if (it.shape[3] == 2) {
            t = std::clamp(lx / std::max(sx, 1.0f), 0.0f, 1.0f);
        } else if (it.shape[3] == 3) {
            t = std::fabs(2 * std::clamp(lx / std::max(sx, 1.0f), 0.0f, 1.0f) - 1);
        }
        c[k] = mixf(it.color[k], it.color2[k], t);
    }
    const float r  = std::min({it.shape[0], sx / 2, sy / 2});
    const float qx = std::fabs(lx - sx / 2) - sx / 2 + r, qy = std::fabs(ly - sy / 2) - sy / 2 + r;
    const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    float       a = std::clamp(0.5f - d, 0.0f, 1.0f);
    const float kind = it.shape[2];
    if (kind == kUiBorder) {
        a *= std::clamp(0.5f + d + it.shape[1], 0.0f, 1.0f);
    }
    *additive      = false;
    const float tu = lx / std::max(sx, 1.0f), tv = ly / std::max(sy, 1.0f);
    if (kind == kUiGlyph) {
        const UiRgba g = bilinear(glyphs, mixf(it.uv[0], it.uv[2], tu), mixf(it.uv[1], it.uv[3], tv));
        *out           = {c[0], c[1], c[2], g.r * c[3]};
        return true;
    }
    if (kind == kUiPicture) {
        const UiModelAtlas& p = pictures;
        UiRgba              texel;
        if (it.shape[1] == 1) {
            const float hx = 0.5f / p.w, hy = 0.5f / p.h;
            const int   x = std::min(int(std::floor(mixf(it.uv[0] - hx, it.uv[2] + hx, tu) * p.w)), p.w - 1);
            const int   y = std::min(int(std::floor(mixf(it.uv[1] - hy, it.uv[3] + hy, tv) * p.h)), p.h - 1);
            const uint8_t* t = &p.pixels[(size_t(y) * p.w + x) * 4];
            texel            = {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
        } else {
            texel = bilinear(p, mixf(it.uv[0], it.uv[2], tu), mixf(it.uv[1], it.uv[3], tv));
        }
        *out = {texel.r * c[0], texel.g * c[1], texel.b * c[2], a * texel.a * c[3]};
        return true;
    }
    if (kind == kUiFilled && it.shape[1] != 0) {
        *additive = true;
        *out      = {c[0] * a * c[3], c[1] * a * c[3], c[2] * a * c[3], 0};
        return true;
    }
    *out = {c[0], c[1], c[2], a * c[3]};
    return true;
}

// The items drawn in order over a target cleared to `clear`, blended as the pipelines blend.
inline std::vector<float> ui_model(const std::vector<PortDrawItem>& items, const UiModelAtlas& glyphs,
                                   const UiModelAtlas& pictures, int w, int h, UiRgba clear) {
    std::vector<float> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            UiRgba dst = clear;
            for (const PortDrawItem& it : items) {
                UiRgba src;
                bool   add = false;
                if (!model_pixel(it, glyphs, pictures, x + 0.5f, y + 0.5f, &src, &add)) {
                    continue;
                }
                if (add) {
                    dst = {std::min(dst.r + src.r, 1.0f), std::min(dst.g + src.g, 1.0f),
                           std::min(dst.b + src.b, 1.0f), std::min(dst.a + src.a, 1.0f)};
                } else {
                    const float sa = std::clamp(src.a, 0.0f, 1.0f);
                    dst            = {src.r * sa + dst.r * (1 - sa), src.g * sa + dst.g * (1 - sa),
                                      src.b * sa + dst.b * (1 - sa), sa + dst.a * (1 - sa)};
                }
            }
            float* p = &out[(size_t(y) * w + x) * 4];
            p[0]     = dst.r;
            p[1]     = dst.g;
            p[2]     = dst.b;
            p[3]     = dst.a;
        }
    }
    return out;
}

// The largest difference between the drawn bytes and the model, in 255ths.
inline float worst_against(const std::vector<uint8_t>& got, const std::vector<float>& want, int* at) {
    float worst = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        const float d = std::fabs(got[i] - want[i] * 255.0f);
        if (d > worst) {
            worst = d;
            *at   = int(i);
        }
    }
    return worst;
}

}  // namespace test_support
