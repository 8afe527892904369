#version 450
// A placed quad: two triangles over a parallelogram of the target from its origin and its two edges in
// pixels, with the source rectangle's texture coordinates spread over it.
layout(std140, set = 1, binding = 0) readonly buffer HudPlace {
    vec4 gM;       // the x edge (x, y) and the y edge (z, w), target pixels
    vec4 gMove;    // the origin (x, y), then the target's width and height
    vec4 gUvRect;  // the source's left, top, right and bottom texture coordinates
};
layout(location = 0) out vec2 vUv;

const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);

void main() {
    int  c      = kCorners[gl_VertexIndex % 6];
    vec2 st     = vec2(float(c & 1), float(c >> 1));
    vec2 p      = gMove.xy + st.x * gM.xy + st.y * gM.zw;
    gl_Position = vec4(2.0 * p.x / gMove.z - 1.0, 1.0 - 2.0 * p.y / gMove.w, 0.0, 1.0);
    vUv         = mix(gUvRect.xy, gUvRect.zw, st);
}
