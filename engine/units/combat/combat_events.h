// What combat tells the unit folders above it: one record per happening and one list of listeners each
// (base/event_list.h). Combat raises these where the happening takes place and never names who hears; the
// economy and the races place their listeners at start, in the places below, which are the order they hear
// in. Each is raised where the routine it stands for was called, so what follows in combat sees the state the
// listeners left.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A worker's timed state ended: its effect's images are gone and its subunit, if it had one, acts again.
struct WorkerEffectEnded {
    CUnit* worker = nullptr;
};
enum class WorkerEffectEndedPlace {
    harvest,  // economy: a worker that waited at a resource takes its turn again
    count
};
extern EventList<WorkerEffectEnded, WorkerEffectEndedPlace> worker_effect_ended;

// A mine lying in wait is under the ground (`buried`, its burying animation done and not a hallucination) or
// comes up to chase a victim (`buried` false).
struct MineBurrowChanged {
    CUnit* mine   = nullptr;
    bool   buried = true;
};
enum class MineBurrowChangedPlace {
    burrow,  // races: the burrowed look and status, or the type's own look and standing status again
    count
};
extern EventList<MineBurrowChanged, MineBurrowChangedPlace> mine_burrow_changed;

// A burrowed unit that can burrow was attacked where no lasting effect reaches it.
struct BurrowedUnitAttacked {
    CUnit* unit = nullptr;
};
enum class BurrowedUnitAttackedPlace {
    burrow,  // races: it starts unburrowing to meet its attacker
    count
};
extern EventList<BurrowedUnitAttacked, BurrowedUnitAttackedPlace> burrowed_unit_attacked;

// Who took a unit's shot in place of its weapon (units/combat/CUnitWeapons.h's `shot_taker`).
enum class ShotTaker : uint8_t {
    none,
    scripted_cast,  // the unit's order is a scripted toggle or channel, which casts instead
    effect_list,    // the unit's order has an effect list, whose run starts instead
};
// A mod's order took a unit's shot: the weapon fired nothing.
struct ShotTakenByOrder {
    CUnit*    unit = nullptr;
    ShotTaker by   = ShotTaker::none;
};
enum class ShotTakenByOrderPlace {
    mod_orders,  // game: the toggle flips or the channel starts (with its effect list's run), or the run
                 // starts
    count
};
extern EventList<ShotTakenByOrder, ShotTakenByOrderPlace> shot_taken_by_order;
