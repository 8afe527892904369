/*
 * Defines the event lists through which the unit code announces what happens to units, and works
 * out the damage carried by one of those events. Each list ties a record type to an enum of
 * listener places, so a listener is placed by naming its place and the raising code needs no
 * knowledge of who hears it. The lists are shared by the whole program and hold no units
 * themselves; the unit record is included because the damage sum reads life and shields from it.
 */
#include "units/events/unit_events.h"

#include "units/record/CUnit.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<UnitDamaged, UnitDamagedPlace>                       unit_damaged;
// These are global objects, so each must be defined exactly once in the program; a list that is
// declared and used but has no definition fails at link time. The constinit keyword also makes the
// compiler reject a list whose initialiser cannot be evaluated at compile time, so a change to
// EventList that needs start-up code stops the build here.
constinit EventList<UnitKilled, UnitKilledPlace>                         unit_killed;
constinit EventList<UnitCompleted, UnitCompletedPlace>                   unit_completed;
constinit EventList<UnitOwnerChanged, UnitOwnerChangedPlace>             unit_owner_changed;
constinit EventList<UnitOwnerChanging, UnitOwnerChangingPlace>           unit_owner_changing;
constinit EventList<UnitMapStatePlaced, UnitMapStatePlacedPlace>         unit_map_state_placed;
constinit EventList<UnitShown, UnitShownPlace>                           unit_shown;
constinit EventList<UnitForgotten, UnitForgottenPlace>                   unit_forgotten;
constinit EventList<PlacementGroundChanged, PlacementGroundChangedPlace> placement_ground_changed;
constinit EventList<UnitCreated, UnitCreatedPlace>                       unit_created;
constinit EventList<UnitRemoved, UnitRemovedPlace>                       unit_removed;
constinit EventList<SelectionChanged, SelectionChangedPlace>             selection_changed;
constinit EventList<HotkeyGroupUsed, HotkeyGroupUsedPlace>               hotkey_group_used;
constinit EventList<HotkeyGroupRecalled, HotkeyGroupRecalledPlace>       hotkey_group_recalled;
constinit EventList<UnitLeftSelections, UnitLeftSelectionsPlace>         unit_left_selections;
constinit EventList<SelectionsReset, SelectionsResetPlace>               selections_reset;
constinit EventList<HotkeyGroupsCleared, HotkeyGroupsClearedPlace>       hotkey_groups_cleared;
constinit EventList<UnitSightBlinded, UnitSightBlindedPlace>             unit_sight_blinded;
constinit EventList<PowerSourceMarked, PowerSourceMarkedPlace>           power_source_marked;
constinit EventList<RallyUnitChosen, RallyUnitChosenPlace>               rally_unit_chosen;
constinit EventList<UnitTableEmptied, UnitTableEmptiedPlace>             unit_table_emptied;
constinit EventList<UnitRestoredToFinder, UnitRestoredToFinderPlace>     unit_restored_to_finder;
constinit EventList<SavedUnitsRead, SavedUnitsReadPlace>                 saved_units_read;
constinit EventList<UnitTablesReading, UnitTablesReadingPlace>           unit_tables_reading;
constinit EventList<UnitFilesRead, UnitFilesReadPlace>                   unit_files_read;
constinit EventList<UnitTablesRead, UnitTablesReadPlace>                 unit_tables_read;
constinit EventList<UnitRecordTaken, UnitRecordTakenPlace>               unit_record_taken;
constinit EventList<UnitBodyMade, UnitBodyMadePlace>                     unit_body_made;
constinit EventList<UnitSightStarted, UnitSightStartedPlace>             unit_sight_started;
constinit EventList<UnitSetDown, UnitSetDownPlace>                       unit_set_down;
constinit EventList<ResourceAmountSet, ResourceAmountSetPlace>           resource_amount_set;
constinit EventList<CarriedItemLetGo, CarriedItemLetGoPlace>             carried_item_let_go;
constinit EventList<UnitOwnerSettled, UnitOwnerSettledPlace>             unit_owner_settled;
constinit EventList<UnitPassingToNeutral, UnitPassingToNeutralPlace>     unit_passing_to_neutral;
constinit EventList<UnitTypeChanging, UnitTypeChangingPlace>             unit_type_changing;
constinit EventList<UnitLookChanged, UnitLookChangedPlace>               unit_look_changed;
constinit EventList<UnitFieldCloaked, UnitFieldCloakedPlace>             unit_field_cloaked;
constinit EventList<StartSpawnlingPlaced, StartSpawnlingPlacedPlace>     start_spawnling_placed;

// Adds the life and the shields lost, by comparing the values stored in the event with what the
// unit has now. It therefore has to be called while the event is being handled: later damage or
// healing would shift the result, and the unit must not be null. With 40 life and 20 shields
// before, and 25 and 0 after, it gives 15 + 20 = 35.
int32_t unit_damage_taken(const UnitDamaged& event) {
    return event.life_before - event.unit->hit_points + event.shields_before - event.unit->shields;
}
