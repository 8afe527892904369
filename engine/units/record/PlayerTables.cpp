/*
 * Keeps a game's per-player tables: unit counts, scores and supply, type availability, resources,
 * alliances and display colours. Slots 0 to 11 live in plain arrays, slots 12 to 64 in blocks that
 * are reached while extended players are enabled. Counting goes through a row reference:
 * count_table_ref or score_row_ref names a row, player_unit_count_row moves it to a unit type, and
 * player_row_entry or player_stat_entry picks the player's cell. A slot outside the tables gets a
 * scratch cell instead of a null pointer, so callers write without checking. Unit counts are
 * worked out from the unit's type, owner and status at the moment of the call, so a removal must
 * see the same values as the addition did.
 */
#include "units/record/PlayerTables.h"

#include <cstdlib>
#include <cstring>

#include "base/cheat_flags.h"
#include "base/fatal_error.h"
#include "base/game_random.h"
#include "base/gamedata.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "base/slot_colours.h"
#include "base/state_regions.h"
#include "platform/threads.h"
#include "port/base/port_alloc.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/formats/port_kovelbmp.h"
#include "port/svc/svc_modes.h"
#include "sprites/gamepics.h"
#include "svc/svc_unit_parts.h"
#include "units/record/CUnit.h"
#include "units/record/player_outcomes.h"
#include "units/record/record_events.h"

// A row is kind * kClassicUnitTypes + unit type, so the tables of the count kinds lie one after
// another and a row number alone finds a cell.
uint32_t player_unit_counts[kCountTableRows][kClassicPlayerSlots]   = {};
uint32_t player_score_rows[kScoreRows][kClassicPlayerSlots]         = {};
uint8_t  unit_availability[kClassicPlayerSlots][kClassicUnitTypes]  = {};
int32_t  player_minerals[kClassicPlayerSlots]                       = {};
int32_t  player_gas[kClassicPlayerSlots]                            = {};
int32_t  player_minerals_total[kClassicPlayerSlots]                 = {};
int32_t  player_gas_total[kClassicPlayerSlots]                      = {};
// Read as [player][other], nonzero when player treats other as an ally. The two directions are
// separate cells and may differ.
uint8_t  player_alliances[kClassicPlayerSlots][kClassicPlayerSlots] = {};
// The local player's view of each slot, derived by refresh_alliance_view: 0 for itself, 1 for an
// ally, 2 for the others. During a replay it is 0 for all but the neutral slot, which gets 1.
uint8_t  player_relations[kClassicPlayerSlots]                      = {};
uint8_t  player_color_ramps[kClassicPlayerSlots][8]                 = {};
uint8_t  player_minimap_colors[kClassicPlayerSlots]                 = {};
// The colour row each of slots 0 to 7 takes from the loaded tables. It has no effect on the ramps
// until apply_player_colour_order copies them.
uint8_t  player_colour_order[8]                                     = {0, 1, 2, 3, 4, 5, 6, 7};
uint8_t  ally_colour_mode                                           = 0;

