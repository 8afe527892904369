// Every service of a subsystem that is not built says so the one way, "<service>: not built yet (subsystem
// N)", in the start-up log and the not-built log, once a run, instead of answering as if it had an answer or
// in words of its own. Standard error stays for what the user must act on: a service asked for by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/svc/svc_missing.h"
#include "engine/svc/svc_unit_parts.h"
#include "platform/files.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_startup_log.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(MissingServices, EachReportsOnceThroughTheOneNotBuiltLineWithItsSubsystem) {
    test_support::TempFolder folder;
    // A copy of the program, since each service reports only the first time a process asks it.
    test_support::run_in_child([&] {
        set_data_folder(folder.path());
        open_startup_log(false, false, nullptr);
        ::testing::internal::CaptureStderr();
        clear_per_game_values();
        clear_per_game_values();
        svc_not_built_asked(NOT_BUILT(28), "a tool mode asked for by name");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "vantrell: a tool mode asked for by name: not built yet (subsystem 28)\n");
        const std::string logged = read_text(folder.path() + "vantrell_not_built.log");
        for (const char* line : {"clear_per_game_values: not built yet (subsystem 20)\n",
                                 "a tool mode asked for by name: not built yet (subsystem 28)\n"}) {
            EXPECT_EQ(count_of(logged, line), 1u) << line << " in:\n" << logged;
        }
    });
}

}  // namespace
