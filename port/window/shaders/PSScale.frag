#version 450
#extension GL_GOOGLE_include_directive : require
// The game picture scaled into the letterboxed window rectangle. The map part follows the zoom, the camera
// and the intro scale; the classic HUD panels (what the cover and HUD masks leave out) stay in place, slide
// down by gHudShift in the lower half and fade by gHudAlpha; map pixels the panels hid are refilled from the
// nearest map pixels above them.
layout(set = 2, binding = 0) uniform sampler2D gFrame;
layout(set = 2, binding = 1) uniform sampler2D gGround;
layout(std430, set = 2, binding = 2) readonly buffer ScaleCover { uint gScaleCover[]; };
layout(std430, set = 2, binding = 3) readonly buffer ScaleHud { uint gScaleHud[]; };
#define SCALE_PARAMS_SET 3
#include "scale_view.glsl"
#include "sharp_sample.glsl"

layout(location = 0) out vec4 oColour;

vec4 sharp(sampler2D tex, vec2 size, vec2 p, vec2 ratio) {
    return sharp_sample(tex, size, p, ratio, gArtSoft);
}

uint byte_at(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

bool inside(vec2 q) {
    return q.x >= 0.0 && q.y >= 0.0 && q.x < 1.0 && q.y < 1.0;
}

bool is_map(vec2 q) {
    int   c    = max(int(gCoverScale), 1);
    ivec2 cell = min(ivec2(floor(q * gTexSize)), ivec2(gTexSize) - 1) / c;
    uint  i    = uint(cell.y) * uint(int(gTexSize.x) / c) + uint(cell.x);
    if (gHasHud > 0.5 && byte_at(gScaleHud[i >> 2], i) != 0u) {
        return false;
    }
    return gHasCover < 0.5 || byte_at(gScaleCover[i >> 2], i) != 0u;
}

void main() {
    vec2 u = (gl_FragCoord.xy - gDst.xy) / gDst.zw;
    // A still view is PSScaleFlat's (the presenter's choice); this one draws it too, for a device without it.
    if (gMoved < 0.5 && gHudShift == 0.0 && gHudAlpha == 1.0) {
        oColour = vec4(sharp(gFrame, gTexSize, u, gTexSize / gDst.zw).rgb, 1.0);
        return;
    }
    vec2 m      = gMapAt.xy + u * gMapAt.zw;
    vec2 f      = gFrameAt.xy + u * gFrameAt.zw;
    vec4 colour = vec4(0.0, 0.0, 0.0, 1.0);
    bool done   = false;
    if (gHasGround > 0.5 && inside(m)) {
        vec2 g = vec2(textureSize(gGround, 0));
        vec2 r = g * gMapAt.zw / gDst.zw;
        vec4 ground;
        if (r.x > 1.5 || r.y > 1.5) {
            // Shrinking a lot: a mean of up to 4 x 4 samples instead of one that would shimmer.
            ivec2 n   = clamp(ivec2(ceil(r / 2.0)), ivec2(1), ivec2(4));
            vec4  sum = vec4(0.0);
            for (int y = 0; y < n.y; ++y) {
                for (int x = 0; x < n.x; ++x) {
                    vec2 o = (vec2(x, y) + 0.5) / vec2(n) - 0.5;
                    sum += textureLod(gGround, (m * g + o * r) / g, 0.0);
                }
            }
            ground = sum / float(n.x * n.y);
        } else {
            ground = sharp(gGround, g, m, r);
        }
        if (ground.a > 0.5) {
            colour = ground;
            done   = true;
        }
    }
    if (!done && inside(f)) {
        vec2 ratio = gTexSize * gFrameAt.zw / gDst.zw;
        if (is_map(f)) {
            colour = sharp(gFrame, gTexSize, f, ratio);
        } else {
            float c = float(max(int(gCoverScale), 1));
            for (int k = 1; k <= 200; ++k) {
                float d  = float(k) * c / gTexSize.y;
                float yk = f.y - d;
                if (yk < 0.0) {
                    break;
                }
                if (is_map(vec2(f.x, yk))) {
                    colour = sharp(gFrame, gTexSize, vec2(f.x, max(yk - d, 0.0)), ratio);
                    break;
                }
            }
        }
    }
    vec2 v = u.y < 0.5 ? u : u - vec2(0.0, gHudShift);
    if (gHudAlpha > 0.0 && inside(v) && !is_map(v)) {
        colour = mix(colour, sharp(gFrame, gTexSize, v, gTexSize / gDst.zw), gHudAlpha);
    }
    oColour = vec4(colour.rgb, 1.0);
}
