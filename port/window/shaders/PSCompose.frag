#version 450
// The frame with the GPU scene's own indexes where the cover mask is set. Storage buffers are read in
// 32-bit words, little-endian: byte i is bits 8 * (i mod 4) of word i / 4.
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(std430, set = 2, binding = 2) readonly buffer Shown { uint gShown[]; };
layout(std430, set = 2, binding = 3) readonly buffer Cover { uint gCover[]; };
layout(location = 0) out vec4 oColour;

uint byte_at(uint word, uint i) {
    return (word >> (8u * (i & 3u))) & 255u;
}

void main() {
    ivec2 p     = ivec2(gl_FragCoord.xy);
    uint  i     = uint(p.y) * uint(textureSize(gIndex, 0).x) + uint(p.x);
    uint  index = uint(texelFetch(gIndex, p, 0).r * 255.0 + 0.5);
    if (byte_at(gCover[i >> 2], i) != 0u) {
        index = byte_at(gShown[i >> 2], i);
    }
    oColour = vec4(texelFetch(gPalette, ivec2(int(index), 0), 0).rgb, 1.0);
}
