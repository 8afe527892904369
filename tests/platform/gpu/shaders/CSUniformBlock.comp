#version 450
// A compute shader that declares its parameters as a uniform block, which the GPU layer refuses: its uniform
// slots are read-only storage blocks.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 1, binding = 0) buffer Out { uint gOut[]; };
layout(std140, set = 2, binding = 0) uniform Params { uvec4 gParams; };

void main() {
    gOut[0] = gParams.x;
}
