/*
 * Drives research, upgrades, energy and cloaking on units put into a small scene, calling the
 * order functions by hand instead of running a game loop. The fixture gives player 0 a purse and a
 * hall and writes its own prices and times into the shared tables. A test then starts work on the
 * hall, steps the order a counted number of times and reads back money, levels and unit fields.
 * The energy and cloak tests reuse that setup and place their own units. Tables, cheat flags and
 * the cloak list are globals, so a value has to be written before the call that reads it.
 */
#include <gtest/gtest.h>

#include "engine/game/cheats.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/economy/CUnitResearch.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// Rows of the tech and upgrade tables that the fixture fills. The tests also use kTech + 1 as a
// second tech, whose costs they write themselves.
constexpr int kTech    = 5;
constexpr int kUpgrade = 9;

class Research : public ::testing::Test {
protected:
    // The scene starts first because that reads a new game's tables; the test's own rows go in
    // afterwards.
    void SetUp() override {
        scene_.start();
        make_types();
        *player_minerals_entry(player_minerals, 0) = 1000;
        *player_gas_entry(player_gas, 0)           = 1000;
        tech_dat.minerals[kTech]                   = 150;
        tech_dat.gas[kTech]                        = 50;
        tech_dat.research_time[kTech]              = 10;
        // A step costs base + current level x factor: minerals are 100 from level 0 and 100 + 2 x
        // 50 = 200 from level 2. Gas and time follow the same rule.
        upgrades_dat.mineral_base[kUpgrade]        = 100;
        upgrades_dat.mineral_factor[kUpgrade]      = 50;
        upgrades_dat.gas_base[kUpgrade]            = 100;
        upgrades_dat.gas_factor[kUpgrade]          = 25;
        upgrades_dat.time_base[kUpgrade]           = 20;
        upgrades_dat.time_factor[kUpgrade]         = 10;
        // With a maximum of 3, an owner at level 2 still has one step left to start.
        set_upgrade_max(0, kUpgrade, 3);
        hall_ = put(kHall, 20 * 32 + 48, 20 * 32 + 48, 0);
        // A fatal failure here makes the framework skip the test body, so the tests use hall_
        // without checking it again.
        ASSERT_NE(hall_, nullptr);
    }
    // Runs even when an assertion ended the test early; otherwise a cheat left on would change the
    // next test's costs and times.
    void           TearDown() override { set_cheat_flags(0); }
    static int32_t minerals() { return *player_minerals_entry(player_minerals, 0); }
    static int32_t gas() { return *player_gas_entry(player_gas, 0); }
    // The order's runs, as the unit step gives them every frame.
    void run(void (*order)(CUnit*), int times) {
        // Nothing else of a frame runs between the calls, so the number of calls is the exact
        // number of countdown steps.
        for (int i = 0; i < times; ++i) {
            order(hall_);
        }
    }
    Scene     scene_;
    SlotTypes slots_;
    CUnit*    hall_ = nullptr;
};

TEST_F(Research, ATechIsPaidCountedDownAndResearchedForTheOwner) {
    EXPECT_FALSE(unit_start_research(hall_, kNoTech));
    EXPECT_FALSE(unit_start_research(hall_, 70)) << "past the tech count";
    ASSERT_TRUE(unit_start_research(hall_, kTech));
    // The price is taken when the work starts, not when it ends: 1000 - 150 and 1000 - 50.
    EXPECT_EQ(minerals(), 850);
    EXPECT_EQ(gas(), 950);
    order_unit(hall_, 75);
    // A time of 10 takes eleven runs: ten count down, and the next one finds the count used up and
    // sets the tech.
    run(order_research, 10);
    EXPECT_EQ(get_tech_researched(0, kTech), 0);
    run(order_research, 1);
    EXPECT_EQ(get_tech_researched(0, kTech), 1);
    EXPECT_EQ(hall_->variant1.building.tech_in_research, kNoTech);

    // Cancelling refunds in full, a building destroyed meanwhile three quarters; nothing without research.
    tech_dat.minerals[kTech + 1] = 150;
    tech_dat.gas[kTech + 1]      = 50;
    // The first tech was paid and not refunded, so this is 850, and gas stands at 950.
    const int32_t m              = minerals();
    ASSERT_TRUE(unit_start_research(hall_, kTech + 1));
    unit_cancel_research(hall_);
    EXPECT_EQ(minerals(), m);
    // A second cancel must find the research already cleared; a refund given twice would create
    // money.
    unit_cancel_research(hall_);
    EXPECT_EQ(minerals(), m) << "nothing runs";
    ASSERT_TRUE(unit_start_research(hall_, kTech + 1));
    refund_research_on_death(hall_);
    // Three quarters of 150 is 112.5, rounded down to 112, which leaves 850 - 150 + 112 = 812. Gas
    // gives back 37 of its 50 in the same way.
    EXPECT_EQ(minerals(), m - 150 + 112);
    EXPECT_EQ(gas(), 950 - 50 + 37);

    // Without the money nothing starts and nothing is paid.
    *player_minerals_entry(player_minerals, 0) = 10;
    // Gas is still at 937, enough for the 50; the 10 minerals are what falls short of 150.
    EXPECT_FALSE(unit_start_research(hall_, kTech + 1));
    EXPECT_EQ(minerals(), 10);
}

