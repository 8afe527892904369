// Every service of a subsystem that is not built says so the one way, "<service>: not built yet", in the
// start-up log and the not-built log, once a run, instead of answering as if it had an answer or in words of
// its own. Standard error stays for what the user must act on: a service asked for by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/svc/svc_console.h"
#include "engine/svc/svc_game.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_missing.h"
#include "engine/svc/svc_units.h"
#include "platform/files.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_startup_log.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(MissingServices, EachReportsThroughTheOneNotBuiltLine) {
    test_support::TempFolder folder;
    // A copy of the program, since each service reports only the first time a process asks it.
    test_support::run_in_child([&] {
        set_data_folder_for_test(folder.path());
        open_startup_log(false, false, nullptr);
        set_map_terrain(nullptr);
        set_unit_pathing_services(nullptr);
        ::testing::internal::CaptureStderr();
        request_vision_frame();
        init_game_data_loader();
        init_game_data_loader();
        EXPECT_EQ(current_map_terrain(), nullptr);
        EXPECT_EQ(unit_pathing().unit_type(nullptr), -1);
        svc_not_built_asked("a tool mode asked for by name");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "vantrell: a tool mode asked for by name: not built yet\n");
        const std::string logged = read_text(folder.path() + "vantrell_not_built.log");
        for (const char* service : {"request_vision_frame", "init_game_data_loader",
                                    "the map loader (no map has published its terrain)",
                                    "units for the pathfinder", "a tool mode asked for by name"}) {
            EXPECT_EQ(count_of(logged, std::string(service) + ": not built yet\n"), 1u) << service << " in:\n"
                                                                                        << logged;
        }
    });
}

}  // namespace
