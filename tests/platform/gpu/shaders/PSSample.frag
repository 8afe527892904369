#version 450
// A texture copied texel for texel into a target of its size.
layout(set = 2, binding = 0) uniform sampler2D gSource;
layout(location = 0) out vec4 oColour;

void main() {
    oColour = texelFetch(gSource, ivec2(gl_FragCoord.xy), 0);
}
