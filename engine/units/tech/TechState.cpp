/*
 * Keeps what each player may research, has researched and has reached in upgrades, and decides
 * whether a player can pay for a unit, tech or upgrade. The getters and setters share one lookup
 * for techs and one for upgrades, which pick among the classic, extended and mod tables and yield
 * null where there is no storage. The can_afford functions write a cost to the player's pending
 * entries, compare it with the stock and leave it there for spend_pending_cost, so check and spend
 * must follow each other for the same player. The walks over a type's techs and upgrades and the
 * damage scaling use fixed lists.
 */
#include "units/tech/TechState.h"

#include <cstring>

#include "base/local_player.h"
#include "base/program_state.h"
#include "base/state_regions.h"
#include "platform/threads.h"
#include "port/base/port_error.h"
#include "port/game/port_extended_state.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_unit_parts.h"
#include "units/events/unit_notice_events.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/tech/DatTables.h"
#include "units/tech/research_bits.h"

// The classic slots keep each table in two parts: ids below kClassicTechTable or
// kClassicUpgradeTable in the first array, the rest up to the none id in the _ex array, counted
// from 0 again.
uint8_t tech_available[12][kClassicTechTable]    = {};
uint8_t tech_available_ex[12][kExpansionTechs]   = {};
uint8_t tech_researched[12][kClassicTechTable]   = {};
uint8_t tech_researched_ex[12][kExpansionTechs]  = {};
uint8_t upgrade_level[12][kClassicUpgradeTable]  = {};
uint8_t upgrade_level_ex[12][kExpansionUpgrades] = {};
uint8_t upgrade_max[12][kClassicUpgradeTable]    = {};
uint8_t upgrade_max_ex[12][kExpansionUpgrades]   = {};

