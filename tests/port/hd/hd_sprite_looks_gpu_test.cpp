// HD items' looks on lavapipe: the fog of the scene's fog grid (and its grey debug view), the rank test
// against classic drawing recorded after the item, cloaking's threshold, the warp flash's picture and
// distortion's sideways bend of the scene copy, drawn singly and in batches; every texel against the rule
// worked out here on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = plat::gpu;

// The target; at scale 2 the scene under it is 16 x 12 pixels.
constexpr int      kW = 32, kH = 24, kScale = 2;
// Map positions are clamped to pixels 0 to 15 and 0 to 11, so the fog reads between grid points 0
// to 2 each way and the 3 x 3 grid covers every corner it needs.
constexpr uint32_t kFogBase = 12, kFogStride = 5;  // a 3 x 3 grid of 8 x 8-pixel cells, rows 5 bytes apart
// The scene has 8 x 6 rank cells of 2 x 2 pixels, but a plane covers only 40. The last row, cells
// 40 to 47, lies past the end and must hide nothing, whatever is stored there.
constexpr uint32_t kPlane  = 40;                   // bytes of one plane of the marks: 40 rank cells
// The ranks follow three planes of marks, so the number of cells can be worked back from their
// offset: 120 / 3 = 40.
constexpr uint32_t kRankAt = 3 * kPlane;
constexpr uint32_t kWarpAt = 40;  // the warp flash's 6 x 5 picture in the tables, at scene (3, 2)
constexpr int      kWarpW = 6, kWarpH = 5, kWarpX = 3, kWarpY = 2;

struct Rgba {
    float c[4];
};

// What the shaders read, as the CPU rule reads it.
struct Scene {
    // Each picture has the target's size, so the texel for target pixel (x, y) is simply the one
    // at (x, y) in every layer.
    std::vector<uint8_t>       diffuse  = test_support::pattern_bytes(size_t(kW) * kH * 4, 7);
    std::vector<uint8_t>       team     = test_support::pattern_bytes(size_t(kW) * kH * 4, 8);
    std::vector<uint8_t>       copy     = test_support::pattern_bytes(size_t(kW) * kH * 4, 9);
    // Bytes outside the grid hold 99. The true levels end at 31, so a wrong base or stride picks
    // up a value that clamps to the top level and shows as a wrong colour.
    std::vector<uint8_t>       frame    = std::vector<uint8_t>(kFogBase + 3 * kFogStride, 99);
    // The planes in front of the ranks are filled with 0xEE; read as a rank they would be far
    // above the item's and hide it.
    std::vector<uint8_t>       touched  = std::vector<uint8_t>(kRankAt + 2 * 48, 0xEE);
    // The 6 x 5 picture starts at byte 40 and is followed by eight spare bytes.
    std::vector<uint8_t>       tables   = test_support::pattern_bytes(kWarpAt + kWarpW * kWarpH + 8, 10);
    std::vector<uint8_t>       emissive = test_support::pattern_bytes(size_t(kW) * kH * 4, 12);
    std::vector<uint8_t>       normal   = test_support::pattern_bytes(size_t(kW) * kH * 4, 13);
    std::vector<uint8_t>       specular = test_support::pattern_bytes(size_t(kW) * kH * 4, 14);
    std::vector<uint8_t>       ao_depth = test_support::pattern_bytes(size_t(kW) * kH * 4, 15);
    std::array<float, 256 * 4> palette  = {};
    PortHdFogRows              fog      = {};
    // Lights in game pixels of the frame: one over the left half, one of radius 0, one out of reach.
    std::vector<HdLight> lights = {{5, 4, 9, 1.5f, {1.0f, 0.6f, 0.2f}, 0},
                                   {8, 6, 0, 4.0f, {1, 1, 1}, 0},
                                   {60, 40, 10, 2.0f, {0.1f, 0.2f, 1.0f}, 0}};

    Scene() {
        // Alpha in four kinds: transparent, faint, half and whole.
        for (size_t i = 3; i < diffuse.size(); i += 4) {
            // The kinds stand on both sides of the half-alpha tests: 140 / 255 is about 0.55 and
            // counts as whole there, 40 / 255 is about 0.16 and counts as clear. Five of the eight
            // slots are opaque, so most looks show plenty of pixels.
            const uint8_t kinds[8] = {0, 40, 140, 255, 255, 255, 255, 255};
            diffuse[i]             = kinds[diffuse[i] % 8];
        }
        // Neighbouring grid points differ strongly, so a swap of rows and columns or a missing
        // blend between them moves the result well past the tolerance.
        const uint8_t levels[9] = {0, 31, 7, 16, 3, 28, 12, 22, 9};
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 3; ++c) {
                frame[kFogBase + r * kFogStride + c] = levels[r * 3 + c];
            }
        }
        // Ranks run from 0 to 10 in a scattered order. The item's rank is 5, so cell 1 with rank 7
        // hides it and cell 2 with 14 % 11 = 3 does not. Each rank is stored in two bytes, the low
        // one first.
        for (uint32_t cell = 0; cell < 48; ++cell) {
            const uint16_t rank             = uint16_t((cell * 7) % 11);
            touched[kRankAt + 2 * cell]     = uint8_t(rank);
            touched[kRankAt + 2 * cell + 1] = uint8_t(rank >> 8);
        }
        // Three colour bytes an entry are spread into four floats, the layout the shader's palette
        // has.
        const std::vector<uint8_t> colours = test_support::pattern_bytes(256 * 3, 11);
        for (size_t i = 0; i < 256; ++i) {
            for (size_t k = 0; k < 3; ++k) {
                palette[i * 4 + k] = colours[i * 3 + k] / 255.0f;
            }
            palette[i * 4 + 3] = 1;
        }
        // Every level gets its own matrix: the diagonal falls from 1 to 0.225 while small
        // off-diagonal terms change with row, column and level. A transposed matrix or a wrong
        // level therefore gives another colour. The fourth float of each row stays 0.
        for (int level = 0; level < 32; ++level) {
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    fog[size_t(level * 3 + r) * 4 + size_t(c)] =
                        r == c ? 1.0f - level / 40.0f : 0.03f * float((r + 2 * c + level) % 4);
                }
            }
        }
    }

    // Has no bounds check: x and y must lie inside the target, so callers that move a coordinate
    // clamp it first.
    Rgba texel(const std::vector<uint8_t>& px, int x, int y) const {
        Rgba t;
        for (int k = 0; k < 4; ++k) {
            t.c[k] = px[(size_t(y) * kW + size_t(x)) * 4 + size_t(k)] / 255.0f;
        }
        return t;
    }
};

// The Rec. 709 weights; they sum to 1, so white gives 1.
float luminance(const float* rgb) {
    return 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
}

