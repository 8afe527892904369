// The real program under Xvfb with the new front end on: the backdrop's planet shows behind the (still
// empty) home screen and the front log names its world; F10 then P open PATCH NOTES over it, Escape closes
// it again; the dismissals stored in the settings count at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class FrontBackdropShown : public test_support::ShownProgramTest {
protected:
    FrontBackdropShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
        ::unsetenv("VANTRELL_FRONT_WORLD");
    }
    bool wait_for(const std::string& text, uint64_t limit_ms) {
        return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

// The share of the capture, in thousandths, brighter than a dark grey.
int lit_share(const test_support::Picture& p) {
    size_t lit = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        lit += std::max({p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]}) > 40 ? 1 : 0;
    }
    return p.w > 0 && p.h > 0 ? static_cast<int>(lit * 1000 / (size_t(p.w) * p.h)) : 0;
}

TEST_F(FrontBackdropShown, ThePlanetShowsAndPatchNotesOpensByKeysAndCloses) {
    test_support::pin_lavapipe();
    // the second notification was dismissed in an earlier run
    const std::string settings = R"({"vantrell": {"notesDismissed": "v0.7.2-beta"}})";
    ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_WORLD", "brevant", 1);
    start_program({});

    ASSERT_TRUE(wait_for("front: frame 1: presented", kShowLimitMs)) << said();
    EXPECT_NE(front_log().find("front: world brevant (Brevant), "), std::string::npos) << front_log();
    EXPECT_NE(front_log().find("front: menu shut, notifications open, 2 notes, "), std::string::npos)
        << front_log();
    // the planet, lit, behind the empty home screen once its reveal is over
    ASSERT_TRUE(wait_for_capture(
        "the planet behind home", tmp_ / "front_backdrop_planet.png", 60,
        [](const test_support::Picture& p) { return lit_share(p) > 30; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    const test_support::Picture planet = last_;

    key("F10");
    ASSERT_TRUE(wait_for("front: menu open, ", kStepLimitMs)) << said();
    key("p");
    ASSERT_TRUE(wait_for("front: notes: PATCH NOTES on v0.7.3-beta", kStepLimitMs)) << said();
    // the dialog's scrim and card over the planet
    ASSERT_TRUE(wait_for_capture(
        "PATCH NOTES", tmp_ / "front_backdrop_notes.png", 60,
        [&planet](const test_support::Picture& p) {
            return test_support::changed_thousandths(planet, p) > 300;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("Escape");
    ASSERT_TRUE(wait_for("front: notes: PATCH NOTES closed", kStepLimitMs)) << said();
    EXPECT_FALSE(ended()) << "Escape closed the dialog, not the program";
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
}

}  // namespace
