// The map into the shown screen (CSShow); with FULL_COLOUR defined its full-colour form also moves the RGB words.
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
#ifdef FULL_COLOUR
            gShownRgb[row * gWidth + col0 + k] = gMapRgb[row * gWidth + col0 + k];
#endif
        }
    }
    gShown[word] = shown;
}
