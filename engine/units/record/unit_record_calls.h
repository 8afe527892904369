// What the unit record's own tables ask of the folders above them: the players' colour rows are read from
// the game's pictures (the game); a kill counts for the killer only while the killer's game goes on (the
// network layer's players' results); a team game gives its leader the supply maximum of the team's starts
// (the computer players' teams). What the record tells them (its table reset, a holder releasing a unit that
// goes, the relations set) goes out on its events (record_events.h). Those folders sit above the record and
// read it everywhere, so units/record never names them: it calls this table, which the game, the highest of
// them, defines with their routines (each entry carries the routine's own name). The entries are constant
// from the start, so no routine of the record runs without them, and every call changes the game state
// exactly as the routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;
struct KovelPaletteEntry;  // the palette entry of the engine's pictures (PaletteEntry)

struct UnitRecordCalls {
    // --- the game and the network layer
    // A .pcx picture of the game's files into `buffer`, its sides into width and height; a missing or damaged
    // picture is fatal, as for every game data file.
    int (*load_pcx_fatal)(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                          int32_t* width, int32_t* height);
    // The player's game is over for the score.
    bool (*player_no_longer_counts)(int player);

    // --- the computer players' teams
    bool (*is_team_game)();
    int (*team_leader_of)(int force);
    // How many of the team's slots had the race at the game start.
    int (*team_race_count)(int team, int race);
};
extern const UnitRecordCalls unit_record_calls;
