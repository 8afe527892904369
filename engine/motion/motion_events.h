// What the movers tell the vision of the extended player slots (8..127) above them: one record per happening
// and one list of listeners each (base/event_list.h). The movers raise it and never name who hears; the
// vision places its listener at start.
#pragma once

#include "base/event_list.h"

struct CSprite;

// A mover measured which players see its sprite (with `explored`: have explored) over a rectangle of tiles
// inside the map, just before the classic players' bits are taken from the same tiles.
struct SpriteSightMeasured {
    CSprite* sprite   = nullptr;
    int      left     = 0;
    int      top      = 0;
    int      columns  = 0;
    int      rows     = 0;
    bool     explored = false;
};
enum class SpriteSightMeasuredPlace {
    vision,  // once the extended players' grids are made, the sprite's mask takes those who see the tiles
    count
};
extern EventList<SpriteSightMeasured, SpriteSightMeasuredPlace> sprite_sight_measured;
