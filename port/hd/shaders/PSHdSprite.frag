#version 450
#extension GL_GOOGLE_include_directive : require
// One HD item: its diffuse texel (filtered when the sprite is drawn smaller than its art), hidden where the
// classic scene drew over it later; sprites and cloaking take the team colour through the teamcolor
// layer's red and the classic remap's colour fit, shadows are half-dark alpha, distortion bends the scene
// copy sideways by the item's luminance values, cloaking shows only where those values pass its threshold,
// the warp flash fills the sprite's shape with the scene's picture; then the fog of the scene's fog grid and,
// for translucent items, their blend's fit. The output is premultiplied.
layout(set = 2, binding = 0) uniform sampler2D gDiffuse;
layout(set = 2, binding = 1) uniform sampler2D gTeam;  // the scene copy for distortion
layout(set = 2, binding = 2) uniform sampler2D gEmissive;
layout(set = 2, binding = 3) uniform sampler2D gNormal;
layout(set = 2, binding = 4) uniform sampler2D gSpecular;
layout(set = 2, binding = 5) uniform sampler2D gAoDepth;
struct HdLight {
    float x;
    float y;
    float radius;
    float intensity;
    vec3  colour;
    float pad;
};
layout(std430, set = 2, binding = 6) readonly buffer Frame { uint gFrame[]; };
layout(std430, set = 2, binding = 7) readonly buffer Tables { uint gTables[]; };
layout(std430, set = 2, binding = 8) readonly buffer Lights { HdLight gLights[]; };
layout(std430, set = 2, binding = 9) readonly buffer Touched { uint gTouched[]; };
layout(std140, set = 3, binding = 0) readonly buffer SpriteParams {
    vec3  gTeamColor;
    float gMode;
    float gHasTeam;
    float gFogOn;
    float gFogScale;
    float gRank;
    uint  gFogBase;
    uint  gFogStride;
    uint  gMapWidth;
    uint  gMapRows;
    vec4  gRemap[3];
    vec4  gEffect;
    vec4  gBright[8];
    float gThreshold;
    float gMirror;
    uint  gWarpTable;
    uint  gWarpW;
    int   gWarpX;
    int   gWarpY;
    uint  gWarpH;
    uint  gRankAt;
    float gLit;
    float gEmissiveOn;
    float gLightScale;
    uint  gLightCount;
    vec2  gLitTarget;
    float gLightStrength;
    float gLitUnused;
    vec4  gMapAt;
    uint  gRankLayerW;
    uint  gRankStep;
    uvec2 gRankUnused;
};
layout(std140, set = 3, binding = 1) readonly buffer SpriteFog { vec4 gSpriteFogMat[96]; };
layout(std140, set = 3, binding = 2) readonly buffer SpritePalette { vec4 gPalette[256]; };
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

#include "hd_sprite_common.glsl"