TEST_F(Research, FastBuildAndATechAlreadyResearchedCompleteOnTheNextRun) {
    set_cheat_flags(kCheatFastBuild);
    ASSERT_TRUE(unit_start_research(hall_, kTech));
    // One run is enough with the cheat, where the time of 10 would otherwise take eleven.
    run(order_research, 1);
    EXPECT_EQ(get_tech_researched(0, kTech), 1);
    // The cheat goes off again so that it cannot be what ends the second research.
    set_cheat_flags(0);
    // Free of charge, so that the start does not depend on what the first tech left in the purse.
    tech_dat.minerals[kTech + 1] = 0;
    tech_dat.gas[kTech + 1]      = 0;
    ASSERT_TRUE(unit_start_research(hall_, kTech + 1));
    set_tech_researched(0, kTech + 1, 1);  // researched elsewhere meanwhile
    run(order_research, 1);
    EXPECT_EQ(hall_->variant1.building.tech_in_research, kNoTech);
}

TEST_F(Research, UpgradeCostsGrowWithTheLevelAndRefundsFollowThem) {
    set_upgrade_level(0, kUpgrade, 2);
    // The current level, 2, is the multiplier, not the level being reached: 100 + 2 x 50, 100 + 2
    // x 25 and 20 + 2 x 10.
    EXPECT_EQ(upgrade_mineral_cost_for_player(0, kUpgrade), 200);
    EXPECT_EQ(upgrade_gas_cost_for_player(0, kUpgrade), 150);
    EXPECT_EQ(upgrade_time_for_player(0, kUpgrade), 40);
    ASSERT_TRUE(unit_start_upgrade(hall_, kUpgrade));
    EXPECT_EQ(minerals(), 800);
    EXPECT_EQ(gas(), 850);
    // The building keeps the level it works towards, the owner's 2 plus one. The owner's own level
    // stays at 2 until the order completes.
    EXPECT_EQ(hall_->variant1.building.upgrade_level_in_research, 3);
    unit_cancel_upgrade(hall_);
    EXPECT_EQ(minerals(), 1000) << "mineral base + 2 x factor back in full";
    EXPECT_EQ(gas(), 1000);
    EXPECT_EQ(hall_->variant1.building.upgrade_in_research, kNoUpgrade);
    ASSERT_TRUE(unit_start_upgrade(hall_, kUpgrade));
    refund_upgrade_on_death(hall_);
    // Three quarters of the level's price and not of the base: 150 of 200 minerals, and 112 of 150
    // gas after rounding down.
    EXPECT_EQ(minerals(), 800 + 150);
    EXPECT_EQ(gas(), 850 + 112);

    ASSERT_TRUE(unit_start_upgrade(hall_, kUpgrade));
    // As with a tech, the time of 40 is counted down in forty runs and the level changes on the
    // forty-first.
    run(order_upgrade, 40);
    EXPECT_EQ(get_upgrade_level(0, kUpgrade), 2);
    run(order_upgrade, 1);
    EXPECT_EQ(get_upgrade_level(0, kUpgrade), 3);
    EXPECT_EQ(hall_->variant1.building.upgrade_level_in_research, 0);
    EXPECT_FALSE(unit_start_upgrade(hall_, kNoUpgrade));
    // Another building brought the upgrade past the running one's level: the order ends and sets nothing.
    set_upgrade_level(0, kUpgrade, 2);
    ASSERT_TRUE(unit_start_upgrade(hall_, kUpgrade));
    set_upgrade_level(0, kUpgrade, 3);
    // One run ends it instead of forty-one: the owner's level already equals the 3 being worked
    // on, so there is nothing left to gain.
    run(order_upgrade, 1);
    EXPECT_EQ(get_upgrade_level(0, kUpgrade), 3);
    EXPECT_EQ(hall_->variant1.building.upgrade_in_research, kNoUpgrade);
}

