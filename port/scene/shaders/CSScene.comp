#version 450
#extension GL_GOOGLE_include_directive : require
// The map picture, four output pixels per invocation: the terrain from the ring (or the picture so far), then
// every primitive of the pixel's 32 x 32 bin in drawing order. Bytes and 16-bit values live in uint words
// and are taken out by shifts, as they are stored. With gUnderAt the marks keep three planes more for the
// HD pass: the colour under a blend drawn over the HD items, that blend's source byte, and the 16-bit rank
// (two words for the four pixels).
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"

#include "scene_terrain.glsl"

void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x + (gOrigin & 0xFFFFu);
    uint row  = gl_GlobalInvocationID.y + (gOrigin >> 16);
    if (row >= gRows || col0 >= gWidth) {
        return;
    }
    uint bin     = (row / 32u) * gBinsX + col0 / 32u;
    uint first   = gFrame[bin];
    uint end     = gFrame[bin + 1u];
    uint word    = (row * gWidth + col0) / 4u;
    uint misses  = 0u;
    bool planes  = gUnderAt != 0u;
    uint under   = gUnderAt / 4u;  // the planes' word offsets
    bool stored  = gFromTerrain == 0u;
    uint colours = stored ? gMap[word] : 0u;
    uint marks   = stored ? gTouched[word] : 0u;
    uint belows  = stored && planes ? gTouched[under + word] : 0u;
    uint raws    = stored && planes ? gTouched[2u * under + word] : 0u;
    uint ranks0  = stored && planes ? gTouched[3u * under + 2u * word] : 0u;
    uint ranks1  = stored && planes ? gTouched[3u * under + 2u * word + 1u] : 0u;
    uint outC    = 0u;
    uint outM    = 0u;
    uint outB    = 0u;
    uint outR    = 0u;
    uint outK0   = 0u;
    uint outK1   = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        uint col = col0 + k;
        int  sx  = int(col * gStep + gStep / 2u);
        int  sy  = int(row * gStep + gStep / 2u);
        uint c;
        uint m;
        if (!stored) {
            c = terrain_at(gScrollX + uint(sx), gScrollY + uint(sy), misses);
            m = 0u;
        } else {
            c = (colours >> (k * 8u)) & 0xFFu;
            m = (marks >> (k * 8u)) & 0xFFu;
        }
        uint below = (belows >> (k * 8u)) & 0xFFu;
        uint raw   = (raws >> (k * 8u)) & 0xFFu;
        uint rank  = ((k < 2u ? ranks0 : ranks1) >> ((k & 1u) * 16u)) & 0xFFFFu;
        for (uint i = next_touching(first, end, sx, sy); i < end; i = next_touching(i + 1u, end, sx, sy)) {
            uint n = gFrame[gBinListAt + i];
            uint before = c;
            bool drew   = apply_prim(n, sx, sy, c);
            if (!drew || c == before) {
                continue;
            }
            uint p       = n * 8u;
            uint kind    = gPrims[p];
            uint param   = gPrims[p + 7u];
            uint overlay = param >> 8;
            if (planes && ranked_prim(kind, param)) {
                rank = kind >> 16;
            }
            if (n < gOverFrom) {
                m |= 1u;
            } else if ((kind & 0xFFu) == 12u && (param & 0xFFu) >= 2u && overlay != 0u && planes) {
                // A translucent blend over the HD items: the HD pass takes out what it added to the colour
                // under it, unless opaque classic drawing already hides them there.
                if ((m & 2u) == 0u) {
                    raw = blit_source(gPrims[p + 6u], gPrims[p + 5u], sx - int(gPrims[p + 1u]),
                                      sy - int(gPrims[p + 2u]));
                    if ((m & 4u) == 0u) {
                        below = before;
                    }
                    m = 5u | ((overlay - 1u) << 3);
                }
            } else {
                m = 3u;
            }
        }
        outC |= (c & 0xFFu) << (k * 8u);
        outM |= (m & 0xFFu) << (k * 8u);
        outB |= (below & 0xFFu) << (k * 8u);
        outR |= (raw & 0xFFu) << (k * 8u);
        if (k < 2u) {
            outK0 |= (rank & 0xFFFFu) << (k * 16u);
        } else {
            outK1 |= (rank & 0xFFFFu) << ((k - 2u) * 16u);
        }
    }
    gMap[word]     = outC;
    gTouched[word] = outM;
    if (planes) {
        gTouched[under + word]                = outB;
        gTouched[2u * under + word]           = outR;
        gTouched[3u * under + 2u * word]      = outK0;
        gTouched[3u * under + 2u * word + 1u] = outK1;
    }
    if (misses != 0u) {
        atomicAdd(gStats[0], misses);
    }
}
