// What the scene's passes share: the buffers in their binding order, the parameters, the byte and 16-bit
// reads out of uint words, and the drawing of one primitive over one sample.
layout(std430, set = 0, binding = 0) readonly buffer Slots { uint gSlots[]; };
layout(std430, set = 0, binding = 1) readonly buffer Tileset { uint gTileset[]; };
layout(std430, set = 0, binding = 2) readonly buffer Entries { uint gEntries[]; };
layout(std430, set = 0, binding = 3) readonly buffer Atlas { uint gAtlas[]; };
layout(std430, set = 0, binding = 4) readonly buffer Prims { uint gPrims[]; };
layout(std430, set = 0, binding = 5) readonly buffer Tables { uint gTables[]; };
layout(std430, set = 0, binding = 6) readonly buffer Frame { uint gFrame[]; };
layout(std430, set = 0, binding = 7) readonly buffer Prev { uint gPrev[]; };
layout(std430, set = 1, binding = 0) buffer Map { uint gMap[]; };
layout(std430, set = 1, binding = 1) buffer Stats { uint gStats[]; };
layout(std430, set = 1, binding = 2) buffer Shown { uint gShown[]; };
layout(std430, set = 1, binding = 3) buffer Touched { uint gTouched[]; };
layout(std140, set = 2, binding = 0) readonly buffer SceneParams {
    uint gWidth, gRows, gScrollX, gScrollY, gRingX, gRingY, gHeight, gBinsX;
    uint gFirst, gLast, gFromTerrain, gPrim, gCellsAt, gBinListAt, gBytesAt, gCopiedAt;
    uint gOverFrom, gUnderAt, gExtraAt, gOrigin, gStep, gViewW, gLooksAt, gTimeMs;
    uint gMarksAt, gMarksUnused;
};