namespace {

// A zero-filled block registered for snapshots exactly once, on the first touch by any accessor.
template <typename T, size_t N>
struct StateBlock {
    T              data[N] = {};
    plat::InitOnce once;
    // Registration happens inside the accessor, so code must reach the array through get() rather
    // than data; the resets below name data only inside sizeof, which evaluates nothing.
    T*             get() {
                    once.run([this] { register_state_region(data, sizeof data); });
                    return data;
    }
};

// Indexed by row * kExtendedPlayerSlots + (player - 12). With 53 extended slots, row 2 of slot 14
// is cell 2 * 53 + 2 = 108.
StateBlock<uint32_t, kCountTableRows * kExtendedPlayerSlots>  extended_counts;
StateBlock<uint32_t, kScoreRows * kExtendedPlayerSlots>       extended_scores;
// Unlike the other count blocks this one has a cell for each of the 65 slots, the classic ones
// included, because the classic table has no rows for mod types.
StateBlock<uint32_t, 4 * kModUnitTypes * kMaxPlayerSlots>     mod_counts;
// Ordered by player first and type second, the reverse of the count tables.
StateBlock<uint8_t, kExtendedPlayerSlots * kClassicUnitTypes> extended_availability;
StateBlock<uint32_t, kExtendedPlayerSlots>                    extended_trigger_values;
StateBlock<int32_t, kExtendedPlayerSlots>                     extended_minerals;
StateBlock<int32_t, kExtendedPlayerSlots>                     extended_gas;
StateBlock<int32_t, kExtendedPlayerSlots>                     extended_minerals_total;
StateBlock<int32_t, kExtendedPlayerSlots>                     extended_gas_total;
StateBlock<uint8_t, kExtendedPlayerSlots * 8>                 extended_ramps;
StateBlock<uint8_t, kExtendedPlayerSlots>                     extended_colors;
StateBlock<uint8_t, kExtendedPlayerSlots>                     extended_relations;
// A full 65 by 65 square indexed by player * 65 + other. Pairs of two classic slots are looked up
// in player_alliances instead, so their cells here are not consulted by player_alliance_entry.
StateBlock<uint8_t, kMaxPlayerSlots * kMaxPlayerSlots>        extended_alliances;

// The loaded colour rows, kept so that reordering and map colours always copy from the file's rows.
uint8_t loaded_ramps[kClassicPlayerSlots][8] = {};
uint8_t loaded_minimap[kClassicPlayerSlots]  = {};
int     draw_player                          = 0;

// True for slots 12 to 64 while extended players are enabled. With them disabled the same slots
// fail this test and fall through to the callers' scratch handling.
bool in_extended_block(int player) {
    return extended_players_enabled && player >= kClassicPlayerSlots && player < kMaxPlayerSlots;
}

// A classic entry for a slot past the classic table would read past its 12 entries; such a caller gets a
// scratch entry instead, which keeps the game running and touches no real slot.
uint32_t scratch_entry = 0;

// Each race owns three consecutive score rows: supply provided, then used at + 1, then the maximum
// at + 2. Race 1 therefore starts three rows after race 0. Valid only for races 0 to 2.
int race_row(int race) {
    return kScoreSupplyProvided + 3 * race;
}

uint32_t* stat(int row, int player) {
    return player_stat_entry(score_row_ref(row), player);
}

// The sum is made in 64 bits and cut back to 32, so a negative delta works on the unsigned cell: 5
// with -1 gives 4, and 0 with -1 gives 0xFFFFFFFF, which clamp_negative recognises as below zero.
void add_to(uint32_t* entry, int64_t delta) {
    *entry = static_cast<uint32_t>(static_cast<int64_t>(*entry) + delta);
}

// Reads the top bit as a sign, so a count that was lowered past zero becomes 0 again instead of a
// huge number.
void clamp_negative(uint32_t* entry) {
    if (static_cast<int32_t>(*entry) < 0) {
        *entry = 0;
    }
}

// These types do not raise the tally of units produced, but count_unit still adds their build
// score.
bool excluded_from_unit_score(int type) {
    return type == 44 || type == 62 || type == 63 || type == 68 || type == 103;
}

// The same rule for buildings: no entry in the tally of buildings built, while the build score is
// still added.
bool excluded_from_building_score(int type) {
    return type == 132 || type == 133 || type == 137 || type == 144 || type == 146;
}

// Types whose current build queue entry names the type they are turning into. Their supply is
// taken from that type, and they count as existing units even without the unit or building group
// flag.
bool carries_next_type(int type) {
    return type == 36 || type == 59 || type == 97;
}

}  // namespace

uint32_t* extended_unit_count_table() {
    return extended_counts.get();
}
uint32_t* extended_score_table() {
    return extended_scores.get();
}
uint32_t* mod_unit_count_table() {
    return mod_counts.get();
}
uint8_t* extended_unit_availability_table() {
    return extended_availability.get();
}
uint32_t* extended_trigger_value_table() {
    return extended_trigger_values.get();
}

// Refers to type 0 of a count kind. The kind travels along with the row because the mod table is
// addressed by kind and not by classic row number.
PlayerRowRef count_table_ref(int kind) {
    return {player_unit_counts[kind * kClassicUnitTypes], kind * kClassicUnitTypes, kind, nullptr};
}

PlayerRowRef score_row_ref(int row) {
    return {player_score_rows[row], row, 0, nullptr};
}

// Expects a reference that still stands at type 0 of its kind, since the type is added to it. The
// classic branch does not check the type, so callers must pass a valid one.
PlayerRowRef player_unit_count_row(const PlayerRowRef& table, int unit_type) {
    // A mod type must lie both below the number of types now defined and below the room of the
    // table; otherwise the offset would leave the mod block.
    if (unit_type >= kFirstModUnitType && unit_type < unit_type_count_value && unit_type < kUnitTypeRoom) {
        uint32_t* row = mod_unit_count_table() +
                        (static_cast<size_t>(kModUnitTypes) * table.kind + (unit_type - kFirstModUnitType)) *
                            kMaxPlayerSlots;
        return {nullptr, unit_type, table.kind, row};
    }
    // Pointer and row number advance together: the classic table steps 12 cells a row, while the
    // extended block is addressed by row number with its own step of 53.
    return {table.classic_row + static_cast<size_t>(unit_type) * kClassicPlayerSlots, table.row + unit_type,
            table.kind, nullptr};
}

// Resolves a unit count row to one player's cell. Score rows must go through player_stat_entry,
// because the same row number means a different cell in the extended count block.
uint32_t* player_row_entry(const PlayerRowRef& ref, int player) {
    if (ref.mod_row != nullptr) {
        // Mod rows cover all 65 slots, so they are tested before the extended block and need no
        // scratch cell; a slot outside 0 to 64 falls to the neutral player's cell.
        return &ref.mod_row[player >= 0 && player < kMaxPlayerSlots ? player : kNeutralPlayer];
    }
    if (in_extended_block(player)) {
        return &extended_unit_count_table()[static_cast<size_t>(ref.row) * kExtendedPlayerSlots +
                                            (player - kClassicPlayerSlots)];
    }
    if (player < 0 || player >= kClassicPlayerSlots || ref.classic_row == nullptr) {
        // Cleared at each request so that nothing an earlier caller wrote is read back. The cell
        // is shared, so its value lasts only until the next request for a slot outside the tables.
        scratch_entry = 0;
        return &scratch_entry;
    }
    return &ref.classic_row[player];
}

