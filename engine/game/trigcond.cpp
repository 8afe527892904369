/*
 * Answers trigger conditions by reducing each to a 32-bit unsigned figure per player slot, which
 * is either summed over a player group and compared with an amount or ranked against the
 * competitors. Unit counts depend on one shared snapshot state: it decides whether the per-slot
 * readers use the live whole-map tables or the arrays filled for a single location. A condition on
 * units therefore has to select that state before it reads a count. Code that changes units has to
 * invalidate it, or a repeated condition on the same location would still see the earlier counts.
 */
#include "game/trigcond.h"
#include "game/game_eud.h"
#include "game/game_eud_calls.h"

#include <algorithm>
#include <vector>

#include "ai/Teams.h"
#include "base/player_slot.h"
#include "map/Gamemap.h"
#include "units/combat/CUnitHangar.h"
#include "units/finder/UnitFinder.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// The readers test only for the location state, so the invalid and whole-map states both lead to
// the live tables. What invalidating changes is that the next location condition counts afresh.
constexpr int kSnapshotInvalid  = 0;
constexpr int kSnapshotWholeMap = 1;
constexpr int kSnapshotLocation = 2;

int snapshot_state    = kSnapshotInvalid;
// Has a meaning only while the state is kSnapshotLocation. The old index stays behind after an
// invalidation, so the two are tested together.
int snapshot_location = -1;

// The counts of one location: all and completed units per type and slot, and the category rows (the score
// table's row numbers, 0/1 men, 7/8 buildings, 14/15 factories) per slot. The whole-map state reads the live
// tables instead of a copy: between two invalidations only the unit-changing actions could move them, and
// each of those invalidates, so the live tables are the copy.
std::vector<uint32_t> location_type_counts;  // [kind 0 all, 1 completed][type][slot]
// Indexed by the score table's own row numbers, so that category_row can take one row number for
// either source. Rows that count_categories does not touch stay 0.
uint32_t              location_rows[kScoreRows][kMaxPlayerSlots];
// The number of types location_type_counts was sized for, and so its stride. It is fixed at each
// location count, which keeps the indexing in step with the array even if the type count changes
// later.
int                   location_types = 0;

// The unit types whose per-type rows exist: the classic 228 and the mod types from 256 up to the type count.
// Any other value reads 0, and is reported, since it comes from the map.
bool type_has_rows(uint32_t unit) {
    // An id such as 240 lies between the two ranges and is refused however large the type count
    // is. Callers resolve the values for any unit, men, buildings and factories first, since those
    // are not types.
    if (unit < static_cast<uint32_t>(kClassicUnitTypes) ||
        (unit >= static_cast<uint32_t>(kFirstModUnitType) &&
         unit < static_cast<uint32_t>(unit_type_count_value) &&
         unit < static_cast<uint32_t>(kUnitTypeRoom))) {
        return true;
    }
    log_trigger_refusal("trigger count of unit %u refused: no such unit type", unit);
    return false;
}

// A slot the counters have; a player value naming none reads 0 and is reported.
bool counted_slot(uint32_t slot) {
    if (player_slot_in_counters(slot)) {
        return true;
    }
    log_trigger_refusal("trigger count for player %u refused: no such slot", slot);
    return false;
}

// The array is flat, with the slot varying fastest, then the type, then the kind: with 228 types,
// the completed count of type 2 for slot 3 is at (1 * 228 + 2) * kMaxPlayerSlots + 3. Nothing is
// checked here, so callers must keep the type below location_types and the slot below
// kMaxPlayerSlots.
uint32_t& location_type_count(int kind, int type, int slot) {
    return location_type_counts[(static_cast<size_t>(kind) * location_types + static_cast<size_t>(type)) *
                                    kMaxPlayerSlots +
                                static_cast<size_t>(slot)];
}

