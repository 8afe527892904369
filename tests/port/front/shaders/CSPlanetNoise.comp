#version 450
#extension GL_GOOGLE_include_directive : require
// The planet's noise at given points, read back by the tests: hash, value noise, the two fractal sums and
// the crater pair, from the planet shader's own code.
#include "planet_noise.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Points { vec4 gPoints[]; };
layout(std430, set = 1, binding = 0) buffer Values { vec4 gValues[]; };
layout(std140, set = 2, binding = 0) readonly buffer NoiseParams {
    uint gCount;
};

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= gCount) {
        return;
    }
    vec3 p             = gPoints[i].xyz;
    gValues[2 * i]     = vec4(planet_hash(p), planet_vn(p), planet_fbm3(p), planet_fbm5(p));
    gValues[2 * i + 1] = vec4(planet_craters(p), 0.0, 0.0);
}
