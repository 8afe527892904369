// The state of the techs and upgrades that mods add above the classic ids, and its form in saved games.
//
// Each table has 1,024 records indexed by the id itself (techs from 45, upgrades from 62 are the mods'; 44
// and 61 stand for none); a record is three kinds of one byte per slot 0..64:
//
//     techs     kind 0 available (reset 1) | kind 1 researched (reset 0) | kind 2 in research (reset 0)
//     upgrades  kind 0 level (reset 0)     | kind 1 maximum level (0)    | kind 2 in research (reset 0)
//
// A saved game keeps them in the mod-tech section when the dat tables count more techs than 44 or more
// upgrades than 61: the two counts (32-bit, plain), then one compressed block of the tech records from 45
// when the tech count is above 45 and one of the upgrade records from 62 when the upgrade count is above 62.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int      kModIdRoom           = 1024;
inline constexpr int      kModKinds            = 3;
inline constexpr int      kModSlots            = 65;
inline constexpr int      kModRecordBytes      = kModKinds * kModSlots;  // 195
inline constexpr uint32_t kFirstSavedTech      = 45;
inline constexpr uint32_t kFirstSavedUpgrade   = 62;
inline constexpr uint32_t kClassicTechCount    = 44;
inline constexpr uint32_t kClassicUpgradeCount = 61;

// mod_tech_byte / mod_upgrade_byte: the slot's byte of the kind for the id; an id outside 0..1,023, a slot
// outside 0..64 or a kind outside 0..2 reaches one scratch byte of the table, never a neighbour. The tables
// are allocated (at their reset values) and registered as game state on first use.
uint8_t* mod_tech_byte(int tech, int player, int kind);
uint8_t* mod_upgrade_byte(int upgrade, int player, int kind);

// reset_mod_tech_tables: every mod tech available to every slot and nothing else, every upgrade byte 0; the
// dat tables' load calls it at every map load that is not a saved game's restore.
void reset_mod_tech_tables();

// mod_tech_section_due: the game's tech and upgrade counts need the section.
bool mod_tech_section_due(uint32_t tech_count, uint32_t upgrade_count);
// save_mod_tech_state: the section's contents for the counts; false when a write failed.
bool save_mod_tech_state(FILE* file, uint32_t tech_count, uint32_t upgrade_count);
// load_mod_tech_state: the contents read and checked whole (a count above 1,024, a damaged or short block
// fail with the reason in `error`, the tables untouched); only then are the records put in the tables.
bool load_mod_tech_state(FILE* file, std::string* error);