namespace {

// The slots past the classic ones have one flat record each, indexed by the plain id without the
// expansion split. The first record belongs to slot kClassicPlayerSlots.
ExtendedTechRecord extended_records[kExtendedPlayerSlots] = {};
ExtendedTechRecord dummy_record                           = {};
plat::InitOnce     extended_records_once;

// The first index is the kind: 0 minerals, 1 gas, 2 supply. An amount outlives the check that
// wrote it, until a later check for the same player replaces it.
int32_t        pending[3][kClassicPlayerSlots]           = {};
int32_t        extended_pending[3][kExtendedPlayerSlots] = {};
plat::InitOnce extended_pending_once;
int32_t        scratch_pending = 0;

int32_t* pending_entry(int kind, int player) {
    if (extended_players_enabled && player >= kClassicPlayerSlots && player < kMaxPlayerSlots) {
        // Registered on first use, before the entry is handed out, so nothing is written to the
        // array through here while the region is still unknown.
        extended_pending_once.run([] { register_state_region(extended_pending, sizeof extended_pending); });
        return &extended_pending[kind][player - kClassicPlayerSlots];
    }
    if (player < 0 || player >= kClassicPlayerSlots) {
        // A player outside the tables gets one shared entry, zeroed at each request. What is
        // written there is lost, the next read gives 0, and callers need no null test.
        scratch_pending = 0;
        return &scratch_pending;
    }
    return &pending[kind][player];
}

bool extended_slot(int player) {
    return extended_players_enabled && player >= kClassicPlayerSlots && player < kMaxPlayerSlots;
}

bool classic_player(int player) {
    return player >= 0 && player < kClassicPlayerSlots;
}

// One byte of a player's tech state by kind (0 available, 1 researched), or null when it has none.
// A slot a mod table holds a byte for: the classic slots and, with extended players, the rest to 64.
bool mod_table_slot(int player) {
    return classic_player(player) || extended_slot(player);
}

// Points into whichever table holds the byte, so reading and writing can't disagree on the place.
// Mod ids are sorted out first because the classic and extended tables have no room for them.
uint8_t* tech_byte(int player, int tech, int kind) {
    // The mod's own techs (past the id that stands for none, up to the tables' count) keep their state in
    // the mod tables, for every slot alike.
    if (tech > kNoTech && tech < tech_count_value) {
        return mod_table_slot(player) ? mod_tech_byte(tech, player, kind) : nullptr;
    }
    // Stops negative ids, the none id 44 and ids past the tech count. With a count of 50, ids 45
    // to 49 were answered above and 50 ends here.
    if (tech < 0 || tech >= kNoTech) {
        return nullptr;
    }
    if (extended_slot(player)) {
        ExtendedTechRecord* r = extended_player_tech_state(player);
        return kind == 0 ? &r->available[tech] : &r->researched[tech];
    }
    if (!classic_player(player)) {
        return nullptr;
    }
    if (tech < kClassicTechTable) {
        return kind == 0 ? &tech_available[player][tech] : &tech_researched[player][tech];
    }
    const int t = tech - kClassicTechTable;
    return kind == 0 ? &tech_available_ex[player][t] : &tech_researched_ex[player][t];
}

// Makes the same choice as tech_byte, but here kind 0 is the level reached and kind 1 the maximum
// level.
uint8_t* upgrade_byte(int player, int upgrade, int kind) {
    if (upgrade > kNoUpgrade && upgrade < upgrade_count_value) {
        return mod_table_slot(player) ? mod_upgrade_byte(upgrade, player, kind) : nullptr;
    }
    if (upgrade < 0 || upgrade >= kNoUpgrade) {
        return nullptr;
    }
    if (extended_slot(player)) {
        ExtendedTechRecord* r = extended_player_tech_state(player);
        return kind == 0 ? &r->level[upgrade] : &r->maximum[upgrade];
    }
    if (!classic_player(player)) {
        return nullptr;
    }
    if (upgrade < kClassicUpgradeTable) {
        return kind == 0 ? &upgrade_level[player][upgrade] : &upgrade_max[player][upgrade];
    }
    const int u = upgrade - kClassicUpgradeTable;
    return kind == 0 ? &upgrade_level_ex[player][u] : &upgrade_max_ex[player][u];
}

// Turns a missing byte into 0, so an unknown id or player reads as not available, not researched,
// or level 0.
uint8_t read(const uint8_t* p) {
    return p != nullptr ? *p : 0;
}

// A list has at most four ids, as the -1 needs a place too. Places left out of a row are filled
// with 0, which is a real id, so a short list without its -1 would run on into id 0.
struct TypeList {
    int type;
    int ids[5];
};

// Built-in lists of the techs and upgrades that go with a type; -1 ends a short list.
const TypeList kTypeTechs[] = {
    {0, {0, -1}},
    {32, {0, -1}},
    {9, {6, 7, 2, -1}},
    {1, {1, 10, -1}},
    {2, {3, -1}},
    {5, {5, -1}},
    {30, {5, -1}},
    {8, {9, -1}},
    {12, {8, -1}},
    {45, {12, 18, 13, 17, -1}},
    {37, {11, -1}},
    {38, {11, -1}},
    {41, {11, -1}},
    {50, {11, -1}},
    {46, {11, 14, 15, 16, -1}},
    {67, {23, 19, 20, -1}},
    {71, {21, 22, -1}},
    {34, {34, 24, 30, -1}},
    {60, {25, -1}},
    {61, {28, -1}},
    {63, {27, 29, 31, -1}},
    {103, {32, -1}},
    {38, {32, -1}},
};

// No list here has more than three ids, so the -1 lies within the four places that
// for_each_type_upgrade looks at.
const TypeList kTypeUpgrades[] = {
    {0, {16, -1}},      {2, {17, -1}},          {9, {19, -1}},      {1, {20, 21, -1}},  {8, {22, -1}},
    {12, {23, -1}},     {42, {24, 25, 26, -1}}, {37, {27, 28, -1}}, {38, {29, 30, -1}}, {45, {31, -1}},
    {46, {32, -1}},     {66, {33, -1}},         {65, {34, -1}},     {83, {35, 36, -1}}, {69, {37, -1}},
    {84, {38, 39, -1}}, {67, {40, -1}},         {70, {41, 42, -1}}, {72, {43, -1}},     {71, {44, -1}},
    {3, {54, -1}},      {39, {53, 52, -1}},     {34, {51, -1}},     {63, {49, -1}},     {60, {47, -1}},
};

// A row is a damage type; its first number repeats the row's index and is no multiplier. The other
// four are for sizes 0 to 3, in 256ths: 256 is full damage, 128 half and 64 a quarter.
const int32_t kDamageMultipliers[5][5] = {
    {0, 0, 0, 0, 0},       {1, 0, 128, 192, 256}, {2, 0, 256, 128, 64},
    {3, 0, 256, 256, 256}, {4, 0, 256, 256, 256},
};

}  // namespace

