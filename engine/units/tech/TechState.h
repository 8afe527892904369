// Per-player tech and upgrade state, costs and affordability, and the damage multipliers.
//
// Techs 0..23 and upgrades 0..45 are the classic tables, techs 24..43 and upgrades 46..60 the expansion's;
// slots 12..64 keep all of theirs in one 210-byte record per slot while 65-slot games are on. Tech 44 and
// upgrade 61 stand for none.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr int kClassicTechTable    = 24;
inline constexpr int kClassicUpgradeTable = 46;
inline constexpr int kExpansionTechs      = 20;
inline constexpr int kExpansionUpgrades   = 15;

struct ExtendedTechRecord {
    uint8_t available[44];
    uint8_t researched[44];
    uint8_t level[61];
    uint8_t maximum[61];
};
static_assert(sizeof(ExtendedTechRecord) == 210);

extern uint8_t tech_available[12][kClassicTechTable];
extern uint8_t tech_available_ex[12][kExpansionTechs];
extern uint8_t tech_researched[12][kClassicTechTable];
extern uint8_t tech_researched_ex[12][kExpansionTechs];
extern uint8_t upgrade_level[12][kClassicUpgradeTable];
extern uint8_t upgrade_level_ex[12][kExpansionUpgrades];
extern uint8_t upgrade_max[12][kClassicUpgradeTable];
extern uint8_t upgrade_max_ex[12][kExpansionUpgrades];

ExtendedTechRecord* extended_player_tech_state(int slot);

// player_research_state: every tech's and upgrade's bytes of a player in the extended record's form, each
// what its getter gives (zeros for a slot that has none); for a walk over all of them.
ExtendedTechRecord player_research_state(int player);

uint8_t get_tech_available(int player, int tech);
uint8_t get_tech_researched(int player, int tech);
uint8_t get_upgrade_level(int player, int upgrade);
uint8_t get_upgrade_max(int player, int upgrade);
void    set_tech_available(int player, int tech, uint8_t value);
void    set_upgrade_max(int player, int upgrade, uint8_t value);
// set_tech_researched, set_upgrade_level: an expansion id is written only while the expansion is on.
void set_tech_researched(int player, int tech, uint8_t value);
void set_upgrade_level(int player, int upgrade, uint8_t value);

// reset_tech_state: every tech available, none researched or in research, levels 0, maxima from
// upgrades.dat.
void reset_tech_state();

// --- costs ---------------------------------------------------------------------------------------------
void     unit_type_cost(int type, int32_t* minerals, int32_t* gas, int32_t* supply);
void     tech_cost(int tech, int32_t* minerals, int32_t* gas);
void     upgrade_next_cost(int player, int upgrade, int32_t* minerals, int32_t* gas);
bool     can_afford_unit(int player, int type, bool check_supply, bool notify);
bool     can_afford_tech(int player, int tech, bool notify);
bool     can_afford_upgrade(int player, int upgrade, bool notify);
bool     check_unit_supply(int player, int type, bool notify);
bool     check_pending_resources(int player, bool notify);
void     spend_pending_cost(int player);
void     refund_unit_type_cost(int player, int type);
void     refund_unit_type_cost_partial(int player, int type);
int32_t  pending_minerals(int player);
int32_t  pending_gas(int player);
int32_t  pending_supply(int player);
int32_t* pending_minerals_entry(int player);
int32_t* pending_gas_entry(int player);
int32_t* pending_supply_entry(int player);

// for_each_type_tech / for_each_type_upgrade: fn(unit, id, the owner's byte, arg) for the type's list (last
// record first) until fn returns false.
void for_each_type_tech(CUnit* unit, bool (*fn)(CUnit*, int, uint8_t, void*), void* arg);
void for_each_type_upgrade(CUnit* unit, bool (*fn)(CUnit*, int, uint8_t, void*), void* arg);

// apply_damage_multiplier: (damage x multiplier of the type against the size) >> 8, as a 32-bit product.
int32_t apply_damage_multiplier(int32_t damage, int damage_type, int size);
