// What production, construction, harvesting, research and energy call of neighbours that are not built yet:
// the computer players' production bookkeeping, the game loop's notices and announcements, the console's
// marks and click feedback, and the mutators' resource rules.
//
// Each call reports once that it is not built and then does what a game without that feature would: no
// bookkeeping, no notice, no mark; the mutators' rules answer that none apply, so the classic rules hold.
#pragma once

#include <cstdint>

struct CUnit;

// --- game loop notices
// show_unit_error_text: the status text with the unit's error sound, for its owner.
void show_unit_error_text(CUnit* unit, int text);
// player_status_notice: a status text as a notice of a kind (the HUD's event list).
void player_status_notice(int player, int text, int kind);

// --- the console

// --- the mutators of game modes
// mutator_resource_load: the load, and whether it is taken from the amount, of a resource under the
// mutators; false (the classic load of 8, always taken) while the mutators are not built.
bool mutator_resource_load(const CUnit* resource, bool gas, int* load, bool* depletes);
