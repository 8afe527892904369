// Small questions about a unit or a unit type: race, kind, enemies, speed with its bonuses, names. They
// read the unit record and the tables and change nothing.
#pragma once

#include <cstdint>
#include <string>

struct CUnit;

bool unit_is_doodad(const CUnit* unit);
bool unit_is_trap(const CUnit* unit);
bool unit_is_door(const CUnit* unit);
bool unit_is_critter(const CUnit* unit);
bool type_starts_uncollidable(const CUnit* unit);
bool type_has_rally_point(const CUnit* unit);
bool type_is_trainable_unit(int type);
bool is_gas_building_type(int type);
bool unit_is_morphing_building(const CUnit* unit);
bool unit_fits_group_selection(const CUnit* unit, int selection_limit);
// owner_type_3_or_4: the owner's slot type is 3 or 4.
bool owner_type_3_or_4(const CUnit* unit);
// player_is_computer / unit_computer_controlled: a slot of type 1, a computer player (slots 12..64 while
// extended players are on).
bool player_is_computer(int player);
bool unit_computer_controlled(const CUnit* unit);
// unit_can_move_on_right_click: not a building, and the type's right-click kind is neither 0 nor 3.
bool unit_can_move_on_right_click(const CUnit* unit);
// unit_right_click_kind: the type's right-click kind, except 3 for type 103 while burrowed and 2 for a
// grounded building of kind 0 whose type keeps a rally point.
int unit_right_click_kind(const CUnit* unit);

// unit_sprite_x / unit_sprite_y: where the unit's sprite stands; 0 for a unit without a sprite.
int32_t unit_sprite_x(const CUnit* unit);
int32_t unit_sprite_y(const CUnit* unit);

int  unit_race(const CUnit* unit);
int  unit_overlay_size(const CUnit* unit);
int  unit_effective_type(const CUnit* unit);
bool unit_is_enemy_of(int player, const CUnit* unit);
bool unit_is_enemy_of_unit(const CUnit* unit, const CUnit* other);

int     speed_bonus_level(const CUnit* unit);
int     cooldown_bonus_level(const CUnit* unit);
int32_t apply_speed_bonus(const CUnit* unit, int32_t value);
int32_t apply_top_speed_bonus(const CUnit* unit, int32_t value);
int32_t unit_acceleration(const CUnit* unit);
int32_t unit_top_speed(const CUnit* unit);
uint8_t unit_turn_rate(const CUnit* unit);

// unit_type_name: "" for types 228..255 and mod types past the count; a map string when the type has one,
// else a mod's name of the type, else the status text of the type (when the text tables are there).
std::string unit_type_name(int type);
std::string unit_display_name(const CUnit* unit);
// unit_is_idle_worker: a completed worker of the local player standing in its type's idle order, so
// the console can say it has nothing to gather.
bool unit_is_idle_worker(const CUnit* unit);
// hallucination_is_damaged: a hallucination whose life (whole points and shields) is below its full life:
// it is worth nothing and threatens nothing.
bool hallucination_is_damaged(const CUnit* unit);
