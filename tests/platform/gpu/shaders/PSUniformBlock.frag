#version 450
// A fragment shader that declares its colour as a uniform block, which the GPU layer refuses.
layout(std140, set = 3, binding = 0) uniform Colour { vec4 gColour; };
layout(location = 0) out vec4 oColour;

void main() {
    oColour = gColour;
}
