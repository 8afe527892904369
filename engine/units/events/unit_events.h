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

// A unit is about to pass to another player (give_unit_to_player): its techs and upgrades are handed over
// and it is out of the hotkey groups and selections, but still its old owner's. The work it does for the
// old owner ends here.
struct UnitOwnerChanging {
    CUnit* unit = nullptr;
    int    from = 0;
    int    to   = 0;
};
enum class UnitOwnerChangingPlace {
    production,  // economy: a building's queue (with its cancel animation), research and upgrade, and a
                 // hangar's queue of children
    count
};
extern EventList<UnitOwnerChanging, UnitOwnerChangingPlace> unit_owner_changing;

// A map's unit is put in one of the states the map gives it (apply_map_unit_states), each told when the
// core's own part of it is done: burrowed (its picture and the flag that it never blocks are yet to come),
// lifted into the air (its picture and shadow up), or a hallucination.
struct UnitMapStatePlaced {
    enum class State : uint8_t { burrowed, lifted, hallucinated };
    CUnit* unit  = nullptr;
    State  state = State::burrowed;
};
enum class UnitMapStatePlacedPlace {
    burrow,         // races: the burrow's end, as if the unit had dug in (at `burrowed`)
    lift,           // orders: a building's lift-off, its footprint freed (at `lifted`)
    hallucination,  // combat: the unit turned into a hallucination with its timer (at `hallucinated`)
    count
};
extern EventList<UnitMapStatePlaced, UnitMapStatePlacedPlace> unit_map_state_placed;

// A unit is shown on the map again (unit_show, unit_unhide), before it enters the finder.
struct UnitShown {
    CUnit* unit = nullptr;
};
enum class UnitShownPlace {
    vision,       // combat: its sight for every player that sees through it
    sight_state,  // orders: the unit step's record of its sight
    count
};
extern EventList<UnitShown, UnitShownPlace> unit_shown;

// No unit names the unit any more (clear_unit_references): it leaves the map, hides, or is removed
// (`hidden_too`: the hidden units and the selections forgot it as well).
struct UnitForgotten {
    CUnit* unit       = nullptr;
    bool   hidden_too = false;
};
enum class UnitForgottenPlace {
    gather_queue,  // economy: a worker forgotten by the hidden units too leaves its gather queue
    bullets,       // combat: no bullet aims at it or counts it as its source
    portrait,      // the console's portrait stops showing it
    count
};
extern EventList<UnitForgotten, UnitForgottenPlace> unit_forgotten;

// The ground a building placement under way stands on changed through the units: `site_taken`, a worker
// took up its building site (a placement the shown unit's order no longer allows ends); `ground_changed`, a
// building landed or took an add-on (a placement under way is checked again, its markers found anew);
// `geyser_back`, a gas building turned back into `unit`, its geyser (which gets its marker while a gas
// building is placed).
struct PlacementGroundChanged {
    enum class Kind : uint8_t { site_taken, ground_changed, geyser_back };
    Kind   kind = Kind::site_taken;
    CUnit* unit = nullptr;
};
enum class PlacementGroundChangedPlace {
    placement,  // the console's building placement
    count
};
extern EventList<PlacementGroundChanged, PlacementGroundChangedPlace> placement_ground_changed;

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
    targets,           // combat: the attacks between the unit and units now its allies end
    console,           // the console rebuilds its panels
    computer_players,  // the new owner's computer player takes the unit in
    count
};
extern EventList<UnitOwnerChanged, UnitOwnerChangedPlace> unit_owner_changed;

// A unit came into the game whole: placed complete at once (the map's units, a trigger's or a cheat's), or a
// hallucination copied from its model with its hangar's children. Units trained, built or morphed are told
// when their work ends (UnitCompleted).
struct UnitCreated {
    enum class Kind : uint8_t {
        placed,         // create_unit, once the unit stands complete and its resources are set
        hallucination,  // the copy and its children exist
    };
    CUnit* unit = nullptr;
    Kind   kind = Kind::placed;
};
enum class UnitCreatedPlace {
    addon,  // economy: a grounded building of the machine race placed takes a free add-on beside it
    computer_players,  // a town's worker is taken in again
    count
};
extern EventList<UnitCreated, UnitCreatedPlace> unit_created;

