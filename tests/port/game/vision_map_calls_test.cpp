#include "port/game/port_vision_map_calls.h"

#include <gtest/gtest.h>

#include "engine/map/Gamemap.h"

namespace {

// The map defines the vision's table. An entry naming another routine of its type would still build, yet
// the extended players' sight would stop at the wrong ground (or at none) with no failure nearby, so the
// entry must be the map's routine of its name.
TEST(VisionMapCalls, EachEntryIsTheRoutineOfTheMapAbove) {
    EXPECT_EQ(vision_map_calls.get_elevation_at, &get_elevation_at);
}

}  // namespace
