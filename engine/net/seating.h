// Game-start seating: between the set-up screens and the first frame the slot table still describes seats
// (open, closed, chosen by a computer, races that may be "random"); these steps turn it into players.
//
// Every choice draws from the synced random generator with a fixed use id (races 144, starts 33, colours 28),
// so that every copy of a network game, and every replay of it, seats the players identically: the order of
// the draws below is part of the determinism contract, not an implementation detail.
#pragma once

#include <cstdint>

// The use ids of the seating draws.
inline constexpr uint8_t kRandomUseRace   = 144;
inline constexpr uint8_t kRandomUseStart  = 33;
inline constexpr uint8_t kRandomUseColour = 28;

// The lobby's slot map: entry [s] is the saved game's slot whose record lobby slot s holds and to which the
// record returns at the game start; kNoLobbySlot when none.
inline constexpr uint8_t kNoLobbySlot = 8;
extern uint8_t           lobby_slot_map[8];
void                     clear_lobby_slot_map();

/*
==========
resolve_random_races

Gives every seat whose race is random a race. Humans and set-up computers draw from a bag of the three
races, so that up to three of them play three different races (with the classic's fresh draw for the last
pick of a full bag); every other random seat draws directly. In team games a computer's race goes to its
whole force.
==========
*/
void resolve_random_races();

/*
==========
finalize_slot_types

Settles the slot types for the game (set-up computers play, open and closed seats are empty), places the
players on start positions by the game's rules and shuffles the colour order. False, with a log line, when a
player found no start position left; the slots are then as far as the placement got.
==========
*/
bool finalize_slot_types();

/*
==========
place_players_at_starts

Moves the players of the seats that take part onto start positions: `filter` names slots 0..7 (8 flags), or
is null for every seat in use. A player's wish is honoured when it names a free candidate seat. False when
a player has no candidate seat left: no draw is made from an empty range, and that player stays unplaced.
==========
*/
bool place_players_at_starts(const bool* filter);

// place_map_settings_starts: the placement of a game that takes its rules from the map, force by force for
// the forces whose start locations are random; true when any slot took part. `ok` turns false when a
// placement was refused.
bool place_map_settings_starts(bool* ok);

// shuffle_colour_order: a random colour order of slots 0..7; with fixed starts and nothing placed it stays.
void shuffle_colour_order(bool placed);

// The lobby preparations of the game's creator: a melee game's map records become open seats without
// forces; team games and the two-team split game get their sides.
void open_melee_map_records();
void prepare_team_map_records();
// seat_melee_map_records: in a game that does not take its rules from the map a player starts from a start
// location, so the map's slots 0..7 that own one are its seats, open to a human or a computer whatever
// the map made them, and the others close, in the map records and the slots; a map placing no start
// location at all keeps its slots as they are.
void seat_melee_map_records();

// read_joined_map_records: a joining copy's lobby only brings the game's map file, never reads it: at the
// game start the map's records (its start owners, the seats its starts allow) are read from that file and
// prepared as the creating copy prepared its own when it opened the lobby, so that every copy places the
// players on the same starts. The lobby's slots stay as they are. False, with a line on stderr, when the
// map cannot be read.
bool read_joined_map_records();

// Restoring a saved network game: the creator rebuilds the lobby's seats from the saved slots, and the game
// start moves every saved player back to the slot it played.
void restore_network_slots();
void restore_team_slots();
void finalize_network_slots();