// A unit leaves the game (remove_unit, when its death has run or it is removed silently). Told in stages:
// `going` before anything of it is undone, `detaching` once the units it held by links are killed (its power
// field and its place in a transport, or its cargo, go then), and `unlinked` once no unit, bullet, transport
// or selection names it any more. A hangar's child, which its hangar takes back, is told `going` and then
// `taken_back`, and nothing more. A unit that is neither a turret nor a gas building turning back into its
// geyser is told `leaving_map` next, before it leaves the finder; a building then `building_shut`, and a
// building caught in its landing `landing_abandoned`. The computer players forget the unit at `going` and
// `unlinked`, and a captain counts an enemy's strength off at each, as it always has: that second count is
// part of the game. Each place hears only its stages, so the places' order is the order of each stage's
// listeners.
struct UnitRemoved {
    enum class Stage : uint8_t {
        going,
        detaching,
        unlinked,
        taken_back,         // a hangar's child, back to its hangar instead of the stages after `going`
        leaving_map,        // it stops where it stands, about to leave the finder
        building_shut,      // a building's work ends with it
        landing_abandoned,  // a building removed while it came down
    };
    CUnit* unit  = nullptr;
    Stage  stage = Stage::going;
};
enum class UnitRemovedPlace {
    computer_players,  // out of captains, towns and guard posts; a building gone opens targets again
    console,           // the panels rebuild without the unit (at `unlinked`)
    addon,            // economy: a grounded building's add-on under construction cancelled, its add-on let go
    effect_object,    // combat: the object a caster's effect holds released (at `going`)
    hangar_children,  // combat: a hangar's children let go (at `going`), a child taken back (at `taken_back`)
    resource,         // economy: a resource's or gas building's gatherers and counts (at `going`)
    power_source,     // races: a power source leaves the power list, its field freed (at `detaching`)
    transport,        // orders: out of its transport to the transport's place, or its cargo let out (at
                      // `detaching`)
    movement,         // movement: it stops, its move target kept inside the map (at `leaving_map`)
    building_work,    // economy: its add-on, research and upgrade cancelled (at `building_shut`)
    landing,          // orders: the footprint its landing reserved given up (at `landing_abandoned`)
    count
};
extern EventList<UnitRemoved, UnitRemovedPlace> unit_removed;

// The local player's selection changed. `replaced`: select_units put a new list in place; `emptied`:
// nothing is left selected to act (the last unit was deselected, or a hotkey group's recall is about to
// replace the selection).
struct SelectionChanged {
    enum class Kind : uint8_t { replaced, emptied };
    Kind          kind  = Kind::replaced;
    int           count = 0;
    CUnit* const* units = nullptr;  // the new selection (`replaced`), `count` of them
    bool          send  = false;    // the player chose it: the other machines are sent the change
};
enum class SelectionChangedPlace {
    command_stream,  // a chosen selection is queued as a command, before anything shows it
    console,         // the console's copy of the selection, its shown unit and its panels
    input,           // a building placement or a target order under way ends when nothing is left
    count
};
extern EventList<SelectionChanged, SelectionChangedPlace> selection_changed;

// A hotkey group command of the local player runs (groups 0 to 9): a group stored or added to, or recalled.
struct HotkeyGroupUsed {
    int  group  = 0;
    bool stored = false;  // true: stored or added to; false: recalled
};
enum class HotkeyGroupUsedPlace {
    hud,  // the HUD's hotkey events
    count
};
extern EventList<HotkeyGroupUsed, HotkeyGroupUsedPlace> hotkey_group_used;

// The acting player recalled a hotkey group (groups 0 to 9 by their keys, the remembered selections 10 and
// up): its usable units are selected now, `count` of them.
struct HotkeyGroupRecalled {
    int           group = 0;
    int           count = 0;
    CUnit* const* units = nullptr;
};
enum class HotkeyGroupRecalledPlace {
    command_stream,  // the recall goes to the other machines, its units the selection they were last sent
    count
};
extern EventList<HotkeyGroupRecalled, HotkeyGroupRecalledPlace> hotkey_group_recalled;

// A unit left every player's selection (it changed hands, hid or went): no selection names it any more.
struct UnitLeftSelections {
    const CUnit* unit = nullptr;
};
enum class UnitLeftSelectionsPlace {
    command_stream,  // out of the selection the other machines were last sent
    count
};
extern EventList<UnitLeftSelections, UnitLeftSelectionsPlace> unit_left_selections;

// The selection tables were set up afresh for a game: every player's selection is empty.
struct SelectionsReset {};
enum class SelectionsResetPlace {
    command_stream,  // the selection the other machines were last sent is empty too
    count
};
extern EventList<SelectionsReset, SelectionsResetPlace> selections_reset;

