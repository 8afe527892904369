#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/game/victory.h"
#include "engine/units/core/CUnitInit.h"
#include "tests/support/trigger_scene.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using namespace trigger_scene;
using namespace unit_scene;

using TriggersWithBadValues = TriggerScene;

// A map whose triggers hold values past every table in every field: each condition and each action kind
// with them, read from its "TRIG" section and run over several passes under the address sanitizer. Nothing
// may read or write outside a table, and the values that name nothing are reported.
TEST_F(TriggersWithBadValues, EveryKindRunsWithoutReadingPastATableAndReportsWhatItRefuses) {
    set_location(255, 0, 0, 10 * 32, 10 * 32);
    // The locations the actions name: the whole coordinate range, inverted, past the map, a point.
    for (int n = 1; n <= 28; n += 4) {
        set_location(n, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFF);
        set_location(n + 1, 500, 500, 100, 100);
        set_location(n + 2, 1 << 30, 1 << 30, (1 << 30) + 64, (1 << 30) + 64);
        set_location(n + 3, 64, 64, 64, 64);
    }
    create_unit(kSoldier, 3 * 32, 3 * 32, 0);
    create_unit(kHall, 6 * 32, 6 * 32, 1);
    const uint32_t players[] = {12, 27, 200, 0xFFFFu, 0x10000u | 64, 0x10000u | 300, 0xFFFFFFFFu};
    const uint16_t units[]   = {233, 255, 300, 0xFFFF};
    const uint32_t numbers[] = {0, 256, 0xFFFF, 0xFFFFFFFFu};
    std::vector<fixture::TriggerPlan> plans;
    int                               variant = 0;
    for (uint32_t player : players) {
        for (uint16_t unit : units) {
            const uint32_t number = numbers[variant % 4];
            // Each condition in a trigger of its own, so that a false one stops nothing else.
            for (uint8_t type = 1; type < kConditionKinds; ++type) {
                fixture::TriggerConditionPlan c;
                c.type       = type;
                c.player     = player;
                c.unit       = unit;
                c.comparison = static_cast<uint8_t>(variant);
                c.amount     = number;
                c.location   = 0xFFFFFFFFu;
                c.resource   = static_cast<uint8_t>(0xFF - variant);
                plans.push_back({{c}, {}, {0}, 0});
            }
            // Each action in a trigger of its own too: a wait with these values may hold its trigger for
            // good.
            for (uint8_t type = 1; type < kActionKinds; ++type) {
                fixture::TriggerActionPlan a;
                a.type     = type;
                a.player   = player;
                a.unit     = unit;
                a.modifier = static_cast<uint8_t>(variant * 37);
                a.number   = number;
                a.location = 0xFFFFFF00u | static_cast<uint32_t>(variant);
                a.time     = 0xFFFFFFFFu;
                a.text     = 0xFFFFFFFFu;
                a.wav      = 0xFFFFFFFFu;
                plans.push_back({{}, {a}, {variant % 2}, 0});
            }
            ++variant;
        }
    }
    const std::vector<uint8_t> section = fixture::write_triggers(plans);
    ASSERT_TRUE(read_triggers_section(section.data(), static_cast<uint32_t>(section.size())));
    ASSERT_EQ(count_player_triggers(0) + count_player_triggers(1), static_cast<int>(plans.size()));
    const uint32_t before = trigger_refusal_count();
    for (int pass = 0; pass < 3; ++pass) {
        run_pass();
    }
    for (int frame = 0; frame < 64; ++frame) {
        run_triggers(42);
    }
    EXPECT_GT(trigger_refusal_count(), before);
    const std::string last = last_trigger_refusal() != nullptr ? last_trigger_refusal() : "";
    EXPECT_NE(last.find("refused"), std::string::npos) << last;
}

}  // namespace
