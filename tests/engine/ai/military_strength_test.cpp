// Military strength: the integer root against the double-precision formula over its whole range, the most
// threatening enemy of a region, and the captains' per-region sums and needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/ai_seats.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

// The formula as the classic tables computed it: the integer part of sqrt(v) x 758 / 100 in doubles.
uint64_t double_root(uint64_t v) {
    return static_cast<uint64_t>(std::sqrt(static_cast<double>(v)) * 758.0 / 100.0);
}

// Both forms are non-decreasing step functions of the sum (sqrt, the products and the truncation of a
// correctly rounded double never go down), so they agree everywhere below the limit exactly when every step
// of the integer form, the least sum t whose root reaches k, is a step of the double form too: the double
// form reaches k at t and not at t - 1. The steps are t = ceil(100^2 k^2 / 758^2).
TEST(StrengthRoot, EqualsTheDoubleFormulaForEverySumBelowTheLimit) {
    const uint64_t last = strength_root(kStrengthSumLimit - 1);
    ASSERT_EQ(last, double_root(kStrengthSumLimit - 1));
    uint64_t mismatches = 0;
    for (uint64_t k = 1; k <= last; ++k) {
        const unsigned __int128 top  = static_cast<unsigned __int128>(10000) * k * k;
        const uint64_t          step = static_cast<uint64_t>((top + 574564 - 1) / 574564);
        const bool ok = strength_root(step) >= k && strength_root(step - 1) < k && double_root(step) >= k &&
                        double_root(step - 1) < k;
        if (!ok && ++mismatches <= 5) {
            ADD_FAILURE() << "the forms part at the step to " << k << " (sum " << step << ")";
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // And plainly over the small sums every real weapon gives.
    for (uint64_t v = 0; v < (uint64_t{1} << 20); ++v) {
        ASSERT_EQ(strength_root(v), double_root(v)) << v;
    }
    EXPECT_EQ(strength_root(kStrengthSumLimit), last) << "sums past the limit count as its last value";
    EXPECT_EQ(strength_root(~uint64_t{0}), last);
}

// A cooldown of 0 rates the weapon as cooldown 1 would, instead of dividing by it.
TEST(StrengthRoot, ACooldownOfZeroNeverDivides) {
    const int  weapon                 = 7;
    const int  type                   = 0;
    const auto saved                  = std::make_unique<WeaponsDat>(weapons_dat);
    const auto hp                     = units_dat.hit_points[type];
    units_dat.hit_points[type]        = 40 << 8;
    weapons_dat.damage[weapon]        = 10;
    weapons_dat.damage_factor[weapon] = 1;
    weapons_dat.max_range[weapon]     = 96;
    weapons_dat.cooldown[weapon]      = 1;
    const uint32_t at_one             = weapon_strength(type, weapon);
    weapons_dat.cooldown[weapon]      = 0;
    EXPECT_EQ(weapon_strength(type, weapon), at_one);
    EXPECT_GT(at_one, 0u);
    units_dat.hit_points[type] = hp;
    weapons_dat                = *saved;
}

using namespace unit_scene;

constexpr int kCritter = 89;

// The region's ground threat for the player, as a captain's step chooses it.
CUnit* ground_threat(int player, int region) {
    CUnit* air    = nullptr;
    CUnit* ground = nullptr;
    region_threat_targets(player, region, &air, &ground);
    return ground;
}

class RegionStrength : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        new_game();
        west_ = region_at(100, 100);
        ASSERT_NE(west_, region_at(1500, 100));
    }
    void TearDown() override {
        free_captains();
        reset_ai_players();
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
    }

    // A new game on the walled map: the data tables come fresh, so the weapon and the wildlife type are
    // made again.
    void new_game() {
        scene_.start();
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}, {2, kSlotComputerGame}});
        player_alliances[2][3] = 1;  // player 3 is player 2's ally
        production_scene::clone_type(kSoldier, kCritter);
        unit_scene::arm_soldier_weapon();
        reset_ai_players();
        build_strength_tables();
        scene_.block_tiles(30, 0, 31, 63);
        init_captains(0);
        init_captains(1);
    }

    static CUnit* rated(int type, int x, int y, int player) {
        CUnit* u = create_unit(type, x, y, player);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->status |= kUnitCompleted;
            update_unit_strength(u);
        }
        return u;
    }

    Scene      scene_;
    uint16_t   west_ = 0;
    PlayerSlot saved_slots_[kClassicPlayerSlots];
    uint8_t    saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
};

