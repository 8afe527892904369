// The command card's button conditions over the console's selection copy, and the research bits.
//
// The conditions are asked for a table of selections (hand-made unit records in the copy's slots) at the
// classic capacity and with large selections: the answer, and the requirement error code the card would
// show, which is the code of the last requirement call of the walk in slot order (or none when the walk
// made no call).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/console/statbtn.h"
#include "engine/console/statcmd_cond.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/units/tech/research_bits.h"
#include "port/game/port_extended_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// No requirement check ran.
constexpr int32_t kNoCheck = 99;

// The records live in a pool that keeps their addresses (the selection copy points at them); each is
// value-initialised, all zero.
std::deque<CUnit> unit_pool;

// Builds a completed unit with nothing in work. Zero is a real unit type, tech and upgrade id, so
// the "none" ids have to be written out: with tech_in_research left at zero the record would count
// as researching tech 0.
CUnit& idle_unit(int type, int owner = 0, uint32_t status = kUnitCompleted) {
    CUnit& u    = unit_pool.emplace_back();
    u.unit_type = static_cast<uint16_t>(type);
    u.owner     = static_cast<uint8_t>(owner);
    u.status    = status;
    u.order_id  = 3;
    for (uint16_t& q : u.build_queue) {
        q = kNoUnitType;
    }
    u.secondary_order_id                    = 23;
    u.variant1.building.tech_in_research    = kNoTech;
    u.variant1.building.upgrade_in_research = kNoUpgrade;
    return u;
}

// Puts the requirement offsets, tech availability and type flags that the conditions read into a
// known state on top of the scene. These tables are global, so each test sets them again instead
// of relying on the test before.
class ButtonConditions : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        unit_pool.clear();
        // In this and the next three loops the offsets are overwritten with the unbuilt mark, so
        // no offset from an earlier test is carried over.
        for (uint16_t& w : units_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : tech_dat.use_requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : tech_dat.research_requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        // Only player 0 gets the techs here, ids 0 to kNoTech - 1.
        for (int t = 0; t < kNoTech; ++t) {
            set_tech_available(0, t, 1);
        }
        // Types kSwarmWorker and 103 serve as the burrowers of the table; the soldier gets no such
        // flag here and stands for a unit that cannot burrow.
        units_dat.flags[kSwarmWorker] |= kTypeBurrowable;
        units_dat.flags[103] |= kTypeBurrowable;
        units_dat.flags[9] &= ~kTypeHero;
    }
    void TearDown() override {
        show({}, 12);
        // The research bits test ends with the flag still on, so it is put back here.
        extended_players_enabled = false;
    }
    // show: the units in the copy's slots (null leaves a slot empty), the first unit shown.
    static void show(const std::vector<CUnit*>& units, int capacity) {
        set_selection_maximum(capacity);
        CUnit** copy = console_selection();
        // The copy has kSelectionRoom + 1 slots; those past the given units are cleared, so
        // nothing stays from the row before.
        for (int i = 0; i <= kSelectionRoom; ++i) {
            copy[i] = i < static_cast<int>(units.size()) ? units[i] : nullptr;
        }
        CUnit* shown = nullptr;
        // Empty slots are skipped, so the shown unit is null only when the selection holds no unit
        // at all.
        for (CUnit* u : units) {
            if (u != nullptr && shown == nullptr) {
                shown = u;
            }
        }
        set_console_shown_unit(shown);
    }
    Scene scene_;
};