// The counterpart of player_row_entry for score rows, which differ in using the extended score
// block for slots 12 to 64.
uint32_t* player_stat_entry(const PlayerRowRef& ref, int player) {
    if (in_extended_block(player)) {
        return &extended_score_table()[static_cast<size_t>(ref.row) * kExtendedPlayerSlots +
                                       (player - kClassicPlayerSlots)];
    }
    if (player < 0 || player >= kClassicPlayerSlots) {
        scratch_entry = 0;
        return &scratch_entry;
    }
    return &ref.classic_row[player];
}

// Reads the table that count_unit keeps, so units that exist but are not yet counted as completed
// are missing here.
uint32_t player_completed_count(int unit_type, int player) {
    return *player_row_entry(player_unit_count_row(count_table_ref(kCountCompleted), unit_type), player);
}

// Reads the table that count_unit_existing keeps, whether or not the units have been completed.
uint32_t player_unit_count(int unit_type, int player) {
    return *player_row_entry(player_unit_count_row(count_table_ref(kCountAll), unit_type), player);
}

uint32_t player_score(int row, int player) {
    return *stat(row, player);
}

// The flags are tested in a fixed order and the first match decides. A type of no race gives 4,
// which callers filter with race < 3 or race > 2 before using race_row. The type must be a valid
// index of units_dat.
int unit_type_race(int unit_type) {
    const uint8_t g = units_dat.group_flags[unit_type];
    if (g & kGroupSwarm) {
        return 0;
    }
    if (g & kGroupHuman) {
        return 1;
    }
    if (g & kGroupPsionic) {
        return 2;
    }
    return 4;
}

// Moves everything that depends on completed units by delta: the type's count, supply provided,
// and the factory, unit and building tallies. With score set it also moves the produced tallies
// and the build score, so a removal with score set takes those points back.
void count_unit(int delta, CUnit* unit, bool score) {
    const int type = unit->unit_type;
    // Hallucinations and subunits are left out of the counts altogether. Both directions use this
    // test, so the status bit must not change between adding a unit and removing it.
    if ((unit->status & kUnitHallucination) || (units_dat.flags[type] & kTypeSubunit)) {
        return;
    }
    const int owner = unit->owner;
    uint32_t* completed =
        player_row_entry(player_unit_count_row(count_table_ref(kCountCompleted), type), owner);
    add_to(completed, delta);
    const int race = unit_type_race(type);
    if (race < 3) {
        int32_t provided = units_dat.supply_provided[type];
        // The boost is applied on adding and on removing alike. Both calls have to see the same
        // mutator state for the provided supply to return to its former value.
        if (game_mutators_on()) {
            provided = boosted_supply(provided);
        }
        add_to(stat(race_row(race), owner), static_cast<int64_t>(delta) * provided);
    }
    const uint8_t g = units_dat.group_flags[type];
    if (g & kGroupFactory) {
        add_to(stat(kScoreFactoriesComplete, owner), delta);
    }
    const bool is_unit     = (g & kGroupUnit) != 0;
    // The unit flag wins when a type carries both flags, so a type is never tallied as a unit and
    // a building at once.
    const bool is_building = !is_unit && (g & kGroupBuilding) != 0;
    if (is_unit) {
        add_to(stat(kScoreUnitsCompleted, owner), delta);
    } else if (is_building) {
        add_to(stat(kScoreBuildingsComplete, owner), delta);
    }
    // The neutral player's units enter the counts above but earn no production tallies or score.
    if (score && owner != kNeutralPlayer) {
        if (is_unit) {
            if (!excluded_from_unit_score(type)) {
                add_to(stat(kScoreUnitsProduced, owner), delta);
            }
            add_to(stat(kScoreUnitScore, owner), static_cast<int64_t>(delta) * units_dat.build_score[type]);
        } else if (is_building) {
            if (!excluded_from_building_score(type)) {
                add_to(stat(kScoreBuildingsBuilt, owner), delta);
            }
            add_to(stat(kScoreBuildingScore, owner),
                   static_cast<int64_t>(delta) * units_dat.build_score[type]);
        }
    }
    clamp_negative(completed);
}

