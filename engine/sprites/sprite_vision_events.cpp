#include "sprites/sprite_vision_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SpriteVisibilityReset, SpriteVisibilityResetPlace> sprite_visibility_reset;
