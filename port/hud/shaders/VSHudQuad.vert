#version 450
// One triangle over the whole target from the vertex index, with texture coordinates 0..1 over the target.
layout(location = 0) out vec2 vUv;

void main() {
    vec2 t      = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(2.0 * t.x - 1.0, 1.0 - 2.0 * t.y, 0.0, 1.0);
    vUv         = t;
}
