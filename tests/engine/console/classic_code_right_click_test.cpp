// The classic code table's right-click rows in a game of the unit scene: the classic table of right-click
// handlers by kind holds six routines, and a call reaches the one of the unit's own kind. Whichever of the
// six rows a classic address names, the routine found there gives the order that the unit's right-click
// kind decides for the click, and leaves no second order where the kind gives none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/console/classic_code.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

constexpr uint32_t kRightClickRows[] = {0x47EF40, 0x47EF50, 0x47F010, 0x47F070, 0x47F180, 0x47F2C0};

constexpr int kNoOrder  = 23;
constexpr int kMove     = 6;
constexpr int kAttack   = 8;
constexpr int kGather   = 85;
constexpr int kNeutral  = 11;
constexpr int kNoTarget = -1;

class ClassicCodeRightClicks : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        kept_soldier_ = units_dat.right_click[kSoldier];
        kept_worker_  = units_dat.right_click[kWorker];
    }
    void TearDown() override {
        units_dat.right_click[kSoldier] = kept_soldier_;
        units_dat.right_click[kWorker]  = kept_worker_;
    }

    Scene   scene_;
    uint8_t kept_soldier_ = 0, kept_worker_ = 0;
};

TEST_F(ClassicCodeRightClicks, EveryRowGivesTheOrderOfTheUnitsOwnKind) {
    CUnit* soldier  = seen_unit(kSoldier, 300, 300);
    CUnit* worker   = seen_unit(kWorker, 340, 300);
    CUnit* enemy    = seen_unit(kSoldier, 420, 300, 1);
    CUnit* minerals = seen_unit(kMinerals, 600, 600, kNeutral);
    ASSERT_TRUE(soldier && worker && enemy && minerals);
    CUnit* const targets[] = {enemy, minerals};

    struct Case {
        const char* what;
        bool        is_worker;
        int         kind;    // the unit type's right-click kind for the case
        int         target;  // an index into targets, or kNoTarget for the ground
        int         order;
    };
    const int  idle    = units_dat.return_to_idle_order[kSoldier];
    const Case cases[] = {
        {"kind 0 ignores a click on the ground", false, 0, kNoTarget, kNoOrder},
        {"kind 0 ignores an enemy", false, 0, 0, kNoOrder},
        {"kind 6 is acknowledged but gives no order", false, 6, 0, kNoOrder},
        {"kind 1 moves to the ground", false, 1, kNoTarget, kMove},
        {"kind 1 attacks an enemy", false, 1, 0, kAttack},
        {"kind 3 attacks an enemy", false, 3, 0, kAttack},
        {"kind 3 keeps its place on the ground", false, 3, kNoTarget, idle},
        {"kind 4 gathers from a mineral field", true, 4, 1, kGather},
        {"kind 4 moves to the ground", true, 4, kNoTarget, kMove},
        {"kind 5 gathers from a mineral field", true, 5, 1, kGather},
        {"kind 5 moves to the ground", true, 5, kNoTarget, kMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* unit                            = c.is_worker ? worker : soldier;
        units_dat.right_click[unit->unit_type] = static_cast<uint8_t>(c.kind);
        CUnit* target                          = c.target == kNoTarget ? nullptr : targets[c.target];
        for (uint32_t address : kRightClickRows) {
            SCOPED_TRACE("row 0x" + [address] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%X", address);
                return std::string(hex);
            }());
            const auto handler =
                classic_routine_as<RightClickRoutine>(address, RoutineKind::kRightClickOrder);
            ASSERT_NE(handler, nullptr);
            int second = -1;
            EXPECT_EQ(handler(unit, 500, 500, target, kNoUnitType, &second), c.order);
            EXPECT_EQ(second, kNoOrder);
        }
    }
}

}  // namespace
