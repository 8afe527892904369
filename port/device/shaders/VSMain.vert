#version 450
// One triangle that covers the whole target without vertex buffers; clip-space y points up, so the first
// row of a texture is the top of the picture.
void main() {
    vec2 uv     = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}