uint tileset_byte(uint at) { return (gTileset[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint table_byte(uint at) { return (gTables[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint frame_byte(uint at) { return (gFrame[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
uint atlas_pixel(uint at) { return (gAtlas[at >> 1] >> ((at & 1u) * 16u)) & 0xFFFFu; }

// The atlas pixel of a frame primitive at (fx, fy) of its rectangle; 0 outside the image or transparent.
uint frame_pixel(uint kind, uint entry, uint clip0, int fx, int fy) {
    uint offset = gEntries[entry * 4u];
    uint size   = gEntries[entry * 4u + 1u];
    int  w      = int(size & 0xFFFFu);
    int  h      = int(size >> 16);
    int  c      = int(clip0 & 0xFFFFu) + fx;
    if ((kind & 256u) != 0u) {
        c = w - 1 - c;
    }
    int r = int(clip0 >> 16) + fy;
    if (c < 0 || r < 0 || c >= w || r >= h) {
        return 0u;
    }
    return atlas_pixel(offset + uint(r) * uint(w) + uint(c));
}

// A blit's source byte at (fx, fy) of its rectangle, in the raw data.
uint blit_source(uint table, uint clip1, int fx, int fy) {
    return frame_byte(gBytesAt + table + uint(fy) * (clip1 & 0xFFFFu) + uint(fx));
}

// Whether a primitive writes its rank (kind >> 16) where it changes a sample: the opaque kinds.
bool ranked_prim(uint kind, uint param) {
    uint k = kind & 0xFFu;
    return k == 1u || k == 5u || k == 6u || k == 7u || k == 11u || (k == 12u && (param & 0xFFu) <= 1u);
}

// A primitive's eight words, in their stored order.
struct ScenePrim {
    uint kind;
    int  x;
    int  y;
    uint entry;
    uint clip0;
    uint clip1;
    uint table;
    uint param;
};

ScenePrim prim_words(uint n) {
    uint p = n * 8u;
    return ScenePrim(gPrims[p], int(gPrims[p + 1u]), int(gPrims[p + 2u]), gPrims[p + 3u], gPrims[p + 4u],
                     gPrims[p + 5u], gPrims[p + 6u], gPrims[p + 7u]);
}

// The fog's ordered 4 x 4 pattern of thresholds, row by row.
const int kFogPattern[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);

// One primitive, its words already read, over one sample; true when it drew (the marks follow).
bool apply_words(ScenePrim q, int sx, int sy, inout uint c) {
    uint kind  = q.kind;
    int  x     = q.x;
    int  y     = q.y;
    uint entry = q.entry;
    uint clip0 = q.clip0;
    uint clip1 = q.clip1;
    uint table = q.table;
    uint param = q.param;
    uint k     = kind & 0xFFu;
    if (k == 13u || k == 14u || k == 8u) {
        return false;
    }
    if (k == 10u) {
        uint at = gBytesAt + uint(x) + uint(sy / 8) * uint(y) + uint(sx / 8);
        int  A  = int(frame_byte(at));
        int  B  = int(frame_byte(at + 1u));
        int  C  = int(frame_byte(at + uint(y)));
        int  D  = int(frame_byte(at + uint(y) + 1u));
        if (A == B && A == C && A == D) {
            if (A == 0) {
                c = 0u;
            } else if (A != 31) {
                c = table_byte(table + uint(A) * 256u + c);
            }
            return false;
        }
        // The fog's one rule (engine/map/fog_shade.h): the level with eight bits of fraction, and the
        // upper of its two tables where the fraction passes the pixel's threshold of the 4 x 4 pattern.
        int t         = sy % 8;
        int left      = 256 * A + t * ((256 * C - 256 * A) / 8);
        int right     = 256 * B + t * ((256 * D - 256 * B) / 8);
        int value     = right + (7 - sx % 8) * ((left - right) >> 3);
        int level     = (value >> 8) & 31;
        int threshold = kFogPattern[(sy & 3) * 4 + (sx & 3)] * 16 + 8;
        if (level < 31 && (value & 255) > threshold) {
            level += 1;
        }
        c = table_byte(table + uint(level) * 256u + c);
        return false;
    }
    if (k == 7u) {
        int pos  = sy * int(gViewW) + sx - x;
        int step = int(clip0);
        if (pos >= 0 && step > 0 && pos % step == 0 && pos / step < y) {
            c = table & 0xFFu;
            return true;
        }
        return false;
    }
    int fx = sx - x;
    int fy = sy - y;
    int w  = int(clip1 & 0xFFFFu);
    int h  = int(clip1 >> 16);
    if (fx < 0 || fy < 0 || fx >= w || fy >= h) {
        return false;
    }
    if (k == 9u) {
        if (c == 0u) {
            c = table_byte(table + uint(fy * w + fx));
        }
        return false;
    }
    if (k == 12u) {
        uint src  = blit_source(table, clip1, fx, fy);
        uint mode = param & 0xFFu;
        if (mode == 1u && src == 0u) {
            return false;
        }
        if (mode <= 1u) {
            c = src;
        } else {
            c = table_byte(entry + (mode == 2u ? ((src << 8) | c) : ((c << 8) | src)));
        }
        return true;
    }
    uint pixel = frame_pixel(kind, entry, clip0, fx, fy);
    if ((pixel & 0x100u) == 0u) {
        return false;
    }
    uint v = pixel & 0xFFu;
    if (k == 1u) {
        c = table_byte(table + v);
    } else if (k == 11u) {
        c = table_byte(table + (pixel & 7u));
    } else if (k == 2u || k == 4u) {
        c = table_byte(table + c);
    } else if (k == 3u) {
        c = table_byte(table + v * 256u + c);
    } else if (k == 5u) {
        uint remapped = table_byte(table + v);
        int  level    = int(table_byte((param >> 8) + remapped) << 24) >> 24;
        int  at       = int((param & 0xFFu) << 24) >> 24;
        if (level <= at) {
            return false;
        }
        c = remapped;
    } else if (k == 6u) {
        int column = (kind & 256u) != 0u ? w - 1 - fx : fx;
        c          = table_byte(table + uint(fy * w + column));
    } else {
        return false;
    }
    return true;
}

// One primitive over one sample; true when it drew (the marks follow).
bool apply_prim(uint n, int sx, int sy, inout uint c) { return apply_words(prim_words(n), sx, sy, c); }

// Whether a primitive can change the sample at (sx, sy): outside its rectangle only the fog and lines draw,
// and a distortion's primitive draws nothing here.
bool prim_touches(uint n, int sx, int sy) {
    uint p = n * 8u;
    uint k = gPrims[p] & 0xFFu;
    if (k == 10u || k == 7u) {
        return true;
    }
    uint clip1 = gPrims[p + 5u];
    int  fx    = sx - int(gPrims[p + 1u]);
    int  fy    = sy - int(gPrims[p + 2u]);
    return k != 8u && fx >= 0 && fy >= 0 && fx < int(clip1 & 0xFFFFu) && fy < int(clip1 >> 16);
}

// The place in a bin's list, from `i` on, of the next primitive of this pass (gFirst to gLast) that can change
// the sample; `end` when none is left. The software device runs invocations side by side and a branch's body
// for all of them, so a loop that steps each sample to its own next such primitive runs a primitive's drawing
// once for each primitive some sample of the group meets, not once for each primitive of the bin.
uint next_touching(uint i, uint end, int sx, int sy) {
    while (i < end) {
        uint n = gFrame[gBinListAt + i];
        if (n >= gLast) {
            return end;
        }
        if (n >= gFirst && prim_touches(n, sx, sy)) {
            return i;
        }
        ++i;
    }
    return end;
}

// Whether a primitive can change any sample inside the sample points' rectangle (left, top) - (right, bottom):
// prim_touches' rule for a whole workgroup, true for at least every primitive that touches one of its samples.
bool prim_reaches(ScenePrim q, int left, int top, int right, int bottom) {
    uint k = q.kind & 0xFFu;
    if (k == 10u || k == 7u) {
        return true;
    }
    return k != 8u && q.x <= right && q.y <= bottom && q.x + int(q.clip1 & 0xFFFFu) > left &&
           q.y + int(q.clip1 >> 16) > top;
}

// next_touching for a whole workgroup whose samples lie in one bin: every value here is the same for all its
// invocations, so the software device reads each word once for the group, not once for each invocation.
uint next_reaching(uint i, uint end, int left, int top, int right, int bottom) {
    while (i < end) {
        uint n = gFrame[gBinListAt + i];
        if (n >= gLast) {
            return end;
        }
        if (n >= gFirst && prim_reaches(prim_words(n), left, top, right, bottom)) {
            return i;
        }
        ++i;
    }
    return end;
}

// A map pass's group of 32 x 8 samples, four neighbours to an invocation. The passes' origins keep a group
// inside one bin, so the bin's list and its primitives' words are the same for every invocation of the group
// and read once for all of them: nothing returns early, as a read is shared only outside every branch.
struct SceneGroup {
    uint  col0;    // the invocation's first sample
    uint  row;
    uint  word;    // the word of the 8-bit map holding its four samples
    bool  inside;  // whether its samples are on the view
    uint  first;   // the bin's list: gFrame[gBinListAt + first .. end)
    uint  end;
    int   left;  // the middles of the group's outer samples on the map
    int   top;
    int   right;
    int   bottom;
    int   sy;  // the middles of the invocation's four samples
    ivec4 sx;
};

SceneGroup scene_group() {
    SceneGroup g;
    uint       gcol   = 32u * gl_WorkGroupID.x + (gOrigin & 0xFFFFu);
    uint       grow   = 8u * gl_WorkGroupID.y + (gOrigin >> 16);
    int        middle = int(gStep / 2u);
    bool       any    = grow < gRows && gcol < gWidth;
    uint       bin    = any ? (grow / 32u) * gBinsX + gcol / 32u : 0u;
    g.col0            = gcol + 4u * gl_LocalInvocationID.x;
    g.row             = grow + gl_LocalInvocationID.y;
    g.word            = (g.row * gWidth + g.col0) / 4u;
    g.inside          = g.row < gRows && g.col0 < gWidth;
    g.first           = gFrame[bin];
    g.end             = any ? gFrame[bin + 1u] : g.first;
    g.left            = int(gcol * gStep) + middle;
    g.right           = int((gcol + 31u) * gStep) + middle;
    g.top             = int(grow * gStep) + middle;
    g.bottom          = int((grow + 7u) * gStep) + middle;
    g.sy              = int(g.row * gStep) + middle;
    g.sx              = ivec4(int(g.col0 * gStep) + middle) + ivec4(0, 1, 2, 3) * int(gStep);
    return g;
}