// The enemy with the best type strength per life left is the threat; the first of equal scores stays; what
// the player may not or cannot hit, and what stands elsewhere, is passed over.
TEST_F(RegionStrength, TheMostThreateningEnemyOfARegion) {
    enum Setup {
        kPlain,
        kDamagedSecond,
        kDamagedHallucination,
        kWholeHallucination,
        kCloaked,
        kScriptCritter
    };
    struct Case {
        const char* name;
        Setup       setup;
        int         expected;  // index of the unit expected, -1 none
    } cases[] = {
        {"equal scores: the first in the list", kPlain, 0},
        {"less life left, more threat", kDamagedSecond, 1},
        {"a damaged hallucination is never chosen", kDamagedHallucination, 1},
        {"a whole hallucination counts in full", kWholeHallucination, 0},
        {"a cloaked unit the player does not detect", kCloaked, 1},
        {"wildlife is passed over by a script-following player", kScriptCritter, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_game();
        ai_player(0)->flags = 0;
        CUnit* units[3]     = {};
        units[0]            = rated(c.setup == kScriptCritter ? kCritter : kSoldier, 100, 100, 1);
        units[1]            = rated(kSoldier, 180, 100, 1);
        units[2]            = rated(kWorker, 140, 160, 1);  // weaker: strength 1 per its life
        rated(kSoldier, 130, 130, 0);                       // the player's own
        rated(kSoldier, 1500, 100, 1);                      // in another region
        ASSERT_NE(units[0], nullptr);
        switch (c.setup) {
            case kDamagedSecond:
                units[1]->hit_points = 10 << 8;
                break;
            case kDamagedHallucination:
                units[0]->status |= kUnitHallucination;
                units[0]->hit_points = 10 << 8;
                units[1]->hit_points = 30 << 8;
                break;
            case kWholeHallucination:
                units[0]->status |= kUnitHallucination;
                break;
            case kCloaked:
                units[0]->status |= kUnitCloaked;
                units[0]->visibility = ~1u;  // every player detects it but player 0
                break;
            case kScriptCritter:
                ai_player(0)->flags = kAiScriptFlag;
                break;
            case kPlain:
                break;
        }
        CUnit* threat = ground_threat(0, west_);
        EXPECT_EQ(threat, c.expected < 0 ? nullptr : units[c.expected]);
    }
}

TEST_F(RegionStrength, WildlifeAndTheWeakestEnemyStillAnswerAlone) {
    CUnit* critter = rated(kCritter, 100, 100, kNeutralPlayer);
    EXPECT_EQ(ground_threat(0, west_), critter) << "wildlife scores 1";
    ai_player(0)->flags = kAiScriptFlag;
    EXPECT_EQ(ground_threat(0, west_), nullptr);
    CUnit* worker = rated(kWorker, 160, 100, 1);
    EXPECT_EQ(ground_threat(0, west_), worker) << "any candidate beats none";
    player_alliances[0][1] = 1;
    EXPECT_EQ(ground_threat(0, west_), nullptr) << "an ally is no enemy";
}

// The sweep's enemy sums go to every computer player the unit is an enemy of, on the side of its layer; a
// captain's own sums come from its soldiers not loaded, and its needs rise to the enemy's (half again for a
// player that does not follow its scripts closely), never past the player's need cap.
TEST_F(RegionStrength, SweepSumsAndCaptainNeeds) {
    CUnit* enemy_a = rated(kSoldier, 100, 100, 1);
    CUnit* enemy_b = rated(kSoldier, 160, 100, 1);
    CUnit* ally    = rated(kSoldier, 200, 140, 3);
    ASSERT_NE(ally, nullptr);
    const uint16_t s = enemy_a->ground_strength;
    ASSERT_GT(s, 0);
    recount_enemy_strength();
    EXPECT_EQ(captain_at(0, west_)->enemy_ground, 3 * s) << "player 0 is at war with players 1 and 3";
    EXPECT_EQ(captain_at(2, west_)->enemy_ground, 2 * s) << "player 3 is player 2's ally";
    EXPECT_EQ(captain_at(0, west_)->enemy_air, 0);
    EXPECT_EQ(captain_at(1, west_)->enemy_ground, 0) << "a human player's captains are not counted";
    EXPECT_EQ(region_enemy_strength(2, west_, false), 2u * s);
    EXPECT_EQ(region_enemy_strength(2, west_, true), 2u * s);
    EXPECT_EQ(enemy_strength_near(2, west_, false), 2u * s);
    EXPECT_EQ(enemy_strength_near(2, west_, true), 0u);

    enemy_b->status |= kUnitInAir;
    recount_enemy_strength();
    EXPECT_EQ(captain_at(2, west_)->enemy_ground, s);
    EXPECT_EQ(captain_at(2, west_)->enemy_air, s);

    AiCaptain* c    = captain_at(2, west_);
    CUnit*     mine = rated(kSoldier, 140, 200, 2);
    CUnit*     away = rated(kSoldier, 1500, 200, 2);
    CUnit*     held = rated(kSoldier, 120, 220, 2);
    assign_soldier(c, mine, true);
    assign_soldier(c, away, true);
    assign_soldier(c, held, true);
    held->status |= kUnitInBuilding;
    c->need_ground = 0;
    c->need_air    = 0;
    recount_captain_strength(c);
    EXPECT_EQ(c->ground_total, 2 * s) << "the loaded soldier does not count";
    EXPECT_EQ(c->ground_here, s);
    EXPECT_EQ(c->need_ground, s + s / 2);
    EXPECT_EQ(c->need_air, s + s / 2);

    ai_player(2)->flags    = kAiScriptFlag;
    ai_player(2)->need_cap = static_cast<uint16_t>(s / 2);
    c->need_ground         = 0;
    recount_captain_strength(c);
    EXPECT_EQ(c->need_ground, s / 2) << "the cap lowers both needs";
    EXPECT_EQ(c->need_air, s / 2);
}

// A sweep's census lets a scripted player's recount skip the finder only where none of the player's units
// stands: every captain's sums and needs come out as the full recount gives them, a region with the
// player's units is never passed by, and outside a sweep nothing is.
TEST_F(RegionStrength, TheSweepsCensusSkipsOnlyRegionsWithoutThePlayersUnits) {
    ai_player(2)->flags = kAiScriptFlag;
    CUnit* here         = rated(kSoldier, 120, 300, 2);
    CUnit* loaded       = rated(kSoldier, 200, 500, 2);
    rated(kSoldier, 1500, 300, 1);
    rated(kSoldier, 1560, 340, 1);
    ASSERT_NE(here, nullptr);
    ASSERT_NE(loaded, nullptr);
    loaded->status |= kUnitInBuilding;
    recount_enemy_strength();
    const uint16_t east = region_at(1500, 300);
    ASSERT_NE(east, region_at(120, 300));
    int passed_by = 0;
    for (int32_t r = 1; r < captain_count(); ++r) {
        AiCaptain* c = captain_at(2, r);
        ASSERT_NE(c, nullptr);
        c->need_ground        = 7;
        const AiCaptain start = *c;
        recount_captain_strength(c);
        const AiCaptain full = *c;
        *c                   = start;
        open_own_unit_census();
        const bool asked = own_units_may_stand_in(2, r);
        recount_captain_strength(c);
        close_own_unit_census();
        passed_by += asked ? 0 : 1;
        EXPECT_EQ(std::memcmp(c, &full, sizeof full), 0) << "region " << r;
        if (r == region_at(120, 300) || r == region_at(200, 500)) {
            EXPECT_TRUE(asked) << "the player's units stand in region " << r;
        }
        EXPECT_TRUE(own_units_may_stand_in(2, r)) << "no census outside a sweep";
    }
    EXPECT_GT(passed_by, 0) << "the east, where only the enemy stands, is passed by";
    open_own_unit_census();
    EXPECT_FALSE(own_units_may_stand_in(2, east));
    EXPECT_TRUE(own_units_may_stand_in(1, east));
    close_own_unit_census();
}

// A soldier's proposal is its captain's threat; the search of its own is off while its army gathers in its
// region to help another.
TEST_F(RegionStrength, ASoldierProposesItsCaptainsThreat) {
    CUnit*     enemy = rated(kSoldier, 100, 100, 1);
    CUnit*     mine  = rated(kSoldier, 160, 100, 0);
    AiCaptain* c     = captain_at(0, west_);
    assign_soldier(c, mine, true);
    EXPECT_EQ(ai_ground_proposal(mine), nullptr);
    c->ground_threat = enemy;
    EXPECT_EQ(ai_ground_proposal(mine), enemy);
    EXPECT_EQ(ai_air_proposal(mine), nullptr);
    EXPECT_TRUE(ai_allows_search(mine));
    c->state = kCaptainHelp;
    EXPECT_FALSE(ai_allows_search(mine));
    CUnit* free_unit = rated(kSoldier, 200, 100, 0);
    EXPECT_EQ(ai_ground_proposal(free_unit), nullptr) << "no AI link";
}

}  // namespace