// Reads the item's 32-entry curve at the colour's luminance, blending between neighbours.
// Luminance 0.5 lands at 15.5, midway between entries 15 and 16. The index stops at 30 so that b +
// 1 stays in the curve; luminance 1 then gives entry 31 through a fraction of 1.
float bright_at(const PortHdSpriteParams& p, const float* rgb) {
    const float y = std::clamp(luminance(rgb), 0.0f, 1.0f) * 31.0f;
    const int   b = std::min(int(std::floor(y)), 30);
    return p.bright[b] + (p.bright[b + 1] - p.bright[b]) * (y - float(b));
}

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Needs a vector of non-zero length. The lighting code meets this because each vector it passes
// has a z above 0 as long as the light scale is positive.
Vec3 normalized(Vec3 a) {
    const float l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
// The highlight comes from the half vector between light and eye, raised to the 16th power. A
// surface turned away from the light has a diffuse term of 0 and gets no highlight, even where the
// half vector alone would give one.
float specular_of(Vec3 n, Vec3 l, Vec3 eye, float diffuse) {
    return diffuse > 0 ? std::pow(std::clamp(dot(n, normalized(l + eye)), 0.0f, 1.0f), 16.0f) : 0.0f;
}

// The lit colour at target pixel (x, y): the key light and the frame's lights over the art's normal,
// specular, ambient occlusion and depth, and the emissive glow.
void lit_colour(const Scene& s, const PortHdSpriteParams& p, int x, int y, const float rgb[3], float sum[3]) {
    // The normal's x is in the red channel and its y in alpha, both moved from 0..1 to -1..1; z is
    // not stored and is rebuilt below.
    const Rgba nt = s.texel(s.normal, x, y);
    float      nx = nt.c[0] * 2 - 1, ny = nt.c[3] * 2 - 1;
    // A mirrored item shows its art flipped, so a bump that faced left now faces right and x
    // changes sign.
    if (p.mirror > 0.5f) {
        nx = -nx;
    }
    // The pattern bytes can give nx and ny whose squares sum to more than 1. The floor of 0.1
    // keeps the square root real and the normal pointing out of the picture.
    const Vec3  n  = normalized({nx, ny, std::sqrt(std::max(1 - nx * nx - ny * ny, 0.1f))});
    const Rgba  sp = s.texel(s.specular, x, y);
    const Rgba  ad = s.texel(s.ao_depth, x, y);
    // One texture serves two uses: green is the ambient occlusion, alpha is the depth used for the
    // pixel's height further down.
    const float ao = ad.c[1];
    // The eye's place in target pixels with y pointing up: half the width, a quarter of the
    // height, and well above the picture.
    const Vec3  v  = {p.lit_target[0] * 0.5f, p.lit_target[1] * 0.25f, 500 * p.light_scale};
    // The key light is a fixed direction, the same for each pixel, and its highlight uses the
    // eye's direction from the origin. The frame's lights have places, so theirs are worked out
    // from the pixel.
    const Vec3  l0 = normalized({200, 50, 500});
    const float d0 = std::clamp(dot(n, l0), 0.0f, 1.0f);
    const float s0 = specular_of(n, l0, normalized(v), d0);
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    // Target rows count downwards but the lighting has y pointing up, hence the flip by the
    // target's height. Depth lifts the pixel by at most 75 units at light scale 1.
    const Vec3  at = {px, p.lit_target[1] - py, ad.c[3] * 75 * p.light_scale};
    for (int k = 0; k < 3; ++k) {
        sum[k] = (rgb[k] * d0 + sp.c[k] * s0) * ao;
    }
    for (uint32_t i = 0; i < p.light_count && i < s.lights.size(); ++i) {
        const HdLight& light = s.lights[i];
        // Lights are stored in game pixels and scaled to the target: at scale 2 the first one, at
        // (5, 4) with radius 9, lands at (10, 8) with radius 18.
        const float    cx = light.x * p.light_scale, cy = light.y * p.light_scale;
        const float    r = light.radius * p.light_scale;
        const float    d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
        // The radius test drops the light of radius 0 before the division by r. The third light,
        // at (120, 80) with radius 20 at scale 2, reaches no pixel of the 32 x 24 target.
        if (r > 0 && d < r) {
            const Vec3  l  = normalized(Vec3{cx, p.lit_target[1] - cy, 125 * p.light_scale} - at);
            const float dk = std::clamp(dot(n, l), 0.0f, 1.0f);
            const float sk = specular_of(n, l, normalized(v - at), dk);
            // The strength falls off in a straight line, from full at the centre to 0 at the
            // radius; halfway out it is 0.5.
            const float w  = ao * light.intensity * p.light_strength * (r - d) / r;
            for (int k = 0; k < 3; ++k) {
                // The light's colour tints the diffuse part only; the highlight keeps the colour
                // of the specular map.
                sum[k] += (rgb[k] * dk * light.color[k] + sp.c[k] * sk) * w;
            }
        }
    }
    // The glow is added after occlusion and falloff and is scaled by neither. The sum may pass 1
    // here; expected() clamps it after mixing it with the unlit colour.
    if (p.emissive_on > 0.5f) {
        const Rgba e = s.texel(s.emissive, x, y);
        for (int k = 0; k < 3; ++k) {
            sum[k] += e.c[k];
        }
    }
}

// The texel the rule gives at target pixel (x, y) for an item whose quad covers the whole target one art
// texel a pixel; `unsure` when the pixel lies on an edge of a test that float rounding may flip.
Rgba expected(const Scene& s, const PortHdSpriteParams& p, int x, int y, bool* unsure) {
    *unsure        = false;
    // Pixel centres, as the rasterizer gives them. The map position follows from the view: in the
    // zoomed looks column 0 is at 3 + 0.5 / 2 x 0.75 = 3.1875 game pixels.
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float mx = p.map_at[0] + px / p.fog_scale * p.map_at[2];
    const float my = p.map_at[1] + py / p.fog_scale * p.map_at[2];
    const Rgba  none{{0, 0, 0, 0}};
    // The rank test comes first because a hidden pixel is empty in each mode, shadows and
    // distortions included. An offset or width of 0 turns it off.
    if (p.rank_at != 0 && p.rank_layer_width != 0) {
        const float step = float(std::max(p.rank_step, 1u));
        const float cx = std::floor(mx / step), cy = std::floor(my / step);
        if (cx >= 0 && cy >= 0 && cx < float(p.rank_layer_width)) {
            const uint32_t index = uint32_t(cy) * p.rank_layer_width + uint32_t(cx);
            // Cells past the end of a plane have no rank, and the item stays visible there. With
            // an offset of 120 the limit is 40, so the sixth row of cells is never tested.
            if (index < p.rank_at / 3) {
                const uint32_t at   = p.rank_at + 2 * index;
                const uint32_t rank = s.touched[at] | uint32_t(s.touched[at + 1]) << 8;
                // Strictly greater: drawing with the item's own rank does not hide it, only what
                // was recorded later does.
                if (rank > uint32_t(std::floor(p.rank + 0.5f))) {
                    return none;
                }
            }
        }
    }
    const Rgba d      = s.texel(s.diffuse, x, y);
    float      rgb[3] = {d.c[0], d.c[1], d.c[2]};
    float      alpha  = d.c[3];
    // The mode is the item's kind carried as a float: 0 sprite, 1 shadow, 2 translucent, 3
    // distortion, 4 cloaking, 5 warp flash. It is rounded before it is compared.
    const int  mode   = int(p.mode + 0.5f);
    // A shadow is black at half the art's alpha. It returns before lighting and fog, so a fogged
    // shadow looks the same as an unfogged one.
    if (mode == 1) {
        return {{0, 0, 0, 0.5f * alpha}};
    }
    if (mode == 3) {
        if (alpha <= 0) {
            return none;
        }
        // The art's brightness becomes a sideways shift in game pixels, scaled to the target and
        // reversed when mirrored. A curve value of 3.4 at scale 2 reads the copy 6.8 pixels to the
        // right, or to the left in a mirrored item.
        const float offset = bright_at(p, rgb) * p.fog_scale * (p.mirror > 0.5f ? -1.0f : 1.0f);
        const float to     = px + offset;
        *unsure            = std::abs(to - std::round(to)) < 1e-3f;
        // A shift past the edge reads the edge column. The row is left alone, as the bend is only
        // sideways.
        const int  sx      = std::clamp(int(std::floor(to)), 0, kW - 1);
        const Rgba c       = s.texel(s.copy, sx, y);
        return {{c.c[0] * alpha, c.c[1] * alpha, c.c[2] * alpha, alpha}};
    }
    // Cloaking shows only texels whose curve value is above the threshold. Those that pass go on
    // through team colour, remap, light and fog like a sprite.
    if (mode == 4) {
        const float b = bright_at(p, rgb);
        *unsure       = std::abs(b - p.threshold) < 1e-3f;
        if (!(alpha > 0 && b > p.threshold)) {
            return none;
        }
    }
    if (mode == 5) {
        // The picture is looked up by map position and not by the art's texels; the art gives only
        // the shape. Positions outside the picture take its nearest edge.
        int cx = std::clamp(int(std::floor(mx)) - p.warp_x, 0, int(p.warp_width) - 1);
        int cy = std::clamp(int(std::floor(my)) - p.warp_y, 0, int(p.warp_height) - 1);
        // The column is flipped inside the picture after the clamp: map pixel 5 is column 5 - 3 =
        // 2, and mirrored 6 - 1 - 2 = 3.
        if (p.mirror > 0.5f) {
            cx = int(p.warp_width) - 1 - cx;
        }
        const uint8_t index = s.tables[p.warp_table + uint32_t(cy) * p.warp_width + uint32_t(cx)];
        for (int k = 0; k < 3; ++k) {
            rgb[k] = s.palette[size_t(index) * 4 + size_t(k)];
        }
        // The flash has hard edges: art alpha of one half or more counts as whole, less as clear.
        alpha = alpha >= 0.5f ? 1.0f : 0.0f;
    }
    // The team colour and the remap belong to sprites and cloaking. Translucent items take the
    // effect values at the end instead, and the warp flash already has its colour from the
    // palette.
    if (mode == 0 || mode == 4) {
        if (p.has_team > 0.5f) {
            const float mask = s.texel(s.team, x, y).c[0];
            for (int k = 0; k < 3; ++k) {
                // Blends from the colour to the colour times the team colour by the mask's red
                // channel. It comes before the remap, so the remap changes the team colour too.
                rgb[k] = rgb[k] + (rgb[k] * p.team_colour[k] - rgb[k]) * mask;
            }
        }
        float out[3];
        for (int r = 0; r < 3; ++r) {
            // Each output channel reads all three inputs, so the results go into a separate array
            // and are copied back once the loop is done.
            out[r] = std::clamp(p.remap[r][0] * rgb[0] + p.remap[r][1] * rgb[1] + p.remap[r][2] * rgb[2],
                                0.0f, 1.0f);
        }
        std::copy(out, out + 3, rgb);
    }
    // Light comes before the fog, so fog darkens the lit colour. `lit` mixes the two: at 0.6 the
    // result is 40 percent unlit and 60 percent lit.
    if (p.lit > 0 && alpha > 0) {
        const float lit[3] = {rgb[0], rgb[1], rgb[2]};
        float       sum[3];
        lit_colour(s, p, x, y, lit, sum);
        for (int k = 0; k < 3; ++k) {
            rgb[k] = std::clamp(rgb[k] + (sum[k] - rgb[k]) * p.lit, 0.0f, 1.0f);
        }
    }
    if (p.fog_on > 0.5f) {
        // Grid points lie 8 game pixels apart. Taking off 0.5 puts the first pixel's centre on the
        // first point; the clamp holds the position inside the map. Target column 9 at scale 2
        // without zoom is 4.75, so gx = 4.25 / 8, about 0.53.
        const float    gx = std::clamp(mx - 0.5f, 0.0f, float(p.map_width) - 1) / 8;
        const float    gy = std::clamp(my - 0.5f, 0.0f, float(p.map_rows) - 1) / 8;
        const float    x0 = std::floor(gx), y0 = std::floor(gy);
        // The grid point above and to the left. The other three corners are one byte and one
        // stride further on.
        const uint32_t at  = p.fog_base + uint32_t(y0) * p.fog_stride + uint32_t(x0);
        auto           b   = [&](uint32_t i) { return float(s.frame[i]); };
        const float    top = b(at) + (b(at + 1) - b(at)) * (gx - x0);
        const float    low =
            b(at + p.fog_stride) + (b(at + p.fog_stride + 1) - b(at + p.fog_stride)) * (gx - x0);
        const float f  = std::clamp(top + (low - top) * (gy - y0), 0.0f, 31.0f);
        // Stops at 30 so that the level above exists. Level 31 is then reached with a fraction of
        // 1.
        const int   lv = std::min(int(std::floor(f)), 30);
        float       m[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const float lo = s.fog[size_t(lv * 3 + r) * 4 + size_t(c)];
                const float hi = s.fog[size_t((lv + 1) * 3 + r) * 4 + size_t(c)];
                // The matrices are blended, not only the levels: a level of 7.25 takes three
                // quarters of matrix 7 and one quarter of matrix 8.
                m[r][c]        = lo + (hi - lo) * (f - float(lv));
            }
        }
        // The debug view shows what the fog makes of white: each row's sum is a channel of fogged
        // white, and their mean is the grey. The item's own colour has no part in it, and its
        // alpha becomes on or off.
        if (p.fog_on > 1.5f) {
            float v = 0;
            for (int r = 0; r < 3; ++r) {
                v += std::clamp(m[r][0] + m[r][1] + m[r][2], 0.0f, 1.0f) / 3;
            }
            const float on = alpha >= 0.5f ? 1.0f : 0.0f;
            return {{v * on, v * on, v * on, on}};
        }
        float out[3];
        for (int r = 0; r < 3; ++r) {
            out[r] = std::clamp(m[r][0] * rgb[0] + m[r][1] * rgb[1] + m[r][2] * rgb[2], 0.0f, 1.0f);
        }
        std::copy(out, out + 3, rgb);
    }
    if (mode == 2) {
        // effect[3] is the share of the background that stays. With the values set in params_of()
        // an opaque texel gets alpha 1 - 0.4 = 0.6, so premultiplied blending keeps 0.4 of what
        // lies under it.
        return {{p.effect[0] * rgb[0] * alpha, p.effect[1] * rgb[1] * alpha, p.effect[2] * rgb[2] * alpha,
                 alpha * (1 - p.effect[3])}};
    }
    return {{rgb[0] * alpha, rgb[1] * alpha, rgb[2] * alpha, alpha}};
}

