#version 450
#extension GL_GOOGLE_include_directive : require
// The game picture scaled whole into the letterboxed window rectangle: PSScale for a view that is neither
// moved nor in a HUD transition, which is every frame of a game at rest. A pipeline of its own, since a
// software GPU runs every branch of PSScale for each pixel, the ground's mean and the search under the HUD
// panels included, even where no pixel takes them; and it reads the block's values from VSScaleFlat, flat,
// since that GPU's storage block reads cost as much per pixel as the rest of the pass.
#include "sharp_sample.glsl"
layout(set = 2, binding = 0) uniform sampler2D gFrame;
layout(location = 0) flat in vec4 vDst;
layout(location = 1) flat in vec4 vTexSoft;  // the frame's size, the art softness
layout(location = 0) out vec4 oColour;

void main() {
    vec2 u  = (gl_FragCoord.xy - vDst.xy) / vDst.zw;
    oColour = vec4(sharp_sample(gFrame, vTexSoft.xy, u, vTexSoft.xy / vDst.zw, vTexSoft.z).rgb, 1.0);
}
