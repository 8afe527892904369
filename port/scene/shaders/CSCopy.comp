#version 450
// Words [gFirst, gFirst + gLast) of the map (bound read-only in slot 0) into gPrev (read-write slot 0): the
// map as it is before a group of distortions reads it.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Map { uint gMapIn[]; };
layout(std430, set = 1, binding = 0) buffer Prev { uint gPrevOut[]; };
layout(std140, set = 2, binding = 0) readonly buffer SceneParams {
    uint gWidth, gRows, gScrollX, gScrollY, gRingX, gRingY, gHeight, gBinsX;
    uint gFirst, gLast, gFromTerrain, gPrim, gCellsAt, gBinListAt, gBytesAt, gCopiedAt;
    uint gOverFrom, gUnderAt, gExtraAt, gOrigin, gStep, gViewW, gLooksAt, gTimeMs;
    uint gMarksAt, gMarksUnused;
};

void main() {
    uint i = gl_GlobalInvocationID.y * (gl_NumWorkGroups.x * 8u) + gl_GlobalInvocationID.x;
    if (i < gLast) {
        gPrevOut[gFirst + i] = gMapIn[gFirst + i];
    }
}