// One look to draw: the item's kind and which of the frame's inputs it meets.
struct Look {
    const char* what;
    int         mode;
    bool        fogged;
    bool        debug;   // `hd.debug`: the fog as grey
    bool        ranked;  // the marks give ranks
    bool        mirror;
    bool        zoomed;
    bool        buffers;  // the GPU scene gave its buffers
};

// Keeps the device, the pictures and the art that the tests share. Textures and buffers made
// through the helpers are listed here and released in TearDown(), so a test can stop at a failed
// assertion without releasing them itself.
class GpuHdSpriteLooks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kit.get(), nullptr);
        dev = kit.get();
    }
    // Runs before the fixture's members are destroyed, while `kit` still holds the device that the
    // handles belong to.
    void TearDown() override {
        for (gpu::Buffer* b : buffers) {
            gpu::release_buffer(dev, b);
        }
        for (gpu::Texture* t : textures) {
            gpu::release_texture(dev, t);
        }
    }

    // Makes a target-sized texture that can be both drawn to and sampled, so the same helper
    // serves for targets and for art layers. The fixture owns the result.
    gpu::Texture* texture(const std::vector<uint8_t>& px) {
        gpu::Texture* t = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm,
                                              gpu::kTextureSampler | gpu::kTextureColorTarget, kW, kH);
        EXPECT_NE(t, nullptr);
        kit.upload(t, px);
        textures.push_back(t);
        return t;
    }

    gpu::Buffer* storage(const std::vector<uint8_t>& bytes) {
        gpu::Buffer* b = test_support::storage_buffer(dev, bytes);
        EXPECT_NE(b, nullptr);
        buffers.push_back(b);
        return b;
    }

    // The frame's view and the item's parameters for a look, made by the renderer's own rule.
    PortHdSpriteParams params_of(const Look& look, PortHdView* view) {
        // Fills the view in place and leaves lighting, light strength and light count as the
        // caller set them. Tests with light must therefore set those three before this call.
        view->scale      = kScale;
        view->target_w   = kW;
        view->target_h   = kH;
        view->zoomed     = look.zoomed;
        view->view_x     = look.zoomed ? 3 : 0;
        view->view_y     = look.zoomed ? 2 : 0;
        view->zoom       = look.zoomed ? 0.75 : 1;
        view->fog_on     = true;
        view->fog_debug  = look.debug;
        view->fog_base   = kFogBase;
        view->fog_stride = kFogStride;
        view->map_width  = kW / kScale;
        view->map_rows   = kH / kScale;
        view->rank_at    = look.ranked ? kRankAt : 0;
        // Eight cells of two game pixels span the 16-pixel scene. The shader divides the map
        // position by the step before it looks up a rank.
        view->rank_width = 8;
        view->rank_step  = 2;
        PortHdItem item;
        item.art             = &art;
        item.kind            = look.mode;
        item.mirrored        = look.mirror;
        item.fogged          = look.fogged;
        item.rank            = 5;
        item.table           = int32_t(kWarpAt);
        item.warp_x          = kWarpX;
        item.warp_y          = kWarpY;
        item.warp_width      = kWarpW;
        item.warp_height     = kWarpH;
        // No palette and no tables are passed, so no colour fit is made; the values that would
        // come from one are written over the result below.
        PortHdSpriteParams p = hd_item_sprite_params(item, *view, nullptr);
        // The values the colour fits would give, set by hand: a team colour, a remap that tints, a blend.
        p.has_team       = look.mode == 0 || look.mode == 4 ? 1.0f : 0.0f;
        p.team_colour[0] = 0.2f;
        p.team_colour[1] = 0.9f;
        p.team_colour[2] = 0.5f;
        p.remap[0][1]    = 0.15f;
        p.remap[2][2]    = 0.8f;
        p.effect[0]      = 0.6f;
        p.effect[1]      = 0.9f;
        p.effect[2]      = 0.3f;
        p.effect[3]      = 0.4f;
        // For distortion the curve runs from -4 to about 7.5 game pixels, so the bend goes both
        // ways. For other modes it runs from -5 to 10.5 and passes the threshold of 1.25 between
        // entries 12 and 13, at a luminance near 0.4, so cloaking shows some texels and hides
        // others.
        for (int i = 0; i < 32; ++i) {
            p.bright[i] = look.mode == 3 ? float(i) * 0.37f - 4.0f : float(i - 10) * 0.5f;
        }
        p.threshold = 1.25f;
        return p;
    }

    PortHdSpriteScene scene_of(const Look& look, const PortHdView& view) {
        PortHdSpriteScene scene;
        // Without the buffers the scene keeps only fog matrices, palette and view, which is the
        // state of a frame whose GPU scene gave nothing to read.
        if (look.buffers) {
            scene.frame   = storage(s.frame);
            scene.touched = storage(s.touched);
            scene.tables  = storage(s.tables);
        }
        scene.fog     = s.fog;
        scene.palette = s.palette;
        scene.view    = view;
        return scene;
    }

    // Compares the drawn target with the rule's texels; answers the number of pixels the item showed.
    int compare(const std::vector<uint8_t>& got, const PortHdSpriteParams& p, const char* what) {
        // A failed EXPECT does not stop the function, so the loop tests the size again and never
        // reads from a short download.
        EXPECT_EQ(got.size(), size_t(kW) * kH * 4) << what;
        int shown = 0;
        for (int y = 0; y < kH && got.size() == size_t(kW) * kH * 4; ++y) {
            for (int x = 0; x < kW; ++x) {
                bool       unsure = false;
                const Rgba want   = expected(s, p, x, y, &unsure);
                if (unsure) {
                    // Where the rule stands on an edge the shader may round to either side, so the
                    // pixel is neither compared nor counted.
                    continue;
                }
                // Counted from the rule's alpha, not from the drawn picture. Callers use the
                // number to make sure that the look had something to show.
                shown += want.c[3] > 0;
                for (int k = 0; k < 4; ++k) {
                    const int wanted = int(std::lround(want.c[k] * 255.0f));
                    const int drawn  = got[(size_t(y) * kW + size_t(x)) * 4 + size_t(k)];
                    EXPECT_LE(std::abs(drawn - wanted), 2)
                        << what << ": pixel (" << x << ", " << y << ") channel " << k;
                    if (std::abs(drawn - wanted) > 2) {
                        // Stops at the first wrong channel, so a broken shader gives one message
                        // and not thousands. The count is then incomplete.
                        return shown;
                    }
                }
            }
        }
        return shown;
    }

    std::vector<uint8_t> draw_single(PortHdSpritePass& pass, const PortHdSpriteScene& scene,
                                     const PortHdSpriteParams& p) {
        // Covers the whole target with the whole texture, one texel a pixel. expected() relies on
        // this; mirrored looks are told apart by the parameters alone, as the quad itself is not
        // flipped.
        PortHdQuadParams quad{};
        quad.dst[2] = kW;
        quad.dst[3] = kH;
        quad.uv[2] = quad.uv[3] = 1;
        quad.target_size[0]     = kW;
        quad.target_size[1]     = kH;
        gpu::Texture* target    = texture(std::vector<uint8_t>(size_t(kW) * kH * 4, 0));
        gpu::Texture* diffuse   = texture(s.diffuse);
        // A distortion reads the scene copy from the slot that holds the team mask for other
        // items.
        gpu::Texture* second    = texture(p.mode == 3.0f ? s.copy : s.team);
        PortHdDraw    d;
        d.diffuse = diffuse;
        d.team    = second;
        d.quad    = quad;
        d.params  = p;
        // The four light maps are made only for lit draws; unlit ones leave their slots at the
        // draw's defaults.
        if (p.lit > 0) {
            d.emissive = texture(s.emissive);
            d.normal   = texture(s.normal);
            d.specular = texture(s.specular);
            d.ao_depth = texture(s.ao_depth);
        }
        PortHdSpriteScene   lit_scene = scene;
        gpu::CommandBuffer* cb        = gpu::acquire_command_buffer(dev);
        // The lights go into the command buffer before the render pass opens. The buffer they land
        // in is asked for after the upload and put into a copy of the scene, since the caller's
        // scene is const.
        if (p.light_count > 0) {
            EXPECT_EQ(pass.upload_lights(cb, s.lights), uint32_t(s.lights.size()));
            lit_scene.lights = pass.light_buffer();
        }
        // The pass takes fog, palette and buffers from the scene set last, so this has to come
        // before draw().
        pass.set_scene(lit_scene);
        gpu::ColorTargetInfo color;
        color.texture           = target;
        color.load_op           = gpu::LoadOp::kClear;
        gpu::RenderPass* render = gpu::begin_render_pass(cb, color);
        pass.draw(cb, render, d);
        gpu::end_render_pass(render);
        kit.finish(cb);
        return kit.download(target);
    }

    test_support::GpuDevice    kit;
    gpu::Device*               dev = nullptr;
    std::vector<gpu::Buffer*>  buffers;
    std::vector<gpu::Texture*> textures;
    Scene                      s;
    PortHdAnim                 art;
};

