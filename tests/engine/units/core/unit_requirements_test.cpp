/*
 * Checks the rules that say whether a unit may take an order, make a unit type, or use or research
 * a tech or an upgrade. A check answers 1 for allowed, 0 for refused and -1 for a clause of the
 * list that is not met yet, and leaves its reason in last_requirement_error, which has to be read
 * before another check overwrites it. The lists are runs of 16-bit words found through an offset
 * per id in the dat tables. Most tests use hand-made unit records and write the player's counts
 * directly; the mod tests swap in lists of their own and switch them on and off.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A hand-made idle, completed unit record: the checks read fields only, so no sprite or list is needed.
CUnit idle_unit(int type, int owner = 0) {
    CUnit u;
    // Zero is a real unit type, order, tech and upgrade, so a zeroed record is not yet an idle
    // one; the fields below that need another value for "none" are filled by hand.
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    u.unit_type = static_cast<uint16_t>(type);
    u.owner     = static_cast<uint8_t>(owner);
    u.status    = kUnitCompleted;
    u.order_id  = 3;
    // Left at zero, the queue would read as full of units of type 0, and the checks that want an
    // idle building would refuse.
    for (uint16_t& q : u.build_queue) {
        q = kNoUnitType;
    }
    u.secondary_order_id                    = 23;
    // Techs run from 0 to 43 and upgrades from 0 to 60, so 44 and 61, one past the last, mean that
    // nothing is being researched.
    u.variant1.building.tech_in_research    = 44;
    u.variant1.building.upgrade_in_research = 61;
    return u;
}

// Writes the table entry without creating units. The completed count and the count of all units
// are separate tables, so a test can raise one and leave the other at zero.
void set_completed(int type, int player, uint32_t n) {
    *player_row_entry(player_unit_count_row(count_table_ref(kCountCompleted), type), player) = n;
}

void set_all(int type, int player, uint32_t n) {
    *player_row_entry(player_unit_count_row(count_table_ref(kCountAll), type), player) = n;
}

// Every offset column unbuilt, as a dat file that leaves them to the engine.
class Requirements : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        // Set for each test, so the checks cannot lean on offsets that another test had built;
        // they must find the built-in lists by themselves, since only the first test calls the
        // index builders.
        for (uint16_t& w : units_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : tech_dat.research_requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : tech_dat.use_requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : upgrades_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        // Every tech is available to player 0 and every upgrade may reach level 3, so a refusal
        // comes from the rule under test unless the test takes availability away itself.
        for (int t = 0; t < 44; ++t) {
            set_tech_available(0, t, 1);
        }
        for (int g = 0; g < 61; ++g) {
            set_upgrade_max(0, g, 3);
        }
    }
    // The switch outlives a test, so it is turned off here even if a test stopped halfway with the
    // mod's lists in force.
    void  TearDown() override { set_mod_requirement_lists(false); }
    Scene scene_;
};

TEST_F(Requirements, ColumnRebuildPointsEachIdAtItsListAndLeavesUnlistedIdsEmpty) {
    build_order_requirement_index();
    const RequirementList orders = builtin_requirement_table(RequirementKind::orders);
    // An offset points just behind the id: the word before it is the id and the word at it is the
    // first clause. That leaves offset 0 free to mean "no list", as for order 16.
    EXPECT_EQ(orders.words[orders_dat.requirements[0] - 1], 0) << "order 0's entry starts with its id";
    EXPECT_EQ(orders.words[orders_dat.requirements[0]], 0xFF1E);
    EXPECT_EQ(orders.words[orders_dat.requirements[36]], 0xFFFF) << "order 36 has an empty list";
    EXPECT_EQ(orders_dat.requirements[16], 0) << "no list for order 16";
    EXPECT_EQ(orders_dat.requirements[190], kRequirementOffsetUnbuilt) << "mod orders are never indexed";
    // The table's last word is an end word, so reading the last list stops inside the table.
    EXPECT_EQ(orders.words[orders.size - 1], 0xFFFF);

    build_upgrade_index();
    const RequirementList upgrades = builtin_requirement_table(RequirementKind::upgrades);
    // The entry of upgrade 7 begins 7, 0xFF02, 122: its id, the producer clause and the type that
    // may research it.
    EXPECT_EQ(upgrades.words[upgrades_dat.requirements[7] - 1], 7);
    EXPECT_EQ(upgrades.words[upgrades_dat.requirements[7]], 0xFF02);
    EXPECT_EQ(upgrades.words[upgrades_dat.requirements[7] + 1], 122);
    EXPECT_EQ(upgrades_dat.requirements[18], 0);
}

TEST_F(Requirements, OrderChecksFollowTheFixedRulesThenTheList) {
    set_completed(72, 0, 1);
    struct Case {
        const char* what;
        int         type;
        uint32_t    status;
        int         owner;
        int         order;
        int         result;
        int         code;
    };
    // The code tells which rule answered first. Order 36 has an empty list and passes for a
    // completed unit, but a hallucination gets 22 for the same order, so the fixed rules come
    // before the list. In the same way order 2 passes for type 0 and gives 19 for a grounded
    // building.
    const Case cases[] = {
        {"producer clause passes for the second named type", 82, kUnitCompleted, 0, 50, 1, 0},
        {"not a named producer", 50, kUnitCompleted, 0, 50, 0, 25},
        {"empty list", 0, kUnitCompleted, 0, 36, 1, 0},
        {"empty list refuses a hallucination", 0, kUnitCompleted | kUnitHallucination, 0, 36, 0, 22},
        {"hallucination may stop", 0, kUnitCompleted | kUnitHallucination, 0, 0, 1, 0},
        {"hallucination may not gather", 41, kUnitCompleted | kUnitHallucination, 0, 25, 0, 22},
        {"another player's unit", 0, kUnitCompleted, 1, 0, 0, 1},
        {"not completed", 0, 0, 0, 0, 0, 20},
        {"a rally order for a building under construction", 106, kUnitGroundedBuilding, 0, 39, 1, 0},
        {"disabled", 0, kUnitCompleted | kUnitDisabled, 0, 0, 0, 10},
        {"burrowed", 0, kUnitCompleted | kUnitBurrowed, 0, 0, 0, 11},
        {"burrowed unburrow order", 0, kUnitCompleted | kUnitBurrowed, 0, 118, 0, 23},
        {"order 189 does not exist", 0, kUnitCompleted, 0, 189, 0, 15},
        {"past the order count", 0, kUnitCompleted, 0, 1000, 0, 15},
        {"order without a list", 0, kUnitCompleted, 0, 16, 0, 23},
        {"a unit order from a grounded building", 106, kUnitCompleted | kUnitGroundedBuilding, 0, 2, 0, 19},
        {"a unit order from a unit", 0, kUnitCompleted, 0, 2, 1, 0},
        {"rally needs a building", 0, kUnitCompleted, 0, 39, 0, 19},
        {"worker orders need a worker", 0, kUnitCompleted, 0, 79, 0, 19},
        {"worker orders for a worker", kWorker, kUnitCompleted, 0, 79, 1, 0},
    };
    // The worker rule looks at the type's flag, so the flag is set before the loop; type 0 is
    // refused order 79 with 19.
    units_dat.flags[kWorker] |= kTypeWorker;
    for (const Case& c : cases) {
        CUnit u  = idle_unit(c.type, c.owner);
        // Replaces the completed status that idle_unit gave, so the "not completed" row really
        // runs with no status bits.
        u.status = c.status;
        EXPECT_EQ(order_allowed(c.order, 0, &u), c.result) << c.what;
        EXPECT_EQ(last_requirement_error(), c.code) << c.what;
    }
}

TEST_F(Requirements, UpgradeLevelsEachReadTheirOwnList) {
    CUnit u  = idle_unit(122);
    u.status = kUnitCompleted | kUnitGroundedBuilding;
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), 1) << "level 0 needs the producer, grounded and idle";
    // The level already held picks the part of the list that is read. Level 0 passes without a
    // 116, while levels 1 and 2 each name it in their own part.
    set_upgrade_level(0, 0, 1);
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), -1) << "level 1 needs a completed 116";
    EXPECT_EQ(last_requirement_error(), 8);
    set_completed(116, 0, 1);
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), 1);
    set_upgrade_level(0, 0, 2);
    // The 116 is taken away again so that the -1 can only come from the clause in level 2's part;
    // giving it back makes the same call pass.
    set_completed(116, 0, 0);
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), -1) << "level 2 reads the list after its own marker";
    set_completed(116, 0, 1);
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), 1);
    // Level 3 equals the maximum set by the fixture, which is a plain refusal and not a clause
    // still to be met.
    set_upgrade_level(0, 0, 3);
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 14) << "at the maximum level";

    set_upgrade_level(0, 0, 0);
    // Level 0 passed with this record before, so the busy upgrade is the one difference.
    u.variant1.building.upgrade_in_research = 5;
    EXPECT_EQ(upgrade_research_allowed(0, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 5) << "busy with another upgrade";
    // The record is still busy with upgrade 5, yet the code is 18 and not 5: the id's range is
    // checked before the unit's state. Upgrade 18 below gets 23 for the same reason, as its
    // missing list is found first.
    EXPECT_EQ(upgrade_research_allowed(61, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 18);
    EXPECT_EQ(upgrade_research_allowed(18, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 23) << "an upgrade without a list";
}

TEST_F(Requirements, TechUseSkipsTheResearchForHeroesAndOneSpecialCaster) {
    CUnit caster = idle_unit(9);
    // The hero flag is cleared first, so the opening check sees a plain caster whatever the dat
    // table held.
    units_dat.flags[9] &= ~kTypeHero;
    EXPECT_EQ(tech_use_allowed(2, 0, &caster), -1) << "the tech must be researched";
    EXPECT_EQ(last_requirement_error(), 8);
    set_tech_researched(0, 2, 1);
    EXPECT_EQ(tech_use_allowed(2, 0, &caster), 1);
    set_tech_researched(0, 2, 0);
    units_dat.flags[9] |= kTypeHero;
    EXPECT_EQ(tech_use_allowed(2, 0, &caster), 1) << "a hero type needs no research";
    units_dat.flags[9] &= ~kTypeHero;

    CUnit burrower = idle_unit(103);
    EXPECT_EQ(tech_use_allowed(11, 0, &burrower), 1) << "type 103 always counts as having tech 11";
    // The tech and the player are the same as for type 103 and tech 11 is not researched, so the
    // type alone makes the difference between 1 and -1.
    CUnit other = idle_unit(41);
    EXPECT_EQ(tech_use_allowed(11, 0, &other), -1);

    // A tech that is merely not researched gives -1, but one that is not available gives 0 and
    // code 2.
    set_tech_available(0, 2, 0);
    EXPECT_EQ(tech_use_allowed(2, 0, &caster), 0);
    EXPECT_EQ(last_requirement_error(), 2);
    // Tech 2 is still unavailable at this point, but the code is 22 and not 2: a hallucination is
    // turned away before availability is looked at.
    CUnit hallucination = idle_unit(9);
    hallucination.status |= kUnitHallucination;
    EXPECT_EQ(tech_use_allowed(2, 0, &hallucination), 0);
    EXPECT_EQ(last_requirement_error(), 22);
    EXPECT_EQ(tech_use_allowed(44, 0, &caster), 0);
    EXPECT_EQ(last_requirement_error(), 17);
}

TEST_F(Requirements, TechResearchChecksStateBeforeTheList) {
    CUnit school  = idle_unit(112);
    school.status = kUnitCompleted | kUnitGroundedBuilding;
    EXPECT_EQ(tech_research_allowed(0, 0, &school), 1);
    // One entry in the current slot is enough to make the building busy. The slot is looked up
    // through build_queue_slot because the queue is a ring of five.
    school.build_queue[school.build_queue_slot] = 1;
    EXPECT_EQ(tech_research_allowed(0, 0, &school), 0) << "not idle while training";
    EXPECT_EQ(last_requirement_error(), 5);
    // The slot must be emptied again, or code 5 would hide the code 13 expected next.
    school.build_queue[school.build_queue_slot] = kNoUnitType;
    set_tech_researched(0, 0, 1);
    EXPECT_EQ(tech_research_allowed(0, 0, &school), 0);
    EXPECT_EQ(last_requirement_error(), 13);
    CUnit elsewhere  = idle_unit(117);
    elsewhere.status = kUnitCompleted | kUnitGroundedBuilding;
    // Both buildings are completed, grounded and idle, so only the type decides: 112 is refused
    // tech 1 with 25 and 117 may research it.
    EXPECT_EQ(tech_research_allowed(1, 0, &school), 0) << "another building's research";
    EXPECT_EQ(last_requirement_error(), 25);
    EXPECT_EQ(tech_research_allowed(1, 0, &elsewhere), 1);
    EXPECT_EQ(tech_research_allowed(24, 0, &school), 0) << "an expansion research in a classic game";
    EXPECT_EQ(last_requirement_error(), 26);
}

TEST_F(Requirements, UnitTypeChecksQueueHangarAddonAndProducers) {
    CUnit carrier                        = idle_unit(72);
    // The limit here is 4, counting units inside and units queued. Four inside is full and three
    // leaves room; three inside plus one 73 in the queue is 4, so it is full again.
    carrier.variant1.hangar.inside_count = 4;
    EXPECT_EQ(can_make_unit_type(73, 0, &carrier), 0) << "a full hangar";
    EXPECT_EQ(last_requirement_error(), 3);
    carrier.variant1.hangar.inside_count = 3;
    EXPECT_EQ(can_make_unit_type(73, 0, &carrier), 1);
    carrier.build_queue[(carrier.build_queue_slot + 1) % 5] = 73;
    EXPECT_EQ(can_make_unit_type(73, 0, &carrier), 0) << "queued children count";

    CUnit factory  = idle_unit(114);
    factory.status = kUnitCompleted | kUnitGroundedBuilding;
    EXPECT_EQ(can_make_unit_type(11, 0, &factory), -1) << "the add-on is missing";
    EXPECT_EQ(last_requirement_error(), 4);
    CUnit shop                      = idle_unit(115);
    // The factory only points at the shop, so the shop's record has to live as long as the factory
    // is checked.
    factory.variant1.building.addon = &shop;
    EXPECT_EQ(can_make_unit_type(11, 0, &factory), 1);
    EXPECT_EQ(can_make_unit_type(9, 0, &factory), -1) << "needs a completed 116 too";
    EXPECT_EQ(last_requirement_error(), 8);
    // With build_queue_slot at 0 this is index 4, the last of five. That one entry makes the queue
    // full although the others are empty, so fullness is judged by the last slot and not by
    // counting.
    factory.build_queue[(factory.build_queue_slot + 4) % 5] = 1;
    EXPECT_EQ(can_make_unit_type(11, 0, &factory), 0) << "the queue is full";
    EXPECT_EQ(last_requirement_error(), 3);

    CUnit trainer  = idle_unit(111);
    trainer.status = kUnitCompleted | kUnitGroundedBuilding;
    set_completed(114, 0, 1);
    EXPECT_EQ(can_make_unit_type(11, 0, &trainer), -1) << "stops at the add-on test";
    EXPECT_EQ(last_requirement_error(), 0) << "the add-on test keeps the code after a wrong producer";
    // Type 7 is refused to the trainer in either case; the completed 106 is what turns the refusal
    // into -1, with the code 25 of a wrong producer kept.
    set_completed(106, 0, 1);
    EXPECT_EQ(can_make_unit_type(7, 0, &trainer), -1)
        << "a player with the producer elsewhere sees the button disabled";
    EXPECT_EQ(last_requirement_error(), 25);
    EXPECT_EQ(can_make_unit_type(0, 0, &trainer), 1);
    trainer.status |= kUnitHallucination;
    EXPECT_EQ(can_make_unit_type(0, 0, &trainer), 0);
    EXPECT_EQ(last_requirement_error(), 22);

    // The trainer is still a hallucination in this loop, yet the code is 16 and not 22, so the
    // type number is checked before the acting unit.
    for (int type : {228, 240, 255, 4000}) {
        EXPECT_EQ(can_make_unit_type(type, 0, &trainer), 0) << type;
        EXPECT_EQ(last_requirement_error(), 16) << type;
    }
    unit_availability[0][0] = 0;
    trainer.status &= ~kUnitHallucination;
    EXPECT_EQ(can_make_unit_type(0, 0, &trainer), 0);
    EXPECT_EQ(last_requirement_error(), 2);
    // Put back by hand, because the availability table is not part of the unit record and would
    // keep the 0.
    unit_availability[0][0] = 1;
    EXPECT_EQ(unit_type_producer(11), 114);
    EXPECT_EQ(unit_type_producer(4), kNoUnitType);
    // The last check left code 2, so asking for a producer must have reset it.
    EXPECT_EQ(last_requirement_error(), 0);
}

TEST_F(Requirements, CountTestsAddCompletedOrAllUnits) {
    CUnit maker  = idle_unit(43);
    maker.status = kUnitCompleted;
    // 43: FF02 35, 141 | FF03 137
    set_completed(35, 0, 0);
    // As a 35 the maker satisfies the producer clause, which leaves the clause "a completed 141 or
    // any 137" to decide the result.
    maker.unit_type = 35;
    EXPECT_EQ(can_make_unit_type(43, 0, &maker), -1);
    set_all(137, 0, 1);
    EXPECT_EQ(can_make_unit_type(43, 0, &maker), 1) << "FF03 counts a 137 under construction";
    set_all(137, 0, 0);
    // Two completed 141 pass as well, so the clause asks for at least one and not for exactly one.
    set_completed(141, 0, 2);
    EXPECT_EQ(can_make_unit_type(43, 0, &maker), 1);
}

// Programs from outside: the interpreters must end them with a refusal, never read past them.
TEST_F(Requirements, MalformedProgramsAreRefusedWithoutReadingOutside) {
    CUnit u = idle_unit(0);
    struct Case {
        const char*           what;
        std::vector<uint16_t> words;
        size_t                offset;
    };
    // Word 0 is the id, which is why the programs start at offset 1. Every row must end as an id
    // without a list does, with 0 and code 23.
    const Case cases[] = {
        {"no end word", {0, 0xFF1E}, 1},
        {"or at the end", {0, 0xFF1E, 0xFF01}, 1},
        {"producer without operand", {0, 0xFF02}, 1},
        {"unknown opcode", {0, 0xFF04, 5, 0xFFFF}, 1},
        {"count of a type past the tables", {0, 5000, 0xFFFF}, 1},
        // A mod's list may name any number below the opcodes; a type the game does not use is never counted.
        {"count of a type past the used types", {0, 300, 0xFFFF}, 1},
        {"acting unit of a type past the used types", {0, 0xFF02, 300, 0xFFFF}, 1},
        {"offset past the program", {0, 0xFFFF}, 7},
        {"empty program", {}, 1},
        {"level branch without its marker", {0, 0xFF1F, 0xFFFF, 3, 0xFF1E, 0xFFFF, 0xFF20, 0xFFFF}, 1},
    };
    // Matters only to programs that begin with 0xFF1F: at level 2 they go on behind the marker
    // 0xFF21, which the last malformed program does not have.
    set_upgrade_level(0, 3, 2);
    for (const Case& c : cases) {
        // The size is passed with the pointer, and for the empty program the pointer is null, so
        // the size has to be tested before a word is read.
        const RequirementList list{c.words.empty() ? nullptr : c.words.data(), c.words.size()};
        EXPECT_EQ(evaluate_requirements(3, 0, &u, list, c.offset), 0) << c.what;
        EXPECT_EQ(last_requirement_error(), 23) << c.what;
    }
    // At level 2 the words behind 0xFF1F and behind 0xFF20 are skipped, and reading goes on at
    // index 7, behind 0xFF21. There 0xFF22 is not met, which gives -1 and code 21.
    const std::vector<uint16_t> good{0, 0xFF1F, 0xFFFF, 0xFF20, 0xFF1E, 0xFFFF, 0xFF21, 0xFF22, 0xFFFF};
    EXPECT_EQ(evaluate_requirements(3, 0, &u, {good.data(), good.size()}, 1), -1) << "level 2 list";
    EXPECT_EQ(last_requirement_error(), 21);
    // An offset left unbuilt for a mod order never indexes the table.
    const int32_t orders = order_count_value;
    // Raised so that order 195 counts as existing; otherwise it would be refused with 15 for being
    // past the count, and its unbuilt offset would never be reached.
    order_count_value    = 200;
    EXPECT_EQ(order_allowed(195, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 23);
    order_count_value = orders;
}

// The mod data's lists, put back as they were whatever a test leaves.
class ModLists {
public:
    ModLists() : saved_(mod_tables().requirements), rules_(mod_rules_on) {}
    // Runs also when a failed ASSERT leaves the test early, so changed lists and the rules flag do
    // not reach the next test.
    ~ModLists() {
        mod_tables().requirements = saved_;
        mod_rules_on              = rules_;
        set_mod_requirement_lists(false);
    }
    // With edited set, the words stand in for the list of a classic id; without it they belong to
    // an id the mod adds. Map chooses between unit, tech and upgrade lists, and a second put for
    // the same id replaces the first.
    void put(int map, bool edited, int id, std::vector<uint16_t> words) {
        PortModRequirements& r                                              = mod_tables().requirements;
        (edited ? r.edited_rows : r.new_rows)[static_cast<size_t>(map)][id] = std::move(words);
    }

private:
    PortModRequirements saved_;
    uint8_t             rules_;
};

TEST_F(Requirements, ModTypesUseTheModsListsFromWordOne) {
    const int32_t types   = unit_type_count_value;
    // Makes 300 and 301 existing types. Past the count they would be refused with 16, as type 4000
    // is, before a list is looked for.
    unit_type_count_value = 400;
    ModLists lists;
    lists.put(kModUnitRequires, false, 300, {300, 0xFF11, 0xFFFF});
    CUnit u = idle_unit(0);
    EXPECT_EQ(can_make_unit_type(300, 0, &u), 0) << "the mod's lists are not in force";
    EXPECT_EQ(last_requirement_error(), 23);
    // The list was there for the first call too, which gave 23; only this switch makes the same
    // call pass.
    set_mod_requirement_lists(true);
    EXPECT_TRUE(mod_requirement_lists_in_force());
    EXPECT_EQ(can_make_unit_type(300, 0, &u), 1);
    EXPECT_EQ(unit_type_producer(300), kNoUnitType) << "a list that names no producer";
    u.status |= kUnitBurrowed;
    EXPECT_EQ(can_make_unit_type(300, 0, &u), 0);
    EXPECT_EQ(last_requirement_error(), 5);
    EXPECT_EQ(can_make_unit_type(301, 0, &u), 0) << "no mod list";
    EXPECT_EQ(last_requirement_error(), 23);
    unit_type_count_value = types;
}

TEST_F(Requirements, AModsListsAnswerOnlyWhileInForce) {
    ModLists lists;
    mod_rules_on = 1;
    // An edited classic list is read in place of the built-in one; a worker's build order must be its
    // build style's.
    lists.put(kModUnitRequires, true, 0, {0, 0xFF02, 106, 0xFFFF});
    lists.put(kModTechRequires, true, 0, {0, 0xFFFF});
    lists.put(kModUpgradeRequires, true, 0, {0, 0xFF02, 0, 0xFFFF});
    // The checks share one signature of id, player and unit, so a single loop can run unit, tech,
    // upgrade and order rules through a function pointer.
    struct Case {
        const char* what;
        int (*check)(int, int, const CUnit*);
        int      id;
        int      asking_type;
        uint32_t status;
        int      classic_code;  // out of force
        int      result;        // in force
        int      code;
    };
    // In the first row type 0 is asked of a 106. The built-in list answers with code 8, while the
    // edited list, 0xFF02 106, names the asking type and passes.
    const Case cases[] = {
        {"an edited unit list names another producer", &can_make_unit_type, 0, 106, kUnitCompleted, 8, 1, 0},
        {"an edited research list without a clause", &tech_research_allowed, 0, 0, kUnitCompleted, 25, 1, 0},
        {"an edited upgrade list names the asking type", &upgrade_research_allowed, 0, 0, kUnitCompleted, 25,
         1, 0},
        {"a morphing worker may not construct", &order_allowed, 30, 41, kUnitCompleted, 25, 0, 25},
        {"a constructing worker may not morph", &order_allowed, 25, 7, kUnitCompleted, 25, 0, 25},
        {"a constructing worker may construct", &order_allowed, 30, 7, kUnitCompleted, 0, 1, 0},
        {"a hallucinated worker may not build", &order_allowed, 30, 7, kUnitCompleted | kUnitHallucination,
         22, 0, 22},
    };
    for (const Case& c : cases) {
        CUnit u  = idle_unit(c.asking_type);
        u.status = c.status;
        // The case before left the lists in force, so each one switches them off first. Out of
        // force only the code is compared, as the built-in result is tested elsewhere.
        set_mod_requirement_lists(false);
        c.check(c.id, 0, &u);
        EXPECT_EQ(last_requirement_error(), c.classic_code) << c.what << ", out of force";
        set_mod_requirement_lists(true);
        EXPECT_EQ(c.check(c.id, 0, &u), c.result) << c.what;
        EXPECT_EQ(last_requirement_error(), c.code) << c.what;
    }
}

}  // namespace
