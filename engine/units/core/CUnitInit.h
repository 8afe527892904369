// The unit life cycle: a record is taken from the free list and set up for a type, owner and position; a
// unit under construction is finished and completed; a killed unit gets the Die order, is removed (every
// reference to it cleared, moved to the dead list) and freed once its sprite has played out.
//
// A new game's unit tables are read here too, as the unit table is emptied for the game.
//
// Creation draws the synchronised random numbers in a fixed order (caller ids 14, 15 and 36), so the order
// of the steps is part of the game state.
#pragma once

#include <cstdint>

struct CUnit;

// The creation error code: 61 the table is full, 62 no record could be set up; 0 none.
extern uint16_t unit_creation_error;

// 65 bits of player slots.
struct PlayerMask {
    uint64_t low;   // slots 0..63
    uint8_t  high;  // slot 64
};

// no_player: the "no player" value of the byte fields: 8 in classic games (and in saved layouts), 255 in
// 65-slot games, where 8 is a real slot.
uint8_t no_player();

CUnit* create_unit(int type, int32_t x, int32_t y, int player);
CUnit* create_unit_with_subunit(int type, int32_t x, int32_t y, int player);
CUnit* alloc_unit_record(int type, int32_t x, int32_t y, int player);
int    init_unit_record(CUnit* unit, int type, int32_t x, int32_t y, int player);
// init_unit_body: the part of a record's set-up that depends on its type, shared by creation and a change of
// type: a new mover and sprite at the point for the player, the type's status bits, shields, energy,
// construction gains and movement values; false when no sprite can be made. The unit's order fields are
// overwritten (a change of type keeps its own copy).
bool init_unit_body(CUnit* unit, int type, int32_t x, int32_t y, int player);
// follow_type_invincibility: status 0x4000000 as the unit's current type has its invincible flag; a unit
// whose type changes in place (a geyser and the gas building made from it) takes its new type's.
void follow_type_invincibility(CUnit* unit);
bool type_fits_map(int type, int32_t x, int32_t y);
void destroy_unit_and_subunit(CUnit* unit);
// report_unit_error: shows the pending creation error (network text of that number) to the player when that
// is the local player, clears it; 0 when there was one, else the player.
int report_unit_error(int player);
// show_site_refused: network text 18 with the type's name and the position, as a beep message in colour 3.
void show_site_refused(int type, int32_t x, int32_t y);
void init_construction_gains(CUnit* unit);
void init_construction_shields(CUnit* unit);
void finish_construction(CUnit* unit);
void unit_mark_completed(CUnit* unit);
void finish_unit(CUnit* unit);
int  finish_and_place_unit(CUnit* unit);
int  place_new_unit(CUnit* unit);

/*
==========
kill_unit

Gives the unit the Die order: its queue is emptied and Die is made its next order. A killed unit always
dies: Die needs no free order record (the queue it replaces was just emptied), so a full order pool
cannot leave a unit that nothing can kill.
==========
*/
void kill_unit(CUnit* unit);
void remove_unit_silently(CUnit* unit);
void remove_unit(CUnit* unit);
void free_unit_record(CUnit* unit);

void clear_unit_references(CUnit* unit, bool with_hidden);
void forget_unit(CUnit* holder, CUnit* unit);
void forget_unit_for_players(CUnit* unit, PlayerMask players);
void forget_unit_for_player_bits(CUnit* unit, uint16_t players);
void unit_system_shutdown();

// unit_max_energy_of: the unit's maximum energy (8.8).
uint16_t unit_starting_energy(const CUnit* unit);

/*
==========
load_units_dat

A new game's unit tables (units/record/UnitsDat.h): orders.dat, then units.dat, the mod data's rows for the
game, the seek ranges raised by the weapons' (a base with a turret takes its turret's), then the unit table
cleared and its free list rebuilt, the stagger counters set and the unit finder reset. A missing or wrongly
sized file is fatal.
==========
*/
void load_units_dat();

// compute_seek_ranges: the seek-range step of load_units_dat, on the tables as they are.
void compute_seek_ranges();