uint table_byte(uint at) { return (gTables[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }

// The item's luminance value at a colour: the 32-entry table read between its bins.
float bright_at(vec3 rgb) {
    float y = clamp(dot(rgb, kHdLuminance), 0.0, 1.0) * 31.0;
    int   b = min(int(floor(y)), 30);
    return mix(gBright[b >> 2][b & 3], gBright[(b + 1) >> 2][(b + 1) & 3], y - float(b));
}

// The sprite lit by a key light from the upper left and the frame's lights: each light's diffuse and
// specular share fall off linearly to its radius; the art's normal (red, alpha), specular, ambient
// occlusion (green) and depth (alpha) layers shape them, and the emissive layer adds its own glow.
vec3 lit(vec3 rgb, vec2 p) {
    vec2 n = texture(gNormal, vUv).ra * 2.0 - 1.0;
    if (gMirror > 0.5) {
        n.x = -n.x;
    }
    vec3  N     = normalize(vec3(n, sqrt(max(1.0 - dot(n, n), 0.1))));
    vec3  S     = texture(gSpecular, vUv).rgb;
    vec4  ad    = texture(gAoDepth, vUv);
    float ao    = ad.g;
    vec3  V     = vec3(gLitTarget.x * 0.5, gLitTarget.y * 0.25, 500.0 * gLightScale);
    vec3  L0    = normalize(vec3(200.0, 50.0, 500.0));
    float d0    = clamp(dot(N, L0), 0.0, 1.0);
    float s0    = d0 > 0.0 ? pow(clamp(dot(N, normalize(L0 + normalize(V))), 0.0, 1.0), 16.0) : 0.0;
    vec3  P     = vec3(p.x, gLitTarget.y - p.y, ad.a * 75.0 * gLightScale);
    vec3  sum   = (rgb * d0 + S * s0) * ao;
    vec3  to_eye = normalize(V - P);
    for (uint i = 0u; i < gLightCount; ++i) {
        HdLight light = gLights[i];
        vec2    c     = vec2(light.x, light.y) * gLightScale;
        float   r     = light.radius * gLightScale;
        float   d     = length(p - c);
        if (r > 0.0 && d < r) {
            vec3  L  = normalize(vec3(c.x, gLitTarget.y - c.y, 125.0 * gLightScale) - P);
            float dk = clamp(dot(N, L), 0.0, 1.0);
            float sk = dk > 0.0 ? pow(clamp(dot(N, normalize(L + to_eye)), 0.0, 1.0), 16.0) : 0.0;
            sum += (rgb * dk * light.colour + S * sk) * ao * light.intensity * gLightStrength * (r - d) / r;
        }
    }
    if (gEmissiveOn > 0.5) {
        sum += texture(gEmissive, vUv).rgb;
    }
    return sum;
}

void main() {
    // The derivatives first, while every fragment of the quad still runs.
    vec2 dx = dFdx(vUv);
    vec2 dy = dFdy(vUv);
    vec2 p = gl_FragCoord.xy;
    vec2 m = hd_scene_at(p, gMapAt, gFogScale);
    if (hd_rank_hidden(m, gRankAt, gRankLayerW, gRankStep, gRank)) {
        oColour = vec4(0.0);
        return;
    }
    vec4  diffuse = hd_filtered(gDiffuse, vUv, dx, dy);
    float alpha   = diffuse.a;
    vec3  rgb     = diffuse.rgb;
    int   mode    = int(gMode + 0.5);
    if (mode == 1) {
        oColour = vec4(0.0, 0.0, 0.0, 0.5 * alpha);
        return;
    }
    if (mode == 3) {
        if (alpha <= 0.0) {
            oColour = vec4(0.0);
            return;
        }
        float offset = bright_at(rgb) * gFogScale * (gMirror > 0.5 ? -1.0 : 1.0);
        ivec2 size   = textureSize(gTeam, 0);
        ivec2 at     = clamp(ivec2(floor(p + vec2(offset, 0.0))), ivec2(0), size - 1);
        oColour      = vec4(texelFetch(gTeam, at, 0).rgb * alpha, alpha);
        return;
    }
    if (mode == 4 && !(alpha > 0.0 && bright_at(rgb) > gThreshold)) {
        oColour = vec4(0.0);
        return;
    }
    if (mode == 5) {
        ivec2 cell = clamp(ivec2(floor(m)) - ivec2(gWarpX, gWarpY), ivec2(0), ivec2(gWarpW, gWarpH) - 1);
        if (gMirror > 0.5) {
            cell.x = int(gWarpW) - 1 - cell.x;
        }
        rgb   = gPalette[table_byte(gWarpTable + uint(cell.y) * gWarpW + uint(cell.x))].rgb;
        alpha = step(0.5, alpha);
    }
    if (mode == 0 || mode == 4) {
        if (gHasTeam > 0.5) {
            float mask = hd_filtered(gTeam, vUv, dx, dy).r;
            rgb        = mix(rgb, rgb * gTeamColor, mask);
        }
        rgb = clamp(vec3(dot(gRemap[0].xyz, rgb), dot(gRemap[1].xyz, rgb), dot(gRemap[2].xyz, rgb)), 0.0, 1.0);
    }
    if (gLit > 0.0 && alpha > 0.0) {
        rgb = clamp(mix(rgb, lit(rgb, p), gLit), 0.0, 1.0);
    }
    if (gFogOn > 0.5) {
        vec4 f = hd_fogged(rgb, alpha, gFogOn, m, gFogBase, gFogStride, gMapWidth, gMapRows);
        if (gFogOn > 1.5) {
            oColour = f;
            return;
        }
        rgb = f.rgb;
    }
    if (mode == 2) {
        oColour = vec4(gEffect.rgb * rgb * alpha, alpha * (1.0 - gEffect.w));
    } else {
        oColour = vec4(rgb * alpha, alpha);
    }
}
