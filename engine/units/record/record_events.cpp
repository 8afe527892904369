#include "units/record/record_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<UnitTableResetting, UnitTableResettingPlace>   unit_table_resetting;
constinit EventList<UnitHolderReleasing, UnitHolderReleasingPlace> unit_holder_releasing;
constinit EventList<PlayerRelationsSet, PlayerRelationsSetPlace>   player_relations_set;
