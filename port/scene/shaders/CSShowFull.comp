#version 450
// The map into the shown screen where the view mask is set, its palette indexes and its RGB words; other
// pixels keep what the shown screen held.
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
layout(std140, set = 2, binding = 0) uniform SceneParams {
    uint gWidth, gRows, gScrollX, gScrollY, gRingX, gRingY, gHeight, gBinsX;
    uint gFirst, gLast, gFromTerrain, gPrim, gCellsAt, gBinListAt, gBytesAt, gCopiedAt;
    uint gOverFrom, gUnderAt, gExtraAt, gOrigin, gStep, gViewW, gLooksAt, gTimeMs;
    uint gMarksAt, gMarksUnused;
};


uint frame_byte(uint at) { return (gFrame[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }

void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x;
    uint row  = gl_GlobalInvocationID.y;
    if (row >= gRows || col0 >= gWidth) {
        return;
    }
    uint word  = (row * gWidth + col0) / 4u;
    uint map   = gMap[word];
    uint shown = gShown[word];
    uint mask  = gBytesAt + gCopiedAt + row * gWidth + col0;
    for (uint k = 0u; k < 4u; ++k) {
        if (frame_byte(mask + k) != 0u) {
            shown = (shown & ~(0xFFu << (k * 8u))) | (map & (0xFFu << (k * 8u)));
            gShownRgb[row * gWidth + col0 + k] = gMapRgb[row * gWidth + col0 + k];
        }
    }
    gShown[word] = shown;
}
