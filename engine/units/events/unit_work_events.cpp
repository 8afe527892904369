/*
 * Gives the unit work events their storage: one global list per happening, typed by its record and
 * by the enum of its listeners' places. No function runs here; code that raises or hears an event
 * reaches these same objects by name, so a listener placed from one file is heard by a raise in
 * another.
 */
#include "units/events/unit_work_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<UnitStrengthChanged, UnitStrengthChangedPlace>         unit_strength_changed;
// If a change to EventList made its construction need run-time work, `constinit` would stop the
// build here instead of letting start-up order decide whether placed listeners survive.
constinit EventList<UnitMarkedComplete, UnitMarkedCompletePlace>           unit_marked_complete;
constinit EventList<UnitTypeChanged, UnitTypeChangedPlace>                 unit_type_changed;
constinit EventList<UnitLeavingOwner, UnitLeavingOwnerPlace>               unit_leaving_owner;
constinit EventList<BuildingPlaced, BuildingPlacedPlace>                   building_placed;
constinit EventList<WorkerMorphedBuilding, WorkerMorphedBuildingPlace>     worker_morphed_building;
constinit EventList<UnitBoarding, UnitBoardingPlace>                       unit_boarding;
constinit EventList<ProductionSlotChanged, ProductionSlotChangedPlace>     production_slot_changed;
constinit EventList<UnitTrained, UnitTrainedPlace>                         unit_trained;
constinit EventList<UnitHatched, UnitHatchedPlace>                         unit_hatched;
constinit EventList<ResourcesDelivered, ResourcesDeliveredPlace>           resources_delivered;
// Unlike `constexpr`, `constinit` fixes only the starting value: the list stays writable, as
// placing listeners later requires.
constinit EventList<SpellCast, SpellCastPlace>                             spell_cast;
constinit EventList<DesignatorDone, DesignatorDonePlace>                   designator_done;
constinit EventList<UnitAttacked, UnitAttackedPlace>                       unit_attacked;
constinit EventList<UnitStepped, UnitSteppedPlace>                         unit_stepped;
constinit EventList<ModOrderCast, ModOrderCastPlace>                       mod_order_cast;
constinit EventList<GuardPostChosen, GuardPostChosenPlace>                 guard_post_chosen;
constinit EventList<ComputerUnitAttacking, ComputerUnitAttackingPlace>     computer_unit_attacking;
constinit EventList<MissileCallerNearTarget, MissileCallerNearTargetPlace> missile_caller_near_target;
constinit EventList<CargoFoundNoDropSpot, CargoFoundNoDropSpotPlace>       cargo_found_no_drop_spot;
constinit EventList<SiegeTargetOutOfRange, SiegeTargetOutOfRangePlace>     siege_target_out_of_range;
// A further list needs its `extern` declaration and exactly one definition; with the declaration
// alone, files using it compile but the program does not link.
constinit EventList<PassageOpened, PassageOpenedPlace>                     passage_opened;
