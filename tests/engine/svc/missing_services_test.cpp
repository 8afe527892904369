// Every service of a subsystem that is not built says so the one way, "<service>: not built yet", on
// standard error and in the start-up log, instead of answering as if it had an answer or in words of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/svc/svc_console.h"
#include "engine/svc/svc_game.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_units.h"
#include "tests/support/child_process.h"

namespace {

TEST(MissingServices, EachReportsThroughTheOneNotBuiltLine) {
    // A copy of the program, since each service reports only the first time a process asks it.
    test_support::run_in_child([] {
        set_map_terrain(nullptr);
        set_unit_pathing_services(nullptr);
        ::testing::internal::CaptureStderr();
        init_game_data_loader();
        EXPECT_EQ(current_map_terrain(), nullptr);
        EXPECT_EQ(unit_pathing().unit_type(nullptr), -1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        for (const char* service :
             {"init_game_data_loader", "the map loader (no map has published its terrain)",
              "units for the pathfinder"}) {
            EXPECT_NE(said.find(std::string(service) + ": not built yet\n"), std::string::npos)
                << service << " in:\n"
                << said;
        }
    });
}

}  // namespace
