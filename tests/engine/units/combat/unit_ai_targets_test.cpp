/*
 * Places a caster and a few other units on the unit scene and checks which unit the numbered AI
 * spell searches and the cure search return. Each case changes one property at a time, such as an
 * order target, a shield value or a timer, and searches again. The order of calls matters in the
 * first case, because one search leaves a flag that another reads. The last case also drives the
 * find check, whose mode and counts are global and are reset at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitAiTargets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Every spell weapon may hit ground and air units; the caster's side is player 0, the enemy player 1.
class AiTargets : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        for (int w : {32, 33, 34, 56, 57, 58, 60, 83, 84, 102, 108}) {
            weapons_dat.target_flags[w] = kTargetAir | kTargetGround;
        }
        caster_ = seen_unit(kSoldier, 20 * 32, 20 * 32, 0);
        ASSERT_NE(caster_, nullptr);
    }
    void TearDown() override {
        // Must name the same weapons as SetUp, since the table is global and not part of the
        // fixture.
        for (int w : {32, 33, 34, 56, 57, 58, 60, 83, 84, 102, 108}) {
            weapons_dat.target_flags[w] = 0;
        }
    }
    // An enemy soldier that attacks one of the caster's side.
    CUnit* attacker_at(int x, int y, CUnit* victim) {
        CUnit* u = seen_unit(kSoldier, x, y, 1);
        if (u != nullptr) {
            u->order_target_unit = victim;
            u->status |= kUnitCanMove;
        }
        return u;
    }
    Scene  scene_;
    CUnit* caster_ = nullptr;
};

TEST_F(AiTargets, AreaSpellsWeighTheCrowdAndSomeReadTheCombatFlagTheLastSearchLeft) {
    CUnit* ally = seen_unit(kSoldier, 23 * 32, 20 * 32, 0);
    ASSERT_NE(ally, nullptr);
    ally->status |= kUnitInvincible;  // the ally does not count in the own sum
    CUnit* foe = attacker_at(26 * 32, 20 * 32, ally);
    ASSERT_NE(foe, nullptr);
    // Pins the precondition: the first refusal below must come from the limit of 250, so the foe
    // has to weigh less.
    ASSERT_LT(unit_total_health(foe), 250);

    // These four calls must stay in this order. Each kind-0 search sets the flag the following
    // kind-4 search reads, and kind 4 is handed the opposite value to show that its own argument
    // has no effect.
    EXPECT_EQ(ai_spell_search_0(caster_, false), nullptr)
        << "out of combat a crowd below 250 is not worth it";
    EXPECT_EQ(ai_spell_search_4(caster_, true), nullptr)
        << "kind 4 reads the flag the out-of-combat kind-0 search left, whatever it is given";
    EXPECT_EQ(ai_spell_search_0(caster_, true), foe) << "in combat any crowd the own side outweighs not";
    EXPECT_EQ(ai_spell_search_4(caster_, false), foe) << "kind 4 reads the flag kind 0 set";

    // Own units inside the crowd that weigh half the enemy or more spoil the area spell.
    CUnit* near_own = seen_unit(kSoldier, 26 * 32 + 20, 20 * 32, 0);
    ASSERT_NE(near_own, nullptr);
    EXPECT_EQ(ai_spell_search_0(caster_, true), nullptr);
    // Invincible units drop out of the own sum, so the same crowd becomes worth the spell again.
    near_own->status |= kUnitInvincible;
    EXPECT_EQ(ai_spell_search_0(caster_, true), foe);

    // A foe that attacks nobody of the caster's side is no target of the slowing crowd spell.
    foe->order_target_unit = nullptr;
    // The flag is still set by the in-combat kind-0 search above, so the empty result comes from
    // the missing order target and not from the flag.
    EXPECT_EQ(ai_spell_search_4(caster_, false), nullptr);
    EXPECT_EQ(ai_spell_search(4, caster_, false), nullptr);
    EXPECT_EQ(ai_spell_search(19, caster_, true), nullptr) << "there is no kind 19";
    EXPECT_EQ(ai_spell_search(20, caster_, true, 84, 1024), foe) << "the generic crowd accepts in combat";
    EXPECT_EQ(ai_spell_search(20, caster_, false, 84, 1024), nullptr);
}

TEST_F(AiTargets, AShieldCrowdOfExactly200WholePointsIsWorthTheSpell) {
    units_dat.shields_enabled[kSoldier] = 1;
    CUnit* a                            = seen_unit(kSoldier, 28 * 32, 20 * 32, 1);
    CUnit* b                            = seen_unit(kSoldier, 28 * 32 + 40, 20 * 32, 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    struct Case {
        int32_t a_shields;
        int32_t b_shields;
        bool    found;
    };
    const Case cases[] = {{100, 100, true}, {100, 99, false}, {200, 0, true}, {150, 49, false}};
    for (const Case& c : cases) {
        // 100 shields are stored as 25855 here. With 99 on the other unit the raw sum is 25855 +
        // 25344 = 51199, one short of 200 * 256 = 51200, so that case sits just below the limit.
        a->shields = c.a_shields * 256 + 255;  // the fraction does not count
        b->shields = c.b_shields * 256;
        EXPECT_EQ(ai_spell_search_8(caster_, false) != nullptr, c.found)
            << c.a_shields << " + " << c.b_shields;
    }
    // The loop uses EXPECT, so a failed case still reaches this line and the global table is put
    // back.
    units_dat.shields_enabled[kSoldier] = 0;
}

TEST_F(AiTargets, SearchesThatCannotFindAnythingAreSkippedAndTheFindCheckCountsThem) {
    CUnit* hurt = seen_unit(kSoldier, 24 * 32, 20 * 32, 0);
    ASSERT_NE(hurt, nullptr);
    hurt->hit_points = 100 * 256;  // the cure passes over units of 60 points or less
    EXPECT_EQ(ai_spell_search_18(caster_, true), nullptr) << "kind 18 in combat never searches";
    EXPECT_EQ(find_cure_target(caster_, false), nullptr) << "no unit of the owner carries a timer";
    // The running timer is the one thing changed since the search above, so it alone makes the
    // unit a cure target.
    hurt->slow_timer = 20;
    EXPECT_EQ(find_cure_target(caster_, false), hurt);
    hurt->slow_timer = 0;

    test_support::TempFolder    folder;
    const std::filesystem::path kept = std::filesystem::current_path();
    // The log name is opened relative to the working directory, so the test moves into its own
    // folder to keep the log apart from other runs.
    std::filesystem::current_path(folder.path());
    set_find_check_mode(true);
    reset_find_check_counts();
    // The count belongs with the expected log text below; changing one means changing the other.
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(find_cure_target(caster_, false), nullptr);
    }
    EXPECT_EQ(find_check_count(), 4096u);
    EXPECT_EQ(find_check_differences(), 0u);
    std::stringstream log;
    log << std::ifstream(kFindCheckLogName).rdbuf();
    EXPECT_EQ(log.str(), "4096 checked, 0 differ\n") << "a consistent game writes only the count line";
    set_find_check_mode(false);
    reset_find_check_counts();
    // Returns to the old directory while the temporary folder object still exists; it is destroyed
    // at the end of the scope.
    std::filesystem::current_path(kept);
}

}  // namespace
