// What the units' work tells the folders above them: a unit's strength or type changed, it stands complete,
// it leaves its owner; a building placed, a worker turned into one or given back; a production slot filled,
// moved or closed; a unit trained or hatched; resources delivered; a spell cast, an attack felt; the steps
// of an order that a computer player follows. One record per happening and one list of listeners each
// (base/event_list.h): the units raise them where the happening takes place and never name who hears it.
//
// The computer players hear all of these and change the game state as they hear, so their places are part
// of the game: a raise stands exactly where the computer players used to be told, and a new listener gets a
// new place after theirs.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A unit's fighting strength may differ now: its life was set, it stood complete, or it became a
// hallucination (which at less than full life counts for nothing).
struct UnitStrengthChanged {
    CUnit* unit = nullptr;
};
enum class UnitStrengthChangedPlace {
    computer_strength,  // the computer players store the unit's air and ground strength again
    count
};
extern EventList<UnitStrengthChanged, UnitStrengthChangedPlace> unit_strength_changed;

// A unit's record was marked complete (unit_mark_completed), its idle order given: the last step of a unit
// trained, built, morphed or placed.
struct UnitMarkedComplete {
    CUnit* unit = nullptr;
};
enum class UnitMarkedCompletePlace {
    computer_players,  // its computer player takes it in (a town's worker, a building, a soldier)
    count
};
extern EventList<UnitMarkedComplete, UnitMarkedCompletePlace> unit_marked_complete;

// A unit took another type (change_type_core), its life scaled to the new type's, before its order and
// colours are put back.
struct UnitTypeChanged {
    CUnit* unit = nullptr;
};
enum class UnitTypeChangedPlace {
    computer_players,  // its computer player files it again under its new type
    count
};
extern EventList<UnitTypeChanged, UnitTypeChangedPlace> unit_type_changed;

// A unit is about to take another owner (set_unit_owner: a gift, a rescue, a neutral's, a subunit after its
// base), before anything of it changes. UnitOwnerChanged follows once it stands in the new owner's lists.
struct UnitLeavingOwner {
    CUnit* unit = nullptr;
    int    from = 0;
    int    to   = 0;
};
enum class UnitLeavingOwnerPlace {
    computer_players,  // the old owner's computer player forgets it
    count
};
extern EventList<UnitLeavingOwner, UnitLeavingOwnerPlace> unit_leaving_owner;

// A builder placed a building (a worker's site, an add-on, a morphing worker's site, a spawnling's building):
// the building exists, not complete.
struct BuildingPlaced {
    CUnit* builder  = nullptr;
    CUnit* building = nullptr;
};
enum class BuildingPlacedPlace {
    computer_towns,  // the builder's town counts the building as under way
    count
};
extern EventList<BuildingPlaced, BuildingPlacedPlace> building_placed;

// A swarm worker turned into the building it builds (`became_building`, its new type in place), or such a
// building was cancelled and the worker is a worker again (`given_back`, before it is finished as one).
struct WorkerMorphedBuilding {
    enum class Kind : uint8_t { became_building, given_back };
    CUnit* unit = nullptr;
    Kind   kind = Kind::became_building;
};
enum class WorkerMorphedBuildingPlace {
    computer_towns,  // the town moves the unit between its workers and its buildings
    count
};
extern EventList<WorkerMorphedBuilding, WorkerMorphedBuildingPlace> worker_morphed_building;

// A unit boards a transport (unit_load_into), a free cargo slot found, before it is linked to the transport.
struct UnitBoarding {
    CUnit* unit      = nullptr;
    CUnit* transport = nullptr;
};
enum class UnitBoardingPlace {
    computer_towns,  // a repair worker that boards is no longer there to repair: its town finds another
    count
};
extern EventList<UnitBoarding, UnitBoardingPlace> unit_boarding;

// A producer's queue changed: an entry queued into `slot` (with what the producer's owner asked it for:
// `kind` and `owner`), an entry moved up from `slot` to `to`, or `slot` closed (cancelled or trained).
struct ProductionSlotChanged {
    enum class Change : uint8_t { queued, moved, closed };
    CUnit* producer = nullptr;
    Change change   = Change::queued;
    int    slot     = 0;
    int    to       = 0;        // `moved`: the slot the entry moved to
    int    kind     = 0;        // `queued`: what asked for it (a computer player's request kind)
    void*  owner    = nullptr;  // `queued`: the request's owner
};
enum class ProductionSlotChangedPlace {
    computer_towns,  // the town's record of what each slot of its producers makes
    count
};
extern EventList<ProductionSlotChanged, ProductionSlotChangedPlace> production_slot_changed;

// A producer trained a unit (its queue's first entry, placed on the map), or a status spawned one for a
// computer player.
struct UnitTrained {
    CUnit* producer = nullptr;
    CUnit* unit     = nullptr;
};
enum class UnitTrainedPlace {
    computer_players,  // the producer's town or captain takes the new unit
    count
};
extern EventList<UnitTrained, UnitTrainedPlace> unit_trained;

