#version 450
#extension GL_GOOGLE_include_directive : require
// A shape's cast shadow: its outline moved away from the light by its elevation, softened over shadowSoft
// units (one pixel at least), in black.
#include "hud_shape.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

void main() {
    vec2  p     = hud_point(vUv);
    float d     = hud_distance(p + uLightFrom * uShadow.y);
    float sigma = max(uShadow.z, uPx);
    oColour     = vec4(0.0, 0.0, 0.0, (1.0 - hud_ss(-sigma, sigma, d)) * uShadow.x);
}
