// What the sprite code uses of the computer AI subsystem.
#pragma once

#include <cstdint>

struct CUnit;
// ai_take_placed_unit: a unit the map placed joins its computer player's unit lists when the owner is one.
void ai_take_placed_unit(CUnit* unit);
// set_ai_player_flag: sets bits of a player's computer record (0x20: no melee script runs for it).
void set_ai_player_flag(int player, uint32_t flags);
