// The game's side of the map's table of calls: each entry the routine of the same name.
#include "map/map_game_calls.h"

#include "game/game_input.h"
#include "game/game_setup.h"
#include "game/gamepics.h"
#include "game/gametype.h"
#include "game/selection_box.h"
#include "game/victory.h"

// Constant-initialised: the entries are in place before any code of the map runs, start-up included.
constinit const MapGameCalls map_game_calls = {
    // The entry asks about the game being played, which the routine reads without a settings record.
    .uses_map_settings             = [] { return uses_map_settings(); },
    .read_triggers_section         = read_triggers_section,
    .read_extended_trigger_section = read_extended_trigger_section,
    .load_forces                   = load_forces,
    .copy_slot_forces              = copy_slot_forces,
    .go_to_view_start              = go_to_view_start,
    .selection_box_shown           = selection_box_shown,
    .erase_selection_box           = erase_selection_box,
    .load_grp                      = load_grp,
    .load_pcx_fatal                = load_pcx_fatal,
};
