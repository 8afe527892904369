#version 450
// A video frame's planes to RGB: luma read exactly at the pixel, chroma sampled at the luma texel's centre
// (so that subsampled chroma is interpolated), then the frame's range and matrix; planar G, B, R is only
// rescaled.
layout(set = 2, binding = 0) uniform sampler2D gPlaneY;
layout(set = 2, binding = 1) uniform sampler2D gPlaneCb;
layout(set = 2, binding = 2) uniform sampler2D gPlaneCr;
layout(std140, set = 3, binding = 0) readonly buffer VideoColourParams {
    vec4 gLevels;
    vec4 gToR;
    vec4 gToG;
    vec4 gToB;
    vec4 gKind;
};
layout(location = 0) out vec4 oColour;

void main() {
    ivec2 p  = ivec2(gl_FragCoord.xy);
    float y  = texelFetch(gPlaneY, p, 0).r;
    vec2  at = (vec2(p) + 0.5) / vec2(textureSize(gPlaneY, 0));
    vec2  chroma;
    if (gKind.x > 0.5) {
        chroma = textureLod(gPlaneCb, at, 0.0).xy;
    } else {
        chroma = vec2(textureLod(gPlaneCb, at, 0.0).x, textureLod(gPlaneCr, at, 0.0).x);
    }
    if (gKind.z > 0.5) {
        oColour = vec4(clamp(vec3(chroma.y, y, chroma.x) * gLevels.x + gLevels.y, 0.0, 1.0), 1.0);
        return;
    }
    vec2 c  = gKind.y > 0.5 ? vec2(0.0) : chroma * gLevels.z + gLevels.w;
    vec3 v  = vec3(y * gLevels.x + gLevels.y, c);
    oColour = vec4(clamp(vec3(dot(gToR.xyz, v), dot(gToG.xyz, v), dot(gToB.xyz, v)), 0.0, 1.0), 1.0);
}
