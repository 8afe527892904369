// What the unit record's own tables tell the folders above them: one record per happening and one list of
// listeners each (base/event_list.h). The record raises these where the happening takes place and never
// names who hears; the unit folders place their listeners at start, in the places below, which are the order
// they hear in.
#pragma once

#include "base/event_list.h"

struct CUnit;

// The unit table is about to be emptied and set up again (reset_unit_table): lists that link its records
// must let them go first.
struct UnitTableResetting {};
enum class UnitTableResettingPlace {
    cloak_list,  // combat: the cloak list, which links the table's records, is emptied
    count
};
extern EventList<UnitTableResetting, UnitTableResettingPlace> unit_table_resetting;

// A unit that goes is forgotten by one holder the reference index names: `holder` keeps it somewhere (an
// order target, a queued order, a link) and must keep it no longer.
struct UnitHolderReleasing {
    CUnit* holder = nullptr;
    CUnit* unit   = nullptr;
};
enum class UnitHolderReleasingPlace {
    references,  // units/core: every reference the holder keeps to the unit, its queued orders' included
    count
};
extern EventList<UnitHolderReleasing, UnitHolderReleasingPlace> unit_holder_releasing;

// The relations of the local player to the others were set again (allied or enemy, from the alliances).
struct PlayerRelationsSet {};
enum class PlayerRelationsSetPlace {
    selection_circles,  // units/core: the circles of the local and the team selections take the new colours
    count
};
extern EventList<PlayerRelationsSet, PlayerRelationsSetPlace> player_relations_set;
