// The psionic race's own abilities: the shield battery that restores the shields of nearby units from its
// energy, the two pairs of units that merge into one stronger unit, the power sources whose fields keep the
// race's buildings working, the recall spell, and a move that turns into a right-click once its destination
// can be seen.
//
// Power: every power source on the map is in one doubly linked list (the power links of the third variant
// block) and owns a field sprite (second variant block). Which buildings are powered is recomputed only in
// a frame after a source came or went (the dirty flag), so the per-frame cost is nothing in a quiet game.
// The field's shape is a grid of 32 x 32 cells read once from the field picture's first frame, mirrored
// about both axes; a building is powered when its centre falls in a set cell of some field of its owner.
#pragma once

#include <cstdint>

#include "units/core/CUnitOrders.h"
#include "units/core/UnitLists.h"
#include "units/mods/RaceRules.h"

struct CUnit;
struct GrpHeader;

inline constexpr int kBatteryType   = 172;
inline constexpr int kFieldSpriteId = 321;

// --- shield recharge
// unit_can_recharge_from: the battery's owner's completed, movable race-2 unit with shields below its
// maximum, not a hangar child; the battery completed, with energy and able to act; a computer's unit not
// already on its way to a battery.
bool unit_can_recharge_from(const CUnit* unit, const CUnit* battery);
// offer_shield_recharge: sends the unit to the battery (order 49) when it may be recharged there.
void offer_shield_recharge(CUnit* unit, CUnit* battery);

// --- merging
// merge_status_effects: the unit keeps the larger of each timed state of the two, the union of the watcher
// and blind marks, and the other's armour-loss stacks.
void merge_status_effects(CUnit* unit, const CUnit* other);
// unit_is_merging: order 106 in its first state.
bool unit_is_merging(const CUnit* unit);

// --- power
// unit_needs_power: the unit is of the psionic race (mods: types flagged as needing power).
bool unit_needs_power(const CUnit* unit);
// init_power_grid: the field's shape (units/core/UnitLists.h's power_grid) from the field picture (sprite
// 321's image), the power list, dirty and display flags cleared. build_power_grid: the same from a given
// picture (null: an empty grid that powers nothing).
void init_power_grid();
void build_power_grid(const GrpHeader* field_picture);
void free_power_grid();
// power_field_half_size: the field's half-width and half-height in pixels.
void power_field_half_size(int32_t* half_width, int32_t* half_height);
void add_power_source(CUnit* unit);
// remove_power_source: unlinks the source and frees its field sprite; nothing for a unit not in the list.
void   remove_power_source(CUnit* unit);
CUnit* first_power_source();
CUnit* next_power_source(const CUnit* unit);
bool   power_fields_shown();
void   power_source_create_field_sprite(CUnit* unit);
void   show_power_fields();
void   hide_power_fields();
// update_powered_buildings: only in a frame after the dirty flag was set: every grounded building that
// needs power is disabled or enabled by its owner's fields, playing its power-off or power-on animation.
void update_powered_buildings();
// remove_power_sources / rebuild_power_sources: the completed sources leave the list with their field
// sprites, then join it again with new field sprites and their idle order; a load of a saved game that kept
// no power list links its sources so.
void remove_power_sources();
void rebuild_power_sources();

// --- recall
// recall_if_eligible: recalls the unit when it is the caster's own visible, movable non-building unit that
// is not an egg, a hallucination or the caster. True when it was recalled.
bool recall_if_eligible(CUnit* unit, CUnit* caster);
// recall_unit: puts the unit on a free spot beside the caster; false (the unit untouched) when there is none.
bool recall_unit(CUnit* unit, CUnit* caster);

// right_click_at: the unit's right-click at a point (the unit whose box holds it, else the ground), as a
// player's right-click would order it; the unit then returns to idle when the click gave no order.
void right_click_at(CUnit* unit, int32_t x, int32_t y, int target_type);
// unit_rank_text: the status text of the unit's rank line on the console, 0 for none.
int unit_rank_text(const CUnit* unit);

void order_recharge_shields(CUnit* unit);       // 66
void order_battery_recharge_area(CUnit* unit);  // 67
void order_end_recharge(CUnit* unit);           // 91
void order_merge_to_type_68(CUnit* unit);       // 105
void order_merge_to_type_63(CUnit* unit);       // 183
void order_merge_finish(CUnit* unit);           // 106
void order_cloaker_start(CUnit* unit);          // 130
void order_move_then_right_click(CUnit* unit);  // 133
void order_recall(CUnit* unit);                 // 137
void order_power_source_start(CUnit* unit);     // 164
void secondary_battery_glow(CUnit* unit);       // secondary 68
