// Unit references in saved games, and the unit state hash.
//
// A unit record holds pointers to other units, to order-queue entries, to sprites, to its path record and to
// its computer-player record. A saved game keeps numbers instead: units as `UnitId`s (resolved back by index
// alone), queue entries and sprites as 1-based table indexes, the path record as a byte offset, the
// computer-player record as its kind and number. Which words of the three variant blocks hold references
// depends on the unit's type (buildings, workers, hangar owners and children, linked buildings, single
// items, resource containers, power sources, rally types), so the conversion picks the arm by type and
// writes every other word raw.
//
// The conversion works on a copy, `SavedUnit`, laid out field by field for saved layout 4 (the classic
// 336-byte record): the running game's records are never rewritten, so saving changes nothing of the game,
// and the game that saved and the one that loads continue alike. The finder's four indices are saved as the
// exact positions of the unit's edges in the finder's sorted sequences (-1 when it is not registered): equal
// edges keep their order there, and that order is game state.
//
// The state hash is the one the network's state check folds over the visible list in list order; it reads
// values only (type, shields, energy, position, whole hit points), never addresses.
#pragma once

#include <cstdint>
#include <string>

#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"

struct CUnit;
struct COrder;
struct PathRecord;

inline constexpr uint32_t kUnitSavedSize    = 336;
inline constexpr uint32_t kOldUnitSavedSize = 320;  // saved games of versions 1 and 2

// The memory form of the saved record: references as 64-bit numbers, 16-bit saved values as 32-bit ones,
// the raw runs as bytes, in the saved form's order.
struct SavedUnit {
    uint64_t prev;
    uint64_t next;
    uint8_t  hit_points[4];
    uint64_t sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    uint64_t move_target_unit;
    int32_t  next_waypoint_x;
    int32_t  next_waypoint_y;
    int32_t  next_target_waypoint_x;
    int32_t  next_target_waypoint_y;
    uint8_t  mover_run[8];  // movement_flags .. movement_type
    int32_t  position_x;
    int32_t  position_y;
    uint8_t  speed_run[33];  // halt_x .. owner
    uint16_t order_id;
    uint8_t  order_run[6];     // order_state .. reserved_1
    uint8_t  cooldown_run[4];  // order_timer .. spell_cooldown
    int32_t  order_target_x;
    int32_t  order_target_y;
    uint64_t order_target_unit;
    uint8_t  shields[4];
    uint16_t unit_type;
    uint8_t  reserved_2[2];
    uint64_t player_prev;
    uint64_t player_next;
    uint64_t subunit;
    uint64_t order_queue_head;
    uint64_t order_queue_tail;
    uint64_t auto_target;
    uint64_t connected_unit;
    uint8_t  counter_run[34];  // order_queue_count .. generation
    uint16_t secondary_order_id;
    uint8_t  overlay_state;
    uint8_t  gain_run[8];  // hp_gain .. previous_hit_points
    uint32_t loaded_units[8];
    uint64_t first_words[2];  // the first variant block's words 1 and 2
    uint8_t  first_word3[8];  // a 64-bit number, or the research arm (SavedResearchArm)
    uint8_t  first_word4[4];
    uint8_t  second_word1[8];  // a 64-bit number, or a position as two 32-bit values
    uint64_t second_words[2];  // the second variant block's words 2 and 3
    uint8_t  status_run[16];   // status .. secondary_order_position
    uint64_t current_build_unit;
    uint64_t cloak_prev;
    uint64_t cloak_next;
    uint8_t  third_word1[8];  // a rally position as two 32-bit values, or a 64-bit number (type 156)
    uint64_t third_word2;
    uint64_t path;
    uint8_t  path_run[24];  // path_collision_interval .. area_hit_timer
    uint64_t dot_source_unit;
    uint8_t  effect_run[20];  // dot_source_player .. the two bytes after attack_sequence
    uint64_t ai;
    uint8_t  tail_run[24];  // air_strength .. repulse_y, the finder positions in between
};

// The research arm of the first block's third word: 8-bit saved, 16-bit in memory.
struct SavedResearchArm {
    uint16_t tech;
    uint16_t upgrade;
    uint8_t  raw[2];
    uint8_t  pad[2];
};