// The men, buildings and factories rows of a type: the factories row first, then men or else buildings.
void count_categories(int type, int slot, bool completed) {
    const uint8_t group = units_dat.group_flags[type];
    // Each category keeps its completed row directly after its row of all units, so adding 1 goes
    // from row 0 to 1, 7 to 8 or 14 to 15.
    const int     add   = completed ? 1 : 0;
    if (group & kGroupFactory) {
        ++location_rows[kScoreFactoriesExisting + add][slot];
    }
    // Men and buildings exclude each other, with men first, so that their sum counts a unit once.
    // The factories test above stands apart: a building that is also a factory adds to both of
    // those rows.
    if (group & kGroupUnit) {
        ++location_rows[kScoreUnitsExisting + add][slot];
    } else if (group & kGroupBuilding) {
        ++location_rows[kScoreBuildingsExisting + add][slot];
    } else if (!completed && (type == 36 || type == 59 || type == 97)) {
        // Eggs and cocoons count as men among all units only.
        ++location_rows[kScoreUnitsExisting][slot];
    }
}

void count_completed_type(int type, int slot, int amount) {
    // Both indexes are checked here because callers pass types that nothing has tested yet, such
    // as a hangar's child type or a carried unit's type. A value out of range is dropped without a
    // report.
    if (type >= 0 && type < location_types && slot >= 0 && slot < kMaxPlayerSlots) {
        location_type_count(1, type, slot) += static_cast<uint32_t>(amount);
    }
}

// A unit counted as completed in full: its type and its category rows.
void count_completed_unit(const CUnit* unit) {
    // Credits the unit's own owner, not the slot of the transport or worker that holds it.
    count_completed_type(unit->unit_type, unit->owner, 1);
    if (unit->unit_type < location_types && unit->owner < kMaxPlayerSlots) {
        count_categories(unit->unit_type, unit->owner, true);
    }
}

// Works in two steps: the unit itself goes into the rows of all units, then, if it is completed,
// it and what it holds go into the completed rows. Contents never reach the rows of all units, so
// a completed transport holding two units of a type adds 0 to that type's full count and 2 to its
// completed count.
void count_location_unit(const CUnit* unit, uint16_t location_flags) {
    const int type = unit->unit_type;
    const int slot = unit->owner;
    // The range tests must come first, since the type indexes units_dat and the count array.
    // Subunits are skipped so that a unit with one counts once.
    if (type >= location_types || slot >= kMaxPlayerSlots ||
        unit_excluded_by_elevation(unit, location_flags) || (unit->status & kUnitHallucination) != 0 ||
        (units_dat.flags[type] & kTypeSubunit) != 0) {
        return;
    }
    ++location_type_count(0, type, slot);
    count_categories(type, slot, false);
    if ((unit->status & kUnitCompleted) == 0) {
        return;
    }
    count_completed_type(type, slot, 1);
    // Cargo gets no elevation test of its own; it counts wherever its transport does.
    for (int n = 0; n < kCargoSlots; ++n) {
        if (const CUnit* cargo = transport_cargo_unit(unit, n)) {
            count_completed_unit(cargo);
        }
    }
    // The type is tested before variant1 is read as a hangar, because the worker step below reads
    // the same variant1 differently. Children count for the parent's slot wherever they are: 3
    // inside and 5 outside add 8 to the child type, with no category row.
    if (type == 72 || type == 81 || type == 82 || type == 83) {
        const int children = unit->variant1.hangar.inside_count + unit->variant1.hangar.outside_count;
        count_completed_type(hangar_child_type(unit), slot, children);
    }
    if ((units_dat.flags[type] & kTypeWorker) != 0 && unit->variant1.worker.carried_powerup != nullptr) {
        const CUnit* carried = unit->variant1.worker.carried_powerup;
        // Type 215 counts in full for its own owner, category rows included. Anything else carried
        // adds only to its type's count, and for the worker's slot.
        if (carried->unit_type == 215) {
            count_completed_unit(carried);
        } else {
            count_completed_type(carried->unit_type, slot, 1);
        }
    }
    // The link being set is the whole test; it adds one completed unit of type 14 for this unit's
    // owner, without a category row.
    if (type == 108 && unit->variant2.link.linked != nullptr) {
        count_completed_type(14, slot, 1);
    }
    count_categories(type, slot, true);
}

// The category row of a slot from the snapshot.
uint32_t category_row(int row, int slot) {
    return snapshot_state == kSnapshotLocation ? location_rows[row][slot] : player_score(row, slot);
}

