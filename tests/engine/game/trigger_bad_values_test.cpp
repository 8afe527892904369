#include <gtest/gtest.h>

#include <string>

#include "engine/game/victory.h"
#include "engine/units/CUnitInit.h"
#include "tests/support/trigger_scene.h"

namespace {

using namespace trigger_scene;
using namespace unit_scene;

using TriggersWithBadValues = TriggerScene;

// A map's triggers whose every field holds values past every table: each condition and each action kind
// with them, run over several passes under the address sanitizer. Nothing may read or write outside a
// table, and the values that name nothing are reported.
TEST_F(TriggersWithBadValues, EveryKindRunsWithoutReadingPastATableAndReportsWhatItRefuses) {
    set_location(255, 0, 0, 10 * 32, 10 * 32);
    create_unit(kSoldier, 3 * 32, 3 * 32, 0);
    create_unit(kHall, 6 * 32, 6 * 32, 1);
    const uint32_t players[] = {12, 27, 200, 0xFFFFu, 0x10000u | 64, 0x10000u | 300, 0xFFFFFFFFu};
    const uint16_t units[]   = {233, 255, 300, 0xFFFF};
    const uint32_t numbers[] = {0, 256, 0xFFFF, 0xFFFFFFFFu};
    const uint32_t before    = trigger_refusal_count();
    int            variant   = 0;
    for (uint32_t player : players) {
        for (uint16_t unit : units) {
            const uint32_t number = numbers[variant % 4];
            // Conditions 1..23, each in a trigger of its own so that a false one stops nothing else.
            for (uint8_t type = 1; type < kConditionKinds; ++type) {
                add({condition(type, player, unit, static_cast<uint8_t>(variant), number, 0xFFFFFFFFu,
                               static_cast<uint8_t>(0xFF - variant))},
                    {});
            }
            // Actions 1..59 in sequence; waits with these values may hold a trigger for good, so each action
            // is a trigger of its own.
            for (uint8_t type = 1; type < kActionKinds; ++type) {
                TriggerAction a = action(type, player, unit, static_cast<uint8_t>(variant * 37), number,
                                         0xFFFFFF00u | static_cast<uint32_t>(variant), 0xFFFFFFFFu);
                a.text          = 0xFFFFFFFFu;
                a.wav           = 0xFFFFFFFFu;
                add({}, {a}, variant % 2);
            }
            ++variant;
        }
    }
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
