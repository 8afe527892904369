#version 450
// A placed texture at an opacity: its premultiplied sample scaled as a whole.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(std140, set = 3, binding = 0) readonly buffer HudPlaced {
    vec4 gAlpha;  // x the opacity
};
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 oColour;

void main() {
    oColour = texture(gSource, vUv) * gAlpha.x;
}
