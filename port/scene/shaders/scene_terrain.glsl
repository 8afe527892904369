// The pixel a cell's creep edge picture (entry `edge`, none below 0) sets at map pixel (x, y), where it covers
// that pixel with a colour: true and the colour, else false and the tile's own pixel shows.
bool edge_pixel(int edge, uint x, uint y, out uint colour) {
    colour = 0u;
    if (edge < 0) {
        return false;
    }
    uint e      = uint(edge) * 4u;
    uint size   = gEntries[e + 1u];
    uint origin = gEntries[e + 2u];
    int  px     = int(x % 32u) - int(origin & 0xFFFFu);
    int  py     = int(y % 32u) - int(origin >> 16);
    if (px < 0 || py < 0 || px >= int(size & 0xFFFFu) || py >= int(size >> 16)) {
        return false;
    }
    uint v = atlas_pixel(gEntries[e] + uint(py) * (size & 0xFFFFu) + uint(px));
    colour = v & 0xFFu;
    return (v & 0x100u) != 0u;
}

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
    uint mtx = gSlots[cell];
    uint edged;
    if (edge_pixel(int(gSlots[cell + 2u]), x, y, edged)) {
        return edged;
    }
    uint ref    = gTileset[(mtx & 0x7FFFu) * 16u + (y % 32u / 8u) * 4u + x % 32u / 8u];
    uint column = (ref & 1u) != 0u ? 7u - x % 8u : x % 8u;
    return tileset_byte(gCellsAt + (ref >> 1) * 64u + (y % 8u) * 8u + column);
}

// terrain_at's colours at the four map pixels x to x + 3 of row y, for a pass at step 1 over a tileset with
// megatiles: four neighbouring pixels lie in at most two tiles, two 8 x 8 cells and two words of the cells'
// bytes (a cell's row of 8 bytes starts on a word), those of the first pixel and of the last, so each of them
// is read once for the four and the two pixels between take theirs from the first's or the last's.
uvec4 terrain_row4(uint x, uint y, inout uint misses) {
    if (gRingX == 0u || gRingY == 0u) {
        misses += 4u;
        return uvec4(0u);
    }
    uvec4 xs    = uvec4(x, x + 1u, x + 2u, x + 3u);
    uvec4 txs   = xs / 32u;
    uint  ty    = y / 32u;
    uint  ringY = (ty % gRingY) * gRingX;
    uint  cellA = ((txs.x % gRingX) + ringY) * 4u;
    uint  cellB = ((txs.w % gRingX) + ringY) * 4u;
    uint  heldA = gSlots[cellA + 1u];
    uint  heldB = gSlots[cellB + 1u];
    // A cell holding another tile gives megatile 0 here, read but not used, so every read stays inside.
    uint  mtxA  = heldA == ((ty << 16) | txs.x) ? gSlots[cellA] & 0x7FFFu : 0u;
    uint  mtxB  = heldB == ((ty << 16) | txs.w) ? gSlots[cellB] & 0x7FFFu : 0u;
    uint  quarter = (y % 32u / 8u) * 4u;
    uint  refA  = gTileset[mtxA * 16u + quarter + xs.x % 32u / 8u];
    uint  refB  = gTileset[mtxB * 16u + quarter + xs.w % 32u / 8u];
    uint  colA  = (refA & 1u) != 0u ? 7u - xs.x % 8u : xs.x % 8u;
    uint  colB  = (refB & 1u) != 0u ? 7u - xs.w % 8u : xs.w % 8u;
    uint  atA   = gCellsAt + (refA >> 1) * 64u + (y % 8u) * 8u + colA;
    uint  atB   = gCellsAt + (refB >> 1) * 64u + (y % 8u) * 8u + colB;
    uint  wordA = gTileset[atA >> 2];
    uint  wordB = gTileset[atB >> 2];
    uvec4 out_c = uvec4(0u);
    for (uint k = 0u; k < 4u; ++k) {
        uint tx    = txs[k];
        bool inA   = tx == txs.x;
        uint held  = inA ? heldA : heldB;
        uint px    = xs[k];
        if (held != ((ty << 16) | tx)) {
            // An empty cell is one the engine drew no tile into either (its cache is blank there): not stale.
            if (held != 0xFFFFFFFFu) {
                misses += 1u;
            }
            continue;
        }
        uint edged;
        if (edge_pixel(int(gSlots[(inA ? cellA : cellB) + 2u]), px, y, edged)) {
            out_c[k] = edged;
            continue;
        }
        // The same cell as the first pixel: its reference; else the last's, whose cell it then is.
        bool firsts = inA && px % 32u / 8u == xs.x % 32u / 8u;
        uint ref    = firsts ? refA : refB;
        uint column = (ref & 1u) != 0u ? 7u - px % 8u : px % 8u;
        uint at     = gCellsAt + (ref >> 1) * 64u + (y % 8u) * 8u + column;
        uint word   = (at >> 2) == (atA >> 2) ? wordA : wordB;
        out_c[k]    = (word >> ((at & 3u) * 8u)) & 0xFFu;
    }
    return out_c;
}
