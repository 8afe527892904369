// What production, construction, harvesting, research and energy call of neighbours that are not built yet:
// the computer players' production bookkeeping, the game loop's notices and announcements, the console's
// marks and click feedback, and the mutators' resource rules.
//
// Each call reports once that it is not built and then does what a game without that feature would: no
// bookkeeping, no notice, no mark; the mutators' rules answer that none apply, so the classic rules hold.
#pragma once

#include <cstdint>

struct CUnit;

// --- computer players
// ai_production_queued: a computer player's request went into the producer's queue slot.
void ai_production_queued(CUnit* producer, int slot, int request);
// ai_production_slot_moved: the request of a queue slot moved to another slot (a cancel moved it up).
void ai_production_slot_moved(CUnit* producer, int from, int to);
// ai_production_slot_closed: the slot's request is done or cancelled.
void ai_production_slot_closed(CUnit* producer, int slot);

// --- the console

// --- the mutators of game modes
// mutator_resource_load: the load, and whether it is taken from the amount, of a resource under the
// mutators; false (the classic load of 8, always taken) while the mutators are not built.
bool mutator_resource_load(const CUnit* resource, bool gas, int* load, bool* depletes);
