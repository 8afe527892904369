#version 450
// The frame with the GPU scene's RGB where the cover mask is set, both as textures (PSCompose's reason).
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(set = 2, binding = 2) uniform sampler2D gCover;
layout(set = 2, binding = 3) uniform sampler2D gShownRgb;
layout(location = 0) out vec4 oColour;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (texelFetch(gCover, p, 0).r > 0.0) {
        oColour = vec4(texelFetch(gShownRgb, p, 0).rgb, 1.0);
        return;
    }
    int index = int(texelFetch(gIndex, p, 0).r * 255.0 + 0.5);
    oColour   = vec4(texelFetch(gPalette, ivec2(index, 0), 0).rgb, 1.0);
}
