#version 450
// The colour of a full-size uniform slot: 256 colours, the pixel's column picks one, and the slot's first
// colour is added to it, so that a draw shows both ends of its 4,096 bytes.
layout(std140, set = 3, binding = 0) readonly buffer Colours { vec4 gColours[256]; };
layout(location = 0) out vec4 oColour;

void main() {
    int x   = int(gl_FragCoord.x) & 255;
    oColour = gColours[x] + vec4(gColours[0].rgb, 0.0) * float(x != 0);
}
