// What the units' set-up of a new game asks of the mod data above them: once "arr\orders.dat" and
// "arr\units.dat" are loaded for the game, the mod data puts its rows into the engine's tables (or the
// classic ones back). The shell defines the table; the entries are constant from the start.
#pragma once

struct UnitModCalls {
    void (*mod_data_for_game)();
};
extern const UnitModCalls unit_mod_calls;
