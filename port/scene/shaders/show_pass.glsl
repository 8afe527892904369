// The map into the shown screen (CSShow); with FULL_COLOUR defined its full-colour form also moves the RGB words.
// gOrigin places the dispatch's first column (low half) and row (high half): a run that keeps most of the
// last one's screen shows only the rows that changed.
void main() {
    uint col0 = 4u * gl_GlobalInvocationID.x + (gOrigin & 0xFFFFu);
    uint row  = gl_GlobalInvocationID.y + (gOrigin >> 16);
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
#ifdef FULL_COLOUR
            gShownRgb[row * gWidth + col0 + k] = gMapRgb[row * gWidth + col0 + k];
#endif
#ifdef FRAMED
            if (gFramed[row * gWidth + col0 + k] == 0u) {
                // Opaque: the sample's top byte marks sprites for the other passes, not the screen.
                gFramed[row * gWidth + col0 + k] = (gMapRgb[row * gWidth + col0 + k] & 0xFFFFFFu) | 0xFF000000u;
            }
#endif
        }
    }
    gShown[word] = shown;
}
