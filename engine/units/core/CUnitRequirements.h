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
Mod hooks

The mod layer installs these when a mod brings its own lists (kind 0 units, 1 tech use, 2 tech research,
3 upgrades for `script`); a null hook, or a hook that answers a list of size 0, means the mod has none, which
is also the answer of a game without mods. `order_hook` answers -1 when it has nothing to say.
==========
*/
struct RequirementModHooks {
    RequirementList (*script)(int kind, int id);
    RequirementList (*unit_list)(int type);
    RequirementList (*tech_use_list)(int tech);
    RequirementList (*tech_research_list)(int tech);
    RequirementList (*upgrade_list)(int upgrade);
    bool (*unit_available)(int type, int player);
    int (*order_hook)(int order, const CUnit* unit);
};
void set_requirement_mod_hooks(const RequirementModHooks* hooks);  // null: no mod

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