uint32_t unit_count_of_slot(uint32_t slot_value, uint32_t unit, bool completed) {
    if (!counted_slot(slot_value)) {
        return 0;
    }
    const int slot = static_cast<int>(slot_value);
    const int add  = completed ? 1 : 0;
    switch (unit) {
        // Factories are left out of this sum because a factory already stands in the men or
        // buildings row when it has that group flag.
        case kTriggerAnyUnit:
            return category_row(kScoreUnitsExisting + add, slot) +
                   category_row(kScoreBuildingsExisting + add, slot);
        case kTriggerMen:
            return category_row(kScoreUnitsExisting + add, slot);
        case kTriggerBuildings:
            return category_row(kScoreBuildingsExisting + add, slot);
        case kTriggerFactories:
            return category_row(kScoreFactoriesExisting + add, slot);
        default:
            break;
    }
    if (!type_has_rows(unit)) {
        return 0;
    }
    if (snapshot_state == kSnapshotLocation) {
        // The id passed the check against the current type count, but the array was sized when the
        // location was counted, so it is checked against that size too. An id beyond it reads 0
        // instead of running past the array.
        return static_cast<int>(unit) < location_types
                   ? location_type_count(add, static_cast<int>(unit), slot)
                   : 0;
    }
    return completed ? player_completed_count(static_cast<int>(unit), slot)
                     : player_unit_count(static_cast<int>(unit), slot);
}

uint32_t resources_of_slot(uint32_t slot_value, uint32_t resource) {
    if (!counted_slot(slot_value)) {
        return 0;
    }
    const int      slot     = static_cast<int>(slot_value);
    const uint32_t minerals = static_cast<uint32_t>(*player_minerals_entry(player_minerals, slot));
    const uint32_t gas      = static_cast<uint32_t>(*player_gas_entry(player_gas, slot));
    switch (resource) {
        case 0:
            return minerals;
        case 1:
            return gas;
        case 2:
            return minerals + gas;
        // An unknown resource reads 0 and is still compared, so an "at most" condition on it
        // holds.
        default:
            return 0;
    }
}

uint32_t per_type_counter(int kind, uint32_t unit, int slot) {
    if (!type_has_rows(unit)) {
        return 0;
    }
    // The slot is not checked here; callers pass it through counted_slot first.
    return *player_row_entry(player_unit_count_row(count_table_ref(kind), static_cast<int>(unit)), slot);
}

uint32_t kills_of_slot(uint32_t slot_value, uint32_t unit) {
    if (!counted_slot(slot_value)) {
        return 0;
    }
    const int slot = static_cast<int>(slot_value);
    // The group values are answered from the score rows; only a concrete type goes to the per-type
    // table and its id check.
    switch (unit) {
        case kTriggerAnyUnit:
            return player_score(kScoreUnitsKilled, slot) + player_score(kScoreBuildingsRazed, slot);
        case kTriggerMen:
            return player_score(kScoreUnitsKilled, slot);
        case kTriggerBuildings:
            return player_score(kScoreBuildingsRazed, slot);
        case kTriggerFactories:
            return player_score(kScoreFactoriesRazed, slot);
        default:
            return per_type_counter(kCountKilled, unit, slot);
    }
}

uint32_t deaths_of_slot(uint32_t slot_value, uint32_t unit) {
    if (!counted_slot(slot_value)) {
        return 0;
    }
    const int slot = static_cast<int>(slot_value);
    // The same split as in kills_of_slot, with the lost rows in place of killed and razed.
    switch (unit) {
        case kTriggerAnyUnit:
            return player_score(kScoreUnitsLost, slot) + player_score(kScoreBuildingsLost, slot);
        case kTriggerMen:
            return player_score(kScoreUnitsLost, slot);
        case kTriggerBuildings:
            return player_score(kScoreBuildingsLost, slot);
        case kTriggerFactories:
            return player_score(kScoreFactoriesLost, slot);
        default:
            return per_type_counter(kCountLost, unit, slot);
    }
}

