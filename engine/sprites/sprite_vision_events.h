// What the sprites tell the vision of the extended player slots (8..127) above them: one record per happening
// and one list of listeners each (base/event_list.h). The sprites and the movers raise it and never name who
// hears; the vision places its listener at start.
#pragma once

#include "base/event_list.h"

struct CSprite;

// An extended game's sprite was reset to be seen by every player or by none: a new sprite (none when its type
// is hidden), a sprite no classic player sees any more, a remembered copy under the fog, or a sprite a replay
// that reveals all shows to everyone.
struct SpriteVisibilityReset {
    CSprite* sprite      = nullptr;
    bool     seen_by_all = false;
};
enum class SpriteVisibilityResetPlace {
    vision,  // the sprite's mask of the extended players is set to every player or to none
    count
};
extern EventList<SpriteVisibilityReset, SpriteVisibilityResetPlace> sprite_visibility_reset;
