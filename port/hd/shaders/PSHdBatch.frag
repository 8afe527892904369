#version 450
#extension GL_GOOGLE_include_directive : require
// A batched HD item: plain sprites, shadows and translucent sprites as PSHdSprite draws them (the rank test,
// the filtered diffuse, team colour and remap fit, the fog, the blend's fit), with the item's values from
// its record and its animation's diffuse and teamcolor among the run's sixteen samplers (animation k:
// samplers 2k and 2k + 1). The output is premultiplied. The record's values come from the vertex stage.
layout(set = 2, binding = 0) uniform sampler2D gBatchArt0;
layout(set = 2, binding = 1) uniform sampler2D gBatchArt1;
layout(set = 2, binding = 2) uniform sampler2D gBatchArt2;
layout(set = 2, binding = 3) uniform sampler2D gBatchArt3;
layout(set = 2, binding = 4) uniform sampler2D gBatchArt4;
layout(set = 2, binding = 5) uniform sampler2D gBatchArt5;
layout(set = 2, binding = 6) uniform sampler2D gBatchArt6;
layout(set = 2, binding = 7) uniform sampler2D gBatchArt7;
layout(set = 2, binding = 8) uniform sampler2D gBatchArt8;
layout(set = 2, binding = 9) uniform sampler2D gBatchArt9;
layout(set = 2, binding = 10) uniform sampler2D gBatchArt10;
layout(set = 2, binding = 11) uniform sampler2D gBatchArt11;
layout(set = 2, binding = 12) uniform sampler2D gBatchArt12;
layout(set = 2, binding = 13) uniform sampler2D gBatchArt13;
layout(set = 2, binding = 14) uniform sampler2D gBatchArt14;
layout(set = 2, binding = 15) uniform sampler2D gBatchArt15;
struct HdSpriteRec {
    vec4 dst;
    vec4 uv;
    vec4 team;   // team colour, HD kind
    vec4 flags;  // has team, fog mode, rank, animation index
    vec4 remap[3];
    vec4 effect;
};
layout(std430, set = 2, binding = 16) readonly buffer Records { HdSpriteRec gRecords[]; };
layout(std430, set = 2, binding = 17) readonly buffer Frame { uint gFrame[]; };
layout(std430, set = 2, binding = 18) readonly buffer Touched { uint gTouched[]; };
layout(std140, set = 3, binding = 0) readonly buffer BatchSprite {
    uint  gBatchFogBase;
    uint  gBatchFogStride;
    uint  gBatchMapWidth;
    uint  gBatchMapRows;
    vec4  gBatchMapAt;
    float gBatchFogScale;
    uint  gBatchRankAt;
    uint  gBatchRankLayerW;
    uint  gBatchRankStep;
};
layout(std140, set = 3, binding = 1) readonly buffer SpriteFog { vec4 gSpriteFogMat[96]; };
layout(location = 0) in vec2 vUv;
layout(location = 1) flat in uint vRecord;
layout(location = 2) flat in vec4 vTeam;
layout(location = 3) flat in vec4 vFlags;
layout(location = 4) flat in vec4 vRemap0;
layout(location = 5) flat in vec4 vRemap1;
layout(location = 6) flat in vec4 vRemap2;
layout(location = 7) flat in vec4 vEffect;
layout(location = 0) out vec4 oColour;

#include "hd_sprite_common.glsl"

void main() {
    // The derivatives first, while every fragment of the quad still runs.
    vec2 dx = dFdx(vUv);
    vec2 dy = dFdy(vUv);
    vec2 m = hd_scene_at(gl_FragCoord.xy, gBatchMapAt, gBatchFogScale);
    if (hd_rank_hidden(m, gBatchRankAt, gBatchRankLayerW, gBatchRankStep, vFlags.z)) {
        oColour = vec4(0.0);
        return;
    }
    vec2  uv = vUv;
    vec4  d  = vec4(0.0);
    float t  = 0.0;
    // The animation's pair of samplers by halving, so that a software rasteriser, which may run every
    // branch its lanes take, walks three tests instead of a switch of eight.
    int k = int(vFlags.w + 0.5);
    if (k < 4) {
        if (k < 2) {
            if (k < 1) {
                d = hd_filtered(gBatchArt0, uv, dx, dy);
                t = hd_filtered(gBatchArt1, uv, dx, dy).r;
            } else {
                d = hd_filtered(gBatchArt2, uv, dx, dy);
                t = hd_filtered(gBatchArt3, uv, dx, dy).r;
            }
        } else {
            if (k < 3) {
                d = hd_filtered(gBatchArt4, uv, dx, dy);
                t = hd_filtered(gBatchArt5, uv, dx, dy).r;
            } else {
                d = hd_filtered(gBatchArt6, uv, dx, dy);
                t = hd_filtered(gBatchArt7, uv, dx, dy).r;
            }
        }
    } else {
        if (k < 6) {
            if (k < 5) {
                d = hd_filtered(gBatchArt8, uv, dx, dy);
                t = hd_filtered(gBatchArt9, uv, dx, dy).r;
            } else {
                d = hd_filtered(gBatchArt10, uv, dx, dy);
                t = hd_filtered(gBatchArt11, uv, dx, dy).r;
            }
        } else {
            if (k < 7) {
                d = hd_filtered(gBatchArt12, uv, dx, dy);
                t = hd_filtered(gBatchArt13, uv, dx, dy).r;
            } else {
                d = hd_filtered(gBatchArt14, uv, dx, dy);
                t = hd_filtered(gBatchArt15, uv, dx, dy).r;
            }
        }
    }
    float alpha = d.a;
    vec3  rgb   = d.rgb;
    int   mode  = int(vTeam.w + 0.5);
    if (mode == 1) {
        oColour = vec4(0.0, 0.0, 0.0, 0.5 * alpha);
        return;
    }
    if (mode == 0) {
        if (vFlags.x > 0.5) {
            rgb = mix(rgb, rgb * vTeam.rgb, t);
        }
        rgb = clamp(vec3(dot(vRemap0.xyz, rgb), dot(vRemap1.xyz, rgb), dot(vRemap2.xyz, rgb)), 0.0, 1.0);
    }
    if (vFlags.y > 0.5) {
        vec4 f = hd_fogged(rgb, alpha, vFlags.y, m, gBatchFogBase, gBatchFogStride, gBatchMapWidth,
                           gBatchMapRows);
        if (vFlags.y > 1.5) {
            oColour = f;
            return;
        }
        rgb = f.rgb;
    }
    if (mode == 2) {
        oColour = vec4(vEffect.rgb * rgb * alpha, alpha * (1.0 - vEffect.w));
    } else {
        oColour = vec4(rgb * alpha, alpha);
    }
}
