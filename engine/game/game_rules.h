// The rules decision of a game start: what the engine knows of the coming game, handed to the decision of
// port/base/port_rules.h.
#pragma once

#include "port/base/port_rules.h"

// rules_questions: the coming game as the decision reads it (playback, multiplayer, a loaded mod, the
// campaign mission, the set-up record's choices).
RulesQuestions rules_questions();
// apply_rules: decides the own-rules flag, the rules flags word and the mod-content flag of the coming
// game; called by the game start before the tables are sized.
void apply_rules();
