#version 450
// The frame through its palette: an R8 index per pixel, a 256 x 1 palette texture.
layout(set = 2, binding = 0) uniform sampler2D gIndex;
layout(set = 2, binding = 1) uniform sampler2D gPalette;
layout(location = 0) out vec4 oColour;

void main() {
    ivec2 p     = ivec2(gl_FragCoord.xy);
    int   index = int(texelFetch(gIndex, p, 0).r * 255.0 + 0.5);
    oColour     = vec4(texelFetch(gPalette, ivec2(index, 0), 0).rgb, 1.0);
}
