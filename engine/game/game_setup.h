// The set-up and end of one game; the current game's description and the map's forces are the set-up's
// (net/game_settings.h).
#pragma once

#include <cstdint>

#include "base/game_flags.h"
#include "net/game_settings.h"

// fill_game_settings_zero_fields: before the record goes to the replay recorder, each of the map size, the
// tileset and the template's type, sub-type and sub-value that is still 0 takes the running game's value.
void fill_game_settings_zero_fields();

// --- the set-up and end of one game ---------------------------------------------------------------------
// The set-up screens' requests: a new single-player game (prepare_local_game loads its map and creates
// it), a reload of the chosen map. The local player's name, the slots' colour order and the local race are
// the set-up's (net/game_settings.h).
extern bool new_local_game_requested;
extern bool map_reload_requested;
// A restart of the running single-player game: the next start creates the local game again from the
// settings the restarted one was created with (the end of a game leaves the one it played).
extern bool restart_requested;
// The local player's vision masks (low word its own bit, high word the same bit shifted by 8) and the victory
// check's kind (8, or 9 for the two-team split game).
extern uint32_t local_player_mask;
extern uint32_t local_player_mask_high;
extern int32_t  victory_check_kind;
// The campaign mission being played, 0 for none: the campaign's screens choose it, the game's look and the
// mission-jump code read it.
extern int campaign_mission;

/*
==========
start_game

Turns the set-up screens' (or a saved game's) state into a running game: the local game created, the seed
chosen and both random generators seeded, the slots kept, every table of a game reset and loaded in order
(tileset, images, sprites, thingies, flingies, bullets, orders, player tables, the weapon, upgrade, tech
and unit tables, the unit table and finder), the starting alliances and vision set, the map's game data
read, the start units made, the local player's view of alliances and of the fog set. 1 when the game is ready;
0 after the failing step raised its game error (97 map or slot, 98 saved game, 102 template).
==========
*/
int start_game();
// game_console_look: the console look of the game (1 to 9, three to a race's console), chosen at every start;
// game_music_track: the music track the game starts with, its console look's or the mod race's own.
uint16_t game_console_look();
int32_t  game_music_track();
// choose_console_look: the look of a console kind (0 to 2 the races' consoles give base looks 1, 4, 7;
// another kind keeps the base of `current`) and its variant: in a campaign mission (mission above 0) the
// mission's place in the race's campaign, mod 3; otherwise the remembered variant moved on by one (3 wraps to
// 0), the first time (at -1) the draw mod 3 plus one.
uint16_t choose_console_look(int kind, uint16_t current, int race, int mission, int draw,
                             int* remembered_variant);
// end_game: takes the game down: the game loop stopped, the network game left, the acting player and the
// colour cycling reset, every sound stopped, the tileset, the pathing data, the input handlers, the map
// strings and archive, the thingy and bullet blocks and the selections freed.
void end_game(int save_the_replay);
// ended_game_was_replay: the game end_game last took down was a replay being watched. end_game clears the
// replay flag with the rest of the game, and the score step that follows reads this to say so.
extern bool ended_game_was_replay;
// prepare_local_game: the single-player creation step of start_game; 1 at once when none was requested.
int prepare_local_game();
// claim_local_slot: the local player takes the first open slot (human, named); 0 when it is above 7.
int claim_local_slot();
// set_local_player_ids: the local player's seat, masks, race and victory check kind, and whether the
// selections are a team game's.
void set_local_player_ids();

// Whether the game runs among several copies: multiplayer_game (base/game_flags.h).
