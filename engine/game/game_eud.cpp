/*
 * Keeps one record of the running game's memory-address state, which the functions read and write
 * directly, and defines the event lists that carry the game's progress to their listeners.
 */
#include "game/game_eud.h"

constinit EudGameRecord eud_game_record;

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GameTablesLoading, GameTablesLoadingPlace>           game_tables_loading;
constinit EventList<EndedGameTriggersFreed, EndedGameTriggersFreedPlace> ended_game_triggers_freed;
constinit EventList<TriggersRead, TriggersReadPlace>                     triggers_read;
constinit EventList<TriggerListFreeing, TriggerListFreeingPlace>         trigger_list_freeing;
constinit EventList<EudTriggerPass, EudTriggerPassPlace>                 eud_trigger_pass;
constinit EventList<EudDeathsSet, EudDeathsSetPlace>                     eud_deaths_set;

bool eud_mode() {
    return eud_game_record.mode;
}

// Leaves the gathered kinds alone, so switching on with the set-deaths bit already present blocks
// saving at once.
void eud_set_mode(bool on) {
    eud_game_record.mode = on;
}

uint32_t eud_kinds() {
    return eud_game_record.kinds;
}

void eud_reset_kinds() {
    eud_game_record.kinds = 0;
}

// Both tests matter: kinds 1 (conditions only) gives 1 & 2 = 0 and can be saved, while kinds 3
// gives 2 and blocks saving, but only with the mode on.
bool eud_blocks_saving() {
    return eud_game_record.mode && (eud_game_record.kinds & kEudKindSetDeaths) != 0;
}

bool eud_triggers_stopped() {
    return eud_game_record.triggers_stopped;
}

void eud_reset_game_state() {
    eud_game_record.mode             = false;
    eud_game_record.kinds            = 0;
    eud_game_record.triggers_stopped = false;
}
