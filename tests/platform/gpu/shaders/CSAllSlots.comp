#version 450
// Every slot of the largest compute layout: 8 read-only and 8 read-write storage buffers and 4 uniform blocks.
// Invocation k writes word 0 of read-write buffer k: word 0 of read-only buffer k plus uniform k mod 4 times
// k + 1.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Ro0 { uint gRo0[]; };
layout(std430, set = 0, binding = 1) readonly buffer Ro1 { uint gRo1[]; };
layout(std430, set = 0, binding = 2) readonly buffer Ro2 { uint gRo2[]; };
layout(std430, set = 0, binding = 3) readonly buffer Ro3 { uint gRo3[]; };
layout(std430, set = 0, binding = 4) readonly buffer Ro4 { uint gRo4[]; };
layout(std430, set = 0, binding = 5) readonly buffer Ro5 { uint gRo5[]; };
layout(std430, set = 0, binding = 6) readonly buffer Ro6 { uint gRo6[]; };
layout(std430, set = 0, binding = 7) readonly buffer Ro7 { uint gRo7[]; };
layout(std430, set = 1, binding = 0) buffer Rw0 { uint gRw0[]; };
layout(std430, set = 1, binding = 1) buffer Rw1 { uint gRw1[]; };
layout(std430, set = 1, binding = 2) buffer Rw2 { uint gRw2[]; };
layout(std430, set = 1, binding = 3) buffer Rw3 { uint gRw3[]; };
layout(std430, set = 1, binding = 4) buffer Rw4 { uint gRw4[]; };
layout(std430, set = 1, binding = 5) buffer Rw5 { uint gRw5[]; };
layout(std430, set = 1, binding = 6) buffer Rw6 { uint gRw6[]; };
layout(std430, set = 1, binding = 7) buffer Rw7 { uint gRw7[]; };
layout(std140, set = 2, binding = 0) readonly buffer U0 { uvec4 gU0; };
layout(std140, set = 2, binding = 1) readonly buffer U1 { uvec4 gU1; };
layout(std140, set = 2, binding = 2) readonly buffer U2 { uvec4 gU2; };
layout(std140, set = 2, binding = 3) readonly buffer U3 { uvec4 gU3; };

void main() {
    if (gl_GlobalInvocationID.x != 0u || gl_GlobalInvocationID.y != 0u) {
        return;
    }
    gRw0[0] = gRo0[0] + gU0.x * 1u;
    gRw1[0] = gRo1[0] + gU1.x * 2u;
    gRw2[0] = gRo2[0] + gU2.x * 3u;
    gRw3[0] = gRo3[0] + gU3.x * 4u;
    gRw4[0] = gRo4[0] + gU0.x * 5u;
    gRw5[0] = gRo5[0] + gU1.x * 6u;
    gRw6[0] = gRo6[0] + gU2.x * 7u;
    gRw7[0] = gRo7[0] + gU3.x * 8u;
}