// A slot outside the extended range gets the one shared dummy record: never null, but what a
// caller writes there stays for the next such caller. The extended_players_enabled switch is not
// looked at, so the reset can reach the records either way.
ExtendedTechRecord* extended_player_tech_state(int slot) {
    if (slot < kClassicPlayerSlots || slot >= kMaxPlayerSlots) {
        return &dummy_record;
    }
    extended_records_once.run([] { register_state_region(extended_records, sizeof extended_records); });
    return &extended_records[slot - kClassicPlayerSlots];
}

// Returns a copy, so changing it leaves the player alone. A classic slot's split tables are joined
// into plain id order, and a player without storage gets a record of zeros. The states of mod ids
// are not part of it.
ExtendedTechRecord player_research_state(int player) {
    if (extended_slot(player)) {
        return *extended_player_tech_state(player);
    }
    ExtendedTechRecord r{};
    if (classic_player(player)) {
        std::memcpy(r.available, tech_available[player], kClassicTechTable);
        std::memcpy(r.available + kClassicTechTable, tech_available_ex[player], kExpansionTechs);
        std::memcpy(r.researched, tech_researched[player], kClassicTechTable);
        std::memcpy(r.researched + kClassicTechTable, tech_researched_ex[player], kExpansionTechs);
        std::memcpy(r.level, upgrade_level[player], kClassicUpgradeTable);
        std::memcpy(r.level + kClassicUpgradeTable, upgrade_level_ex[player], kExpansionUpgrades);
        std::memcpy(r.maximum, upgrade_max[player], kClassicUpgradeTable);
        std::memcpy(r.maximum + kClassicUpgradeTable, upgrade_max_ex[player], kExpansionUpgrades);
    }
    return r;
}

uint8_t get_tech_available(int player, int tech) {
    return read(tech_byte(player, tech, 0));
}
uint8_t get_tech_researched(int player, int tech) {
    return read(tech_byte(player, tech, 1));
}
uint8_t get_upgrade_level(int player, int upgrade) {
    return read(upgrade_byte(player, upgrade, 0));
}
uint8_t get_upgrade_max(int player, int upgrade) {
    return read(upgrade_byte(player, upgrade, 1));
}

// A write for an id or player without storage is dropped silently. Unlike set_tech_researched,
// this takes an expansion tech in every game.
void set_tech_available(int player, int tech, uint8_t value) {
    if (uint8_t* p = tech_byte(player, tech, 0)) {
        *p = value;
    }
}
void set_upgrade_max(int player, int upgrade, uint8_t value) {
    if (uint8_t* p = upgrade_byte(player, upgrade, 1)) {
        *p = value;
    }
}
void set_tech_researched(int player, int tech, uint8_t value) {
    // The expansion's techs are researched only in its games; a mod's own are the mod's in every game.
    if (tech >= kClassicTechTable && tech < kNoTech && expansion_mode == 0) {
        return;
    }
    if (uint8_t* p = tech_byte(player, tech, 1)) {
        *p = value;
    }
}
// Outside the expansion's games an expansion upgrade keeps its old level, and the caller is not
// told.
void set_upgrade_level(int player, int upgrade, uint8_t value) {
    if (upgrade >= kClassicUpgradeTable && upgrade < kNoUpgrade && expansion_mode == 0) {
        return;
    }
    if (uint8_t* p = upgrade_byte(player, upgrade, 0)) {
        *p = value;
    }
}