TEST_F(GpuHdSpriteLooks, SingleDrawsGiveTheRulesTexels) {
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);
    const Look looks[] = {
        {"a fogged sprite", 0, true, false, false, false, false, true},
        {"a fogged sprite in a zoomed view", 0, true, false, true, false, true, true},
        {"the fog's grey debug view", 0, true, true, false, false, false, true},
        {"a sprite under later classic drawing", 0, false, false, true, false, false, true},
        {"a fogged translucent sprite under later drawing", 2, true, false, true, false, false, true},
        {"a shadow under later drawing", 1, true, false, true, false, false, true},
        {"cloaking past its threshold", 4, true, false, false, false, false, true},
        {"the warp flash's picture, fogged", 5, true, false, false, false, false, true},
        {"the warp flash's picture mirrored", 5, false, false, true, true, false, true},
        {"a distortion bends the scene copy", 3, false, false, false, false, false, true},
        {"a mirrored distortion bends the other way", 3, false, false, false, true, false, true},
        {"without the scene's buffers a fogged sprite has no fog", 0, true, false, true, false, false, false},
    };
    for (const Look& look : looks) {
        PortHdView               view;
        const PortHdSpriteParams p     = params_of(look, &view);
        const PortHdSpriteScene  scene = scene_of(look, view);
        PortHdSpriteParams       rule  = p;
        // The parameters still ask for fog and ranks, but the pass has nothing to read them from.
        // The rule is told to leave both out; the drawn item must do the same.
        if (!look.buffers) {
            rule.fog_on  = 0;
            rule.rank_at = 0;
        }
        EXPECT_EQ(p.fog_on, look.fogged ? (look.debug ? 2.0f : 1.0f) : 0.0f) << look.what;
        const int shown = compare(draw_single(pass, scene, p), rule, look.what);
        // The two bounds keep the comparison meaningful: an item hidden everywhere, or one that
        // fills all 768 pixels, would not test alpha, ranks or thresholds.
        EXPECT_GT(shown, 50) << look.what << ": the item shows";
        EXPECT_LT(shown, kW * kH) << look.what << ": and not everywhere";
    }
}

