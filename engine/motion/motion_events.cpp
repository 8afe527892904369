#include "motion/motion_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SpriteSightMeasured, SpriteSightMeasuredPlace> sprite_sight_measured;
