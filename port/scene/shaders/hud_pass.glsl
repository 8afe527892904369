// The render view onto the screen (CSHud); with FULL_COLOUR defined its full-colour form also writes the
// shown screen's RGB words.
layout(std430, set = 1, binding = 7) buffer Hud { uint gHud[]; };
layout(std140, set = 2, binding = 2) readonly buffer HudParams {
    float gCamX, gCamY, gZoom;
    uint  gHudFull;
    int   gMapX, gMapY;
    uint  gMapW, gMapH, gMapStep, gMapStride, gSourceAt, gHudUnused;
};

uint map_byte(uint at) { return (gMap[at >> 2] >> ((at & 3u) * 8u)) & 0xFFu; }

#ifdef FULL_COLOUR
layout(std140, set = 2, binding = 1) readonly buffer FullParams {
    uvec4 gPal[64];
    uvec4 gShade[136];
};
#endif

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
#ifdef FULL_COLOUR
        uint rgb = 0u;
#endif
        if (mx < gMapW && my < gMapH && gMapStep > 0u) {
            c = map_byte((my / gMapStep) * gMapStride + mx / gMapStep);
#ifdef FULL_COLOUR
            rgb = gMapRgb[(my / gMapStep) * gMapStride + mx / gMapStep];
#endif
        }
        bool hud = false;
        int  hx  = int(col);
        int  hy  = int(row);
        for (uint i = next_touching(first, end, hx, hy); i < end; i = next_touching(i + 1u, end, hx, hy)) {
            uint n = gFrame[gBinListAt + i];
            uint before = c;
            apply_prim(n, int(col), int(row), c);
            hud = hud || c != before;
        }
#ifdef FULL_COLOUR
        // The map's colour, or the palette's where the screen's own drawing changed the pixel.
        if (gHudFull != 0u) {
            uint p = gPal[c >> 2][c & 3u];
            gShownRgb[row * gWidth + col] = hud || mx >= gMapW || my >= gMapH || gMapStep == 0u
                                                ? (p & 0xFFFFFFu) | (hud ? 0x1000000u : 0u)
                                                : rgb;
        }
#endif
        shown = (shown & ~(0xFFu << (k * 8u))) | (c << (k * 8u));
        marks = (marks & ~(0xFFu << (k * 8u))) | ((hud ? 1u : 0u) << (k * 8u));
    }
    gShown[word] = shown;
    gHud[word]   = marks;
}
