// The rules decision of a game start: what the engine knows of the coming game, handed to the decision of
// port/base/port_rules.h.
#pragma once

#include "port/base/port_handicaps.h"
#include "port/base/port_rules.h"

// rules_questions: the coming game as the decision reads it (playback, multiplayer, a loaded mod, the
// campaign mission, the set-up record's choices).
RulesQuestions rules_questions();
// apply_rules: decides the own-rules flag, the rules flags word and the mod-content flag of the coming
// game; called by the game start before the tables are sized.
void apply_rules();
// handicap_view: the coming game's slots (type, name, colour, set-up row) as the handicaps read them.
HandicapGameView handicap_view();
// fix_game_handicaps: the coming game's handicaps from the set-up, a room's launch or the recording; called
// by the game start right after the rules decision, whose bit 7 says whether any apply.
void fix_game_handicaps();
