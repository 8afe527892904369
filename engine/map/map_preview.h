// The data half of a map's preview, read from its scenario apart from the game's own map: its size, tileset,
// tiles, start locations and resources, and its walk grid from the tileset's files. The modes' map analysis
// (port/data/port_modemap.h) reads maps through these, and the front end's map previews draw from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/data/port_modemap.h"

// A scenario's terrain as it lies in the bytes, for pictures that read it once: the size (0 when refused, as
// below), the size as stated, the tileset and the last "MTXM"'s words in place, no more of them than the
// map's tiles. The bytes must outlive it.
struct PortMapTerrain {
    int32_t        width = 0, height = 0, tileset = 0;
    uint32_t       stated_width = 0, stated_height = 0;
    bool           era_read = false, tiles_read = false;
    const uint8_t* tile_bytes = nullptr;
    size_t         tile_words = 0;
    // tile: the tile value at index, 0 past the words.
    uint16_t tile(size_t index) const;
};
// map_terrain_from_chk: the terrain of scenario bytes, read by the same walk as the preview.
PortMapTerrain map_terrain_from_chk(const uint8_t* bytes, size_t size);
// map_preview_from_chk: the preview of scenario bytes ("DIM ", "ERA ", "MTXM" and "UNIT"; the last section of
// each of the first three kinds counts, every "UNIT" adds its units, up to kPreviewUnitEntriesMax entries in
// all). A size that is missing, 0 or past the engine's largest (1,024 tiles a side) gives width and height 0
// and nothing else but the stated size, before any room is made. The units' sizes come from the unit table's
// extents as they are loaded. The name and picture fields are left as they start.
PortMapPreview map_preview_from_chk(const uint8_t* bytes, size_t size);