// define_unit_layouts: saved layouts 4, 5 and 6 get their fields; false when the table refuses them.
bool define_unit_layouts();

// unit_refs_to_saved: the saved form of a unit, its references as numbers (`prev` and `next` only with
// list_links), its finder indices as its edges' positions.
SavedUnit unit_refs_to_saved(const CUnit* unit, bool list_links);
// fill_saved_unit: the same form written over every field of out (its padding left as it is), so that a
// walk over many units reuses one record without clearing it each time.
void fill_saved_unit(const CUnit* unit, bool list_links, SavedUnit* out);

// The bytes layout 4's extras add after the saved record: the high parts of the widened fields.
inline constexpr uint32_t kUnitSavedExtras = 20;
// write_saved_unit: the form's saved record (layout 4) and its extras, kUnitSavedSize + kUnitSavedExtras
// bytes into out, field after field: the bytes the layout table packs and its extras writer gives, without
// the table's walk.
void write_saved_unit(const SavedUnit& form, uint8_t* out);
// write_unit_as_saved: the same bytes of the unit's saved form (as fill_saved_unit would fill it) written
// straight from the unit: the state hash's form of every unit of every frame, without a SavedUnit between.
void write_unit_as_saved(const CUnit* unit, bool list_links, uint8_t* out);
// UnitTypeSavedForm: what a unit's saved form takes from its type (the arm each variant block takes, and the
// saved layout's arms of its unions), for a walk over many units that asks it once a type.
struct UnitTypeSavedForm {
    uint8_t first;   // the first block's arm
    uint8_t second;  // the second block's arm
    uint8_t third;   // the third block's arm
    uint8_t arms;    // kUnitArm* of the saved layout
};
UnitTypeSavedForm unit_type_saved_form(int type);
// The same bytes, the type's part taken from form (unit_type_saved_form of the unit's type).
void write_unit_as_saved(const CUnit* unit, bool list_links, uint8_t* out, const UnitTypeSavedForm& form);
// UnitFormTables: what every unit's saved form reads of the tables (the unit table's place, size, id shift
// and the thread's generation copy; the order pool's and the path records' places; the finder's sequences),
// taken once by a walk that writes many units' forms and changes no unit, the finder, the pools or the copy
// until it ends.
struct UnitFormTables {
    UnitRecordIds        ids;
    const COrder*        orders;
    const PathRecord*    paths;
    FinderPositionTables positions;
};
UnitFormTables unit_form_tables();
// The same bytes again, the tables' part taken from tables.
void write_unit_as_saved(const CUnit* unit, bool list_links, uint8_t* out, const UnitTypeSavedForm& form,
                         const UnitFormTables& tables);

/*
==========
unit_refs_from_saved

Fills the unit's record from its saved form, the numbers turned back into pointers (`prev` and `next` only
with list_links) and the finder indices kept as saved positions for `finder_restore_units`. Refuses, with a
plain text in error, a type, owner or order outside the tables and a number that names no record of its
table; the record is then left cleared. A grounded building researching an upgrade whose level byte is 0
gets the owner's current level + 1 there.
==========
*/
bool unit_refs_from_saved(const SavedUnit& saved, CUnit* unit, bool list_links, std::string* error);

// renumber_old_research: a building's research arm with the "none" numbers of saved-game versions 1 and 2
// (tech 24, upgrade 46) given the current ones (44, 61).
void renumber_old_research(SavedUnit& saved);
// unit_wide_fields_from_saved: the fields wider than the classic record (order ids, the research arm's ids,
// the cargo's ids) copied whole from a saved form whose extras were read into it.
void unit_wide_fields_from_saved(const SavedUnit& saved, CUnit* unit);

// unit_state_hash: the unit's 32-bit state hash (type, shields, energy, sprite position, whole hit points
// rounded up), each folded in with a rotation left by 3.
uint32_t unit_state_hash(const CUnit* unit);
// units_state_hash: the hashes of the visible list in list order, s = rotl3(s xor hash) from 0.
uint32_t units_state_hash();
