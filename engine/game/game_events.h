// What a game tells the folders above it as it runs: one record per happening and one list of listeners
// each (base/event_list.h). The game raises them and never names who hears; the HUD places its listeners
// at start. The places are the order in which the listeners hear; nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// One game frame's logic ran in the catch-up step.
struct LogicFrameRan {
    uint32_t frame = 0;  // the frame counter after the frame
};
enum class LogicFrameRanPlace {
    hud,  // the HUD's event detectors and statistics sample the frame
    count
};
extern EventList<LogicFrameRan, LogicFrameRanPlace> logic_frame_ran;

// A player's notice is given (a game text, with its sound): told for every player, before the local
// player hears and reads it.
struct PlayerNoticed {
    int player = 0;
    int text   = 0;  // the game text's number
};
enum class PlayerNoticedPlace {
    hud,  // the HUD's notice events
    count
};
extern EventList<PlayerNoticed, PlayerNoticedPlace> player_noticed;