TEST_F(Research, MovementUpgradesChangeTheSpeedTheUnitsReport) {
    clone_type(kSoldier, 2);
    clone_type(kSoldier, 19);
    CUnit* mine_layer = put(2, 5 * 32, 5 * 32, 0);
    CUnit* other      = put(19, 8 * 32, 5 * 32, 0);
    CUnit* soldier    = put(kSoldier, 11 * 32, 5 * 32, 0);
    CUnit* enemy      = put(2, 14 * 32, 5 * 32, 1);
    ASSERT_NE(mine_layer, nullptr);
    ASSERT_NE(enemy, nullptr);
    // The enemy is of the same type as mine_layer, so this one value serves as the starting speed
    // of both.
    const int32_t before       = mine_layer->top_speed;
    // The owner is at level 0, so the factor adds nothing, and a time of 1 completes on the second
    // run.
    upgrades_dat.time_base[17] = 1;
    set_upgrade_max(0, 17, 1);
    ASSERT_TRUE(unit_start_upgrade(hall_, 17));
    run(order_upgrade, 2);
    EXPECT_EQ(get_upgrade_level(0, 17), 1);
    // These units were placed before the upgrade, so completing it has to reach units already on
    // the map.
    EXPECT_GT(mine_layer->top_speed, before);
    EXPECT_TRUE(mine_layer->status & kUnitSpeedUpgrade);
    EXPECT_TRUE(other->status & kUnitSpeedUpgrade);
    EXPECT_FALSE(soldier->status & kUnitSpeedUpgrade) << "not a type of the upgrade";
    EXPECT_FALSE(enemy->status & kUnitSpeedUpgrade) << "another player's unit";
    EXPECT_EQ(enemy->top_speed, before);
    // A unit made later takes the owner's upgrades when it is made.
    CUnit* later = put(2, 17 * 32, 5 * 32, 0);
    EXPECT_EQ(later->top_speed, mine_layer->top_speed);

    // The armour level the weapons read is the owner's level of the type's armour upgrade.
    units_dat.armor_upgrade[kSoldier] = kUpgrade;
    set_upgrade_level(0, kUpgrade, 2);
    // The soldier was placed before this level was set, so the answer cannot be a level remembered
    // from its making.
    EXPECT_EQ(unit_armor_upgrade_level(soldier), 2);
}

// Adds nothing to the fixture; it gives the energy and cloak tests a suite name of their own with
// the same hall and purse.
class Energy : public Research {};

