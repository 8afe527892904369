#version 450
#extension GL_GOOGLE_include_directive : require
// The game picture scaled whole into the letterboxed window rectangle: PSScale for a view that is neither
// moved nor in a HUD transition, which is every frame of a game at rest. A pipeline of its own, since a
// software GPU runs every branch of PSScale for each pixel, the ground's mean and the search under the HUD
// panels included, even where no pixel takes them.
layout(set = 2, binding = 0) uniform sampler2D gFrame;
#include "scale_view.glsl"
layout(location = 0) out vec4 oColour;

void main() {
    vec2 u  = (gl_FragCoord.xy - gDst.xy) / gDst.zw;
    oColour = vec4(sharp(gFrame, gTexSize, u, gTexSize / gDst.zw).rgb, 1.0);
}
