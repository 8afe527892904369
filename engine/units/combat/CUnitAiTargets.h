// The computer players' spell target searches.
//
// A computer player's spell step asks, for a caster with the energy and the tech, whether a worthwhile target
// stands near it. Each kind of spell has one search: a nearest-unit search (ties to the unit found first)
// with a radius rule and a predicate that encodes the computer player's judgement with fixed thresholds:
// enemies that attack allies, crowds worth an area spell (enemy health more than twice the own health hit
// with it), damaged allies, units carrying marks to remove. Mods reuse the searches by kind (0 to 18) and the
// generic crowd search of a weapon (kind 20).
//
// The in-combat flag is shared state of the searches, as in the classic engine: kinds 0, 5, 9, 16 and 20
// store their argument in it; kinds 2, 4 and 7 read what the last of those left there.
//
// Two searches are skipped when no target can exist (no unit of the caster's owner carries a timer the
// cure removes, or a mark); the find check (VANTRELL_FIND_CHECK set) searches anyway and logs a found unit
// as a difference to "vantrell_find_check.log".
#pragma once

#include <cstdint>

#include "units/finder/UnitFinder.h"

struct CUnit;

inline constexpr const char* kFindCheckVariable = "VANTRELL_FIND_CHECK";
inline constexpr const char* kFindCheckLogName  = "vantrell_find_check.log";

// ai_spell_search: the search of a kind (0 to 18, 20), as the mods' table names them; null for another kind.
// Kind 20 takes the weapon and a radius (0: the kind's default).
CUnit* ai_spell_search(int kind, CUnit* caster, bool in_combat, int weapon = 0, int32_t radius = 0);

CUnit* ai_spell_search_0(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_1(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_2(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_3(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_4(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_5(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_6(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_7(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_8(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_9(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_10(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_11(CUnit* caster, bool in_combat);
CUnit* find_cure_target(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_13(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_14(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_15(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_16(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_17(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_18(CUnit* caster, bool in_combat);
CUnit* ai_spell_search_weapon(CUnit* caster, bool in_combat, int weapon, int32_t radius);

// The further searches of the computer players.
CUnit* find_marked_unit_to_cure(CUnit* caster, bool in_combat);
CUnit* ai_find_threatened_ally_target(CUnit* caster);
// ai_find_target_in_area: the dangerous enemy found in the rectangle, or else the last candidate looked at.
CUnit* ai_find_target_in_area(CUnit* caster, const FinderRect& area);
// ai_find_shield_recharge_target: the nearest own unit of a shield-carrying type with a target and 10 shields
// or less; the computer players look only while the caster's region is clear of threats, which their
// captains know.
CUnit* ai_find_shield_recharge_target(CUnit* caster);
CUnit* ai_find_own_type125(CUnit* unit);
CUnit* ai_find_repair_client(CUnit* worker);
CUnit* ai_find_disabled_unit_of(int player, int32_t x, int32_t y);

// Whether a computer player follows its scripts closely, which makes its searches bolder (a crowd worth a
// spell, a mark worth curing, a wider radius out of combat): the computer players set it whenever their
// record's flag changes (the game type, a script, a new game or a loaded one). Players 0..64; players 8 and
// on only while extended players are on, as the computer players' records are.
void set_computer_follows_script(int player, bool on);
bool computer_follows_script(int player);

// The find check: its switch (read once from the environment; tests may set it) and its counters.
bool     find_check_mode();
void     set_find_check_mode(bool on);
uint32_t find_check_count();
uint32_t find_check_differences();
void     reset_find_check_counts();