uint32_t score_of_slot(uint32_t slot_value, uint32_t kind) {
    if (!counted_slot(slot_value)) {
        return 0;
    }
    const int slot = static_cast<int>(slot_value);
    auto      row  = [slot](int r) { return player_score(r, slot); };
    switch (kind) {
        // Only the total and kind 7 include the custom score. With unit 100, building 50, kill 30,
        // razing 20 and custom 5, kind 0 gives 205, kind 3 gives 150 and kind 6 gives 50.
        case 0:
            return row(kScoreUnitScore) + row(kScoreBuildingScore) + row(kScoreKillScore) +
                   row(kScoreRazingScore) + row(kScoreCustom);
        case 1:
            return row(kScoreUnitScore);
        case 2:
            return row(kScoreBuildingScore);
        case 3:
            return row(kScoreUnitScore) + row(kScoreBuildingScore);
        case 4:
            return row(kScoreKillScore);
        case 5:
            return row(kScoreRazingScore);
        case 6:
            return row(kScoreKillScore) + row(kScoreRazingScore);
        case 7:
            return row(kScoreCustom);
        default:
            return 0;
    }
}

template <class PerSlot>
uint32_t sum_over_group(uint32_t player, PerSlot per_slot) {
    // A single player goes through the same expansion as a group. An empty group sums to 0, the
    // sum wraps at 32 bits, and each slot value is left for per_slot to check.
    uint32_t  members[kMaxGroupMembers];
    const int count = expand_player_group(player, members);
    uint32_t  sum   = 0;
    for (int i = 0; i < count; ++i) {
        sum += per_slot(members[i]);
    }
    return sum;
}

// The most rule: the current player's value is at least every competitor's (ties hold; a current player
// that is no competitor holds only when every value is 0).
template <class PerSlot>
int most_rule(PerSlot value_of) {
    const int current = trigger_current_player();
    uint32_t  largest = 0;
    uint32_t  mine    = 0;
    int32_t   cursor  = 0;
    // The cursor holds the position of the walk, which ends once the returned slot reaches the
    // player count. With values 5, 7 and 7, either holder of 7 passes and the holder of 5 fails.
    for (int c = first_competitor(&cursor); c < trigger_player_count(); c = next_competitor(&cursor)) {
        const uint32_t value = value_of(static_cast<uint32_t>(c));
        largest              = std::max(largest, value);
        if (c == current) {
            mine = value;
        }
    }
    return mine >= largest ? 1 : 0;
}

// The least rule: the current player's value is at most every competitor's (a current player that is no
// competitor holds only when there are no competitors).
template <class PerSlot>
int least_rule(PerSlot value_of) {
    const int current  = trigger_current_player();
    // Starting at the largest value lets the first competitor replace it. With values 2, 5 and 9,
    // the holder of 2 passes because 2 >= 2, and the holder of 5 fails.
    uint32_t  smallest = 0xFFFFFFFFu;
    uint32_t  mine     = 0xFFFFFFFFu;
    int32_t   cursor   = 0;
    for (int c = first_competitor(&cursor); c < trigger_player_count(); c = next_competitor(&cursor)) {
        const uint32_t value = value_of(static_cast<uint32_t>(c));
        smallest             = std::min(smallest, value);
        if (c == current) {
            mine = value;
        }
    }
    return smallest >= mine ? 1 : 0;
}

bool slot_is_rescuable_or_neutral(int slot) {
    const PlayerSlot* record = get_player_slot(player_slots, slot);
    // A slot without a record is treated like a neutral one, which keeps it out of the opponent
    // count.
    return record == nullptr || record->type == kSlotRescuable || record->type == kSlotNeutral;
}

bool mutually_allied_victory(int a, int b) {
    // Both directions must hold the value 2; a one-sided 2 or any other value leaves the pair as
    // opponents.
    return *player_alliance_entry(a, b) == 2 && *player_alliance_entry(b, a) == 2;
}

// The location a counting condition names, counted; false for none.
bool count_condition_location(const TriggerCondition* c) {
    // On success the location's counts are the ones in force, so this has to run before any count
    // is read. Without a location the calling condition fails whatever its comparison, even "at
    // most".
    const int index = trigger_location_index(c->location);
    if (index < 0) {
        return false;
    }
    count_units_in_location(index);
    return true;
}

}  // namespace

// --- locations --------------------------------------------------------------------------------------------

