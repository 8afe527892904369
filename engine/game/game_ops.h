// Game operations for scripts and tools: the live channel, mod scripts, the cutscene player, benchmarks and
// stress tests change a running game through these, on the main thread between logic frames.
//
// Most of them build one trigger action and run it through the trigger action routines, so that a scripted
// create-units or order-units behaves exactly as the map trigger with the same operands. They change the
// game outside the command stream, so they are refused in a network game (the other copies would never see
// the change) and while a replay plays (the replay would stop being the game it recorded); each refusal is
// logged with its reason.
#pragma once

#include <cstdint>
#include <vector>

struct CUnit;

// The two locations these operations write: 255 the source box, 254 the destination box (1-based numbers).
inline constexpr int kScriptSourceLocation      = 255;
inline constexpr int kScriptDestinationLocation = 254;

// game_operation_refusal: why a game-changing operation may not run now, or null when it may.
const char* game_operation_refusal();

// spawn_args_valid: the checks of spawn_units_for_player alone (type, position inside the map, player,
// count 1..64).
bool spawn_args_valid(int type, int32_t x, int32_t y, int player, int count);

/*
==========
spawn_units_for_player

Creates `count` units of the type for the player around the point, as the create-units trigger does. With
`new_units`, the 1-based table index of every unit it made is appended. `notify` tells the live channel.
Nothing for invalid arguments or when refused.
==========
*/
void spawn_units_for_player(int type, int32_t x, int32_t y, int player, int count,
                            std::vector<uint32_t>* new_units, bool notify);

/*
==========
spawn_units_in_frame

The same making from inside the simulation frame (effect blocks, mod scripts), where every copy of the game
and its replay make the same units alike, so nothing refuses it. The type must be a row of the game's unit
table (a classic type, or a mod type below the table's count); the place, player and count are checked as
above. The made units' 1-based table indexes are appended to `new_units` when given.
==========
*/
void spawn_units_in_frame(int type, int32_t x, int32_t y, int player, int count,
                          std::vector<uint32_t>* new_units);

// script_unit_by_index: the unit at a 1-based table index when it is on the map and not dying, else null.
CUnit* script_unit_by_index(uint32_t index);

// order_unit_by_index: orders one unit to the point with the order kind (0 move, 1 patrol, 2 attack);
// false when there is no such unit or when refused.
bool order_unit_by_index(uint32_t index, int32_t x, int32_t y, int order_kind);
// order_player_units_in_box: orders the player's units within `radius` of the point to the destination.
void order_player_units_in_box(int player, int32_t x, int32_t y, int32_t radius, int32_t to_x, int32_t to_y,
                               int order_kind);
// remove_player_units: removes every unit of the player; the count of its units on the map before.
int remove_player_units(int player);
// remove_unit_by_index: kills the unit (`kill`) or takes it off the map; false without such a unit.
bool remove_unit_by_index(uint32_t index, bool kill);
// player_defeat / player_victory: the defeat or victory trigger for the player.
void player_defeat(int player);
void player_victory(int player);

// player_victory_as_trigger / player_defeat_as_trigger: the same actions from inside the simulation frame,
// where every copy of the game and its replay run them alike, so nothing refuses them; nothing for a number
// that is no player of the game. Outside a trigger pass an outcome waits only until the next pass clears
// it: settle_outcomes_as_trigger_pass then decides the game as the end of a pass does.
void player_victory_as_trigger(int player);
void player_defeat_as_trigger(int player);
void settle_outcomes_as_trigger_pass();

// Texts and sounds for the local player: they change nothing in the game and are never refused.
void play_script_sound(const char* file);
void show_script_text(const char* text, uint32_t ms);
void script_transmission(int portrait_type, uint32_t unit_index, const char* text, const char* sound_file,
                         uint32_t ms);

// restore_trigger_player: puts the trigger runner's current player back (the guard of the operations).
void restore_trigger_player(int saved);
