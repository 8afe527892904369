// The real program under Xvfb, shown, given an option this build does not have: besides standard error it
// shows the front end's message box in a window of its own, drawn by the GPU presenter on lavapipe, and stays
// until the box's hotkey answers it; then it ends with the refusal's code.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr int      kNotBuilt     = 3;
constexpr uint64_t kShowLimitMs  = 90000;
constexpr uint64_t kCloseLimitMs = 30000;

class NoticeBox : public test_support::ShownProgramTest {
protected:
    NoticeBox() : ShownProgramTest("1024x768x24") {}

    // wait_for_log: true once the front log holds the text, false when the program ended or the limit passed.
    bool wait_for_log(const std::string& text, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        while (plat::tick_count_ms() < give_up) {
            if (front_log().find(text) != std::string::npos) {
                return true;
            }
            if (ended()) {
                return front_log().find(text) != std::string::npos;
            }
            plat::sleep_ms(20);
        }
        return false;
    }
};

// The share of bright pixels (any channel above 150) in a rectangle of the picture, in thousandths.
int bright_thousandths(const test_support::Picture& p, int x0, int y0, int x1, int y1) {
    int bright = 0, all = 0;
    for (int y = y0; y < y1 && y < p.h; ++y) {
        for (int x = x0; x < x1 && x < p.w; ++x) {
            const uint8_t* c = p.at(x, y);
            bright += c[0] > 150 || c[1] > 150 || c[2] > 150;
            ++all;
        }
    }
    return all == 0 ? 0 : bright * 1000 / all;
}

TEST_F(NoticeBox, ARefusedOptionShowsTheBoxUntilItsKeyAnswers) {
    test_support::ChildLeakCheckOff no_leak_check;  // the X server's and the driver's blocks stay
    test_support::pin_lavapipe();                   // the child inherits the pinned driver
    start_program({"--canvas", "jungle"});
    ASSERT_TRUE(wait_for_log("front: frame 1: presented", kShowLimitMs))
        << "the box was not drawn; ended: " << (pid_ <= 0) << " code " << exit_code_ << "\n"
        << test_support::read_text(output_) << front_log();
    EXPECT_NE(front_log().find("front: notice: Not in this build"), std::string::npos);

    const test_support::Picture shown = capture(test_support::test_output_path("notice_box.png"));
    ASSERT_GT(shown.w, 0) << "no capture of the window";
    // The box's title and text sit in the middle; the scrim keeps the corners dark.
    EXPECT_GT(bright_thousandths(shown, shown.w / 4, shown.h / 4, shown.w * 3 / 4, shown.h * 3 / 4), 2);
    EXPECT_EQ(bright_thousandths(shown, 0, 0, shown.w / 5, shown.h / 5), 0);
    EXPECT_FALSE(ended()) << "the box waits for its answer";

    xdotool("key --window " + window_ + " o");
    ASSERT_TRUE(wait_for_end(kCloseLimitMs)) << front_log();
    EXPECT_EQ(exit_code_, kNotBuilt) << test_support::read_text(output_);
    const std::string log = front_log();
    EXPECT_NE(log.find("front: key O"), std::string::npos) << log;
    EXPECT_NE(log.find("front: notice closed (OK)"), std::string::npos) << log;
    EXPECT_NE(test_support::read_text(output_).find("vantrell: --canvas waits for "), std::string::npos)
        << "standard error still says it";
}

TEST_F(NoticeBox, AToolsRefusedOptionAnswersOnStandardErrorAlone) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::pin_lavapipe();
    start_program({"--crash-report", "folder"});
    ASSERT_TRUE(wait_for_end(kCloseLimitMs)) << "a tool's refusal waits for nobody";
    EXPECT_EQ(exit_code_, kNotBuilt);
    EXPECT_NE(test_support::read_text(output_).find("vantrell: --crash-report waits for "),
              std::string::npos);
    EXPECT_EQ(front_log().find("front: notice"), std::string::npos) << "no box opens for a terminal's tool";
}

}  // namespace
