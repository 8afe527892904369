/*
 * Fills the global weapon, upgrade, tech and portrait arrays from their files, guided by column
 * lists that give each column's place in memory and its width on disk. The accessors hand out the
 * same lists. For a new game the load is followed by resets of the per-player state, one of which
 * copies the maximum upgrade levels from the fresh rows. The weapon id check and the energy lookup
 * work on the loaded tables.
 */
#include "units/tech/DatTables.h"

#include <cstring>
#include <iterator>

#include "base/gamedata.h"
#include "port/game/port_extended_state.h"
#include "svc/svc_unit_parts.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

WeaponsDat  weapons_dat         = {};
UpgradesDat upgrades_dat        = {};
TechDat     tech_dat            = {};
PortraitDat portrait_dat        = {};
int32_t     weapon_count_value  = kClassicWeapons;
int32_t     upgrade_count_value = kClassicUpgrades;
int32_t     tech_count_value    = kClassicTechs;

namespace {

// The second argument is the width in the file and sizeof gives the width in memory, which may be
// larger: damage_upgrade has 1 byte a row in the file and 2 in memory.
#define W(array, file) \
    { weapons_dat.array, file, sizeof(weapons_dat.array[0]), kClassicWeapons, 0 }
// The order must be the file's, where the columns lie back to back. The widths add up to 42 bytes
// a row, and 42 * 130 rows makes the 5460 of kWeaponsDatFileSize.
const WideDatColumn kWeaponColumns[] = {
    W(label, 2),          W(flingy, 4),         W(unused, 1),        W(target_flags, 2), W(min_range, 4),
    W(max_range, 4),      W(damage_upgrade, 1), W(damage_type, 1),   W(behaviour, 1),    W(lifetime, 1),
    W(explosion, 1),      W(inner_splash, 2),   W(middle_splash, 2), W(outer_splash, 2), W(damage, 2),
    W(damage_bonus, 2),   W(cooldown, 1),       W(damage_factor, 1), W(attack_angle, 1), W(launch_turn, 1),
    W(forward_offset, 1), W(upward_offset, 1),  W(target_error, 2),  W(icon, 2),
};
#undef W

#define U(array, file) \
    { upgrades_dat.array, file, sizeof(upgrades_dat.array[0]), kClassicUpgrades, 0 }
const WideDatColumn kUpgradeColumns[] = {
    U(mineral_base, 2), U(mineral_factor, 2), U(gas_base, 2),     U(gas_factor, 2),
    U(time_base, 2),    U(time_factor, 2),    U(requirements, 2), U(icon, 2),
    U(label, 2),        U(unused_1, 1),       U(max_level, 1),    U(unused_2, 1),
};
#undef U

#define T(array, file) \
    { tech_dat.array, file, sizeof(tech_dat.array[0]), kClassicTechs, 0 }
const WideDatColumn kTechColumns[] = {
    T(minerals, 2),         T(gas, 2),  T(research_time, 2), T(energy, 2),   T(research_requirements, 2),
    T(use_requirements, 2), T(icon, 2), T(label, 2),         T(unused_1, 1), T(unused_2, 1),
    T(unused_3, 1),
};
#undef T

const WideDatColumn kPortraitColumns[] = {
    {portrait_dat.idle, 4, 4, kPortraits, 0},       {portrait_dat.talking, 4, 4, kPortraits, 0},
    {portrait_dat.chances[0], 1, 1, kPortraits, 0}, {portrait_dat.chances[1], 1, 1, kPortraits, 0},
    {portrait_dat.chances[2], 1, 1, kPortraits, 0}, {portrait_dat.chances[3], 1, 1, kPortraits, 0},
};

template <size_t N>
void load(const char* name, const WideDatColumn (&columns)[N]) {
    load_wide_dat_file(name, columns, N);
}

}  // namespace

const WideDatColumn* weapons_dat_columns(size_t* count) {
    *count = std::size(kWeaponColumns);
    return kWeaponColumns;
}
const WideDatColumn* upgrades_dat_columns(size_t* count) {
    *count = std::size(kUpgradeColumns);
    return kUpgradeColumns;
}
const WideDatColumn* techdata_dat_columns(size_t* count) {
    *count = std::size(kTechColumns);
    return kTechColumns;
}
const WideDatColumn* portdata_dat_columns(size_t* count) {
    *count = std::size(kPortraitColumns);
    return kPortraitColumns;
}

// The room is tested besides the count, so that no id can index past the columns. With a count of
// 140, ids 129 and 131 to 139 pass, while 130 and 140 do not.
bool weapon_is_valid(int weapon) {
    return weapon >= 0 && weapon != kNoWeapon && weapon < weapon_count_value && weapon < kWeaponRoom;
}

void load_dat_tables(bool loading_saved_game) {
    load("arr\\upgrades.dat", kUpgradeColumns);
    load("arr\\weapons.dat", kWeaponColumns);
    load("arr\\techdata.dat", kTechColumns);
    load("arr\\portdata.dat", kPortraitColumns);
    if (loading_saved_game) {
        return;
    }
    reset_unit_availability();
    // Must come after upgrades.dat is loaded, because it copies upgrades_dat.max_level to the
    // players.
    reset_tech_state();
    reset_mod_tech_tables();
    // The menus' per-player flags, the trigger system's table and the next scenario's name.
    clear_per_game_values();
}

uint16_t order_energy_cost(int order) {
    if (order < 0 || order >= kOrderRoom) {
        return 0;
    }
    const int tech = orders_dat.tech[order];
    // Id 44 falls between the two tests and costs nothing, as does an id at or past the tech
    // count.
    if (tech < kNoTech || (tech > kNoTech && tech < tech_count_value && tech < kTechRoom)) {
        // The shift gives 8.8 fixed point: 75 energy becomes 19200.
        return static_cast<uint16_t>(tech_dat.energy[tech] << 8);
    }
    return 0;
}