int trigger_location_index(uint32_t location) {
    // Locations are numbered from 1 in the condition and only the low byte is used: 0x0105 gives
    // index 4, and a low byte of 0 means none.
    const int low = static_cast<int>(location & 0xFF);
    return low == 0 ? -1 : low - 1;
}

TriggerLocation* trigger_location(int index) {
    // The -1 that trigger_location_index gives for no location also comes back as null.
    if (index < 0 || index >= kLocationRecords) {
        return nullptr;
    }
    return reinterpret_cast<TriggerLocation*>(get_locations_table()) + index;
}

// The sums are made in 64 bits so that two large edges cannot overflow. The division drops the
// fraction: edges 10 and 15 give 12.
void location_centre(const TriggerLocation& location, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>((static_cast<int64_t>(location.left) + location.right) / 2);
    *y = static_cast<int32_t>((static_cast<int64_t>(location.top) + location.bottom) / 2);
}

bool unit_matches_trigger_type(const CUnit* unit, uint32_t unit_value) {
    switch (unit_value) {
        case kTriggerAnyUnit:
            return true;
        case kTriggerMen:
            // Each group flag is tested by itself, so a type with both the unit and building flags
            // matches men and buildings alike, whereas the location count files it under men only.
            return (units_dat.group_flags[unit->unit_type] & kGroupUnit) != 0;
        case kTriggerBuildings:
            return (units_dat.group_flags[unit->unit_type] & kGroupBuilding) != 0;
        case kTriggerFactories:
            return (units_dat.group_flags[unit->unit_type] & kGroupFactory) != 0;
        default:
            return unit->unit_type == unit_value;
    }
}

bool unit_owner_in_group(uint32_t group, const CUnit* unit) {
    // The current player is answered directly, without expanding a group.
    if (group == kGroupCurrentPlayer) {
        return unit->owner == trigger_current_player();
    }
    if (is_player_group(group)) {
        uint32_t  members[kMaxGroupMembers];
        const int count = expand_player_group(group, members);
        return std::find(members, members + count, unit->owner) != members + count;
    }
    // A value that is no group names one slot, with or without kConcreteSlotBit, so the bit is
    // cleared before comparing.
    return (group & ~kConcreteSlotBit) == unit->owner;
}

bool unit_excluded_by_elevation(const CUnit* unit, uint16_t location_flags) {
    const int level = get_elevation_at(unit->position_x, unit->position_y);
    // A set flag bit excludes. Ground units use the bit of their level and flying units the bit
    // three higher, so at level 1 the bits are 1 and 4. Flags of 0 exclude nothing.
    const int bit   = (unit->status & kUnitInAir) != 0 ? 3 + level : level;
    return (location_flags & (1u << bit)) != 0;
}

// --- counting services
// --------------------------------------------------------------------------------------

void invalidate_unit_count_snapshot() {
    // Drops only the state; the location arrays keep their contents, unread, until the next
    // location count refills them.
    snapshot_state = kSnapshotInvalid;
}

void snapshot_unit_counts() {
    // Copies nothing, but it does give up a location count in force, so a later condition on that
    // same location counts again.
    snapshot_state = kSnapshotWholeMap;
}

void count_units_in_location(int location_index) {
    // Only the last location is kept, so conditions that alternate between two locations count
    // each time.
    if (snapshot_state == kSnapshotLocation && snapshot_location == location_index) {
        return;
    }
    // The state is set before the location is checked, so a missing or inverted location is
    // remembered as counted, with every count 0.
    snapshot_state    = kSnapshotLocation;
    snapshot_location = location_index;
    // Never below the classic types, even when the type count is smaller, and never above the room
    // for types.
    location_types    = std::min<int>(std::max<int>(unit_type_count_value, kClassicUnitTypes), kUnitTypeRoom);
    location_type_counts.assign(static_cast<size_t>(2) * location_types * kMaxPlayerSlots, 0);
    std::fill(&location_rows[0][0], &location_rows[0][0] + kScoreRows * kMaxPlayerSlots, 0u);
    const TriggerLocation* location = trigger_location(location_index);
    // Only inverted edges are turned away; a location of zero width or height is still searched.
    if (location == nullptr || location->right < location->left || location->bottom < location->top) {
        return;
    }
    CUnit** found =
        find_units_in_rect(FinderRect{location->left, location->top, location->right, location->bottom});
    for (CUnit** at = found; *at != nullptr; ++at) {
        count_location_unit(*at, location->flags);
    }
    // Each search has to be matched by one pop. The early returns above come before the search and
    // so need none.
    finder_pop_result();
}

