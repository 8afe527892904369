// The weapon, upgrade, tech and portrait tables ("arr\weapons.dat", "arr\upgrades.dat",
// "arr\techdata.dat", "arr\portdata.dat"), and the per-player tech and upgrade state a new game starts from.
//
// Like units.dat, each file is its columns one after the other; the in-memory columns have room for the
// rows mods append. The last classic id of each (weapon 130, upgrade 61, tech 44) stands for none.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kClassicWeapons  = 130;
inline constexpr int kClassicUpgrades = 61;
inline constexpr int kClassicTechs    = 44;
inline constexpr int kPortraits       = 110;
inline constexpr int kNoWeapon        = 130;
inline constexpr int kNoUpgrade       = 61;
inline constexpr int kNoTech          = 44;
inline constexpr int kWeaponRoom      = 1024;
inline constexpr int kUpgradeRoom     = 1024;
inline constexpr int kTechRoom        = 1024;

struct WeaponsDat {
    uint16_t label[kWeaponRoom];
    uint32_t flingy[kWeaponRoom];
    uint8_t  unused[kWeaponRoom];
    uint16_t target_flags[kWeaponRoom];
    uint32_t min_range[kWeaponRoom];
    uint32_t max_range[kWeaponRoom];
    uint16_t damage_upgrade[kWeaponRoom];
    uint8_t  damage_type[kWeaponRoom];
    uint8_t  behaviour[kWeaponRoom];
    uint8_t  lifetime[kWeaponRoom];
    uint8_t  explosion[kWeaponRoom];
    uint16_t inner_splash[kWeaponRoom];
    uint16_t middle_splash[kWeaponRoom];
    uint16_t outer_splash[kWeaponRoom];
    uint16_t damage[kWeaponRoom];
    uint16_t damage_bonus[kWeaponRoom];
    uint8_t  cooldown[kWeaponRoom];
    uint8_t  damage_factor[kWeaponRoom];
    uint8_t  attack_angle[kWeaponRoom];
    uint8_t  launch_turn[kWeaponRoom];
    uint8_t  forward_offset[kWeaponRoom];
    uint8_t  upward_offset[kWeaponRoom];
    uint16_t target_error[kWeaponRoom];
    uint16_t icon[kWeaponRoom];
};

struct UpgradesDat {
    uint16_t mineral_base[kUpgradeRoom];
    uint16_t mineral_factor[kUpgradeRoom];
    uint16_t gas_base[kUpgradeRoom];
    uint16_t gas_factor[kUpgradeRoom];
    uint16_t time_base[kUpgradeRoom];
    uint16_t time_factor[kUpgradeRoom];
    uint16_t requirements[kUpgradeRoom];
    uint16_t icon[kUpgradeRoom];
    uint16_t label[kUpgradeRoom];
    uint8_t  unused_1[kUpgradeRoom];
    uint8_t  max_level[kUpgradeRoom];
    uint8_t  unused_2[kUpgradeRoom];
};

struct TechDat {
    uint16_t minerals[kTechRoom];
    uint16_t gas[kTechRoom];
    uint16_t research_time[kTechRoom];
    uint16_t energy[kTechRoom];
    uint16_t research_requirements[kTechRoom];
    uint16_t use_requirements[kTechRoom];
    uint16_t icon[kTechRoom];
    uint16_t label[kTechRoom];
    uint8_t  unused_1[kTechRoom];
    uint8_t  unused_2[kTechRoom];
    uint8_t  unused_3[kTechRoom];
};

struct PortraitDat {
    uint32_t idle[kPortraits];
    uint32_t talking[kPortraits];
    uint8_t  chances[4][kPortraits];
};

extern WeaponsDat  weapons_dat;
extern UpgradesDat upgrades_dat;
extern TechDat     tech_dat;
extern PortraitDat portrait_dat;
extern int32_t     weapon_count_value;   // 130 without mods
extern int32_t     upgrade_count_value;  // 61
extern int32_t     tech_count_value;     // 44

inline constexpr size_t kWeaponsDatFileSize  = 5460;
inline constexpr size_t kUpgradesDatFileSize = 1281;
inline constexpr size_t kTechDatFileSize     = 836;
inline constexpr size_t kPortDatFileSize     = 1320;

// weapon_is_valid: below 130, or a mod weapon below the weapon count; the none id 130 is never valid.
bool weapon_is_valid(int weapon);

// The columns of weapons.dat, upgrades.dat, techdata.dat and portdata.dat in file order, and their count.
struct WideDatColumn;
const WideDatColumn* weapons_dat_columns(size_t* count);
const WideDatColumn* upgrades_dat_columns(size_t* count);
const WideDatColumn* techdata_dat_columns(size_t* count);
const WideDatColumn* portdata_dat_columns(size_t* count);

/*
==========
load_dat_tables

A new game's weapon, upgrade, tech and portrait tables, in that file order: upgrades, weapons, techdata,
portdata. Unless a saved game is being loaded (it brings the state), every player may then make every type
and research everything up to the maximum levels, and nothing is researched. A bad file is fatal.
==========
*/
void load_dat_tables(bool loading_saved_game);

// order_energy_cost: the energy (8.8, cut to 16 bits) the order's tech costs; 0 without a tech.
uint16_t order_energy_cost(int order);
