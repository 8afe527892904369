// The console's side of memory-address maps: the command-cards item of the classic memory map served from
// the console's button sets and rebuilt from the button records a map points them at, and the classic code
// table's look-ups of a record's condition and action. The console does these as it hears the memory map's
// events (port/eud/port_eud.h), its listeners placed with the console's tables of calls
// (port_console_state_calls.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/console/classic_code.h"

struct EudCodePair;

// eud_classic_function_of: the routine of the kind that a 1.16.1 code address stands for, through the
// classic code table; null when the address is no pair's or its key is no routine of the kind.
ClassicRoutine eud_classic_function_of(uint32_t address, RoutineKind kind);
// eud_function_address: the 1.16.1 code address of a routine of the kind; 0 when it has none.
uint32_t eud_function_address(ClassicRoutine routine, RoutineKind kind);
// eud_fill_command_cards: the command-cards item's 250 rows of 12 bytes from the engine's sets (count,
// buttons pointer 0: the engine's arrays have no 1.16.1 address, connected set).
void eud_fill_command_cards(uint8_t* storage);
// eud_reset_command_cards: at every game's start and end: the sets that maps made give way to the built-in
// ones again.
void eud_reset_command_cards();
// eud_rebuild_command_card: the set from the map's button records at its remembered pointer
// (eud_remembered_buttons);
// eud_rebuild_remembered_cards: every set with a remembered pointer so, after each trigger pass.
void eud_rebuild_command_card(uint32_t set);
void eud_rebuild_remembered_cards();
// eud_use_code_pairs: other pairs than the build data's (tests); eud_use_build_code_pairs
// goes back to the build data.
void eud_use_code_pairs(std::vector<EudCodePair> rows);
void eud_use_build_code_pairs();
