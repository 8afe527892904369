// What happens to units, told to the folders above them: one record per happening and one list of
// listeners each (base/event_list.h). The units raise these and never name who hears; the computer players,
// the mod's statuses, the scripts, the sounds and the HUD place their listeners at start.
//
// The places below are the order in which the listeners hear, and that order is part of the game: a
// listener that changes the game state (the computer players' strengths, the statuses, the scripts) must
// hear where it always has, so a new listener gets a new place here, never a place taken from another.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A unit lost hit points or shields, or a weapon's hit reached it.
struct UnitDamaged {
    enum class Kind : uint8_t {
        weapon_hit,       // a weapon's hit took life or shields (or found the unit already at no life)
        spared_hit,       // a weapon's hit that the mod's scripts answered with no damage: nothing was taken
        harmless_hit,     // a hallucination's hit: nothing is taken, the target only learns it was attacked
        hit_points_lost,  // life lost without a weapon (a burning building, a status, a script, an effect)
    };
    CUnit*  unit             = nullptr;
    CUnit*  attacker         = nullptr;  // null: no unit dealt it
    int     attacking_player = -1;
    int     weapon           = -1;  // the weapon of a hit; -1 for life lost without one
    int32_t amount = 0;  // life and shields the hit's damage came to (8.8), before a cheat spared it
    int32_t dealt  = 0;  // a weapon's damage as the mod's scripts left it, before armour (8.8)
    // The unit's life and shields before the hit (8.8): what it lost is measured against them when a
    // listener hears, so a listener before it that changed them counts too.
    int32_t life_before    = 0;
    int32_t shields_before = 0;
    Kind    kind           = Kind::weapon_hit;
    bool    killed         = false;  // the unit has no life left
    // The hit sounds the under-attack notice: another player's unit dealt it, it was not a silent hit, and
    // the unit lives on.
    bool noticed = false;
};
enum class UnitDamagedPlace {
    computer_strength,  // the computer players store the unit's air and ground strength again
    hud,                // the HUD's attack alert, which mirrors the engine's and so hears before it
    attack_notice,      // the sounds: the local player's under-attack alert
    mod_statuses,       // the mod's statuses learn the hit and its total
    scripts,            // the mod's scripts run their hit hooks
    count
};
extern EventList<UnitDamaged, UnitDamagedPlace> unit_damaged;

// A unit was killed: its order queue is empty and it dies (or, removed silently, vanishes) from its next
// step. A unit killed again while already dying is told again, with `first` false.
struct UnitKilled {
    CUnit* unit  = nullptr;
    bool   first = true;  // the unit was not dying yet
};
enum class UnitKilledPlace {
    scripts,           // the mod's scripts queue their death hooks, once per unit
    computer_players,  // the computer players take the unit out of their towns, captains and pools
    count
};
extern EventList<UnitKilled, UnitKilledPlace> unit_killed;

// A unit's work came to its end: a building stands complete, a unit is ready, or a building finished a
// research or an upgrade. Only what is shown hears it: nothing here changes the game.
struct UnitCompleted {
    enum class Kind : uint8_t { building, unit, research, upgrade };
    const CUnit* unit         = nullptr;  // the building, the unit, or the building that researched
    Kind         kind         = Kind::unit;
    int          builder_type = -1;  // the unit type that put a building up (for a building)
};
enum class UnitCompletedPlace {
    hud,     // the HUD's completion events
    notice,  // the sounds: the local player's notice
    count
};
extern EventList<UnitCompleted, UnitCompletedPlace> unit_completed;

// A unit passed to another player (its subunit passes after it, told on its own). Raised once the unit
// stands in its new owner's lists and counts; the computer players forgot it before the change.
struct UnitOwnerChanged {
    CUnit* unit = nullptr;
    int    from = 0;
    int    to   = 0;
};
enum class UnitOwnerChangedPlace {
    console,           // the console rebuilds its panels
    computer_players,  // the new owner's computer player takes the unit in
    count
};
extern EventList<UnitOwnerChanged, UnitOwnerChangedPlace> unit_owner_changed;

// Life and shields the unit has lost since before the hit, as it stands now (8.8).
int32_t unit_damage_taken(const UnitDamaged& event);