// Needs upgrades.dat loaded, since the maximum levels come from it. The entries are single bytes,
// which is why memset with 1 makes each of them 1.
void reset_tech_state() {
    std::memset(tech_available, 1, sizeof tech_available);
    std::memset(tech_available_ex, 1, sizeof tech_available_ex);
    std::memset(tech_researched, 0, sizeof tech_researched);
    std::memset(tech_researched_ex, 0, sizeof tech_researched_ex);
    std::memset(upgrade_level, 0, sizeof upgrade_level);
    std::memset(upgrade_level_ex, 0, sizeof upgrade_level_ex);
    reset_research_bits();
    for (int p = 0; p < kClassicPlayerSlots; ++p) {
        for (int u = 0; u < kClassicUpgradeTable; ++u) {
            upgrade_max[p][u] = upgrades_dat.max_level[u];
        }
        for (int u = 0; u < kExpansionUpgrades; ++u) {
            upgrade_max_ex[p][u] = upgrades_dat.max_level[kClassicUpgradeTable + u];
        }
    }
    // Done even with extended players switched off, so these records hold nothing from an earlier
    // game. The maximum levels are one straight copy because the record isn't split.
    for (int slot = kClassicPlayerSlots; slot < kMaxPlayerSlots; ++slot) {
        ExtendedTechRecord* r = extended_player_tech_state(slot);
        std::memset(r->available, 1, sizeof r->available);
        std::memset(r->researched, 0, sizeof r->researched);
        std::memset(r->level, 0, sizeof r->level);
        std::memcpy(r->maximum, upgrades_dat.max_level, sizeof r->maximum);
    }
}

//======================================================================================================
// costs
//======================================================================================================
void unit_type_cost(int type, int32_t* minerals, int32_t* gas, int32_t* supply) {
    if (minerals != nullptr) {
        *minerals = units_dat.minerals[type];
    }
    if (gas != nullptr) {
        *gas = units_dat.gas[type];
    }
    // A type flagged kTypeTwoInEgg counts twice: a required supply of 1 gives 2. Minerals and gas
    // are passed on as stored.
    if (supply != nullptr) {
        *supply = units_dat.supply_required[type] * ((units_dat.flags[type] & kTypeTwoInEgg) ? 2 : 1);
    }
}

void tech_cost(int tech, int32_t* minerals, int32_t* gas) {
    if (minerals != nullptr) {
        *minerals = tech_dat.minerals[tech];
    }
    if (gas != nullptr) {
        *gas = tech_dat.gas[tech];
    }
}

// Prices the level after the present one: base 100, factor 75 and level 2 give 100 + 2 * 75 = 250,
// and level 0 gives just the base. The result is cut to 16 bits. Whether the player is already at
// the maximum is not tested here.
void upgrade_next_cost(int player, int upgrade, int32_t* minerals, int32_t* gas) {
    const int level = get_upgrade_level(player, upgrade);
    if (minerals != nullptr) {
        *minerals = static_cast<uint16_t>(upgrades_dat.mineral_base[upgrade] +
                                          level * upgrades_dat.mineral_factor[upgrade]);
    }
    if (gas != nullptr) {
        *gas =
            static_cast<uint16_t>(upgrades_dat.gas_base[upgrade] + level * upgrades_dat.gas_factor[upgrade]);
    }
}

int32_t* pending_minerals_entry(int player) {
    return pending_entry(0, player);
}
int32_t* pending_gas_entry(int player) {
    return pending_entry(1, player);
}
int32_t* pending_supply_entry(int player) {
    return pending_entry(2, player);
}
int32_t pending_minerals(int player) {
    return *pending_minerals_entry(player);
}
int32_t pending_gas(int player) {
    return *pending_gas_entry(player);
}
int32_t pending_supply(int player) {
    return *pending_supply_entry(player);
}

