// The requirement checks: before a unit takes an order, makes a unit type, researches or uses a tech or
// researches an upgrade level, fixed rules run first and then a requirement list, a short program of 16-bit
// words that names what the player must own and what state the asking unit must be in.
//
// Answers: 1 allowed; 0 refused and not offered; -1 refused but offered disabled. The code of the first
// refusal stays readable through `last_requirement_error` until the next check starts.
//
// Lists come from the built-in tables, from dat-file offset columns and from mods, so the interpreters trust
// nothing: every word is read through a bounds check, an offset past its table or a count test of a type
// the tables do not hold never indexes anything, and a list that runs off its end, names an opcode the
// interpreter does not know or lacks its upgrade-level marker ends the check with code 23 and result 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct CUnit;

inline constexpr uint16_t kRequirementOffsetUnbuilt = 0xFFFF;  // the offset column is not made yet

// Requirement error codes (24 is never set).
enum : int32_t {
    kReqOk               = 0,
    kReqOtherOwner       = 1,
    kReqUnavailable      = 2,
    kReqNoRoom           = 3,
    kReqAddonState       = 4,
    kReqBusy             = 5,
    kReqGroundedBuild    = 6,
    kReqNotGroundedBuild = 7,
    kReqNotMet           = 8,
    kReqTechMissing      = 9,
    kReqDisabled         = 10,
    kReqBurrowed         = 11,
    kReqInResearch       = 12,
    kReqResearched       = 13,
    kReqUpgradeMaxed     = 14,
    kReqBadOrder         = 15,
    kReqBadUnitType      = 16,
    kReqBadTech          = 17,
    kReqBadUpgrade       = 18,
    kReqWrongKind        = 19,
    kReqNotCompleted     = 20,
    kReqOfferedDisabled  = 21,
    kReqHallucination    = 22,
    kReqNever            = 23,
    kReqWrongProducer    = 25,
    kReqNoExpansion      = 26,
};

// A requirement program: `size` words; the built-in tables start with an unused word 0, mod lists too.
struct RequirementList {
    const uint16_t* words;
    size_t          size;
};

// The five built-in tables.
enum class RequirementKind { units, orders, tech_research, tech_use, upgrades };
RequirementList builtin_requirement_table(RequirementKind kind);

/*
==========
A mod's lists

While a mod's tables are in force (from the moment its rows are written for a game until they go back), the
checks read the mod's own requirement lists where the mod data keeps them (port/data/port_modreqs.h): a new
row's list in place of the built-in one, a classic row's edited list before the built-in one. A new unit type
is then open to a player whose race may make it, and a worker's build order must be its build style's. Out
of force every check is the classic one, which is also the rule of a game without mods.
==========
*/
void set_mod_requirement_lists(bool in_force);
bool mod_requirement_lists_in_force();

// race_may_make_unit: the checks' test of a new type: the player's race may make it and it is available.
bool race_may_make_unit(int unit_type, int player);
// worker_race: the build style of a worker (0 morph, 1 construct, 2 warp by its classic worker type, or its
// owner's race's build rule); -1 for a unit that is no worker.
int worker_race(const CUnit* unit);
// worker_build_order: the build order of the worker's style (25, 30, 31) with the rules on; else the
// fallback.
int worker_build_order(const CUnit* unit, int fallback);
// mod_build_order_allowed: the order gate's rule for a worker's build order: 1 allowed, 0 refused (error 25
// for another style's order, 22 for a hallucination), -1 when the rule has nothing to say.
int mod_build_order_allowed(int order, const CUnit* unit);

int32_t last_requirement_error();
void    set_requirement_error(int32_t code);

/*
==========
evaluate_requirements

Interprets the list at `offset` of `list` for the asking unit of `player`; `id` is the order, tech or
upgrade the list belongs to (the tech test and the upgrade-level branch read it). 1, 0 or -1, code set.
==========
*/
int evaluate_requirements(int id, int player, const CUnit* unit, RequirementList list, size_t offset);

int order_allowed(int order, int player, const CUnit* unit);
int can_make_unit_type(int type, int player, const CUnit* unit);
int tech_research_allowed(int tech, int player, const CUnit* unit);
int tech_use_allowed(int tech, int player, const CUnit* unit);
int upgrade_research_allowed(int upgrade, int player, const CUnit* unit);

// unit_type_producer: the type that makes `type` (the operand of a list that begins with the producer
// test), else 228. Clears the error code.
int unit_type_producer(int type);

bool unit_is_producing(const CUnit* unit);
bool unit_is_disabled(const CUnit* unit);
bool is_valid_tech_id(int tech);

// The offset-column rebuilds; each check runs its own the first time it meets an unbuilt entry.
void build_unit_requirement_index();
void build_order_requirement_index();
void build_tech_research_index();
void build_tech_use_index();
void build_upgrade_index();