// Every hotkey group and remembered selection was emptied, with their stamps.
struct HotkeyGroupsCleared {};
enum class HotkeyGroupsClearedPlace {
    command_stream,  // the last recall is forgotten, so the next recall of a group is never its second
    count
};
extern EventList<HotkeyGroupsCleared, HotkeyGroupsClearedPlace> hotkey_groups_cleared;

// A unit was blinded for a player: its sight shrank.
struct UnitSightBlinded {
    CUnit* unit   = nullptr;
    int    player = 0;
};
enum class UnitSightBlindedPlace {
    vision_frame,  // the game runs its vision frame on the next logic frame instead of its turn
    count
};
extern EventList<UnitSightBlinded, UnitSightBlindedPlace> unit_sight_blinded;

// A completed power source of the local player was marked selected (`marked`) or lost its mark: its
// owner's power fields show while one is marked. Not told while a replay plays.
struct PowerSourceMarked {
    const CUnit* unit   = nullptr;
    bool         marked = false;
};
enum class PowerSourceMarkedPlace {
    power_fields,  // races: the fields' sprites shown or hidden
    count
};
extern EventList<PowerSourceMarked, PowerSourceMarkedPlace> power_source_marked;

// The acting player chose one unit of his own that keeps a rally point (clicked, boxed, or a group of one
// recalled twice): its rally point is shown.
struct RallyUnitChosen {
    const CUnit* unit = nullptr;
};
enum class RallyUnitChosenPlace {
    rally_marker,  // economy: the rally point's marker
    count
};
extern EventList<RallyUnitChosen, RallyUnitChosenPlace> rally_unit_chosen;

// A load empties the unit table and the finder, before reading a save's units or after refusing them.
struct UnitTableEmptied {};
enum class UnitTableEmptiedPlace {
    air_push,  // movement: the air units' repulsion grid, empty again
    count
};
extern EventList<UnitTableEmptied, UnitTableEmptiedPlace> unit_table_emptied;

// A loaded unit was put back in the finder as it was saved (its footprint marked when it is a grounded
// building).
struct UnitRestoredToFinder {
    CUnit* unit = nullptr;
};
enum class UnitRestoredToFinderPlace {
    air_push,  // movement: a flyer's push cell
    count
};
extern EventList<UnitRestoredToFinder, UnitRestoredToFinderPlace> unit_restored_to_finder;

// A load's units are read in full and the power fields are settled now (a caller that settles them itself
// later is told nothing). `power_list_kept`: the save kept the power list, which is back as it was.
struct SavedUnitsRead {
    bool power_list_kept = false;
};
enum class SavedUnitsReadPlace {
    power_fields,  // races: without a kept list, every completed source is linked again with a new field
    count
};
extern EventList<SavedUnitsRead, SavedUnitsReadPlace> saved_units_read;

// A game's unit and order tables are about to be read (load_units_dat), before anything of them is: the
// state the folders above built from the last game's tables goes back to its start.
struct UnitTablesReading {};
enum class UnitTablesReadingPlace {
    air_push,   // movement: the push cone and the air units' repulsion grid, sized after the map
    unit_step,  // orders: the unit step's staggers and ring of steps
    count
};
extern EventList<UnitTablesReading, UnitTablesReadingPlace> unit_tables_reading;

// The install's unit and order files are read into the tables, nothing is worked out from them yet: the mod's
// rows go in now, before anything that reads the tables.
struct UnitFilesRead {};
enum class UnitFilesReadPlace {
    mod_data,  // the shell: the mod's rows into the tables for this game, or the classic ones back
    count
};
extern EventList<UnitFilesRead, UnitFilesReadPlace> unit_files_read;

// The unit and order tables are read, the mod's rows in and the unit table empty: what is made from them is
// made now, before the unit finder is emptied (the power grid's memory is taken first, as it always was).
struct UnitTablesRead {};
enum class UnitTablesReadPlace {
    power_fields,  // races: the power field's shape from its picture, the power list emptied
    count
};
extern EventList<UnitTablesRead, UnitTablesReadPlace> unit_tables_read;

// Life and shields the unit has lost since before the hit, as it stands now (8.8).
int32_t unit_damage_taken(const UnitDamaged& event);

// A new unit takes a record: nothing of the unit the record held before stays with it.
struct UnitRecordTaken {
    CUnit* unit = nullptr;
};
enum class UnitRecordTakenPlace {
    statuses,  // mods: while the mod's rules are on, the record starts without statuses
    count
};
extern EventList<UnitRecordTaken, UnitRecordTakenPlace> unit_record_taken;