// Walks a table of selections. An answer of 1 shows the button enabled, -1 shows it disabled and 0
// hides it.
TEST_F(ButtonConditions, AnswersAndErrorCodesOverSelectionsAndCapacities) {
    CUnit& barracks      = idle_unit(111, 0, kUnitCompleted | kUnitGroundedBuilding);
    CUnit& barracks2     = idle_unit(111, 0, kUnitCompleted | kUnitGroundedBuilding);
    // Differs from the other barracks only in the hallucination bit, so that bit alone makes its
    // answer 0 with code 22.
    CUnit& hallucination = idle_unit(111, 0, kUnitCompleted | kUnitGroundedBuilding | kUnitHallucination);
    CUnit& factory       = idle_unit(114, 0, kUnitCompleted | kUnitGroundedBuilding);
    CUnit& factory2      = idle_unit(114, 0, kUnitCompleted | kUnitGroundedBuilding);
    CUnit& ghost         = idle_unit(9);
    // Belongs to player 1, while every other unit here belongs to player 0.
    CUnit& enemy_ghost   = idle_unit(9, 1);
    CUnit& worker        = idle_unit(kWorker);
    CUnit& worker2       = idle_unit(kWorker);
    CUnit& building      = idle_unit(kWorker);
    // Order 33 makes this worker count as busy building, so the builds row finds nobody free.
    building.order_id    = 33;
    CUnit& burrower      = idle_unit(103);
    CUnit& burrowed      = idle_unit(103, 0, kUnitCompleted | kUnitBurrowed);
    // This type is refused tech 11 with code 8 until it is researched, while type 103 may burrow
    // at once.
    CUnit& unresearched  = idle_unit(kSwarmWorker);
    CUnit& carrier       = idle_unit(72);
    CUnit& launched      = idle_unit(72);
    // The hangar itself is empty, as the record starts at zero; the one child outside is enough to
    // count.
    launched.variant1.hangar.outside_count = 1;
    CUnit& sieged                          = idle_unit(30);
    CUnit& soldier                         = idle_unit(kSoldier);

    struct Case {
        const char*         what;
        ButtonCondition     condition;
        uint16_t            value;
        std::vector<CUnit*> units;
        int                 capacity;
        int                 answer;
        // The code left by the last requirement call, or kNoCheck when the condition answered
        // without making one.
        int32_t             error;
    };
    // The two tech user rows hold the same pair in both orders: the lowest answer is -1 each time,
    // but the code comes from the unit walked last, 1 for the enemy's ghost and 8 for the player's
    // own. The burrow walk stops early instead: the unresearched worker in the first slot settles
    // it at -1, although the burrower behind it would be allowed. Same type goes on past a zero,
    // so the barracks behind the hallucination turns the answer into 1.
    const Case cases[] = {
        {"one producer may make the type", cond_can_make_unit, 0, {&barracks}, 12, 1, 0},
        {"two producers hide a train button",
         cond_can_make_unit,
         0,
         {&barracks, &barracks2},
         12,
         0,
         kNoCheck},
        {"large selections train from two", cond_can_make_unit, 0, {&barracks, &barracks2}, 255, 1, 0},
        {"a hallucination may not", cond_can_make_unit, 0, {&hallucination}, 12, 0, 22},
        {"a missing add-on shows it disabled", cond_can_make_unit, 11, {&factory}, 12, -1, 4},
        {"same type: the first non-zero answer",
         cond_can_make_unit_same_type,
         0,
         {&hallucination, &barracks},
         12,
         1,
         0},
        {"same type: a mixed selection runs no check",
         cond_can_make_unit_same_type,
         0,
         {&barracks, &factory},
         12,
         0,
         kNoCheck},
        {"same type: a refusal answered by both",
         cond_can_make_unit_same_type,
         11,
         {&factory, nullptr, &factory2},
         12,
         -1,
         4},
        {"any tech user: the lowest answer, the last call's code",
         cond_any_can_use_tech,
         2,
         {&ghost, &enemy_ghost},
         12,
         -1,
         1},
        {"any tech user: walked in slot order", cond_any_can_use_tech, 2, {&enemy_ghost, &ghost}, 12, -1, 8},
        {"burrow: the first refused burrower ends the walk",
         cond_can_burrow,
         11,
         {&unresearched, &burrower},
         12,
         -1,
         8},
        {"burrow: the first unburrowed burrower allows it",
         cond_can_burrow,
         11,
         {&soldier, &burrower},
         12,
         1,
         0},
        {"burrow: nothing left to burrow", cond_can_burrow, 11, {&burrowed}, 12, 0, 0},
        {"unburrow: every burrower burrowed", cond_can_unburrow, 11, {&burrowed, &soldier}, 12, 1, 0},
        {"unburrow: one still above ground", cond_can_unburrow, 11, {&burrowed, &burrower}, 12, 0, 0},
        {"builds: one worker", cond_velkar_basic_builds, 0, {&worker}, 12, 1, 0},
        {"builds: two workers at the classic capacity",
         cond_velkar_basic_builds,
         0,
         {&worker, &worker2},
         12,
         0,
         kNoCheck},
        {"builds: two workers in a large selection",
         cond_velkar_basic_builds,
         0,
         {&worker, &worker2},
         255,
         1,
         0},
        {"builds: nobody idle to build", cond_velkar_basic_builds, 0, {&building}, 12, 0, kNoCheck},
        {"no loaded missile shows the button disabled", cond_has_missile, 0, {&barracks}, 12, -1, kNoCheck},
        {"an empty hangar", cond_any_hangar_filled, 0, {&carrier}, 12, -1, kNoCheck},
        {"children outside the hangar count",
         cond_any_hangar_filled,
         0,
         {&carrier, &launched},
         12,
         1,
         kNoCheck},
        {"a sieged unit in the group", cond_none_sieged, 0, {&soldier, &sieged}, 12, 0, kNoCheck},
        {"no units: nobody sieged", cond_none_sieged, 0, {}, 12, 1, kNoCheck},
        {"no units: no carrier", cond_any_carrying, 0, {}, 12, 0, kNoCheck},
    };
    for (const Case& c : cases) {
        show(c.units, c.capacity);
        // Set before each call, so a 99 that is still there afterwards proves that the condition
        // made no requirement call.
        set_requirement_error(kNoCheck);
        // For the rows without units the shown unit is null, and the condition still has to give
        // its answer.
        EXPECT_EQ(c.condition(c.value, 0, console_shown_unit()), c.answer) << c.what;
        EXPECT_EQ(last_requirement_error(), c.error) << c.what;
    }
}