// Moves the counts of units that exist, finished or not, and the supply they use. It is separate
// from count_unit, which handles provided supply, so a unit can use supply before it provides any.
void count_unit_existing(int delta, CUnit* unit) {
    const int type = unit->unit_type;
    if ((unit->status & kUnitHallucination) || (units_dat.flags[type] & kTypeSubunit)) {
        return;
    }
    const int owner = unit->owner;
    uint32_t* all   = player_row_entry(player_unit_count_row(count_table_ref(kCountAll), type), owner);
    add_to(all, delta);
    const int race = unit_type_race(type);
    if (race == 0) {
        int32_t s;
        if (carries_next_type(type)) {
            // The remainder keeps the index within the five queue entries whatever the slot byte
            // holds. If the entry is not a valid type, the unit's own type supplies the cost.
            const int next = unit->build_queue[unit->build_queue_slot % kBuildQueueSize];
            const int row  = unit_type_is_valid(next) ? next : type;
            s              = units_dat.supply_required[row];
            // Such a type comes in pairs, so the cost is charged twice: a requirement of 1 uses 2
            // while the pair is still forming.
            if (units_dat.flags[row] & kTypeTwoInEgg) {
                s *= 2;
            }
        } else {
            s = units_dat.supply_required[type];
            // Only an unfinished unit of a paired type is charged double, so the weight drops from
            // 2 to 1 at completion when the requirement is 1. Whoever sets kUnitCompleted on a
            // counted unit must remove it before and add it again after, or the used supply no
            // longer balances.
            if ((units_dat.flags[type] & kTypeTwoInEgg) && !(unit->status & kUnitCompleted)) {
                s *= 2;
            }
        }
        add_to(stat(race_row(0) + 1, owner), static_cast<int64_t>(delta) * s);
    } else if (race == 1 || race == 2) {
        add_to(stat(race_row(race) + 1, owner),
               static_cast<int64_t>(delta) * units_dat.supply_required[type]);
    }
    const uint8_t g = units_dat.group_flags[type];
    if (g & kGroupFactory) {
        add_to(stat(kScoreFactoriesExisting, owner), delta);
    }
    if (g & kGroupUnit) {
        add_to(stat(kScoreUnitsExisting, owner), delta);
    } else if (g & kGroupBuilding) {
        // The last case catches the types that carry a next type but neither group flag, so that
        // they still appear among the existing units.
        add_to(stat(kScoreBuildingsExisting, owner), delta);
    } else if (carries_next_type(type)) {
        add_to(stat(kScoreUnitsExisting, owner), delta);
    }
    clamp_negative(all);
}

void add_completed_unit(CUnit* unit, bool score) {
    count_unit(1, unit, score);
}
// Pass score as true only where the production points should be withdrawn too; with false the unit
// leaves the counts but stays in the production tallies.
void remove_completed_unit(CUnit* unit, bool score) {
    count_unit(-1, unit, score);
}
void add_existing_unit(CUnit* unit) {
    count_unit_existing(1, unit);
}
void remove_existing_unit(CUnit* unit) {
    count_unit_existing(-1, unit);
}

// Adds to the loss tallies of the owner and, where a killer earns credit, to the kill tallies. It
// does not lower the completed or existing counts; remove_completed_unit and remove_existing_unit
// do that.
void record_unit_death(CUnit* unit, int killer) {
    const int type = unit->unit_type;
    if ((unit->status & kUnitHallucination) || (units_dat.flags[type] & kTypeSubunit)) {
        return;
    }
    const int     owner = unit->owner;
    const uint8_t g     = units_dat.group_flags[type];
    if (g & kGroupUnit) {
        add_to(stat(kScoreUnitsLost, owner), 1);
    } else if (g & kGroupBuilding) {
        add_to(stat(kScoreBuildingsLost, owner), 1);
    }
    if (g & kGroupFactory) {
        add_to(stat(kScoreFactoriesLost, owner), 1);
    }
    add_to(player_row_entry(player_unit_count_row(count_table_ref(kCountLost), type), owner), 1);
    // Without extended players only slots 0 to 7 can earn kills; with them the range reaches slot
    // 64.
    const int slot_count = extended_players_enabled ? kMaxPlayerSlots : 8;
    // The loss is already recorded at this point, so leaving here withholds only the credit: for a
    // unit killed by its own owner, for no valid killer, for the neutral player and for a player
    // who no longer counts.
    if (killer == owner || killer < 0 || killer >= slot_count || killer == kNeutralPlayer ||
        player_no_longer_counts(killer)) {
        return;
    }
    // Types 35 and 36 count as unit kills whatever their group flags say. The owner's loss above
    // goes by the flags alone.
    if ((g & kGroupUnit) || type == 35 || type == 36) {
        add_to(stat(kScoreUnitsKilled, killer), 1);
        add_to(stat(kScoreKillScore, killer), units_dat.destroy_score[type]);
    } else if (g & kGroupBuilding) {
        add_to(stat(kScoreBuildingsRazed, killer), 1);
        add_to(stat(kScoreRazingScore, killer), units_dat.destroy_score[type]);
    }
    if (g & kGroupFactory) {
        add_to(stat(kScoreFactoriesRazed, killer), 1);
    }
    add_to(player_row_entry(player_unit_count_row(count_table_ref(kCountKilled), type), killer), 1);
}

