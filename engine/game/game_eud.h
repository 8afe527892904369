// A memory-address game: a map whose deaths conditions and set-deaths actions, with a player or unit number
// out of range, reach into the memory of the classic program. The mode that serves those accesses keeps the
// classic memory map above the game (port/eud); the game keeps here what it branches on (whether the game is
// one, which kinds its triggers use, whether its triggers stopped, the nodes of the map's own lists) and
// tells the mode what happened through these events, whose listeners the mode places at start. Unlike the
// game's events for what is shown (game_events.h), the mode's listeners change the game: each does what the
// game did at that point, in the places' order.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct Trigger;
struct TriggerAction;

// The kinds of memory access a map's triggers use (the record's `kinds`).
enum : uint32_t { kEudKindDeaths = 1, kEudKindSetDeaths = 2 };

// The mode's state of this game as the game reads it: the mode sets it as it changes.
struct EudGameRecord {
    bool     mode             = false;  // the game is a memory-address game, decided by its triggers alone
    uint32_t kinds            = 0;      // the kEudKind* bits of the triggers read so far
    bool     triggers_stopped = false;  // an access could not be served and the triggers stopped for good
    uint32_t trigger_nodes    = 0;      // the nodes of the map's own trigger lists, once the pass built them
};
extern EudGameRecord eud_game_record;

// eud_mode: the game is a memory-address game. eud_set_mode: it becomes one, or stops being one.
bool     eud_mode();
void     eud_set_mode(bool on);
uint32_t eud_kinds();
void     eud_reset_kinds();
// eud_blocks_saving: the game's map writes memory, so it cannot be saved.
bool eud_blocks_saving();
// eud_triggers_stopped: an access could not be served and the triggers stopped for the rest of the game.
bool eud_triggers_stopped();
// eud_reset_game_state: every game's set-up: no memory-address mode and no kinds until its triggers are
// read, and triggers that run.
void eud_reset_game_state();

// A game's set-up comes to its tables: the computer players are fresh, the mod races, the tables and the
// map are still to be loaded.
struct GameTablesLoading {};
enum class GameTablesLoadingPlace {
    memory_map,  // what the last memory-address game changed is put back, the memory map starts over and
                 // the switch VANTRELL_EUD is read
    count
};
extern EventList<GameTablesLoading, GameTablesLoadingPlace> game_tables_loading;

// An ending game freed its trigger lists, before its tileset, paths and computer players go.
struct EndedGameTriggersFreed {};
enum class EndedGameTriggersFreedPlace {
    memory_map,  // the data the game changed is put back at once and the memory map is emptied, its items
                 // pointing into blocks the end frees; no memory-address mode is left for what runs next
    count
};
extern EventList<EndedGameTriggersFreed, EndedGameTriggersFreedPlace> ended_game_triggers_freed;

// The map's trigger section gave one trigger (`read`, before its players are remapped and it joins the
// lists), or every trigger of the section was read (`section_read`); or a restored saved game's trigger lists
// came back with its tables (`restored`).
struct TriggersRead {
    enum class Stage : uint8_t { read, section_read, restored };
    Stage          stage   = Stage::read;
    const Trigger* trigger = nullptr;  // `read`: the trigger as the map has it
};
enum class TriggersReadPlace {
    memory_map,  // the trigger's deaths numbers say which kinds of access it uses (`read`); the mode is
                 // decided and the data it may change is kept (`section_read`); a restored game's lists of
                 // players 0 to 7 are scanned and decide it the same way (`restored`)
    count
};
extern EventList<TriggersRead, TriggersReadPlace> triggers_read;

// A player's trigger list is about to be freed.
struct TriggerListFreeing {
    int slot = 0;
};
enum class TriggerListFreeingPlace {
    memory_map,  // in a memory-address game, the map's own list of that player is emptied too
    count
};
extern EventList<TriggerListFreeing, TriggerListFreeingPlace> trigger_list_freeing;

// A memory-address game's trigger pass: it `began` (the map's own lists are due, built from the engine's at
// its first pass), one competitor's `list` is due to run (`list_due`), in the competitors' order while the
// triggers run, or the pass `ended`.
struct EudTriggerPass {
    enum class Stage : uint8_t { began, list_due, ended };
    Stage    stage = Stage::began;
    uint32_t list  = 0;  // `list_due`: the player whose list runs
};
enum class EudTriggerPassPlace {
    memory_map,  // the lists are built with the map's second stage and the record's node count set
                 // (`began`); the list is walked as the map left it, each node run as the runner runs any
                 // (`list_due`); what the map did to the free lists and command cards reaches the engine's
                 // (`ended`)
    count
};
extern EventList<EudTriggerPass, EudTriggerPassPlace> eud_trigger_pass;

// A set-deaths action of a memory-address game writes: `modifier` 0 sets, 1 adds, -1 subtracts.
struct EudDeathsSet {
    const TriggerAction* action   = nullptr;
    int                  modifier = 0;
};
enum class EudDeathsSetPlace {
    memory_map,  // each member of the action's player group is written under the action's mask, until the
                 // triggers stop
    count
};
extern EventList<EudDeathsSet, EudDeathsSetPlace> eud_deaths_set;
