#version 450
// A batched HD item: plain sprites, shadows and translucent sprites as PSHdSprite draws them, with the
// item's values from its record and its animation's diffuse and teamcolor among the run's sixteen
// samplers (animation k: samplers 2k and 2k + 1). The output is premultiplied. The record's values come
// from the vertex stage; the record buffer stays bound for the fog and rank that read the scene's buffers.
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
layout(std140, set = 3, binding = 0) uniform BatchSprite {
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
layout(std140, set = 3, binding = 1) uniform SpriteFog { vec4 gSpriteFogMat[96]; };
layout(location = 0) in vec2 vUv;
layout(location = 1) flat in uint vRecord;
layout(location = 2) flat in vec4 vTeam;
layout(location = 3) flat in vec4 vFlags;
layout(location = 4) flat in vec4 vRemap0;
layout(location = 5) flat in vec4 vRemap1;
layout(location = 6) flat in vec4 vRemap2;
layout(location = 7) flat in vec4 vEffect;
layout(location = 0) out vec4 oColour;

void main() {
    vec2  uv = vUv;
    vec4  d  = vec4(0.0);
    float t  = 0.0;
    // The animation's pair of samplers by halving, so that a software rasteriser, which may run every
    // branch its lanes take, walks three tests instead of a switch of eight.
    int k = int(vFlags.w + 0.5);
    if (k < 4) {
        if (k < 2) {
            if (k < 1) {
                d = texture(gBatchArt0, uv);
                t = texture(gBatchArt1, uv).r;
            } else {
                d = texture(gBatchArt2, uv);
                t = texture(gBatchArt3, uv).r;
            }
        } else {
            if (k < 3) {
                d = texture(gBatchArt4, uv);
                t = texture(gBatchArt5, uv).r;
            } else {
                d = texture(gBatchArt6, uv);
                t = texture(gBatchArt7, uv).r;
            }
        }
    } else {
        if (k < 6) {
            if (k < 5) {
                d = texture(gBatchArt8, uv);
                t = texture(gBatchArt9, uv).r;
            } else {
                d = texture(gBatchArt10, uv);
                t = texture(gBatchArt11, uv).r;
            }
        } else {
            if (k < 7) {
                d = texture(gBatchArt12, uv);
                t = texture(gBatchArt13, uv).r;
            } else {
                d = texture(gBatchArt14, uv);
                t = texture(gBatchArt15, uv).r;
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
    if (mode == 2) {
        oColour = vec4(vEffect.rgb * rgb * alpha, alpha * (1.0 - vEffect.w));
    } else {
        oColour = vec4(rgb * alpha, alpha);
    }
}
