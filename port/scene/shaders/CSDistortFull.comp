#version 450
// One distortion primitive in full colour: as CSDistort, and each moved sample's RGB word becomes the one
// before the group (gPrevRgb) at the source, marked as a sprite's.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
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
layout(std430, set = 1, binding = 4) buffer MapRgb { uint gMapRgb[]; };
layout(std430, set = 1, binding = 5) buffer ShownRgb { uint gShownRgb[]; };
layout(std430, set = 1, binding = 6) buffer PrevRgb { uint gPrevRgb[]; };
layout(std140, set = 2, binding = 0) uniform SceneParams {
    uint gWidth, gRows, gScrollX, gScrollY, gRingX, gRingY, gHeight, gBinsX;
    uint gFirst, gLast, gFromTerrain, gPrim, gCellsAt, gBinListAt, gBytesAt, gCopiedAt;
    uint gOverFrom, gUnderAt, gExtraAt, gOrigin, gStep, gViewW, gLooksAt, gTimeMs;
    uint gMarksAt, gMarksUnused;
};

uint table_byte(uint at) { return (gTables[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }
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


void main() {
    if (gl_GlobalInvocationID.x >= gLast) {
        return;
    }
    int  quad  = int(gFirst) + int(gl_GlobalInvocationID.x);
    int  row   = int(gOrigin) + int(gl_GlobalInvocationID.y);
    int  total = int(gViewW * gHeight);
    if (row < 0 || row >= int(gRows) || quad < 0 || quad * 4 >= int(gWidth) || total <= 0) {
        return;
    }
    uint p     = gPrim * 8u;
    uint kind  = gPrims[p];
    int  x     = int(gPrims[p + 1u]);
    int  y     = int(gPrims[p + 2u]);
    uint entry = gPrims[p + 3u];
    uint clip0 = gPrims[p + 4u];
    uint clip1 = gPrims[p + 5u];
    int  table = int(gPrims[p + 6u]);
    uint word  = (uint(row) * gWidth) / 4u + uint(quad);
    uint out4  = gMap[word];
    uint marks = gTouched[word];
    bool any   = false;
    for (uint k = 0u; k < 4u; ++k) {
        int sx = (quad * 4 + int(k)) * int(gStep) + int(gStep / 2u);
        int sy = row * int(gStep) + int(gStep / 2u);
        int fx = sx - x;
        int fy = sy - y;
        if (fx < 0 || fy < 0 || fx >= int(clip1 & 0xFFFFu) || fy >= int(clip1 >> 16)) {
            continue;
        }
        uint offset = gEntries[entry * 4u];
        uint size   = gEntries[entry * 4u + 1u];
        int  w      = int(size & 0xFFFFu);
        int  c      = int(clip0 & 0xFFFFu) + fx;
        if ((kind & 256u) != 0u) {
            c = w - 1 - c;
        }
        int r = int(clip0 >> 16) + fy;
        if (c < 0 || r < 0 || c >= w || r >= int(size >> 16)) {
            continue;
        }
        uint pixel = atlas_pixel(offset + uint(r * w + c));
        if ((pixel & 0x100u) == 0u) {
            continue;
        }
        int v        = table != -1 ? int(table_byte(uint(table) + (pixel & 0xFFu))) : int(pixel & 0xFFu);
        int position = sy * int(gViewW) + sx + ((kind & 256u) != 0u ? -v : v);
        position     = ((position % total) + total) % total;
        uint from    = uint(position / int(gViewW)) / gStep * gWidth + uint(position % int(gViewW)) / gStep;
        uint colour  = (gPrev[from >> 2] >> ((from & 3u) * 8u)) & 0xFFu;
        out4         = (out4 & ~(0xFFu << (k * 8u))) | (colour << (k * 8u));
        gMapRgb[uint(row) * gWidth + uint(quad * 4) + k] = (gPrevRgb[from] & 0xFFFFFFu) | (1u << 24);
        marks |= 1u << (k * 8u);
        any = true;
    }
    if (any) {
        gMap[word]     = out4;
        gTouched[word] = marks;
    }
}