uint32_t unit_count_for_player(uint32_t player, uint32_t unit, bool completed) {
    // Reads whichever snapshot is in force; the caller selects it beforehand.
    return sum_over_group(player, [&](uint32_t slot) { return unit_count_of_slot(slot, unit, completed); });
}

uint32_t resources_for_player(uint32_t player, uint32_t resource) {
    return sum_over_group(player, [&](uint32_t slot) { return resources_of_slot(slot, resource); });
}

uint32_t kills_for_player(uint32_t player, uint32_t unit) {
    return sum_over_group(player, [&](uint32_t slot) { return kills_of_slot(slot, unit); });
}

uint32_t deaths_for_player(uint32_t player, uint32_t unit) {
    return sum_over_group(player, [&](uint32_t slot) { return deaths_of_slot(slot, unit); });
}

uint32_t score_for_player(uint32_t player, uint32_t kind) {
    return sum_over_group(player, [&](uint32_t slot) { return score_of_slot(slot, kind); });
}

// Takes the player and every competitor mutually allied with it, and marks the competitors that
// each of these is not allied with. With competitors 0 to 3 where only 0 and 1 are allied, player
// 0 gets 2 and 3, so the answer is 2. Two allies of the player that are not allied with each other
// are both marked.
uint8_t opponents_of_player(int player) {
    const int count = trigger_player_count();
    if (player < 0 || player >= count || player == kPlayerNeutral || slot_is_rescuable_or_neutral(player)) {
        return 0;
    }
    // Marks instead of a running count, so an opponent reached through several allies counts once.
    bool    marked[kMaxPlayerSlots] = {};
    int32_t outer                   = 0;
    for (int b = first_competitor(&outer); b < count; b = next_competitor(&outer)) {
        if (slot_is_rescuable_or_neutral(b) || (b != player && !mutually_allied_victory(b, player))) {
            continue;
        }
        // The inner walk needs its own cursor, or it would move the outer one.
        int32_t inner = 0;
        for (int e = first_competitor(&inner); e < count; e = next_competitor(&inner)) {
            if (e != b && !slot_is_rescuable_or_neutral(e) && !mutually_allied_victory(e, b)) {
                marked[e] = true;
            }
        }
    }
    return static_cast<uint8_t>(std::count(marked, marked + kMaxPlayerSlots, true));
}

bool trigger_compare(uint32_t value, uint8_t comparison, uint32_t amount) {
    switch (comparison) {
        case 0:
            return value >= amount;
        case 1:
            return value <= amount;
        case 10:
            return value == amount;
        // An unknown comparison fails whatever the values are.
        default:
            return false;
    }
}

// --- the condition routines
// -----------------------------------------------------------------------------------

int condition_countdown_timer(TriggerCondition* c) {
    return trigger_compare(countdown_seconds, c->comparison, c->amount) ? 1 : 0;
}

// command and bring count completed units, except at_most, which counts all of them: "at most 0" must be
// false while one is still being built.
int condition_command(TriggerCondition* c) {
    // Needed because an earlier location condition may have left its counts in force, and those
    // would be read in place of the whole map's.
    snapshot_unit_counts();
    return trigger_compare(unit_count_for_player(c->player, c->unit, c->comparison != 1), c->comparison,
                           c->amount)
               ? 1
               : 0;
}

int condition_bring(TriggerCondition* c) {
    if (!count_condition_location(c)) {
        return 0;
    }
    return trigger_compare(unit_count_for_player(c->player, c->unit, c->comparison != 1), c->comparison,
                           c->amount)
               ? 1
               : 0;
}

int condition_accumulate(TriggerCondition* c) {
    // Resources, like kills, deaths and scores, are read from the live tables and need no
    // snapshot.
    return trigger_compare(resources_for_player(c->player, c->resource), c->comparison, c->amount) ? 1 : 0;
}