TEST_F(ButtonConditions, MergeIsDisabledAloneAndEnabledInPairs) {
    // Merging depends on tech 23 being both researched and available. The two are kept apart: the
    // end of this test takes away only the availability.
    set_tech_researched(0, 23, 1);
    CUnit& first  = idle_unit(67);
    CUnit& second = idle_unit(67);
    // Makes sure that the tech itself is allowed for this unit; otherwise the -1 below could come
    // from a refused tech and not from the missing partner.
    ASSERT_EQ(tech_use_allowed(23, 0, &first), 1);
    show({&first}, 12);
    EXPECT_EQ(cond_merge(0, 0, &first), -1);
    show({&first, &second}, 12);
    EXPECT_EQ(cond_merge(0, 0, &first), 1);
    set_tech_available(0, 23, 0);
    EXPECT_EQ(cond_merge(0, 0, &first), 0) << "a tech that is not available hides it";
}

// Takes one building through its states in turn. Each state is undone before the next begins, so
// that a refused lift-off has a single possible cause.
TEST_F(ButtonConditions, StateConditionsOfTheShownUnit) {
    CUnit& academy = idle_unit(112, 0, kUnitCompleted | kUnitGroundedBuilding);
    show({&academy}, 12);
    EXPECT_EQ(cond_can_lift_off(0, 0, &academy), 1);
    EXPECT_EQ(cond_researching(0, 0, &academy), 0);
    // Tech 0 is a real tech; only kNoTech means that nothing is researched.
    academy.variant1.building.tech_in_research = 0;
    EXPECT_EQ(cond_researching(0, 0, &academy), 1);
    EXPECT_EQ(cond_can_lift_off(0, 0, &academy), 0) << "not while researching";
    academy.variant1.building.tech_in_research    = kNoTech;
    // The queue is entered at build_queue_slot, so the unit has to be written to that entry to
    // count as in training.
    academy.build_queue[academy.build_queue_slot] = kSoldier;
    EXPECT_EQ(cond_training_unit(0, 0, &academy), 1);
    EXPECT_EQ(cond_can_lift_off(0, 0, &academy), 0) << "not while training";
    academy.build_queue[academy.build_queue_slot] = 130;
    EXPECT_EQ(cond_training_unit(0, 0, &academy), 0) << "a building in the queue is no unit";
    // A building without the grounded bit counts as lifted; the completed bit is still set, so it
    // is not unfinished.
    academy.status &= ~kUnitGroundedBuilding;
    EXPECT_EQ(cond_lifted(0, 0, &academy), 1);
    EXPECT_EQ(cond_single_lifted(0, 0, &academy), 1);
    EXPECT_EQ(cond_unfinished(0, 0, &academy), 0);
    // Assigned and not added, so the cloak bit is the only one left before the burrowed bit joins
    // it.
    academy.status = kUnitFieldCloaked;
    EXPECT_TRUE(unit_status_800_unburrowed(&academy));
    academy.status |= kUnitBurrowed;
    EXPECT_FALSE(unit_status_800_unburrowed(&academy));
}