TEST_F(Energy, MaximaLimitsAndTheFreeEnergySwitch) {
    clone_type(kSoldier, 1);
    clone_type(kSoldier, 63);
    CUnit* caster = put(1, 5 * 32, 5 * 32, 0);
    CUnit* merger = put(63, 8 * 32, 5 * 32, 0);
    ASSERT_NE(caster, nullptr);
    // Energy is kept in 256ths of a point, so 200 points read as 51200. The function with points
    // in its name returns whole points.
    EXPECT_EQ(unit_max_energy(caster), 200 * 256);
    set_upgrade_level(0, 21, 1);
    EXPECT_EQ(unit_max_energy_points(caster), 250);
    // Upgrade 21 raises type 1 and leaves type 63 at 200, so the 250 below comes from the hero
    // flag alone.
    EXPECT_EQ(unit_max_energy(merger), 200 * 256);
    units_dat.flags[63] |= kTypeHero;
    EXPECT_EQ(unit_max_energy(merger), 250 * 256);
    merger->order_id    = 106;
    merger->order_state = 0;
    // The limit depends on the order's state as well as its id: 50 points in state 0, the full
    // maximum in state 1.
    EXPECT_EQ(unit_energy_regen_limit(merger), 50 * 256);
    merger->order_state = 1;
    EXPECT_EQ(unit_energy_regen_limit(merger), 250 * 256);

    caster->energy = 10 * 256;
    EXPECT_TRUE(unit_lacks_energy(caster, 11 * 256));
    // Having exactly the price is enough; a unit lacks energy only below it.
    EXPECT_FALSE(unit_lacks_energy(caster, 10 * 256));
    set_cheat_flags(kCheatFreeEnergy);
    EXPECT_FALSE(unit_lacks_energy(caster, 0xFFFF));
    unit_spend_energy(caster, 5 * 256);
    // The cheat also stops the spending, not just the check. With it off, the same call takes 5 of
    // the 10 points.
    EXPECT_EQ(caster->energy, 10 * 256);
    set_cheat_flags(0);
    unit_spend_energy(caster, 5 * 256);
    EXPECT_EQ(caster->energy, 5 * 256);
}

TEST_F(Energy, BeginningACloakAndPayingItsDrain) {
    clone_type(kSoldier, 1);
    CUnit* ghost = put(1, 5 * 32, 5 * 32, 0);
    ASSERT_NE(ghost, nullptr);
    // Table costs are whole points, while the drain below is in 256ths: beginning takes 25 x 256,
    // one drain payment takes 10.
    tech_dat.energy[10] = 25;
    EXPECT_EQ(unit_cloak_tech(ghost), 10);
    EXPECT_EQ(unit_cloak_energy_drain(ghost), 10);
    EXPECT_EQ(unit_cloak_tech(hall_), kNoTech);
    ghost->energy = 20 * 256;
    unit_begin_cloak(ghost);
    EXPECT_EQ(ghost->energy, 20 * 256) << "not enough energy: nothing happens";
    EXPECT_EQ(ghost->secondary_order_id, kOrderNothing);
    ghost->energy = 30 * 256;
    unit_begin_cloak(ghost);
    EXPECT_EQ(ghost->energy, 5 * 256);
    EXPECT_EQ(ghost->secondary_order_id, 109);
    // The cloak bits are set by hand because no order runs in this test; so far the unit has
    // merely been given its secondary order.
    ghost->status |= kUnitCloakBits;
    unit_begin_cloak(ghost);
    EXPECT_EQ(ghost->energy, 5 * 256) << "a cloaked unit pays nothing again";

    unit_pay_cloak_drain(ghost);
    EXPECT_EQ(ghost->energy, 5 * 256 - 10);
    // One below the drain of 10. The remainder is left as it is, neither taken down to zero nor
    // wrapped below it.
    ghost->energy = 9;
    unit_pay_cloak_drain(ghost);
    EXPECT_EQ(ghost->energy, 9);
    EXPECT_EQ(ghost->secondary_order_id, kOrderNothing)
        << "the cloak order goes when the drain cannot be paid";
}