int32_t player_supply_used(int race, int player) {
    // A type without a race yields 4 from unit_type_race, and race_row would then point past the
    // supply rows.
    if (race < 0 || race > 2) {
        return 0;
    }
    return static_cast<int32_t>(*stat(race_row(race) + 1, player));
}

// Provided supply counts only up to the maximum: 420 provided under a maximum of 400 gives 400,
// and 180 provided gives 180.
int32_t player_supply_available(int race, int player) {
    if (race < 0 || race > 2) {
        return 0;
    }
    const int32_t provided = static_cast<int32_t>(*stat(race_row(race), player));
    const int32_t maximum  = static_cast<int32_t>(*stat(race_row(race) + 2, player));
    return provided < maximum ? provided : maximum;
}

int32_t player_supply_max_for_type(int unit_type, int player) {
    const int race = unit_type_race(unit_type);
    return race > 2 ? 0 : static_cast<int32_t>(*stat(race_row(race) + 2, player));
}

// The result is negative when a player uses more than the limit, as after losing providers: 20
// available and 26 used gives -6. Callers must compare it as a signed number.
int32_t player_supply_free_for_type(int unit_type, int player) {
    const int race = unit_type_race(unit_type);
    if (race > 2) {
        return 0;
    }
    const int32_t maximum = static_cast<int32_t>(*stat(race_row(race) + 2, player));
    // With this cheat bit set the maximum itself is the limit, so the supply provided no longer
    // matters.
    const int32_t limit   = (cheat_flags() & 0x20000) ? maximum : player_supply_available(race, player);
    return limit - player_supply_used(race, player);
}

// Clears the counts and scores, classic, extended and mod, and then writes the supply maximums.
// The maximums live among the score rows, so they must be set after the clearing.
void reset_player_counts(const TeamSupplyStarts& teams) {
    std::memset(player_score_rows, 0, sizeof player_score_rows);
    std::memset(player_unit_counts, 0, sizeof player_unit_counts);
    std::memset(extended_score_table(), 0, sizeof extended_scores.data);
    std::memset(extended_unit_count_table(), 0, sizeof extended_counts.data);
    std::memset(mod_unit_count_table(), 0, sizeof mod_counts.data);
    const int32_t m = game_mutators_on() ? mutator_supply_cap() : 400;
    if (teams.team_game) {
        for (int team = 1; team <= 4; ++team) {
            // Teams are numbered from 1 while the arrays start at 0. A leader of 255 means the
            // team has none and gets no maximum.
            const int leader = teams.leaders[team - 1];
            if (leader == 255) {
                continue;
            }
            for (int r = 0; r < 3; ++r) {
                // A team's maximum grows with its players of that race but never drops below one
                // player's share: with 400, a race count of 0 or 1 gives 400 and a count of 3
                // gives 1200.
                const int64_t v                = static_cast<int64_t>(m) * teams.race_counts[team - 1][r];
                *stat(race_row(r) + 2, leader) = static_cast<uint32_t>(v < m ? m : v);
            }
        }
        // In a team game only the leaders' slots receive a maximum; the other slots keep the 0
        // from the clearing above.
        return;
    }
    const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (int p = 0; p < slots; ++p) {
        for (int r = 0; r < 3; ++r) {
            *stat(race_row(r) + 2, p) = static_cast<uint32_t>(m);
        }
    }
}

void reset_unit_availability() {
    // Each entry is one byte, so filling with 1 makes every type available to every slot.
    std::memset(unit_availability, 1, sizeof unit_availability);
    std::memset(extended_unit_availability_table(), 1, sizeof extended_availability.data);
}

// Types beyond the classic table have no entry and are available to everyone, even for a slot that
// does not exist. For a classic type a slot outside the tables answers false.
bool unit_type_available(int unit_type, int player) {
    if (unit_type < 0 || unit_type >= kClassicUnitTypes) {
        return true;
    }
    if (in_extended_block(player)) {
        return extended_unit_availability_table()[(player - kClassicPlayerSlots) * kClassicUnitTypes +
                                                  unit_type] != 0;
    }
    if (player < 0 || player >= kClassicPlayerSlots) {
        return false;
    }
    return unit_availability[player][unit_type] != 0;
}

//======================================================================================================
// resources, alliances, colours
//======================================================================================================
int32_t* extended_minerals_table() {
    return extended_minerals.get();
}
int32_t* extended_gas_table() {
    return extended_gas.get();
}
int32_t* extended_minerals_total_table() {
    return extended_minerals_total.get();
}
int32_t* extended_gas_total_table() {
    return extended_gas_total.get();
}
uint8_t* extended_color_ramp_table() {
    return extended_ramps.get();
}
uint8_t* extended_color_table() {
    return extended_colors.get();
}
uint8_t* extended_relation_table() {
    return extended_relations.get();
}
uint8_t* extended_alliance_table() {
    return extended_alliances.get();
}

