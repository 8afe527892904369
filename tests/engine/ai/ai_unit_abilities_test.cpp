// The computer players' unit abilities and orders 159 and 162: a commander charges to an attacked unit, the
// tower types hold, a detector without an army waits where its player defends and serves an attacking army
// once it may be lent, and an attacked neutral turns its whole side against the attacker.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/ai_seats.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

class AiUnitAbilities : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        for (int t = 0; t < kClassicUnitTypes; ++t) {
            units_dat.ai_idle_order[t] = 23;
        }
        for (int t : {71, 124, 2}) {
            production_scene::clone_type(kSoldier, t);
        }
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}, {2, kSlotNeutral}});
        reset_ai_players();
        init_guards();
        init_captains(0);
        init_captains(1);
    }
    void TearDown() override {
        // The turned side's units took guard posts; none may outlive the scene's units.
        init_guards();
        free_captains();
        reset_ai_players();
    }
    static CUnit* unit_at(int type, int x, int y, int player) {
        CUnit* u = seen_unit(type, x, y, player);
        return u;
    }

    test_support::SeatTables seats_;
    Scene                    scene_;
};

// A commander charges to the first unit of its owner within 640 pixels that has an attacker to answer; a
// unit farther away, or one not attacked, leaves it to its link's step. Tower types hold and go on.
TEST_F(AiUnitAbilities, ACommanderChargesToAnAttackedUnitAndTowersHold) {
    CUnit* commander = unit_at(71, 1000, 1000, 0);
    CUnit* far       = unit_at(kSoldier, 1000 + 700, 1000, 0);
    CUnit* near      = unit_at(kSoldier, 1000 + 300, 1000 + 100, 0);
    CUnit* enemy     = unit_at(kSoldier, 1500, 1500, 1);
    ASSERT_NE(commander, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(enemy, nullptr);
    far->auto_target = enemy;
    EXPECT_EQ(ai_special_ability(commander), 0) << "the attacked unit is beyond the box";
    near->auto_target = enemy;
    EXPECT_EQ(ai_special_ability(commander), 1);
    EXPECT_EQ(commander->order_id, 14);
    EXPECT_EQ(commander->order_target_x, near->position_x);
    EXPECT_EQ(commander->order_target_y, near->position_y);

    CUnit* tower = unit_at(124, 600, 600, 0);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(ai_special_ability(tower), 0) << "holding runs beside the link's step";
    EXPECT_EQ(tower->order_id, 18);
    EXPECT_EQ(ai_special_ability(unit_at(kSoldier, 400, 400, 0)), 0) << "a type without an ability";
}

// A cloaked unit drops its cloak (secondary order 109 becomes 110) only with nothing to fear: its target
// cannot hit back, nobody attacked it, no armed enemy stands in the box of +-256 around it and it is not in
// the designator's orders 123..129. Each case is a fresh cloaker with its own neighbours, far from the
// other cases' units.
TEST_F(AiUnitAbilities, ACloakedUnitUncloaksOnlyWithNothingToFear) {
    constexpr int kCloaker = 10;
    scene_.start(1700, 1, 256);  // room for every case apart
    production_scene::clone_type(kSoldier, kCloaker);
    units_dat.flags[kCloaker] |= kTypeCloakable;
    units_dat.ground_weapon[kWorker] = kNoWeapon;
    units_dat.air_weapon[kWorker]    = kNoWeapon;
    enum Near {
        kNobody,
        kArmedNear,
        kArmedOutside,
        kUnarmedNear,
        kTargetArmedFar,
        kTargetUnarmed,
        kAttacked
    };
    struct Case {
        const char* what;
        int         type;
        int         secondary;
        int         order;
        Near        near;
        int         after;
    } cases[] = {
        {"nothing around", kCloaker, 109, 23, kNobody, 110},
        {"an armed enemy in the box", kCloaker, 109, 23, kArmedNear, 109},
        {"an armed enemy just outside the box", kCloaker, 109, 23, kArmedOutside, 110},
        {"an unarmed enemy in the box", kCloaker, 109, 23, kUnarmedNear, 110},
        {"a far target that hits back", kCloaker, 109, 23, kTargetArmedFar, 109},
        {"a target that cannot hit back", kCloaker, 109, 23, kTargetUnarmed, 110},
        {"an attacker to answer", kCloaker, 109, 23, kAttacked, 109},
        {"guiding a missile", kCloaker, 109, 125, kNobody, 109},
        {"order 122 is no designator's", kCloaker, 109, 122, kNobody, 110},
        {"a type that cannot cloak", kSoldier, 109, 23, kNobody, 109},
        {"not cloaked", kCloaker, 0, 23, kNobody, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int x = 500 + 1200 * (n % 5);
        const int y = 500 + 1200 * (n / 5);
        ++n;
        CUnit* u = unit_at(c.type, x, y, 0);
        ASSERT_NE(u, nullptr);
        CUnit* other = nullptr;
        switch (c.near) {
            case kNobody:
                break;
            case kArmedNear:
                other = unit_at(kSoldier, x + 240, y - 240, 1);
                break;
            case kArmedOutside:
                other = unit_at(kSoldier, x + 300, y, 1);
                break;
            case kUnarmedNear:
                other = unit_at(kWorker, x + 100, y, 1);
                break;
            case kTargetArmedFar:
            case kTargetUnarmed:
                other = unit_at(c.near == kTargetArmedFar ? kSoldier : kWorker, x + 600, y, 1);
                break;
            case kAttacked:
                other          = unit_at(kSoldier, x + 600, y, 1);
                u->auto_target = other;
                break;
        }
        set_unit_order(u, c.order);
        u->order_target_unit  = c.near == kTargetArmedFar || c.near == kTargetUnarmed ? other : nullptr;
        u->secondary_order_id = static_cast<uint16_t>(c.secondary);
        ai_special_ability(u);
        EXPECT_EQ(u->secondary_order_id, c.after);
    }
}

// The transports 11 and 69 first run to the nearest defended region where their player has a building;
// with none they unload their cargo (order 111) or leave the step to their link.
TEST_F(AiUnitAbilities, TransportsFleeToSafetyBeforeUnloading) {
    for (int type : {11, 69}) {
        SCOPED_TRACE(type);
        production_scene::clone_type(kSoldier, type);
        CUnit* u = unit_at(type, 300, 300, 0);
        ASSERT_NE(u, nullptr);
        u->status |= kUnitCompleted;
        assign_soldier(captain_of_unit(u), u, true);
        set_unit_order(u, 23);
        EXPECT_EQ(ai_special_ability(u), 0) << "nowhere safe and no cargo";
        EXPECT_EQ(u->order_id, 23);

        const uint16_t safe = region_at(1600, 1600);
        ASSERT_NE(safe, unit_region(u));
        captain_at(0, safe)->state = kCaptainDefend;
        ASSERT_NE(unit_at(kHall, 1600, 1600, 0), nullptr);
        EXPECT_EQ(ai_special_ability(u), 1);
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(safe, &x, &y);
        EXPECT_EQ(u->order_id, 6);
        EXPECT_EQ(u->order_target_x, x);
        EXPECT_EQ(u->order_target_y, y);
        EXPECT_EQ(soldier_of(u)->captain->region, safe);
        captain_at(0, safe)->state = kCaptainIdle;
    }
}

// A computer's healer (type 34) in its idle step: while its army is idle it keeps to the nearest defended
// region where its player has a building (order 177 there); with its army at work it follows it healing
// (order 175).
TEST_F(AiUnitAbilities, AHealerKeepsSafeWhileItsArmyIsIdle) {
    production_scene::clone_type(kSoldier, 34);
    CUnit* healer = unit_at(34, 300, 300, 0);
    ASSERT_NE(healer, nullptr);
    healer->status |= kUnitCompleted;
    AiCaptain* army = captain_of_unit(healer);
    assign_soldier(army, healer, true);
    const uint16_t safe        = region_at(1600, 1600);
    captain_at(0, safe)->state = kCaptainWatch;
    ASSERT_NE(unit_at(kHall, 1600, 1600, 0), nullptr);

    set_unit_order(healer, 23);
    healer->order_timer = 0;
    order_ai_idle(healer);
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(safe, &x, &y);
    EXPECT_EQ(healer->order_id, 177);
    EXPECT_EQ(healer->order_target_x, x);
    EXPECT_EQ(healer->order_target_y, y);

    set_captain_state(soldier_of(healer)->captain, kCaptainAttack);
    healer->order_timer = 0;
    order_ai_idle(healer);
    EXPECT_EQ(healer->order_id, 175);
}

// The detector order steps every 15 frames: without an army to serve it waits at a spot its player defends;
// once the player lends detectors and an army attacks, it becomes that army's detector.
TEST_F(AiUnitAbilities, ADetectorWaitsUntilAnAttackingArmyTakesIt) {
    CUnit* detector = unit_at(kSoldier, 300, 300, 0);
    ASSERT_NE(detector, nullptr);
    order_unit(detector, 159);
    detector->order_state = 0;
    detector->order_timer = 0;
    order_ai_detector(detector);
    EXPECT_EQ(detector->order_state, 2) << "no army to serve";
    EXPECT_EQ(detector->order_timer, 15);
    order_ai_detector(detector);
    EXPECT_EQ(detector->order_state, 2) << "the timer runs";

    CUnit* soldier = unit_at(kSoldier, 1500, 1500, 0);
    ASSERT_NE(soldier, nullptr);
    AiCaptain* army = captain_of_unit(soldier);
    assign_soldier(army, soldier, true);
    set_captain_state(army, kCaptainAttack);
    detector->order_timer = 0;
    order_ai_detector(detector);
    EXPECT_EQ(detector->order_state, 2) << "the player lends no detectors yet";
    ai_player(0)->flags |= kAiLendDetector;
    detector->order_timer = 0;
    order_ai_detector(detector);
    EXPECT_EQ(detector->order_state, 1);
    EXPECT_EQ(army->detector, detector);

    set_captain_state(army, kCaptainIdle);
    detector->order_timer = 0;
    order_ai_detector(detector);
    EXPECT_EQ(detector->order_state, 0) << "the army went home: the detector is free again";
    EXPECT_EQ(army->detector, nullptr);
}

// An attacked neutral becomes a computer player at war with the attacker's owner both ways; the unit
// attacks, its side takes its posts, and the remembered attacker is forgotten. A hidden attacker changes
// nothing but the memory.
TEST_F(AiUnitAbilities, AnAttackedNeutralTurnsItsSideAgainstTheAttacker) {
    units_dat.attack_unit_order[kSoldier]    = 10;
    units_dat.return_to_idle_order[kSoldier] = 3;
    player_alliances[2][1] = player_alliances[1][2] = 1;
    CUnit* neutral                                  = unit_at(kSoldier, 600, 600, 2);
    CUnit* other                                    = unit_at(kSoldier, 900, 900, 2);
    CUnit* attacker                                 = unit_at(kSoldier, 650, 600, 1);
    ASSERT_NE(neutral, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(attacker, nullptr);

    attacker->sprite->flags |= kSpriteHidden;
    neutral->auto_target = attacker;
    order_turn_hostile(neutral);
    EXPECT_EQ(player_slots[2].type, kSlotNeutral) << "a hidden attacker turns nobody";
    EXPECT_EQ(neutral->auto_target, nullptr);

    attacker->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
    neutral->auto_target = attacker;
    order_turn_hostile(neutral);
    EXPECT_EQ(player_slots[2].type, kSlotComputerGame);
    EXPECT_EQ(player_alliances[2][1], 0);
    EXPECT_EQ(player_alliances[1][2], 0);
    EXPECT_EQ(neutral->order_id, 10);
    EXPECT_EQ(neutral->order_target_unit, attacker);
    EXPECT_EQ(other->order_id, 3) << "the rest of the side takes its return-to-idle order";
    EXPECT_EQ(neutral->auto_target, nullptr);
}

}  // namespace
