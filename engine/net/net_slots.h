// The player slots: who plays each player number of the game, and the table of network seats.
//
// Units, alliances, vision, triggers and the computer players all name their player by slot number. The
// map load fills the map records (map/mapload.h) and the slot table from them; the set-up screens or the
// lobby open, close and fill seats; the game start finalises the types. Slot 11 is the map's neutral
// player and every loop over "players" skips it.
#pragma once

#include <cstdint>
#include <string>

#include "base/player_slot.h"

bool is_human_type(uint8_t type);
// True for 1, 3, 4 and 7; only types 0..7 are tested.
bool is_computer_type(uint8_t type);
bool is_occupied_type(uint8_t type);
bool is_out_type(uint8_t type);

int count_open_slots();
int count_computer_slots();
int count_map_computer_records();
int count_map_start_records();

// first_open_slot: the seat for the local player of a single-player game or a joining human; 8 when none.
int  first_open_slot();
bool first_open_slot_units_removed();

// The network seat map, by network id 0..7: the slot a player's commands act for and the slot it sits in
// (8 = none); the local player's acting slot (local_player_slot), seat and network id.
extern uint8_t  net_acting_slot[8];
extern uint8_t  net_own_seat[8];
extern int32_t  local_seat;
extern uint32_t local_network_id;
void            map_network_players(uint32_t own_id);

// seat_player_name: the name that stands for a seat in the game's messages: while a replay plays, the
// replay's player table's (its players sit on no seat of this copy), else the game's slot's; empty for a
// seat outside the table.
std::string seat_player_name(int seat);

// The creator's lobby operations on slot n, asked for by the player in slot r.
void close_slot(int n, int r);
void open_slot(int n, int r);
void make_computer_slot(int n, int r);
void move_player_to_slot(int from, int to);
