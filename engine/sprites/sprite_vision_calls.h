// What the movers' thingies ask of the vision of the extended player slots (8..127), which the modern layer
// keeps beside the classic bytes (port/game/): whether the local viewers see or have explored a tile. What
// the sprites and the movers tell it is raised as their events (sprites/sprite_vision_events.h,
// motion/motion_events.h). The vision sits above the sprites and the movers, so they never name it: they
// call this table, which the vision defines with its routines (each entry carries the routine's own name).
// The entries are constant from the start.
#pragma once

struct SpriteVisionCalls {
    bool (*tile_visible_to_viewers)(int tile);
    bool (*tile_explored_by_viewers)(int tile);
};
extern const SpriteVisionCalls sprite_vision_calls;