int condition_kill(TriggerCondition* c) {
    return trigger_compare(kills_for_player(c->player, c->unit), c->comparison, c->amount) ? 1 : 0;
}

int condition_command_the_most(TriggerCondition* c) {
    snapshot_unit_counts();
    // Ranks completed units only, with no exception of the kind condition_command makes for "at
    // most".
    return most_rule([c](uint32_t slot) { return unit_count_of_slot(slot, c->unit, true); });
}

int condition_commands_the_most_at(TriggerCondition* c) {
    if (!count_condition_location(c)) {
        return 0;
    }
    return most_rule([c](uint32_t slot) { return unit_count_of_slot(slot, c->unit, true); });
}

int condition_most_kills(TriggerCondition* c) {
    return most_rule([c](uint32_t slot) { return kills_of_slot(slot, c->unit); });
}

int condition_highest_score(TriggerCondition* c) {
    // The resource field carries the score kind here.
    return most_rule([c](uint32_t slot) { return score_of_slot(slot, c->resource); });
}

int condition_most_resources(TriggerCondition* c) {
    return most_rule([c](uint32_t slot) { return resources_of_slot(slot, c->resource); });
}

int condition_switch(TriggerCondition* c) {
    // Each word holds 32 switches, so switch 37 is bit 5 of word 1.
    const bool set = (trigger_switches[c->resource / 32] & (1u << (c->resource % 32))) != 0;
    // The codes 2 for set and 3 for cleared belong to this condition alone; trigger_compare does
    // not know them.
    switch (c->comparison) {
        case 2:
            return set ? 1 : 0;
        case 3:
            return set ? 0 : 1;
        default:
            return 0;
    }
}

int condition_elapsed_time(TriggerCondition* c) {
    return trigger_compare(elapsed_game_seconds, c->comparison, c->amount) ? 1 : 0;
}

int condition_mission_briefing(TriggerCondition*) {
    return 0;
}

int condition_opponents(TriggerCondition* c) {
    // Opponents are summed per member, so two members facing the same two opponents give 4.
    const uint32_t opponents =
        sum_over_group(c->player, [](uint32_t slot) { return opponents_of_player(static_cast<int>(slot)); });
    return trigger_compare(opponents, c->comparison, c->amount) ? 1 : 0;
}

int condition_deaths(TriggerCondition* c) {
    // Decided before any slot or type is looked up, since in this mode the numbers need not name
    // either and the ordinary path would refuse them and read 0.
    if (eud_mode()) {
        // A memory-address game reads the dword the numbers name in the classic memory, under the mask.
        return trigger_compare(game_eud_calls.eud_condition_deaths(c), c->comparison, c->amount) ? 1 : 0;
    }
    return trigger_compare(deaths_for_player(c->player, c->unit), c->comparison, c->amount) ? 1 : 0;
}

int condition_command_the_least(TriggerCondition* c) {
    snapshot_unit_counts();
    // A competitor with no such units counts as 0, so the current player then passes only with 0
    // as well.
    return least_rule([c](uint32_t slot) { return unit_count_of_slot(slot, c->unit, true); });
}

int condition_command_the_least_at(TriggerCondition* c) {
    if (!count_condition_location(c)) {
        return 0;
    }
    return least_rule([c](uint32_t slot) { return unit_count_of_slot(slot, c->unit, true); });
}

int condition_least_kills(TriggerCondition* c) {
    return least_rule([c](uint32_t slot) { return kills_of_slot(slot, c->unit); });
}

int condition_lowest_score(TriggerCondition* c) {
    return least_rule([c](uint32_t slot) { return score_of_slot(slot, c->resource); });
}

int condition_least_resources(TriggerCondition* c) {
    return least_rule([c](uint32_t slot) { return resources_of_slot(slot, c->resource); });
}

int condition_score(TriggerCondition* c) {
    return trigger_compare(score_for_player(c->player, c->resource), c->comparison, c->amount) ? 1 : 0;
}

int condition_always(TriggerCondition*) {
    return 1;
}

int condition_never(TriggerCondition*) {
    return 0;
}
