#version 450
// One triangle covering the HD target; its texture coordinate runs 0 to 1 over the target, top row first.
layout(location = 0) out vec2 vUv;

void main() {
    vec2 t      = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    vUv         = t;
    gl_Position = vec4(t * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}
