#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture, four output pixels per invocation: the terrain from the ring (or the picture so far), then
// every primitive of the pixel's 32 x 32 bin in drawing order. Bytes and 16-bit values live in uint words
// and are taken out by shifts, as they are stored.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"

uint terrain_at(uint x, uint y, inout uint misses) {
    uint tx = x / 32u;
    uint ty = y / 32u;
    if (gRingX == 0u || gRingY == 0u) {
        misses += 1u;
        return 0u;
    }
    uint cell = ((tx % gRingX) + gRingX * (ty % gRingY)) * 4u;
    uint held = gSlots[cell + 1u];
    if (held != ((ty << 16) | tx)) {
        // An empty cell is one the engine drew no tile into either (its cache is blank there): not stale.
        if (held != 0xFFFFFFFFu) {
            misses += 1u;
        }
        return 0u;
    }
    uint mtx  = gSlots[cell];
    int  edge = int(gSlots[cell + 2u]);
    if (edge >= 0) {
        uint e      = uint(edge) * 4u;
        uint size   = gEntries[e + 1u];
        uint origin = gEntries[e + 2u];
        int  px     = int(x % 32u) - int(origin & 0xFFFFu);
        int  py     = int(y % 32u) - int(origin >> 16);
        if (px >= 0 && py >= 0 && px < int(size & 0xFFFFu) && py < int(size >> 16)) {
            uint v = atlas_pixel(gEntries[e] + uint(py) * (size & 0xFFFFu) + uint(px));
            if ((v & 0x100u) != 0u) {
                return v & 0xFFu;
            }
        }
    }
    uint ref    = gTileset[(mtx & 0x7FFFu) * 16u + (y % 32u / 8u) * 4u + x % 32u / 8u];
    uint column = (ref & 1u) != 0u ? 7u - x % 8u : x % 8u;
    return tileset_byte(gCellsAt + (ref >> 1) * 64u + (y % 8u) * 8u + column);
}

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
