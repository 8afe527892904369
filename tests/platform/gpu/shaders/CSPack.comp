#version 450
// Four byte-packed pixels per invocation: byte i of gOut = (byte i of gIn) * gMul + gAdd, modulo 256.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer In { uint gIn[]; };
layout(std430, set = 1, binding = 0) buffer Out { uint gOut[]; };
layout(std140, set = 2, binding = 0) readonly buffer PackParams {
    uint gWords;  // words per row
    uint gRows;
    uint gMul;
    uint gAdd;
};

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= gWords || p.y >= gRows) {
        return;
    }
    uint i    = p.y * gWords + p.x;
    uint word = gIn[i];
    uint out_word = 0u;
    for (uint b = 0u; b < 4u; ++b) {
        uint v = (((word >> (8u * b)) & 255u) * gMul + gAdd) & 255u;
        out_word |= v << (8u * b);
    }
    gOut[i] = out_word;
}
