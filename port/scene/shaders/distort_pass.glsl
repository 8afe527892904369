// One distortion primitive (CSDistort); with FULL_COLOUR defined its full-colour form also moves the RGB words.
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
#ifdef FULL_COLOUR
        gMapRgb[uint(row) * gWidth + uint(quad * 4) + k] = (gPrevRgb[from] & 0xFFFFFFu) | (1u << 24);
#endif
        marks |= 1u << (k * 8u);
        any = true;
    }
    if (any) {
        gMap[word]     = out4;
        gTouched[word] = marks;
    }
}