namespace {

int32_t scratch_amount   = 0;
uint8_t scratch_bytes[8] = {};

int classic_index(int player) {
    return player >= 0 && player < kClassicPlayerSlots ? player : -1;
}

}  // namespace

// The classic table comes from the caller, and only slots 0 to 11 use it; extended slots go to
// their own block whatever table is passed.
int32_t* player_minerals_entry(int32_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_minerals_table()[player - kClassicPlayerSlots];
    }
    if (classic_index(player) < 0) {
        scratch_amount = 0;
        return &scratch_amount;
    }
    return &classic[player];
}

int32_t* player_minerals_total_entry(int32_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_minerals_total_table()[player - kClassicPlayerSlots];
    }
    // Extended slots were handled above, so this call merely indexes the totals table passed in or
    // hands out the scratch amount. The order matters: player_minerals_entry would send an
    // extended slot to the current minerals instead.
    return player_minerals_entry(classic, player);
}

int32_t* player_gas_total_entry(int32_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_gas_total_table()[player - kClassicPlayerSlots];
    }
    return player_gas_entry(classic, player);
}

int32_t* player_gas_entry(int32_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_gas_table()[player - kClassicPlayerSlots];
    }
    if (classic_index(player) < 0) {
        scratch_amount = 0;
        return &scratch_amount;
    }
    return &classic[player];
}

// Returns a row of eight bytes. An unknown slot gets a row of zeros that is shared with the other
// byte accessors and cleared again at their next such request.
uint8_t* player_color_ramp_entry(uint8_t (*classic)[8], int player) {
    if (in_extended_block(player)) {
        return &extended_color_ramp_table()[(player - kClassicPlayerSlots) * 8];
    }
    if (classic_index(player) < 0) {
        std::memset(scratch_bytes, 0, sizeof scratch_bytes);
        return scratch_bytes;
    }
    return classic[player];
}

uint8_t* player_color_entry(uint8_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_color_table()[player - kClassicPlayerSlots];
    }
    if (classic_index(player) < 0) {
        scratch_bytes[0] = 0;
        return scratch_bytes;
    }
    return &classic[player];
}

uint8_t* player_relation_entry(uint8_t* classic, int player) {
    if (in_extended_block(player)) {
        return &extended_relation_table()[player - kClassicPlayerSlots];
    }
    if (classic_index(player) < 0) {
        scratch_bytes[0] = 0;
        return scratch_bytes;
    }
    return &classic[player];
}

int player_relation(int player) {
    return *player_relation_entry(player_relations, player);
}

// One slot past 11 is enough to move a pair to the big square, in either position: player 3 and
// other 20 use cell 3 * 65 + 20 = 215. Two classic slots use the classic table even while extended
// players are enabled.
uint8_t* player_alliance_entry(int player, int other) {
    if (extended_players_enabled && ((player >= kClassicPlayerSlots && player < kMaxPlayerSlots &&
                                      other >= 0 && other < kMaxPlayerSlots) ||
                                     (other >= kClassicPlayerSlots && other < kMaxPlayerSlots &&
                                      player >= 0 && player < kMaxPlayerSlots))) {
        return &extended_alliance_table()[player * kMaxPlayerSlots + other];
    }
    if (classic_index(player) < 0 || classic_index(other) < 0) {
        scratch_bytes[0] = 0;
        return scratch_bytes;
    }
    return &player_alliances[player][other];
}

// Asks only whether player has allied with other; the opposite direction needs a second call with
// the arguments swapped.
bool players_allied(int player, int other) {
    return *player_alliance_entry(player, other) != 0;
}

int player_color_of_slot(int slot) {
    return slot >= 0 && slot < 8 ? player_colour_order[slot] : slot;
}

namespace {

// Colour overrides apply only while program_state holds this value.
constexpr int16_t kOneGame = 3;

bool slot_plays(int slot) {
    const PlayerSlot* record = get_player_slot(player_slots, slot);
    return record != nullptr && (record->type == 1 || record->type == 2);
}

}  // namespace

// Chooses which override colour a slot is drawn with, or kSlotOwnColour for none. Colours by
// relation come before the colour-blind set, and the latter also serves when relations cannot be
// used, as in a replay.
int slot_colour_choice(int slot) {
    const SlotColourOverrides& overrides = slot_colour_overrides;
    if ((!overrides.by_relation && !overrides.blind) || program_state != kOneGame) {
        return kSlotOwnColour;
    }
    // The count of extended slots in use is not kept apart yet: with extended players on, every slot up to
    // 64 is looked at, which colours the same playing slots.
    const int count = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    if (slot < 0 || slot >= count) {
        return kSlotOwnColour;
    }
    const int  local       = local_player_slot;
    // Relations need a local player to look from, so they are dropped in a replay or when the
    // local slot lies outside the range.
    const bool by_relation = overrides.by_relation && !replay_playing && local >= 0 && local < count;
    if (!slot_plays(slot)) {
        // An observer is drawn as itself.
        return by_relation && slot == local ? kSlotSelfColour : kSlotOwnColour;
    }
    if (by_relation) {
        if (slot == local) {
            return kSlotSelfColour;
        }
        // This reads the local player's own choice of ally, so a slot that has not returned the
        // alliance is still shown as an ally.
        return *player_alliance_entry(local, slot) != 0 ? kSlotAllyColour : kSlotEnemyColour;
    }
    if (!overrides.blind) {
        return kSlotOwnColour;
    }
    // The colour follows the slot's place among the playing slots, so empty slots use none up: if
    // slots 0, 2 and 5 play, slot 5 has turn 2. The remainder reuses colours once there are more
    // players than colours.
    int turn = 0;
    for (int s = 0; s < slot; ++s) {
        turn += slot_plays(s) ? 1 : 0;
    }
    return kSlotFirstBlindColour + turn % kSlotBlindColours;
}