TEST_F(GpuHdSpriteLooks, TheRankTestAndTheFogChangeWhatIsDrawn) {
    // The rule above could agree with the shader by both ignoring a look: each look must change pixels.
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);
    const struct {
        const char* what;
        Look        with, without;
    } pairs[] = {
        {"ranks",
         {"", 0, false, false, true, false, false, true},
         {"", 0, false, false, false, false, false, true}},
        {"fog",
         {"", 0, true, false, false, false, false, true},
         {"", 0, false, false, false, false, false, true}},
        {"mirrored warp",
         {"", 5, false, false, false, true, false, true},
         {"", 5, false, false, false, false, false, true}},
    };
    // The looks of a pair differ in one flag only, so changed pixels can come from nothing else.
    for (const auto& pair : pairs) {
        PortHdView                 v1, v2;
        const PortHdSpriteParams   p1     = params_of(pair.with, &v1);
        const PortHdSpriteParams   p2     = params_of(pair.without, &v2);
        const std::vector<uint8_t> a      = draw_single(pass, scene_of(pair.with, v1), p1);
        const std::vector<uint8_t> b      = draw_single(pass, scene_of(pair.without, v2), p2);
        int                        differ = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            // Compares whole pixels of four bytes, so one that changes in several channels counts
            // once.
            differ += std::memcmp(&a[i], &b[i], 4) != 0;
        }
        EXPECT_GT(differ, 40) << pair.what;
    }
}

TEST_F(GpuHdSpriteLooks, AWarpFlashWithoutTheScenesTablesIsNotDrawn) {
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);
    const Look                 look = {"", 5, false, false, false, false, false, false};
    PortHdView                 view;
    const PortHdSpriteParams   p   = params_of(look, &view);
    const std::vector<uint8_t> got = draw_single(pass, scene_of(look, view), p);
    // The flash takes its colour from the tables, so without them the cleared target must stay 0
    // in every byte, alpha included.
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), std::ptrdiff_t(got.size()));
}

