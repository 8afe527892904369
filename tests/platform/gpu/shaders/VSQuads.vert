#version 450
// Instanced quads: instance i draws record i of gQuads (x, y, width, height in target pixels, then its
// colour as four floats) as two triangles.
struct Quad {
    vec4 rect;
    vec4 colour;
};
layout(std430, set = 0, binding = 0) readonly buffer Quads { Quad gQuads[]; };
layout(std140, set = 1, binding = 0) readonly buffer QuadTarget { vec4 gTargetSize; };
layout(location = 0) flat out vec4 vColour;

void main() {
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
    Quad q      = gQuads[gl_InstanceIndex];
    vec2 p      = q.rect.xy + corners[gl_VertexIndex] * q.rect.zw;
    vColour     = q.colour;
    vec2 ndc     = p / gTargetSize.xy * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
