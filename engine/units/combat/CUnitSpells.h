// Spell casting orders.
//
// Spells are orders: one handler walks the caster into range, pays the energy, starts the order's animation
// and waits for it to signal the end; the animation's cast step launches the order's weapon, and the weapon's
// effect lands through the status-effect code. A few spells act at once when the caster faces its target,
// one lays a mine, one creates the revealing unit, and five orders heal friendly units for energy. The same
// target rules decide whether a tech may be used on a unit at all and name the status text that says why not.
#pragma once

#include <cstdint>

#include "sprites/unit_links.h"

struct CUnit;

// Status texts of the refusals (numbers of the status-text table).
inline constexpr int kSpellTextNotEnoughEnergy  = 864;  // + race 0..2
inline constexpr int kSpellTextInvalidTarget    = 876;
inline constexpr int kSpellTextNotOnBuildings   = 877;
inline constexpr int kSpellTextMustTargetUnits  = 878;
inline constexpr int kSpellTextNeedsWeakHall    = 870;
inline constexpr int kSpellTextNeedsGround      = 902;
inline constexpr int kSpellTextTargetFrozen     = 900;
inline constexpr int kSpellTextConsumeOwnSwarm  = 897;
inline constexpr int kSpellTextBarrierRefused   = 880;
inline constexpr int kSpellTextOwnUnit          = 1327;
inline constexpr int kSpellTextNeedsSpellcaster = 1330;

// tech_target_valid: whether the tech may be used on the unit (or, without one, on the type at the point);
// on failure the status text that says why goes to *error.
bool tech_target_valid(const CUnit* caster, int tech, const CUnit* target, int type, int32_t x, int32_t y,
                       int* error);
// spell_order_blocked: the unit's current spell order may not be cast at its target now.
bool spell_order_blocked(const CUnit* unit);
// unit_cast_at_target: the instant casts' check: valid target, energy, in range and facing; on refusal the
// player is told and the unit returns to idle.
bool unit_cast_at_target(CUnit* unit, int tech, int32_t range, int default_text, uint16_t* cost);
bool unit_face_cast_target(CUnit* unit, int32_t range);

// unit_is_spellcaster: the type's spellcaster flag (units with energy).
bool unit_is_spellcaster(const CUnit* unit);

bool unit_can_heal_target(const CUnit* healer, const CUnit* target);
// find_heal_target: the unit the healer goes to heal on its own: the nearest healable unit within 160 for a
// player's healer; for a computer's, the nearest organic unit of its owner that no other healer of the owner
// is ordered to heal; null when none, or when the owner may not heal.
CUnit* find_heal_target(CUnit* healer);
// unit_heal_step: 0 may not heal, 1 healed, 2 lacks the energy, 3 out of reach.
int unit_heal_step(CUnit* healer, CUnit* target);

// unit_cast_order_spell, the animation's cast step, is declared with the script unit's fields in
// sprites/unit_links.h.

void order_cast_spell(CUnit* unit);
void order_cast_barrier(CUnit* unit);
void order_place_mine(CUnit* unit);
void order_cast_scan(CUnit* unit);
void order_die_on_signal(CUnit* unit);
void order_heal_idle(CUnit* unit);
void order_heal(CUnit* unit);
void order_heal_move(CUnit* unit);
void order_heal_wait(CUnit* unit);
void order_heal_finish(CUnit* unit);