// Stores the needed supply in the pending entry whatever the result. A type that needs none or
// ignores supply passes without a look at the player's supply.
bool check_unit_supply(int player, int type, bool notify) {
    int32_t supply = 0;
    unit_type_cost(type, nullptr, nullptr, &supply);
    *pending_supply_entry(player) = supply;
    if (supply == 0 || (units_dat.flags[type] & kTypeIgnoresSupply)) {
        return true;
    }
    // Type 103 has the supply of one type 38 taken off, and the pending entry is rewritten to
    // match. If units_dat held 4 and 2, the tests below would ask for 2.
    if (type == 103) {
        supply -= units_dat.supply_required[38];
        *pending_supply_entry(player) = supply;
    }
    const int     race = unit_type_race(type);
    const int32_t used = player_supply_used(race, player);
    // The maximum is tested before the free supply, so a player who fails both gets only this
    // notice. For race 2 it carries 3 and 849, while the one below carries 155 and 846.
    if (used + supply > player_supply_max_for_type(type, player)) {
        if (notify) {
            player_notice_due.raise({player, race + 1, 847 + race});
        }
        return false;
    }
    if (player_supply_free_for_type(type, player) - supply < 0) {
        if (notify) {
            player_notice_due.raise({player, 153 + race, 844 + race});
        }
        return false;
    }
    return true;
}

// Works on the pending amounts, so a can_afford function must have filled them for this player
// first. Holding exactly the cost is enough. A player short of both gets only the minerals notice,
// as the gas test is not reached.
bool check_pending_resources(int player, bool notify) {
    // The notice follows the race in the local player's slot, not that of `player`; slot 0 is used
    // when the local slot is out of range.
    const int local_race =
        player_slots[local_player_slot >= 0 && local_player_slot < kClassicPlayerSlots ? local_player_slot
                                                                                       : 0]
            .race;
    if (*player_minerals_entry(player_minerals, player) < pending_minerals(player)) {
        if (notify) {
            player_notice_due.raise({player, 147 + local_race, 850});
        }
        return false;
    }
    if (*player_gas_entry(player_gas, player) < pending_gas(player)) {
        if (notify) {
            player_notice_due.raise({player, 150 + local_race, 851});
        }
        return false;
    }
    return true;
}

// The costs are stored before any test, so they are in the pending entries even after a false
// result. A supply failure returns before minerals and gas are compared, so one call raises at
// most one notice. Without check_supply the pending supply keeps its earlier value.
bool can_afford_unit(int player, int type, bool check_supply, bool notify) {
    unit_type_cost(type, pending_minerals_entry(player), pending_gas_entry(player), nullptr);
    if (check_supply && !check_unit_supply(player, type, notify)) {
        return false;
    }
    return check_pending_resources(player, notify);
}

// A tech needs no supply, so that entry is zeroed; otherwise the amount of an earlier unit check
// would still stand there.
bool can_afford_tech(int player, int tech, bool notify) {
    tech_cost(tech, pending_minerals_entry(player), pending_gas_entry(player));
    *pending_supply_entry(player) = 0;
    return check_pending_resources(player, notify);
}

// The price depends on the player's present level, so the pending amounts fit only until that
// level changes.
bool can_afford_upgrade(int player, int upgrade, bool notify) {
    upgrade_next_cost(player, upgrade, pending_minerals_entry(player), pending_gas_entry(player));
    *pending_supply_entry(player) = 0;
    return check_pending_resources(player, notify);
}

// Takes what the last check for this player stored and tests nothing itself, so it belongs right
// after a true result. The pending amounts are not cleared: a second call charges them again.
void spend_pending_cost(int player) {
    *player_minerals_entry(player_minerals, player) -= pending_minerals(player);
    *player_gas_entry(player_gas, player) -= pending_gas(player);
}

