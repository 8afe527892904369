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
    // A group's 32 x 8 pixels lie in one bin, whose list and primitives' words every invocation of the group
    // shares, read once for all of them outside every branch (nothing returns early).
    uint gcol   = 32u * gl_WorkGroupID.x;
    uint grow   = 8u * gl_WorkGroupID.y;
    uint col0   = gcol + 4u * gl_LocalInvocationID.x;
    uint row    = grow + gl_LocalInvocationID.y;
    bool inside = row < gRows && col0 < gWidth;
    bool any    = grow < gRows && gcol < gWidth;
    uint bin    = any ? (grow / 32u) * gBinsX + gcol / 32u : 0u;
    uint first  = gFrame[gPrim + bin];
    uint end    = any ? gFrame[gPrim + bin + 1u] : first;
    uint word   = (row * gWidth + col0) / 4u;
    uint shown  = inside ? gShown[word] : 0u;
    uint marks  = inside ? gHud[word] : 0u;
    uint my     = inside ? gFrame[gSourceAt + gWidth + row] : 0u;
    for (uint k = 0u; k < 4u; ++k) {
        uint col = col0 + k;
        if (!inside || col >= gWidth || frame_byte(gBytesAt + gCopiedAt + row * gWidth + col) == 0u) {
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
        for (uint i = next_reaching(first, end, int(gcol), int(grow), int(gcol) + 31, int(grow) + 7); i < end;
             i = next_reaching(i + 1u, end, int(gcol), int(grow), int(gcol) + 31, int(grow) + 7)) {
            uint before = c;
            apply_words(prim_words(gFrame[gBinListAt + i]), hx, hy, c);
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
    if (inside) {
        gShown[word] = shown;
        gHud[word]   = marks;
    }
}
