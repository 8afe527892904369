// The terrain's colour at a map pixel from the ring of tile cells, shared by CSScene and CSSceneFull; counts a
// miss when the cell holds another tile.
uint terrain_at(uint x, uint y, inout uint misses) {
    uint tx = x / 32u;
    uint ty = y / 32u;
    if (gRingX == 0u || gRingY == 0u) {
        misses += 1u;
        return 0u;
    }
    uint cell = ((tx % gRingX) + gRingX * (ty % gRingY)) * 4u;
    uint held = gSlots[cell + 1u];
    if (held != ((ty << 16) | tx)) {
        // An empty cell is one the engine drew no tile into either (its cache is blank there): not stale.
        if (held != 0xFFFFFFFFu) {
            misses += 1u;
        }
        return 0u;
    }
    uint mtx  = gSlots[cell];
    int  edge = int(gSlots[cell + 2u]);
    if (edge >= 0) {
        uint e      = uint(edge) * 4u;
        uint size   = gEntries[e + 1u];
        uint origin = gEntries[e + 2u];
        int  px     = int(x % 32u) - int(origin & 0xFFFFu);
        int  py     = int(y % 32u) - int(origin >> 16);
        if (px >= 0 && py >= 0 && px < int(size & 0xFFFFu) && py < int(size >> 16)) {
            uint v = atlas_pixel(gEntries[e] + uint(py) * (size & 0xFFFFu) + uint(px));
            if ((v & 0x100u) != 0u) {
                return v & 0xFFu;
            }
        }
    }
    uint ref    = gTileset[(mtx & 0x7FFFu) * 16u + (y % 32u / 8u) * 4u + x % 32u / 8u];
    uint column = (ref & 1u) != 0u ? 7u - x % 8u : x % 8u;
    return tileset_byte(gCellsAt + (ref >> 1) * 64u + (y % 8u) * 8u + column);
}