TEST_F(ButtonConditions, ResearchBitsKeepEachPlayersIdsApart) {
    reset_research_bits();
    struct Case {
        int  id;
        bool tech;
        int  player;
    };
    // The last ids of the bit sets (44 and 61, the "none" ids) and bits in different bytes.
    const Case cases[] = {{44, true, 0},  {0, true, 11},  {13, true, 3},
                          {61, false, 0}, {8, false, 11}, {60, false, 5}};
    // All bits are set before the first is checked, so a write that lands in another player's row
    // can show up below.
    for (const Case& c : cases) {
        c.tech ? set_tech_in_progress(c.id, c.player) : set_upgrade_in_progress(c.id, c.player);
    }
    for (const Case& c : cases) {
        EXPECT_NE(c.tech ? is_tech_in_progress(c.id, c.player) : is_upgrade_in_progress(c.id, c.player), 0)
            << c.id << " of " << c.player;
        // For player 11 the neighbour is slot 12, which has no row while extended players are off
        // and so reads as 0.
        EXPECT_EQ(
            c.tech ? is_tech_in_progress(c.id, c.player + 1) : is_upgrade_in_progress(c.id, c.player + 1), 0)
            << c.id << " not of " << c.player + 1;
    }
    // 44 = 5 * 8 + 4, and 61 = 7 * 8 + 5 below. Comparing the whole byte also shows that no other
    // bit in it is set.
    EXPECT_EQ(tech_research_bits_of(0)[5], 0x10) << "tech 44 is bit 4 of byte 5";
    EXPECT_EQ(upgrade_research_bits_of(0)[7], 0x20) << "upgrade 61 is bit 5 of byte 7";
    // 13 = 8 + 5, so the answer is 1 << 5; callers have to compare it with zero, not with 1.
    EXPECT_EQ(is_tech_in_progress(13, 3), 0x20) << "the masked bit, not 1";
    clear_tech_in_progress(13, 3);
    EXPECT_EQ(is_tech_in_progress(13, 3), 0);
    EXPECT_NE(is_tech_in_progress(44, 0), 0) << "a clear leaves the other bits";

    // Ids past the limits are the mod tables' in-research bytes, of their own slot only.
    reset_mod_tech_tables();
    // 45 and 62 are the first ids past the bit sets, which end at tech 44 and upgrade 61. They
    // read back as a plain 1, from byte 2 of the mod table's entry.
    set_tech_in_progress(45, 0);
    set_upgrade_in_progress(62, 0);
    EXPECT_EQ(is_tech_in_progress(45, 0), 1);
    EXPECT_EQ(is_upgrade_in_progress(62, 0), 1);
    EXPECT_EQ(*mod_tech_byte(45, 0, 2), 1);
    EXPECT_EQ(*mod_upgrade_byte(62, 0, 2), 1);
    EXPECT_EQ(is_tech_in_progress(45, 1), 0);
    // As a bit, tech 45 would be bit 5 of this same byte and make it 0x30.
    EXPECT_EQ(tech_research_bits_of(0)[5], 0x10) << "tech 45 wrote no bit";
    clear_tech_in_progress(45, 0);
    EXPECT_EQ(*mod_tech_byte(45, 0, 2), 0);
    reset_mod_tech_tables();

    // Slots past the classic twelve: no row without 65-slot games, the extended rows with them.
    EXPECT_EQ(tech_research_bits_of(12), nullptr);
    // Without a row the set is dropped, and the read answers 0.
    set_tech_in_progress(3, 12);
    EXPECT_EQ(is_tech_in_progress(3, 12), 0);
    EXPECT_EQ(tech_research_bits_of(65), nullptr);
    extended_players_enabled = true;
    ASSERT_NE(tech_research_bits_of(12), nullptr);
    // Read after a tech row was asked for, so at least that array is registered. The count lasts
    // for the process, so it may already be 2 when the test is repeated.
    const int registered = extended_research_regions_registered();
    EXPECT_GE(registered, 1);
    // 12 is the first extended slot and 64 the last; 65 has no row even with the flag on.
    set_tech_in_progress(3, 12);
    set_upgrade_in_progress(3, 64);
    EXPECT_NE(is_tech_in_progress(3, 12), 0);
    EXPECT_NE(is_upgrade_in_progress(3, 64), 0);
    EXPECT_EQ(is_tech_in_progress(3, 0), 0) << "player 12's row is not player 0's";
    EXPECT_EQ(extended_research_regions_registered(), 2) << "each extended array once";
    EXPECT_EQ(upgrade_research_bits_of(65), nullptr);
    // The reset clears the extended rows too but keeps the arrays registered, so the count stays
    // at 2.
    reset_research_bits();
    EXPECT_EQ(is_tech_in_progress(3, 12), 0);
    EXPECT_EQ(extended_research_regions_registered(), 2);
}

}  // namespace
