// The real program under Xvfb with the new front end switched on and the GPU presenter on lavapipe: the
// classic main menu enters the front end's frame loop, which presents frames, writes the snapshot asked for
// and quits after it (the program then ends with 0); a key sent by xdotool reaches the front end's message
// intake, and Alt+F4 ends the program. With SDL's renderer the front end stays out and the classic main menu
// shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kEndLimitMs  = 60000;

class FrontMain : public test_support::ShownProgramTest {
protected:
    FrontMain() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const auto& [name, value] : set_) {
            ::unsetenv(name.c_str());
        }
    }
    // The copy started next sees the variable (it inherits the environment).
    void set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        set_.emplace_back(name, value);
    }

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
    std::string said() const { return test_support::read_text(output_) + front_log(); }

    test_support::ChildLeakCheckOff                  no_leak_check_;
    std::vector<std::pair<std::string, std::string>> set_;
};

TEST_F(FrontMain, TheSnapshotIsWrittenAndTheProgramQuitsAfterIt) {
    test_support::pin_lavapipe();
    const std::string snap = tmp_ / "front.png";
    set("VANTRELL_FRONT", "1");
    set("VANTRELL_FRONT_SNAP", snap);
    set("VANTRELL_FRONT_SNAP_AT", "0.2");
    set("VANTRELL_FRONT_EXIT", "1");
    start_program({});
    ASSERT_TRUE(wait_for_end(kEndLimitMs + kShowLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    const std::string log = front_log();
    EXPECT_NE(log.find("front: window "), std::string::npos) << log;
    EXPECT_NE(log.find("front: frame 0: presented, "), std::string::npos) << log;
    EXPECT_NE(log.find("front: snapshot " + snap + " at "), std::string::npos) << log;
    EXPECT_NE(log.find("; chose 2\n"), std::string::npos) << log;
    const test_support::Picture picture = test_support::load_picture(snap);
    EXPECT_GT(picture.w, 0) << "the snapshot is a picture";
}

TEST_F(FrontMain, AKeyFromTheServerReachesTheFrontEnd) {
    test_support::pin_lavapipe();
    set("VANTRELL_FRONT", "1");
    start_program({});
    ASSERT_TRUE(wait_for_log("front: frame 1: presented", kShowLimitMs)) << said();
    window_ = test_support::shell_line("DISPLAY=" + display_ +
                                       " xdotool search --onlyvisible --name '^Vantrell' | head -1");
    ASSERT_FALSE(window_.empty());
    xdotool("key --window " + window_ + " q");
    EXPECT_TRUE(wait_for_log("front: key Q", kEndLimitMs)) << said();
    EXPECT_FALSE(ended()) << "the front end runs on until it is told to end";
}

// Alt+F4 is the window's, not the front end's: it closes the window, and the program ends with 0.
TEST_F(FrontMain, AltF4ClosesTheWindowAndEndsTheProgram) {
    test_support::pin_lavapipe();
    set("VANTRELL_FRONT", "1");
    start_program({});
    ASSERT_TRUE(wait_for_log("front: frame 1: presented", kShowLimitMs)) << said();
    key("alt+F4");
    ASSERT_TRUE(wait_for_end(kEndLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    EXPECT_EQ(front_log().find("front: key key 115"), std::string::npos) << "the front end did not take it";
}

TEST_F(FrontMain, SdlsRendererKeepsTheClassicMenus) {
    set("VANTRELL_FRONT", "1");
    set("VANTRELL_FRONT_EXIT", "1");
    start_program({"--renderer", "sdl"});
    // the classic main menu's first frame: the start-up log records it
    const uint64_t give_up = plat::tick_count_ms() + kShowLimitMs;
    bool           shown   = false;
    while (!shown && !ended() && plat::tick_count_ms() < give_up) {
        shown = test_support::read_text(data_ + "vantrell_startup.log").find("the first frame shown") !=
                std::string::npos;
        if (!shown) {
            plat::sleep_ms(20);
        }
    }
    ASSERT_TRUE(shown) << said() << test_support::read_text(data_ + "vantrell_startup.log");
    EXPECT_EQ(front_log().find("front: window "), std::string::npos) << front_log();
    EXPECT_FALSE(ended());
}

}  // namespace
