#version 450
// The frame with the GPU scene's own indexes where the cover mask is set. The scene's picture and the mask
// come as textures (copied from the scene's buffer, uploaded with the mask), since a software GPU reads
// storage buffers lane by lane with a bounds check each, several times a texture fetch's cost.
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(set = 2, binding = 2) uniform sampler2D gCover;
layout(set = 2, binding = 3) uniform sampler2D gShown;
layout(location = 0) out vec4 oColour;

void main() {
    ivec2 p     = ivec2(gl_FragCoord.xy);
    float index = texelFetch(gIndex, p, 0).r;
    if (texelFetch(gCover, p, 0).r > 0.0) {
        index = texelFetch(gShown, p, 0).r;
    }
    oColour     = vec4(texelFetch(gPalette, ivec2(int(index * 255.0 + 0.5), 0), 0).rgb, 1.0);
}