// Batches are tested with sprites, shadows and translucent items, against the same rule as single
// draws.
TEST_F(GpuHdSpriteLooks, BatchedDrawsGiveTheRulesTexels) {
    PortHdBatchPass batch(dev);
    ASSERT_TRUE(batch.ready()) << gpu::last_error(dev);
    const Look looks[] = {
        {"a fogged sprite", 0, true, false, true, false, true, true},
        {"the fog's grey debug view", 0, true, true, false, false, false, true},
        {"a fogged translucent sprite under later drawing", 2, true, false, true, false, false, true},
        {"a shadow under later drawing", 1, false, false, true, false, false, true},
        {"without the scene's buffers a fogged sprite has no fog", 0, true, false, true, false, false, false},
    };
    for (const Look& look : looks) {
        PortHdView               view;
        const PortHdSpriteParams p    = params_of(look, &view);
        PortHdSpriteParams       rule = p;
        if (!look.buffers) {
            rule.fog_on  = 0;
            rule.rank_at = 0;
        }
        // Here the quad carries no target size; it is passed to draw() instead.
        PortHdQuadParams quad{};
        quad.dst[2] = kW;
        quad.dst[3] = kH;
        quad.uv[2] = quad.uv[3] = 1;
        batch.set_scene(scene_of(look, view));
        gpu::Texture*       target  = texture(std::vector<uint8_t>(size_t(kW) * kH * 4, 0));
        gpu::Texture*       diffuse = texture(s.diffuse);
        gpu::Texture*       team    = texture(s.team);
        gpu::CommandBuffer* cb      = gpu::acquire_command_buffer(dev);
        // The records are uploaded before the render pass begins, and draw() then asks for one
        // record from index 0.
        ASSERT_TRUE(batch.upload(cb, {hd_sprite_record(quad, p, 0)}));
        gpu::ColorTargetInfo color;
        color.texture           = target;
        color.load_op           = gpu::LoadOp::kClear;
        gpu::RenderPass* render = gpu::begin_render_pass(cb, color);
        batch.draw(cb, render, 0, 1, {{diffuse, team}}, kW, kH);
        gpu::end_render_pass(render);
        kit.finish(cb);
        const int shown = compare(kit.download(target), rule, look.what);
        EXPECT_GT(shown, 50) << look.what;
    }
}

TEST_F(GpuHdSpriteLooks, LitSpritesTakeTheKeyLightTheFramesLightsAndTheirGlow) {
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);
    // Only the kinds are set, because they decide whether an item can be lit. The pixels come from
    // the Scene's pictures in draw_single().
    art.layers[kHdLayerNormal].kind  = kHdTextureBc3;
    art.layers[kHdLayerAoDepth].kind = kHdTextureBc3;
    const struct {
        const char* what;
        int         mode;
        float       lighting;
        bool        emissive, mirror, lights, fogged;
    } cases[] = {
        {"the key light alone", 0, 1.0f, false, false, false, false},
        {"the frame's lights and the glow", 0, 1.0f, true, false, true, false},
        {"a mirrored normal map", 0, 1.0f, false, true, true, false},
        {"part lighting, then the fog", 0, 0.6f, true, false, true, true},
        {"cloaking lit", 4, 1.0f, false, false, true, false},
    };
    for (const auto& c : cases) {
        art.layers[kHdLayerEmissive].kind = c.emissive ? kHdTextureBc1 : kHdTextureNone;
        const Look look                   = {c.what, c.mode, c.fogged, false, false, c.mirror, false, true};
        PortHdView view;
        // These three are set before params_of(), which reads them and does not overwrite them. A
        // light count of 0 leaves the key light alone.
        view.lighting              = c.lighting;
        view.light_strength        = 0.7f;
        view.light_count           = c.lights ? uint32_t(s.lights.size()) : 0;
        const PortHdSpriteParams p = params_of(look, &view);
        EXPECT_EQ(p.lit, c.lighting) << c.what;
        EXPECT_EQ(p.emissive_on, c.emissive ? 1.0f : 0.0f) << c.what;
        const int shown = compare(draw_single(pass, scene_of(look, view), p), p, c.what);
        EXPECT_GT(shown, 50) << c.what;
    }
    // The same sprite unlit differs: the rule cannot agree with the shader by both leaving the light out.
    const Look look = {"", 0, false, false, false, false, false, true};
    // Both views are the same but for lighting and lights; the flat one keeps the view's defaults,
    // which mean no light.
    PortHdView lit_view, flat_view;
    lit_view.lighting                 = 1;
    lit_view.light_count              = uint32_t(s.lights.size());
    const PortHdSpriteParams   lit_p  = params_of(look, &lit_view);
    const PortHdSpriteParams   flat_p = params_of(look, &flat_view);
    const std::vector<uint8_t> lit    = draw_single(pass, scene_of(look, lit_view), lit_p);
    const std::vector<uint8_t> flat   = draw_single(pass, scene_of(look, flat_view), flat_p);
    int                        differ = 0;
    for (size_t i = 0; i < lit.size(); i += 4) {
        differ += std::memcmp(&lit[i], &flat[i], 4) != 0;
    }
    // More than 300 of the 768 pixels must change. The key light reaches the whole item, so a
    // light that touched only a corner would not be enough.
    EXPECT_GT(differ, 300);
}

TEST(HdLightRecords, AZoomedViewPlacesAndSizesTheFramesLightsByItsZoom) {
    // More lights than the limit, with places that follow from the index, so a record can be
    // checked by its number.
    std::vector<HdLight> lights(600);
    for (size_t i = 0; i < lights.size(); ++i) {
        lights[i].x      = float(i);
        lights[i].y      = 2.0f * float(i);
        lights[i].radius = 8;
    }
    PortHdView view;
    EXPECT_EQ(hd_frame_light_records(lights.data(), int32_t(lights.size()), view).size(), 512u)
        << "at most 512 lights";
    // A negative count gives an empty list and reads nothing from the pointer.
    EXPECT_TRUE(hd_frame_light_records(lights.data(), -1, view).empty());
    view.zoomed                       = true;
    view.view_x                       = 10;
    view.view_y                       = 4;
    view.zoom                         = 2;
    // 31 lights, so that the last record is index 30, at (30, 60) with radius 8. The radius
    // shrinks with the zoom as the distances do, 8 / 2 = 4, or the light would reach too far in
    // the zoomed view.
    const std::vector<HdLight> zoomed = hd_frame_light_records(lights.data(), 31, view);
    ASSERT_EQ(zoomed.size(), 31u);
    EXPECT_FLOAT_EQ(zoomed[30].x, 10.0f);  // (30 - 10) / 2
    EXPECT_FLOAT_EQ(zoomed[30].y, 28.0f);  // (60 - 4) / 2
    EXPECT_FLOAT_EQ(zoomed[30].radius, 4.0f);
}

