// The unit part of a logic frame: `step_units` walks the unit lists in a fixed order and runs each unit's
// movement, timers and order handlers.
//
// Main order handlers run when a unit's `order_process_timer` reaches 0 and then every 9th frame; every 150
// frames the visible units get timers 0..7 in list order, which spreads their main runs over the frames.
// Handlers that must react at once run every frame, and four orders run even for disabled units.
#pragma once

#include <cstdint>

#include "units/core/UnitStepState.h"

struct CUnit;
struct CSprite;

// The stepped unit (the active one, whose scripts and handlers run now, is units/record/CUnit.h's).
extern CUnit* stepped_unit;

// reset_unit_stagger_counters: 10 and 150, as a new game's unit tables start.
void reset_unit_stagger_counters();

void step_units();

// The computer players' own orders (156 idle, 158 an attack group's move, 159 a lent detector, 161 rescue
// wait, 162 turn hostile) have their handlers above the units: the computer players place them at start,
// the ninth-frame column's and the hidden unit's (null: none). Until then those orders run nothing.
void place_computer_order_handlers(int order, void (*ninth)(CUnit* unit), void (*hidden)(CUnit* unit));
// The computer's own part of an order every unit runs, which the order's handler runs for a computer's unit
// at its moment: a burrowed unit's (117) every 7th frame, whether it rises to fight or looks for a target.
// The computer players place it at start; until then the order runs no such part.
void place_computer_order_part(int order, void (*part)(CUnit* unit));

// The ring that closes each units' step: 32 scratch slots of 256 bytes. Every step moves on to the next
// slot and empties it, so a slot holds only what the last 32 frames left there, and a new game starts at
// slot 0 with every slot empty.
inline constexpr int kUnitStepRingSlots     = 32;
inline constexpr int kUnitStepRingSlotBytes = 256;
void                 units_end_step();
void                 reset_units_step_ring();
// units_step_ring_position: the slot the last step moved to (0..31).
int units_step_ring_position();
// units_step_ring_slot: the bytes of a slot (the slot number taken modulo 32).
uint8_t* units_step_ring_slot(int slot);
void     run_unit_order(CUnit* unit);
void     step_visible_unit(CUnit* unit);
void     step_hidden_unit(CUnit* unit);
void     step_unit_timers(CUnit* unit);
void     step_unit_movement_and_turret(CUnit* unit);
// update_unit_sight_state: who sees the unit, from the tiles under it; when the local viewer has just lost
// sight of it, it leaves the local selection, its selection marks go, and a building (or a type 203..213)
// that is not dead leaves a remembered copy under the fog.
void update_unit_sight_state(CUnit* unit);
// update_sight_from_tiles: the unit's sprite takes who sees a tile under its placement box (the read-ahead's
// answer when it has one for this very rectangle); true when the local viewer has just lost sight of it.
bool update_sight_from_tiles(CUnit* unit);
// mark_area_effect_units: the frame's area-effect marks: last frame's cleared from the visible units (with
// their turrets and cargo), then every ground unit in a completed neutral area effect's box marked.
void mark_area_effect_units();
// note_area_effect_marks_possible: a unit may have come back with the mark from outside the frame step (made
// from its saved form), so the next frames' clearing walk runs again until no unit is marked.
void note_area_effect_marks_possible();
// mark_unit_in_area_effect: a ground unit found in a neutral area effect's box is marked, with its turret and
// its cargo.
void mark_unit_in_area_effect(CUnit* unit);
// What a heavily damaged building of the human race loses each frame while it burns (8.8 hit points).
inline constexpr int32_t kBurningLoss = 20;
void                     reset_frame_alert();
bool                     creep_release_retry(CUnit* unit);
bool                     unit_is_heavily_damaged(const CUnit* unit);
void                     flash_sprite_step(CSprite* sprite, int colour);
void                     flash_unit_sprite_step(CUnit* unit);

// The Die order: a visible unit plays its death and is removed; a hidden one is destroyed at once.
void order_die(CUnit* unit);
