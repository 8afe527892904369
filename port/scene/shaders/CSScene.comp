#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture, four output pixels per invocation: the terrain from the ring (or the picture so far), then
// every primitive of the pixel's 32 x 32 bin in drawing order. Bytes and 16-bit values live in uint words
// and are taken out by shifts, as they are stored.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"

#include "scene_terrain.glsl"

void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x + (gOrigin & 0xFFFFu);
    uint row  = gl_GlobalInvocationID.y + (gOrigin >> 16);
    if (row >= gRows || col0 >= gWidth) {
        return;
    }
    uint bin    = (row / 32u) * gBinsX + col0 / 32u;
    uint first  = gFrame[bin];
    uint end    = gFrame[bin + 1u];
    uint word   = (row * gWidth + col0) / 4u;
    uint misses = 0u;
    uint colours = gFromTerrain != 0u ? 0u : gMap[word];
    uint marks   = gFromTerrain != 0u ? 0u : gTouched[word];
    uint outC    = 0u;
    uint outM    = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        uint col = col0 + k;
        int  sx  = int(col * gStep + gStep / 2u);
        int  sy  = int(row * gStep + gStep / 2u);
        uint c;
        uint m;
        if (gFromTerrain != 0u) {
            c = terrain_at(gScrollX + uint(sx), gScrollY + uint(sy), misses);
            m = 0u;
        } else {
            c = (colours >> (k * 8u)) & 0xFFu;
            m = (marks >> (k * 8u)) & 0xFFu;
        }
        for (uint i = first; i < end; ++i) {
            uint n = gFrame[gBinListAt + i];
            if (n < gFirst) {
                continue;
            }
            if (n >= gLast) {
                break;
            }
            uint before = c;
            bool drew   = apply_prim(n, sx, sy, c);
            if (drew && c != before) {
                m = n < gOverFrom ? (m | 1u) : 3u;
            }
        }
        outC |= (c & 0xFFu) << (k * 8u);
        outM |= (m & 0xFFu) << (k * 8u);
    }
    gMap[word]     = outC;
    gTouched[word] = outM;
    if (misses != 0u) {
        atomicAdd(gStats[0], misses);
    }
}
