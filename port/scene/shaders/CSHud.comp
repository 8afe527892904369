#version 450
#extension GL_GOOGLE_include_directive : require
// The render view onto the screen, four screen pixels per invocation. Where the view mask is set: the map
// picture at the drawn pixel the engine's resample takes for the screen pixel (per column and per row, in
// gFrame from gSourceAt, worked out on the processor), then the primitives drawn over the screen after the
// render view, those of the pixel's 32 x 32 screen bin, at step 1. gHud marks what they changed.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#include "scene_prims.glsl"
layout(std430, set = 1, binding = 7) buffer Hud { uint gHud[]; };
layout(std140, set = 2, binding = 2) uniform HudParams {
    float gCamX, gCamY, gZoom;
    uint  gHudFull;
    int   gMapX, gMapY;
    uint  gMapW, gMapH, gMapStep, gMapStride, gSourceAt, gHudUnused;
};

uint map_byte(uint at) { return (gMap[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }

void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x;
    uint row  = gl_GlobalInvocationID.y;
    if (row >= gRows || col0 >= gWidth) {
        return;
    }
    uint bin   = (row / 32u) * gBinsX + col0 / 32u;
    uint first = gFrame[gPrim + bin];
    uint end   = gFrame[gPrim + bin + 1u];
    uint word  = (row * gWidth + col0) / 4u;
    uint shown = gShown[word];
    uint marks = gHud[word];
    uint my    = gFrame[gSourceAt + gWidth + row];
    for (uint k = 0u; k < 4u; ++k) {
        uint col = col0 + k;
        if (col >= gWidth || frame_byte(gBytesAt + gCopiedAt + row * gWidth + col) == 0u) {
            continue;
        }
        uint mx = gFrame[gSourceAt + col];
        uint c  = 0u;
        if (mx < gMapW && my < gMapH && gMapStep > 0u) {
            c = map_byte((my / gMapStep) * gMapStride + mx / gMapStep);
        }
        bool hud = false;
        for (uint i = first; i < end; ++i) {
            uint n = gFrame[gBinListAt + i];
            if (n < gFirst) {
                continue;
            }
            if (n >= gLast) {
                break;
            }
            uint before = c;
            apply_prim(n, int(col), int(row), c);
            hud = hud || c != before;
        }
        shown = (shown & ~(0xFFu << (k * 8u))) | (c << (k * 8u));
        marks = (marks & ~(0xFFu << (k * 8u))) | ((hud ? 1u : 0u) << (k * 8u));
    }
    gShown[word] = shown;
    gHud[word]   = marks;
}