TEST_F(Energy, TheCloakListLinksUnitsOnceAndDropsThoseWithoutASource) {
    CUnit* a = put(kSoldier, 5 * 32, 5 * 32, 0);
    CUnit* b = put(kSoldier, 8 * 32, 5 * 32, 0);
    CUnit* c = put(kSoldier, 11 * 32, 5 * 32, 0);
    ASSERT_NE(c, nullptr);
    for (CUnit* u : {a, b, c}) {
        unit_add_cloak_source(u);
    }
    // New units go in at the head, so adding a, b, c reads back as c, b, a.
    EXPECT_EQ(cloak_list_head, c);
    EXPECT_EQ(c->cloak_next, b);
    EXPECT_EQ(b->cloak_next, a);
    EXPECT_EQ(a->cloak_next, nullptr);
    // A second source of the same frame counts but links nothing; nor does the tail's next frame.
    unit_add_cloak_source(a);
    EXPECT_EQ(a->cloak_sources, 2);
    // The hard case: a has no sources and, as the tail, no next unit, so neither field shows that
    // it is linked. Its previous link does; linking it again would damage the list.
    a->cloak_sources = 0;
    unit_add_cloak_source(a);
    EXPECT_EQ(cloak_list_head, c) << "the tail of the list is not linked a second time";
    EXPECT_EQ(a->cloak_prev, b);

    EXPECT_FALSE(unit_leave_cloak_list(b)) << "it still has a source";
    b->cloak_sources = 0;
    b->status |= kUnitFieldCloaked;
    EXPECT_TRUE(unit_leave_cloak_list(b));
    // Taking out the middle unit has to mend both directions, or a later walk or removal would
    // follow a link to b.
    EXPECT_EQ(c->cloak_next, a);
    EXPECT_EQ(a->cloak_prev, c);
    EXPECT_FALSE(b->status & kUnitFieldCloaked);

    // The head is saved as a unit id and not as a pointer. The links stay in the units, as the
    // pass below shows by going on from c to a.
    const UnitId saved = save_cloak_list_head();
    clear_cloak_list();
    EXPECT_EQ(cloak_list_head, nullptr);
    load_cloak_list_head(saved);
    EXPECT_EQ(cloak_list_head, c);

    // The pass drops every unit that no source counted this frame.
    c->cloak_sources = 0;
    step_cloak_list();
    EXPECT_EQ(cloak_list_head, a);
    a->cloak_sources = 0;
    step_cloak_list();
    EXPECT_EQ(cloak_list_head, nullptr);
}

TEST_F(Energy, CloakingFieldsCountTheOwnersUnitsAroundThem) {
    units_dat.air_weapon[kFlyer] = 0;  // the field's reach is its air weapon's range
    CUnit* field                 = put(kFlyer, 500, 500, 0);
    CUnit* second                = put(kFlyer, 620, 500, 0);
    CUnit* friend_               = put(kSoldier, 560, 500, 0);
    CUnit* enemy                 = put(kSoldier, 540, 560, 1);
    CUnit* ghost                 = put(kSoldier, 520, 440, 0);
    CUnit* far                   = put(kSoldier, 1200, 1200, 0);
    ASSERT_NE(far, nullptr);
    // The hallucination stands about 63 pixels from the field, nearer than the second field at
    // 120, so its status and not its distance keeps it out.
    ghost->status |= kUnitHallucination;
    // Starting from zero makes the counts below the work of order_cloaking_field alone.
    for (CUnit* u : {field, second, friend_, enemy, ghost, far, hall_}) {
        u->cloak_sources = 0;
    }
    order_cloaking_field(field);
    EXPECT_EQ(friend_->cloak_sources, 1);
    EXPECT_TRUE(friend_->status & kUnitFieldCloaked);
    EXPECT_EQ(enemy->cloak_sources, 0) << "another player's unit";
    EXPECT_EQ(ghost->cloak_sources, 0) << "a hallucination";
    EXPECT_EQ(far->cloak_sources, 0) << "out of reach";
    EXPECT_EQ(hall_->cloak_sources, 0) << "a building";
    EXPECT_EQ(second->cloak_sources, 1) << "the other field is one of the owner's units";
    order_cloaking_field(second);
    EXPECT_EQ(friend_->cloak_sources, 2) << "two fields, two sources";
    EXPECT_EQ(field->cloak_sources, 2) << "a field covers its own unit too";
    // Counts the units by walking from the head, so a unit dropped by mistake shows up as a
    // smaller number.
    auto listed = [] {
        int n = 0;
        for (CUnit* u = cloak_list_head; u != nullptr; u = u->cloak_next) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(listed(), 3) << "the two fields and the friend, each linked once";
    step_cloak_list();
    EXPECT_EQ(listed(), 3) << "every counted unit stays in the list";
    // Zeroing the counts stands for a frame in which no field ran.
    for (CUnit* u : {field, second, friend_}) {
        u->cloak_sources = 0;
    }
    step_cloak_list();
    EXPECT_EQ(listed(), 0) << "a frame without a source drops them all";
    EXPECT_FALSE(friend_->status & kUnitFieldCloaked);
}

}  // namespace
