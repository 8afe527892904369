// What the sprites and the movers' thingies ask of the vision of the extended player slots (8..127), which
// the modern layer keeps beside the classic bytes (port/game/): a sprite's mask of those players set to
// every player or to none, or to the players who see (or have explored) a rectangle of tiles, and whether
// the local viewers see or have explored a tile. The vision sits above the sprites and the movers, so they
// never name it: they call this table, which the vision defines with its routines (each entry carries the
// routine's own name). The entries are constant from the start.
#pragma once

struct CSprite;

struct SpriteVisionCalls {
    void (*set_sprite_extended_vision)(CSprite* sprite, bool seen_by_all);
    // Whether the extended players' grids are made (an extended game past its map's load).
    bool (*extended_grids_made)();
    // The sprite's mask: the players 8..127 who see (with `explored`: have explored) a tile of the rectangle.
    void (*set_sprite_vision_over_tiles)(CSprite* sprite, int left, int top, int columns, int rows,
                                         bool explored);
    bool (*tile_visible_to_viewers)(int tile);
    bool (*tile_explored_by_viewers)(int tile);
};
extern const SpriteVisionCalls sprite_vision_calls;
