#include "game/game_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<LogicFrameRan, LogicFrameRanPlace> logic_frame_ran;
constinit EventList<PlayerNoticed, PlayerNoticedPlace> player_noticed;