// Checks the parameters only and draws nothing. Both the normal and the depth layer are needed
// because the lighting reads each of them for every pixel.
TEST_F(GpuHdSpriteLooks, OnlySpritesAndCloakingWithNormalAndDepthLayersAreLit) {
    const struct {
        const char* what;
        int         mode;
        bool        normal, ao;
        float       lit;
    } cases[] = {
        {"a sprite with both layers", 0, true, true, 0.8f},
        {"cloaking with both layers", 4, true, true, 0.8f},
        {"a sprite without its depth layer", 0, true, false, 0},
        {"a sprite without its normal layer", 0, false, true, 0},
        {"a shadow", 1, true, true, 0},
        {"translucent", 2, true, true, 0},
        {"the warp flash", 5, true, true, 0},
    };
    for (const auto& c : cases) {
        art.layers[kHdLayerNormal].kind  = c.normal ? kHdTextureBc3 : kHdTextureNone;
        art.layers[kHdLayerAoDepth].kind = c.ao ? kHdTextureBc3 : kHdTextureNone;
        PortHdView view;
        view.lighting = 0.8f;
        EXPECT_EQ(params_of({c.what, c.mode, false, false, false, false, false, true}, &view).lit, c.lit)
            << c.what;
    }
    art.layers[kHdLayerNormal].kind  = kHdTextureBc3;
    art.layers[kHdLayerAoDepth].kind = kHdTextureBc3;
    PortHdView off;
    EXPECT_EQ(params_of({"", 0, false, false, false, false, false, true}, &off).lit, 0.0f) << "lighting off";
}

}  // namespace

namespace {

TEST(HdCoverageGrid, ADistortionCopiesAnewOnlyWhatWasDrawnUnderItsReach) {
    PortHdCoverageGrid grid;
    grid.begin(200, 100);  // 7 x 4 cells of 32 pixels
    // `here` spans x 40 to 60, inside the cell from 32 to 64. A margin of 2 reaches 62 and stays
    // in that cell; a margin of 8 reaches 68 and enters the next one, where `near` lies.
    const float here[4]   = {40, 10, 20, 20};
    const float near[4]   = {64 + 6, 10, 10, 10};  // 6 pixels right of `here`, in the next cell
    const float far[4]    = {160, 64, 30, 30};
    const float mirror[4] = {100, 10, -30, 20};  // covers 70 to 100
    EXPECT_TRUE(grid.needs_copy(here, 2)) << "no copy made yet";
    // Tells the grid that a copy now holds all that was drawn so far, which clears its marks.
    // Later answers depend only on what is marked after this.
    grid.copied();
    EXPECT_FALSE(grid.needs_copy(here, 2)) << "nothing drawn since";
    grid.mark(far);
    EXPECT_FALSE(grid.needs_copy(here, 2)) << "drawn far away";
    EXPECT_TRUE(grid.needs_copy(far, 2)) << "drawn right there";
    grid.copied();
    grid.mark(near);
    EXPECT_FALSE(grid.needs_copy(here, 2)) << "the next cell lies past a margin of 2";
    EXPECT_TRUE(grid.needs_copy(here, 8)) << "but within a margin of 8";
    grid.copied();
    // The quad has a negative width: it starts at 100 and runs back to 70. Taken as lying to the
    // right of 100 it would miss the cell of `near`, which starts at 64.
    grid.mark(mirror);
    EXPECT_TRUE(grid.needs_copy(near, 0)) << "a mirrored quad lies left of its x";
    const float outside[4] = {300, 200, 10, 10};
    EXPECT_FALSE(grid.needs_copy(outside, 2)) << "outside the target";
    // begin() drops the copy as well as the marks, so the first distortion of a frame needs a copy
    // even where nothing is marked.
    grid.begin(200, 100);
    EXPECT_TRUE(grid.needs_copy(far, 2)) << "a new frame has no copy yet";
}

TEST(HdDistortionMargin, TheLargestValueTimesTheScaleAndTwo) {
    PortHdSpriteParams p{};
    // The largest value by size is the negative one, so the sign must not matter: 3.5 x 2 + 2 = 9
    // and 3.5 x 4 + 2 = 16. A curve of zeros leaves just the 2 spare pixels.
    p.bright[3]  = 1.2f;
    p.bright[17] = -3.5f;
    EXPECT_EQ(hd_distortion_margin(p, 2), 9);  // ceil(7) + 2
    EXPECT_EQ(hd_distortion_margin(p, 4), 16);
    EXPECT_EQ(hd_distortion_margin(PortHdSpriteParams{}, 4), 2);
}

// Distortions through the HD pass: each reads a copy of what was drawn before it, made anew only when
// something was drawn under its reach since the last copy.
TEST_F(GpuHdSpriteLooks, DistortionsReadACopyMadeAnewOnlyWhenDrawnUnder) {
    PortHdFramePass  frame(dev);
    PortHdSpritePass sprites(dev);
    PortHdSceneCopy  copy(dev);
    ASSERT_TRUE(frame.ready() && sprites.ready()) << gpu::last_error(dev);
    constexpr int              fw = 64, fh = 32, scale = 2, tw = fw * scale, th = fh * scale;
    const std::vector<uint8_t> palette    = test_support::pattern_bytes(1024, 5);
    std::vector<uint8_t>       classic_px = test_support::pattern_bytes(size_t(fw) * fh * 4, 21);
    // The classic picture is made opaque so that its colours can be compared directly with what
    // the distortion shows.
    for (size_t i = 3; i < classic_px.size(); i += 4) {
        classic_px[i] = 255;
    }
    gpu::Texture* classic = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler,
                                                uint32_t(fw), uint32_t(fh));
    ASSERT_NE(classic, nullptr);
    kit.upload(classic, classic_px);
    textures.push_back(classic);
    PortHdPassInputs in;
    in.classic      = classic;
    in.frame_width  = fw;
    in.frame_height = fh;
    in.cover        = storage(std::vector<uint8_t>(size_t(fw) * fh, 1));
    in.screen_rows  = fh;
    // One opaque 32 x 24 picture for every item: red for the sprite, any colour for the distortions, which
    // show only what lies under them (their values are all 0: no bend).
    auto flat = [&](float x, float y, int mode) {
        gpu::Texture* t =
            gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 4, 4);
        std::vector<uint8_t> px(4 * 4 * 4, 0);
        for (size_t i = 0; i < 16; ++i) {
            px[i * 4 + 0] = 255;
            px[i * 4 + 3] = 255;
        }
        kit.upload(t, px);
        textures.push_back(t);
        PortHdDraw d;
        d.diffuse             = t;
        d.quad.dst[0]         = x;
        d.quad.dst[1]         = y;
        d.quad.dst[2]         = 24;
        d.quad.dst[3]         = 24;
        d.quad.uv[2]          = 1;
        d.quad.uv[3]          = 1;
        d.quad.target_size[0] = tw;
        d.quad.target_size[1] = th;
        d.params.mode         = float(mode);
        // The parameters are built by hand and start at zero, so the neutral values are filled in:
        // a unit remap, full effect and a zoom of 1. With a remap of zeros the sprite would be
        // black and not red.
        for (int r = 0; r < 3; ++r) {
            d.params.remap[r][r] = 1;
        }
        for (float& e : d.params.effect) {
            e = 1;
        }
        d.params.map_at[2] = 1;
        d.params.rank_step = 1;
        d.params.fog_scale = scale;
        return d;
    };
    // The first quad covers 0 to 24, the others x 96 to 120 and y 32 to 56. They share no cell of
    // the coverage grid, so drawing the first never calls for a new copy under the others.
    const PortHdDraw far_distortion = flat(0, 0, kHdKindDistortion);
    const PortHdDraw sprite         = flat(96, 32, kHdKindSprite);
    const PortHdDraw distortion     = flat(96, 32, kHdKindDistortion);
    auto             draw           = [&](const std::vector<PortHdDraw>& draws) {
        EXPECT_TRUE(frame.ensure_targets(tw, th));
        // The count starts again for each draw, so copies() answers for one frame.
        copy.reset_copies();
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
        EXPECT_TRUE(
                                  frame.run(cb, in, nullptr, scale, palette.data(), &sprites, draws, 0, false, nullptr, {}, &copy));
        kit.finish(cb);
        return kit.download(frame.target());
    };
    auto pixel = [&](const std::vector<uint8_t>& got, int x, int y) {
        return std::vector<uint8_t>(got.begin() + (ptrdiff_t(y) * tw + x) * 4,
                                    got.begin() + (ptrdiff_t(y) * tw + x) * 4 + 4);
    };
    // Target pixel (108, 44), well inside the second quad, shows game pixel (54, 22) at scale 2.
    const std::vector<uint8_t> classic_under = {classic_px[(22 * fw + 54) * 4],
                                                classic_px[(22 * fw + 54) * 4 + 1],
                                                classic_px[(22 * fw + 54) * 4 + 2], 255};

    // Far apart: one copy, and the distortion shows the classic picture under it.
    std::vector<uint8_t> got = draw({far_distortion, distortion});
    // The first distortion needs a copy because the frame has none yet; the second finds nothing
    // drawn under it and reads the same one.
    EXPECT_EQ(copy.copies(), 1);
    EXPECT_EQ(pixel(got, 108, 44), classic_under);
    // A sprite drawn under the second distortion after the first copy: a second copy, which holds the sprite.
    got = draw({far_distortion, sprite, distortion});
    EXPECT_EQ(copy.copies(), 2);
    EXPECT_EQ(pixel(got, 108, 44), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Two distortions over the same place: two copies.
    draw({distortion, distortion});
    // A distortion is itself something drawn, so the second one needs a copy that holds the first.
    EXPECT_EQ(copy.copies(), 2);
    // Without a scene copy a distortion is not drawn: the sprite under it shows.
    EXPECT_TRUE(frame.ensure_targets(tw, th));
    gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
    EXPECT_TRUE(
        frame.run(cb, in, nullptr, scale, palette.data(), &sprites, {sprite, far_distortion}, 0, false));
    kit.finish(cb);
    got = kit.download(frame.target());
    // (10, 10) lies under far_distortion, so it must equal a frame without items. `got` was
    // downloaded before draw({}) renders into the same target again.
    EXPECT_EQ(pixel(got, 10, 10), pixel(draw({}), 10, 10)) << "the classic picture where it lay";
}

}  // namespace

