// The map picture (CSScene, CSSceneStepOne), four output pixels per invocation: the terrain from the ring (or
// the picture so far), then every primitive of the pixel's 32 x 32 bin in drawing order. Bytes and 16-bit
// values live in uint words and are taken out by shifts, as they are stored. With gUnderAt the marks keep three planes more for the
// HD pass: the colour under a blend drawn over the HD items, that blend's source byte, and the 16-bit rank
// (two words for the four pixels).
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"

#include "scene_terrain.glsl"

// One primitive over one sample, with the marks and the HD planes it changes.
void draw_sample(ScenePrim q, uint n, int sx, int sy, bool planes, inout uint c, inout uint m, inout uint below,
                 inout uint raw, inout uint rank) {
    uint before = c;
    bool drew   = apply_words(q, sx, sy, c);
    if (!drew || c == before) {
        return;
    }
    uint overlay = q.param >> 8;
    if (planes && ranked_prim(q.kind, q.param)) {
        rank = q.kind >> 16;
    }
    if (n < gOverFrom) {
        m |= 1u;
    } else if ((q.kind & 0xFFu) == 12u && (q.param & 0xFFu) >= 2u && overlay != 0u && planes) {
        // A translucent blend over the HD items: the HD pass takes out what it added to the colour
        // under it, unless opaque classic drawing already hides them there.
        if ((m & 2u) == 0u) {
            raw = blit_source(q.table, q.clip1, sx - q.x, sy - q.y);
            if ((m & 4u) == 0u) {
                below = before;
            }
            m = 5u | ((overlay - 1u) << 3);
        }
    } else {
        m = 3u;
    }
}

// The sample's colour before this pass's primitives: the terrain's, or the one stored.
void start_sample(uint k, int sx, int sy, bool stored, uint colours, uint marks, inout uint misses, out uint c,
                  out uint m) {
    if (!stored) {
        c = terrain_at(gScrollX + uint(sx), gScrollY + uint(sy), misses);
        m = 0u;
    } else {
        c = (colours >> (k * 8u)) & 0xFFu;
        m = (marks >> (k * 8u)) & 0xFFu;
    }
}

void main() {
    SceneGroup g = scene_group();
    uint misses  = 0u;
    bool planes  = gUnderAt != 0u;
    uint under   = gUnderAt / 4u;  // the planes' word offsets
    bool stored  = gFromTerrain == 0u;
    bool read    = stored && g.inside;
    uint colours = read ? gMap[g.word] : 0u;
    uint marks   = read ? gTouched[g.word] : 0u;
    uint belows  = read && planes ? gTouched[under + g.word] : 0u;
    uint raws    = read && planes ? gTouched[2u * under + g.word] : 0u;
    uint ranks0  = read && planes ? gTouched[3u * under + 2u * g.word] : 0u;
    uint ranks1  = read && planes ? gTouched[3u * under + 2u * g.word + 1u] : 0u;
    uvec4 c;
    uvec4 m;
#ifdef SCENE_STEP_ONE
    c = stored ? (uvec4(colours) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu
               : terrain_row4(gScrollX + uint(g.sx.x), gScrollY + uint(g.sy), misses);
    m = stored ? (uvec4(marks) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu : uvec4(0u);
#else
    start_sample(0u, g.sx.x, g.sy, stored, colours, marks, misses, c.x, m.x);
    start_sample(1u, g.sx.y, g.sy, stored, colours, marks, misses, c.y, m.y);
    start_sample(2u, g.sx.z, g.sy, stored, colours, marks, misses, c.z, m.z);
    start_sample(3u, g.sx.w, g.sy, stored, colours, marks, misses, c.w, m.w);
#endif
    uvec4 below = (uvec4(belows) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu;
    uvec4 raw   = (uvec4(raws) >> uvec4(0u, 8u, 16u, 24u)) & 0xFFu;
    uvec4 rank  = (uvec4(ranks0, ranks0, ranks1, ranks1) >> uvec4(0u, 16u, 0u, 16u)) & 0xFFFFu;
    for (uint i = next_reaching(g.first, g.end, g.left, g.top, g.right, g.bottom); i < g.end;
         i = next_reaching(i + 1u, g.end, g.left, g.top, g.right, g.bottom)) {
        uint      n = gFrame[gBinListAt + i];
        ScenePrim q = prim_words(n);
        draw_sample(q, n, g.sx.x, g.sy, planes, c.x, m.x, below.x, raw.x, rank.x);
        draw_sample(q, n, g.sx.y, g.sy, planes, c.y, m.y, below.y, raw.y, rank.y);
        draw_sample(q, n, g.sx.z, g.sy, planes, c.z, m.z, below.z, raw.z, rank.z);
        draw_sample(q, n, g.sx.w, g.sy, planes, c.w, m.w, below.w, raw.w, rank.w);
    }
    uvec4 shifts = uvec4(0u, 8u, 16u, 24u);
    uvec4 outC   = (c & 0xFFu) << shifts;
    uvec4 outM   = (m & 0xFFu) << shifts;
    uvec4 outB   = (below & 0xFFu) << shifts;
    uvec4 outR   = (raw & 0xFFu) << shifts;
    if (g.inside) {
        gMap[g.word]     = outC.x | outC.y | outC.z | outC.w;
        gTouched[g.word] = outM.x | outM.y | outM.z | outM.w;
        if (planes) {
            gTouched[under + g.word]                = outB.x | outB.y | outB.z | outB.w;
            gTouched[2u * under + g.word]           = outR.x | outR.y | outR.z | outR.w;
            gTouched[3u * under + 2u * g.word]      = (rank.x & 0xFFFFu) | ((rank.y & 0xFFFFu) << 16);
            gTouched[3u * under + 2u * g.word + 1u] = (rank.z & 0xFFFFu) | ((rank.w & 0xFFFFu) << 16);
        }
        if (misses != 0u) {
            atomicAdd(gStats[0], misses);
        }
    }
}
