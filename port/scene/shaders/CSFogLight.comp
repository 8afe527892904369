#version 450
// The fog's light grid from the coarse grid: per 8 x 8 pixel cell the ramp's word of the levels interpolated
// a quarter at a time down the cell's left and right edges; the column and row past the ring are zero.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 1, binding = 0) buffer LightFrame { uint gLightFrame[]; };
layout(std140, set = 2, binding = 0) readonly buffer FogLightParams {
    uint gFlGridAt, gFlGrid, gFlRampAt, gFlLightAt, gFlRingX, gFlRingY, gFlPitch, gFlUnused;
};

uint frame_byte(uint at) { return (gLightFrame[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }

void main() {
    uint x = gl_GlobalInvocationID.x;
    uint y = gl_GlobalInvocationID.y;
    if (x > gFlRingX || y >= (gFlRingY + 1u) * 4u) {
        return;
    }
    uint word = 0u;
    if (x < gFlRingX && y < gFlRingY * 4u) {
        uint g = ((y >> 2) + 1u) * gFlGrid + x;
        int  a = int(frame_byte(gFlGridAt + g + 1u));
        int  b = int(frame_byte(gFlGridAt + g + 2u));
        int  c = int(frame_byte(gFlGridAt + g + 1u + gFlGrid));
        int  d = int(frame_byte(gFlGridAt + g + 2u + gFlGrid));
        int  t = int(y & 3u);
        int  A = (a * 256 + t * ((c * 256 - a * 256) / 4)) >> 8;
        int  B = (b * 256 + t * ((d * 256 - b * 256) / 4)) >> 8;
        word   = gLightFrame[(gFlRampAt + uint(A * 32 + B) * 4u) >> 2];
    }
    gLightFrame[(gFlLightAt + y * gFlPitch + x * 4u) >> 2] = word;
}