// Gives back the full price from units_dat, not the pending amounts, which a later check may have
// replaced since the payment.
void refund_unit_type_cost(int player, int type) {
    *player_minerals_entry(player_minerals, player) += units_dat.minerals[type];
    *player_gas_entry(player_gas, player) += units_dat.gas[type];
}

// Gives back three quarters, rounded down: for 75 minerals, 75 * 3 = 225 and 225 >> 2 = 56.
void refund_unit_type_cost_partial(int player, int type) {
    *player_minerals_entry(player_minerals, player) += (units_dat.minerals[type] * 3) >> 2;
    *player_gas_entry(player_gas, player) += (units_dat.gas[type] * 3) >> 2;
}

// The callback gets the unit, a tech id, the owner's researched byte for it and `arg`. When it
// returns false the whole walk ends, not just the current row.
void for_each_type_tech(CUnit* unit, bool (*fn)(CUnit*, int, uint8_t, void*), void* arg) {
    if (unit == nullptr || fn == nullptr) {
        kovel_set_last_error(87);
        return;
    }
    // Runs from the last row to the first and goes on after a match, because a type may have
    // several rows: type 38 gets tech 32 first, then 11.
    for (int r = static_cast<int>(sizeof kTypeTechs / sizeof kTypeTechs[0]) - 1; r >= 0; --r) {
        if (kTypeTechs[r].type != unit->unit_type) {
            continue;
        }
        for (int i = 0; i < 5 && kTypeTechs[r].ids[i] >= 0; ++i) {
            const int tech = kTypeTechs[r].ids[i];
            if (!fn(unit, tech, get_tech_researched(unit->owner, tech), arg)) {
                return;
            }
        }
    }
}

// Works as for_each_type_tech does, but hands the callback the owner's level in the upgrade.
void for_each_type_upgrade(CUnit* unit, bool (*fn)(CUnit*, int, uint8_t, void*), void* arg) {
    if (unit == nullptr || fn == nullptr) {
        kovel_set_last_error(87);
        return;
    }
    for (int r = static_cast<int>(sizeof kTypeUpgrades / sizeof kTypeUpgrades[0]) - 1; r >= 0; --r) {
        if (kTypeUpgrades[r].type != unit->unit_type) {
            continue;
        }
        for (int i = 0; i < 4 && kTypeUpgrades[r].ids[i] >= 0; ++i) {
            const int upgrade = kTypeUpgrades[r].ids[i];
            if (!fn(unit, upgrade, get_upgrade_level(unit->owner, upgrade), arg)) {
                return;
            }
        }
    }
}

// A type or size outside the table gives 0. Adding 1 to the size steps over the row's index:
// damage 5120 of type 1 against size 1 uses 128, and 5120 * 128 >> 8 = 2560.
int32_t apply_damage_multiplier(int32_t damage, int damage_type, int size) {
    if (damage_type < 0 || damage_type > 4 || size < 0 || size > 3) {
        return 0;
    }
    // Multiplied as unsigned, since a product too large for 32 bits then wraps, where signed
    // overflow would be undefined.
    const uint32_t product =
        static_cast<uint32_t>(damage) * static_cast<uint32_t>(kDamageMultipliers[damage_type][size + 1]);
    return static_cast<int32_t>(product >> 8);
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&tech_available, sizeof tech_available) &&
    register_state_region(&tech_available_ex, sizeof tech_available_ex) &&
    register_state_region(&tech_researched, sizeof tech_researched) &&
    register_state_region(&tech_researched_ex, sizeof tech_researched_ex) &&
    register_state_region(&upgrade_level, sizeof upgrade_level) &&
    register_state_region(&upgrade_level_ex, sizeof upgrade_level_ex) &&
    register_state_region(&upgrade_max, sizeof upgrade_max) &&
    register_state_region(&upgrade_max_ex, sizeof upgrade_max_ex) &&
    register_state_region(&pending, sizeof pending);

}  // namespace