namespace {

// A sprite drawn at half its art's size (a view zoomed out by 2): each pixel averages the 2 x 2 texels it
// covers, weighted by their alpha, alpha their mean; at full size each pixel is its one texel.
TEST_F(GpuHdSpriteLooks, ASpriteDrawnSmallerAveragesTheTexelsItCovers) {
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);
    const Look         look = {"", 0, false, false, false, false, false, true};
    PortHdView         view;
    PortHdSpriteParams p = params_of(look, &view);
    p.has_team           = 0;
    // A unit remap and no team colour leave only the averaging between the art and the target, so
    // the expected value can be worked out from the diffuse texels alone.
    std::memset(p.remap, 0, sizeof p.remap);
    for (int r = 0; r < 3; ++r) {
        p.remap[r][r] = 1;
    }
    PortHdQuadParams quad{};
    // The whole texture goes into the top left quarter of the target, so pixel (x, y) covers
    // texels 2x to 2x + 1 and 2y to 2y + 1. Only that quarter is compared.
    quad.dst[2] = kW / 2;
    quad.dst[3] = kH / 2;
    quad.uv[2] = quad.uv[3] = 1;
    quad.target_size[0]     = kW;
    quad.target_size[1]     = kH;
    PortHdDraw d;
    d.diffuse            = texture(s.diffuse);
    d.quad               = quad;
    d.params             = p;
    gpu::Texture* target = texture(std::vector<uint8_t>(size_t(kW) * kH * 4, 0));
    pass.set_scene(scene_of(look, view));
    gpu::CommandBuffer*  cb = gpu::acquire_command_buffer(dev);
    gpu::ColorTargetInfo color;
    color.texture           = target;
    color.load_op           = gpu::LoadOp::kClear;
    gpu::RenderPass* render = gpu::begin_render_pass(cb, color);
    pass.draw(cb, render, d);
    gpu::end_render_pass(render);
    kit.finish(cb);
    const std::vector<uint8_t> got      = kit.download(target);
    int                        averaged = 0;
    for (int y = 0; y < kH / 2; ++y) {
        for (int x = 0; x < kW / 2; ++x) {
            float sum[3] = {0, 0, 0}, a = 0;
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const Rgba t = s.texel(s.diffuse, 2 * x + i, 2 * y + j);
                    for (int k = 0; k < 3; ++k) {
                        // Weighting by alpha keeps the colour stored in clear texels out of the
                        // mean; a plain mean would give the sprite's edge a fringe of it.
                        sum[k] += t.c[k] * t.c[3];
                    }
                    a += t.c[3];
                }
            }
            // One opaque white texel among three clear ones gives alpha 0.25 and a mean colour of
            // 1, so each premultiplied channel is 0.25, or 64 of 255. Four clear texels give 0
            // without dividing by their zero sum.
            const float alpha = a / 4;
            for (int k = 0; k < 4; ++k) {
                // Premultiplied: the alpha-weighted mean colour times the mean alpha.
                const float want   = k == 3 ? alpha : (a > 0 ? sum[k] / a : 0) * alpha;
                const int   wanted = int(std::lround(want * 255));
                ASSERT_LE(std::abs(int(got[(size_t(y) * kW + size_t(x)) * 4 + size_t(k)]) - wanted), 2)
                    << "pixel (" << x << ", " << y << ") channel " << k;
            }
            // Counts the pixels with part alpha, where averaging and picking a single texel can
            // give different results.
            averaged += alpha > 0 && alpha < 1;
        }
    }
    EXPECT_GT(averaged, 20) << "pixels over opaque and clear texels alike";
}

}  // namespace
