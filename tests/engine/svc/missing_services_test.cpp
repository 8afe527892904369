// A service of a subsystem that is not built says so the one way, "<service>: not built yet (subsystem N)",
// once, on standard error, instead of answering as if it had an answer or in words of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/svc/svc_console.h"
#include "engine/svc/svc_dialogs.h"
#include "tests/support/child_process.h"

namespace {

TEST(MissingServices, EachReportsOnceThroughTheOneNotBuiltLineWithItsSubsystem) {
    // A copy of the program, since each service reports only the first time a process asks it.
    test_support::run_in_child([] {
        ::testing::internal::CaptureStderr();
        char buffer[16];
        EXPECT_STREQ(filter_profanity("plain", buffer, sizeof buffer), "plain");
        EXPECT_TRUE(subtitles_enabled());
        const std::string first = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(first,
                  "filter_profanity (chat lines are shown unmasked): not built yet (subsystem 21)\n"
                  "the subtitles option (read as on): not built yet (subsystem 22)\n");
        ::testing::internal::CaptureStderr();
        filter_profanity("again", buffer, sizeof buffer);
        subtitles_enabled();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    });
}

}  // namespace