// A unit took the body of its type (a new unit, or a unit whose type changed), its build time and
// construction gains set: what it has from its owner and its type is set from here.
struct UnitBodyMade {
    CUnit* unit = nullptr;
};
enum class UnitBodyMadePlace {
    upgrades,  // economy: the owner's movement upgrades for its type
    speed,     // movement: the movement values from the type's motion entry and the unit's modifiers
    count
};
extern EventList<UnitBodyMade, UnitBodyMadePlace> unit_body_made;

// A unit starts to see where it stands: a new unit that stands on the map, or a completed revealer.
struct UnitSightStarted {
    CUnit* unit = nullptr;
};
enum class UnitSightStartedPlace {
    vision,  // combat: its sight for every player that sees through it
    count
};
extern EventList<UnitSightStarted, UnitSightStartedPlace> unit_sight_started;

// The unit core set a unit down at a point: a new unit at the free spot found for it (its turret with it),
// or a unit whose new type reaches past the map's edge moved back inside.
struct UnitSetDown {
    CUnit*  unit = nullptr;
    int32_t x    = 0;
    int32_t y    = 0;
};
enum class UnitSetDownPlace {
    movement,  // movement: it stands there, its move target and its place in the finder with it
    count
};
extern EventList<UnitSetDown, UnitSetDownPlace> unit_set_down;

// A new mineral field holds its amount.
struct ResourceAmountSet {
    CUnit* resource = nullptr;
};
enum class ResourceAmountSetPlace {
    look,  // economy: the field's look for the amount it holds
    count
};
extern EventList<ResourceAmountSet, ResourceAmountSetPlace> resource_amount_set;

// A worker lets go of the item it carries: it is killed or removed, or it passed to an owner who may not
// hold the item.
struct CarriedItemLetGo {
    CUnit* worker = nullptr;
};
enum class CarriedItemLetGoPlace {
    drop,  // economy: the item is dropped where the worker stands
    count
};
extern EventList<CarriedItemLetGo, CarriedItemLetGoPlace> carried_item_let_go;

// A unit and its subunit stand with their new owner, its panels and computer player told.
struct UnitOwnerSettled {
    CUnit* unit = nullptr;
    int    from = 0;
    int    to   = 0;
};
enum class UnitOwnerSettledPlace {
    upgrades,  // economy: the new owner's movement upgrades for its type
    count
};
extern EventList<UnitOwnerSettled, UnitOwnerSettledPlace> unit_owner_settled;

// A unit is about to pass to the neutral player (give_unit_to_neutral), still its owner's.
struct UnitPassingToNeutral {
    CUnit* unit = nullptr;
};
enum class UnitPassingToNeutralPlace {
    construction,  // economy: an unfinished building it was making is cancelled
    count
};
extern EventList<UnitPassingToNeutral, UnitPassingToNeutralPlace> unit_passing_to_neutral;

// A unit's type is about to change: it has left the finder and still holds its old type's record, which its
// new body is about to clear.
struct UnitTypeChanging {
    CUnit* unit = nullptr;
    int    type = 0;  // the new type
};
enum class UnitTypeChangingPlace {
    gather_queue,  // economy: a worker lets its resource's slot go
    count
};
extern EventList<UnitTypeChanging, UnitTypeChangingPlace> unit_type_changing;

// A unit's look changed under it: its main picture was replaced, or its type changed and it stands again.
struct UnitLookChanged {
    CUnit* unit = nullptr;
};
enum class UnitLookChangedPlace {
    status_images,  // combat: the images of its timed states go on the new look
    count
};
extern EventList<UnitLookChanged, UnitLookChangedPlace> unit_look_changed;

// A cloaking field put its cloak on a unit (a burrowed unit under it is cloaked as well).
struct UnitFieldCloaked {
    CUnit* unit = nullptr;
};
enum class UnitFieldCloakedPlace {
    detection,  // combat: its detection turn, which players see it now
    count
};
extern EventList<UnitFieldCloaked, UnitFieldCloakedPlace> unit_field_cloaked;

// A start spawnling was placed beside its producer and tied to it.
struct StartSpawnlingPlaced {
    CUnit* spawnling = nullptr;
};
enum class StartSpawnlingPlacedPlace {
    stray_side,  // races: its side from where it stands beside its producer
    count
};
extern EventList<StartSpawnlingPlaced, StartSpawnlingPlacedPlace> start_spawnling_placed;
