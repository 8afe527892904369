#version 450
// The classic frame with a GPU scene's indexes where its cover mask is set, every index shifted by a uniform
// offset: two samplers, two storage buffers and a uniform block in the fragment stage's slot order.
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(std430, set = 2, binding = 2) readonly buffer Shown { uint gShown[]; };
layout(std430, set = 2, binding = 3) readonly buffer Cover { uint gCover[]; };
layout(std140, set = 3, binding = 0) readonly buffer ComposeParams { uvec4 gOffset; };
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
    index   = (index + gOffset.x) & 255u;
    oColour = vec4(texelFetch(gPalette, ivec2(int(index), 0), 0).rgb, 1.0);
}
