#version 450
// One HD item's quad from six vertices without vertex buffers: corners 0, 1, 2, 2, 1, 3 of the rectangle
// gQuadDst (target pixels, y down) with the texture rectangle gQuadUv (its du negative when mirrored).
layout(std140, set = 1, binding = 0) readonly buffer QuadParams {
    vec4 gQuadDst;
    vec4 gQuadUv;
    vec2 gTargetSize;
    vec2 gQuadUnused;
};
layout(location = 0) out vec2 vUv;

void main() {
    const int corners[6] = int[6](0, 1, 2, 2, 1, 3);
    int       c          = corners[gl_VertexIndex];
    vec2      k          = vec2(float(c & 1), float(c >> 1));
    gl_Position          = vec4(((gQuadDst.xy + k * gQuadDst.zw) / gTargetSize) * vec2(2.0, -2.0) + vec2(-1.0, 1.0),
                                0.0, 1.0);
    vUv = gQuadUv.xy + k * gQuadUv.zw;
}
