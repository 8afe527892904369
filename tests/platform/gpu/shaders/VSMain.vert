#version 450
// One triangle that covers the whole target; uv runs 0..1 over the visible area, top row first. Clip-space
// y points up.
layout(location = 0) out vec2 vUv;

void main() {
    vec2 uv     = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    vUv         = uv;
    gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}
