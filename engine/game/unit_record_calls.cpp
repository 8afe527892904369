// The game's side of the unit record's table of calls, with the routines it names of the network layer and
// the computer players (each entry the routine of the same name), and the unit folders' places on the
// record's events.
#include "units/record/unit_record_calls.h"

#include "ai/Teams.h"
#include "net/PlayerResults.h"
#include "sprites/gamepics.h"
#include "units/combat/CUnitEnergy.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitSelect.h"
#include "units/record/record_events.h"

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitRecordCalls unit_record_calls = {
    .load_pcx_fatal          = load_pcx_fatal,
    .player_no_longer_counts = player_no_longer_counts,
    .is_team_game            = is_team_game,
    .team_leader_of          = team_leader_of,
    .team_race_count         = team_race_count,
};

namespace {

void let_cloak_list_go(const UnitTableResetting&, void*) {
    clear_cloak_list();
}
void release_unit(const UnitHolderReleasing& releasing, void*) {
    forget_unit(releasing.holder, releasing.unit);
}
void recolour_selection_circles(const PlayerRelationsSet&, void*) {
    redraw_selection_colours();
}
[[maybe_unused]] const bool kRecordHeard =
    (unit_table_resetting.listen(UnitTableResettingPlace::cloak_list, let_cloak_list_go),
     unit_holder_releasing.listen(UnitHolderReleasingPlace::references, release_unit),
     player_relations_set.listen(PlayerRelationsSetPlace::selection_circles, recolour_selection_circles),
     true);

}  // namespace