// A unit came out of an egg or a cocoon (a twin of a two-in-one egg told first), or a morphing flyer became
// its new type.
struct UnitHatched {
    CUnit* unit = nullptr;
};
enum class UnitHatchedPlace {
    computer_players,  // its computer player takes the unit it asked for
    count
};
extern EventList<UnitHatched, UnitHatchedPlace> unit_hatched;

// A worker delivered its cargo: the player's stock grew by these amounts.
struct ResourcesDelivered {
    int     player   = 0;
    int32_t minerals = 0;
    int32_t gas      = 0;
};
enum class ResourcesDeliveredPlace {
    computer_income,  // the computer player's income record
    count
};
extern EventList<ResourcesDelivered, ResourcesDeliveredPlace> resources_delivered;

// A unit cast a spell: its energy spent, its cooldown and animation set.
struct SpellCast {
    CUnit* caster = nullptr;
};
enum class SpellCastPlace {
    computer_players,  // a computer's caster notes the cast
    count
};
extern EventList<SpellCast, SpellCastPlace> spell_cast;

// A designator's missile is gone and its order ended, the designator back to its idle order.
struct DesignatorDone {
    CUnit* unit = nullptr;
};
enum class DesignatorDonePlace {
    computer_players,  // a computer's designator is free for the next target
    count
};
extern EventList<DesignatorDone, DesignatorDonePlace> designator_done;

// Another player's unit attacked the unit (unit_notify_attacked), the unit's last attacker set and a
// computer's unit given its attacker as its target when it had none.
struct UnitAttacked {
    CUnit* unit     = nullptr;
    CUnit* attacker = nullptr;
};
enum class UnitAttackedPlace {
    computer_players,  // a computer's unit calls its captain and neighbours
    count
};
extern EventList<UnitAttacked, UnitAttackedPlace> unit_attacked;

// The unit step came to a unit: `order_timer_ran` each time the unit's order timer runs out (every ninth
// step, before the order's ninth-step part), `could_not_act` when it cannot act (stunned, locked, disabled)
// or stands held in an area effect.
struct UnitStepped {
    enum class Kind : uint8_t { order_timer_ran, could_not_act };
    CUnit* unit = nullptr;
    Kind   kind = Kind::order_timer_ran;
};
enum class UnitSteppedPlace {
    computer_players,  // a computer's marked or disabled unit offers itself for rescue or retreat
    count
};
extern EventList<UnitStepped, UnitSteppedPlace> unit_stepped;

// A mod's own order reached its cast: the order's state turned to 2 in the unit step (a charged order spends
// a charge here).
struct ModOrderCast {
    CUnit* unit  = nullptr;
    int    order = 0;
};
enum class ModOrderCastPlace {
    scripts,  // the mod's scripts take one charge of a charged order, under the program's own rules
    count
};
extern EventList<ModOrderCast, ModOrderCastPlace> mod_order_cast;

// A computer player's guard has a new post: it fled from an attacker to this point, or it reached the point
// it was sent to.
struct GuardPostChosen {
    CUnit*  unit = nullptr;
    int32_t x    = 0;
    int32_t y    = 0;
};
enum class GuardPostChosenPlace {
    computer_guards,  // the guard pool's record of the post
    count
};
extern EventList<GuardPostChosen, GuardPostChosenPlace> guard_post_chosen;

// A computer's unit runs its attack order's step, its target chosen, before it moves or fires.
struct ComputerUnitAttacking {
    CUnit* unit = nullptr;
};
enum class ComputerUnitAttackingPlace {
    computer_players,  // a unit that can boost itself does so first
    count
};
extern EventList<ComputerUnitAttacking, ComputerUnitAttackingPlace> computer_unit_attacking;

// A computer's unit calling a missile came within three times its sight of the target point.
struct MissileCallerNearTarget {
    CUnit* unit = nullptr;
};
enum class MissileCallerNearTargetPlace {
    computer_players,  // the caller cloaks when it can
    count
};
extern EventList<MissileCallerNearTarget, MissileCallerNearTargetPlace> missile_caller_near_target;

// A computer's transport (not a building) found no place to set its cargo down and has cargo left.
struct CargoFoundNoDropSpot {
    CUnit* transport = nullptr;
};
enum class CargoFoundNoDropSpotPlace {
    computer_players,  // its computer player sends it to a friendly neighbour's place
    count
};
extern EventList<CargoFoundNoDropSpot, CargoFoundNoDropSpotPlace> cargo_found_no_drop_spot;

// A computer's siege unit, ordered at a target out of its range and told to keep its order, found an enemy
// it can hit from where it stands.
struct SiegeTargetOutOfRange {
    CUnit* unit   = nullptr;
    CUnit* target = nullptr;
};
enum class SiegeTargetOutOfRangePlace {
    computer_players,  // its computer player picks its target again
    count
};
extern EventList<SiegeTargetOutOfRange, SiegeTargetOutOfRangePlace> siege_target_out_of_range;

// A door opened: the ground passes where it did not.
struct PassageOpened {
    CUnit* door = nullptr;
};
enum class PassageOpenedPlace {
    computer_players,  // the computer players look at the targets they gave up on afresh
    count
};
extern EventList<PassageOpened, PassageOpenedPlace> passage_opened;