// The returned row belongs to the override or colour tables and may be the shared scratch row, so
// callers should read it at once and not keep it.
const uint8_t* slot_shown_ramp(int slot) {
    const int choice = slot_colour_choice(slot);
    return choice != kSlotOwnColour ? slot_colour_overrides.choices[choice].ramp
                                    : player_color_ramp_entry(player_color_ramps, slot);
}

uint8_t slot_shown_minimap_colour(int slot) {
    const int choice = slot_colour_choice(slot);
    return choice != kSlotOwnColour ? slot_colour_overrides.choices[choice].minimap
                                    : *player_color_entry(player_minimap_colors, slot);
}

int player_color_index(int player) {
    // The display's colours (ally colours, colour-blind palettes) answer for every slot there is.
    if (player >= 0 && player < kMaxPlayerSlots) {
        return slot_shown_minimap_colour(player);
    }
    // Only slots outside 0 to 64 arrive here, and the accessor answers them with a zeroed scratch
    // byte, so the result is 0.
    return *player_color_entry(player_minimap_colors, player);
}

// Draws a random permutation of the eight colours into player_colour_order. The early return takes
// no random numbers, so all machines of a game must pass the same arguments to keep the shared
// random sequence in step.
void shuffle_player_colours(bool force, bool fixed_colours) {
    if (fixed_colours && !force) {
        return;
    }
    uint8_t list[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int     left    = 8;
    for (int i = 0; i < 8; ++i) {
        const int pick = game_random_range(0, 7 - i, 28);
        // Entries fill from the last slot down to slot 0 (7 - i): the classic 8 - i wrote one past the end.
        player_colour_order[7 - i] = list[pick];
        // Closes the gap left by the pick so that each colour is dealt once. Picking index 2 of
        // eight moves five entries down; picking the last one moves none.
        std::memmove(&list[pick], &list[pick + 1], static_cast<size_t>(left - pick - 1));
        --left;
    }
}

namespace {

// Reads a picture of the game's files into `out` (at least `size` pixels); the picture's own sides must
// hold them. A missing or damaged picture is fatal, as for every game data file.
void load_picture_bytes(const char* name, uint8_t* out, size_t size) {
    int32_t width  = 0;
    int32_t height = 0;
    load_pcx_fatal(name, nullptr, out, static_cast<uint32_t>(size), &width, &height);
    // The load is given only the output size, so a picture with fewer pixels than the table needs
    // is caught here by its own sides.
    if (static_cast<size_t>(width) * static_cast<size_t>(height) < size) {
        fatal_error_code(name, kGameDataWrongLength);
    }
}

}  // namespace

// Must run before apply_player_colour_order, which copies from the rows kept here, and before any
// shuffle, because it sets the order back to 0 to 7.
void load_player_colour_tables() {
    load_picture_bytes("game\\tunit.pcx", &player_color_ramps[0][0], sizeof player_color_ramps);
    load_picture_bytes("game\\tminimap.pcx", player_minimap_colors, sizeof player_minimap_colors);
    std::memcpy(loaded_ramps, player_color_ramps, sizeof loaded_ramps);
    std::memcpy(loaded_minimap, player_minimap_colors, sizeof loaded_minimap);
    for (int i = 0; i < 8; ++i) {
        player_colour_order[i] = static_cast<uint8_t>(i);
    }
}

// Rewrites rows 0 to 7 and leaves slots 8 to 11 alone. The source is the loaded copy, so calling
// it again gives the same result instead of permuting twice.
void apply_player_colour_order() {
    for (int k = 0; k < 8; ++k) {
        // An order value without a loaded row falls back to the slot's own row.
        const int from = player_colour_order[k] < kClassicPlayerSlots ? player_colour_order[k] : k;
        std::memcpy(player_color_ramps[k], loaded_ramps[from], 8);
        player_minimap_colors[k] = loaded_minimap[from];
    }
}

// Lets a map give slots the colours of other slots. The choice refers to the tables as they stand
// at the call, so it has to follow apply_player_colour_order, which would overwrite it. The list
// must hold at least count entries, up to twelve.
void apply_map_player_colours(const uint8_t* list, int count) {
    uint8_t saved_ramps[kClassicPlayerSlots][8];
    uint8_t saved_minimap[kClassicPlayerSlots];
    // The copies let slots trade colours: with list entries 1 and 0 for slots 0 and 1, the second
    // slot written would otherwise read the row just replaced.
    std::memcpy(saved_ramps, player_color_ramps, sizeof saved_ramps);
    std::memcpy(saved_minimap, player_minimap_colors, sizeof saved_minimap);
    if (count > kClassicPlayerSlots) {
        count = kClassicPlayerSlots;
    }
    for (int slot = count - 1; slot >= 0; --slot) {
        // Rows exist for 0..11 only; a choice past them is ignored rather than read past the saved copy.
        if (list[slot] != slot && list[slot] < kClassicPlayerSlots) {
            std::memcpy(player_color_ramps[slot], saved_ramps[list[slot]], 8);
            player_minimap_colors[slot] = saved_minimap[list[slot]];
        }
    }
}

// In mode 2 the local player, its allies and everyone else share three fixed colours: 2, 7 and 0.
// Drawing looks colours up by slot, so the result is the slot that now holds the wanted colour: if
// the order begins 3, 2, 0, the local player is drawn as slot 1.
int display_player_for_color(int player) {
    if (ally_colour_mode != 2) {
        return player;
    }
    int wanted = 0;
    if (player == local_player_slot) {
        wanted = 2;
    } else if (players_allied(local_player_slot, player)) {
        wanted = 7;
    }
    for (int k = 0; k < 8; ++k) {
        if (player_colour_order[k] == wanted) {
            return k;
        }
    }
    return wanted;
}

void set_player_draw_color(int player) {
    // The mapping is resolved here and stored, so a later change of alliances or colour order
    // shows only after the next call.
    draw_player = display_player_for_color(player);
}

int current_draw_player() {
    return draw_player;
}

// Rebuilds the stored relations from the alliance table. Call it after the alliances, the local
// slot or the replay state change, since player_relation reads only what was stored here.
void refresh_alliance_view() {
    const int local = local_player_slot;
    for (int slot = 0; slot < kClassicPlayerSlots; ++slot) {
        if (replay_playing) {
            player_relations[slot] = slot == kNeutralPlayer ? 1 : 0;
        } else if (slot == local) {
            player_relations[slot] = 0;
        } else {
            player_relations[slot] = players_allied(local, slot) ? 1 : 2;
        }
    }
    if (extended_players_enabled) {
        uint8_t* extended = extended_relation_table();
        for (int slot = kClassicPlayerSlots; slot < kMaxPlayerSlots; ++slot) {
            uint8_t v = 0;
            // Extended slots follow the classic rule except that none of them is the neutral slot,
            // so a replay leaves them all at 0.
            if (!replay_playing && slot != local) {
                v = players_allied(local, slot) ? 1 : 2;
            }
            extended[slot - kClassicPlayerSlots] = v;
        }
    }
    // The selection circles of the local and the team selections take the new colours.
    player_relations_set.raise({});
}

// Clears minerals, gas, their totals and all alliances. The stored relations are not touched, so
// they describe the old alliances until refresh_alliance_view runs.
void reset_player_resources() {
    std::memset(player_minerals, 0, sizeof player_minerals);
    std::memset(player_gas, 0, sizeof player_gas);
    std::memset(player_alliances, 0, sizeof player_alliances);
    std::memset(extended_minerals_table(), 0, sizeof extended_minerals.data);
    std::memset(extended_gas_table(), 0, sizeof extended_gas.data);
    std::memset(player_minerals_total, 0, sizeof player_minerals_total);
    std::memset(player_gas_total, 0, sizeof player_gas_total);
    std::memset(extended_minerals_total_table(), 0, sizeof extended_minerals_total.data);
    std::memset(extended_gas_total_table(), 0, sizeof extended_gas_total.data);
    std::memset(extended_alliance_table(), 0, sizeof extended_alliances.data);
    for (int p = 0; p < kClassicPlayerSlots; ++p) {
        // Each player is its own ally, so players_allied holds for a slot paired with itself and
        // callers need no special case.
        player_alliances[p][p] = 1;
    }
    for (int p = 0; p < kMaxPlayerSlots; ++p) {
        // The diagonal of the square: slot 12 sits at 12 * 65 + 12 = 792.
        extended_alliance_table()[p * kMaxPlayerSlots + p] = 1;
    }
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&player_unit_counts, sizeof player_unit_counts) &&
    register_state_region(&player_score_rows, sizeof player_score_rows) &&
    register_state_region(&unit_availability, sizeof unit_availability) &&
    register_state_region(&player_minerals, sizeof player_minerals) &&
    register_state_region(&player_gas, sizeof player_gas) &&
    register_state_region(&player_minerals_total, sizeof player_minerals_total) &&
    register_state_region(&player_gas_total, sizeof player_gas_total) &&
    register_state_region(&player_alliances, sizeof player_alliances) &&
    register_state_region(&player_relations, sizeof player_relations);

}  // namespace
