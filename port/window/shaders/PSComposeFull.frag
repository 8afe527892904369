#version 450
// The frame with the GPU scene's RGB where the cover mask is set. The first storage slot keeps the layout
// of PSCompose and is not read.
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(std430, set = 2, binding = 2) readonly buffer Shown { uint gShown[]; };
layout(std430, set = 2, binding = 3) readonly buffer Cover { uint gCover[]; };
layout(std430, set = 2, binding = 4) readonly buffer ShownRgb { uint gShownRgb[]; };
layout(location = 0) out vec4 oColour;

uint byte_at(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    uint  i = uint(p.y) * uint(textureSize(gIndex, 0).x) + uint(p.x);
    if (byte_at(gCover[i >> 2], i) != 0u) {
        uint rgb = gShownRgb[i];
        oColour  = vec4(float(rgb & 255u), float((rgb >> 8) & 255u), float((rgb >> 16) & 255u), 255.0) / 255.0;
        return;
    }
    int index = int(texelFetch(gIndex, p, 0).r * 255.0 + 0.5);
    oColour   = vec4(texelFetch(gPalette, ivec2(index, 0), 0).rgb, 1.0);
}
