#version 450
// The GPU scene's ground layer as RGBA: palette indexes, or RGB words in full colour; transparent outside.
layout(set = 2, binding = 0) uniform sampler2D gGroundPalette;
layout(std430, set = 2, binding = 1) readonly buffer GroundMap { uint gGroundMap[]; };
layout(std430, set = 2, binding = 2) readonly buffer GroundRgb { uint gGroundRgb[]; };
layout(std140, set = 3, binding = 0) readonly buffer GroundParams {
    uint gGroundWidth;
    uint gGroundRows;
    uint gGroundFull;
    uint gGroundUnused;
};
layout(location = 0) out vec4 oColour;

void main() {
    uvec2 p = uvec2(gl_FragCoord.xy);
    if (p.x >= gGroundWidth || p.y >= gGroundRows) {
        oColour = vec4(0.0);
        return;
    }
    uint i = p.y * gGroundWidth + p.x;
    if (gGroundFull != 0u) {
        uint rgb = gGroundRgb[i];
        oColour  = vec4(float(rgb & 255u), float((rgb >> 8) & 255u), float((rgb >> 16) & 255u), 255.0) / 255.0;
        return;
    }
    uint index = (gGroundMap[i >> 2] >> (8u * (i & 3u))) & 255u;
    oColour    = vec4(texelFetch(gGroundPalette, ivec2(int(index), 0), 0).rgb, 1.0);
}
