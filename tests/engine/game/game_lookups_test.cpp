/*
 * Checks that report_bad_frame writes one line to stderr per image, and nothing while the checks
 * are off. Image 14 is new in the second half, so its silence comes from the switch and not from
 * the once-per-image rule that image 12 showed before.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/game/game_lookups.h"

namespace {

TEST(BadFrames, EachImageIsReportedOnceAndOnlyWhileChecksAreOn) {
    set_bad_frame_checks(true);
    testing::internal::CaptureStderr();
    report_bad_frame(12, 9, 4);
    report_bad_frame(12, 10, 4);
    report_bad_frame(13, 4, 4);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(": image 12 on frame 9 of a group of 4, not drawn\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("image 12 on frame 10"), std::string::npos) << "once per image";
    EXPECT_NE(said.find(": image 13 on frame 4 of a group of 4, not drawn\n"), std::string::npos) << said;
    EXPECT_EQ(said.rfind("frame ", 0), 0u) << "the line starts with the game frame";

    set_bad_frame_checks(false);
    testing::internal::CaptureStderr();
    report_bad_frame(14, 9, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
