// The game's side of the unit record's table of calls, with the routines it names of the unit folders, the
// network layer and the computer players: each entry the routine of the same name.
#include "units/record/unit_record_calls.h"

#include "ai/Teams.h"
#include "game/gamepics.h"
#include "net/PlayerResults.h"
#include "units/combat/CUnitEnergy.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitSelect.h"

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitRecordCalls unit_record_calls = {
    .clear_cloak_list         = clear_cloak_list,
    .forget_unit              = forget_unit,
    .redraw_selection_colours = redraw_selection_colours,
    .load_pcx_fatal           = load_pcx_fatal,
    .player_no_longer_counts  = player_no_longer_counts,
    .is_team_game             = is_team_game,
    .team_leader_of           = team_leader_of,
    .team_race_count          = team_race_count,
};
