// The real program under Xvfb on lavapipe, the set-up page of an eight-start map: Team Match chosen from the
// game type list makes two teams from the map's starts and logs each quick layout with its score, the quick
// layout list shows them (a capture kept), a layout chosen sets the teams, the slot list folds into colour
// chips and unfolds again, and Start plays the game with those teams. Every click is placed from the page's
// places in the kit's units at the window's scale, and each step waits for what the program shows or logs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

using test_support::Picture;

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 60000;
constexpr int      kStepSeconds = 60;

// Places on the set-up page in the kit's units (1920 across): the game type's drop-down and its third
// entry (Team Match), the strip's quick layout drop-down and its third layout, the list's fold toggle.
struct Place {
    float x, y;
};
constexpr Place kGameType   = {1213, 198};
constexpr Place kTeamMatch  = {1183, 294};
constexpr Place kQuick      = {250, 160};
constexpr Place kThirdQuick = {247, 256};
constexpr Place kFold       = {49, 222};

class SkirmishTeamsShown : public test_support::ShownProgramTest {
protected:
    SkirmishTeamsShown() : ShownProgramTest("1920x1080x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name : {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_FRONT_MAP"}) {
            ::unsetenv(name);
        }
    }
    bool logged(const std::string& text, size_t count = 1) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, kStepLimitMs);
    }
    // A click at a place (the kit's units at the window's scale: the smaller of height / 1080 and width /
    // 1920), made again while the box (left, top, right, bottom in the same units) has not changed from
    // `before` within a few seconds: a click can come before the screen takes it. The capture that shows the
    // change is kept under `keep` and becomes last_.
    bool click_until_changed(const Place& place, const Picture& before, const Place& from, const Place& to,
                             const std::string& keep) {
        const float scale   = std::min(static_cast<float>(h_) / 1080, static_cast<float>(w_) / 1920);
        const int   x       = static_cast<int>(place.x * scale);
        const int   y       = static_cast<int>(place.y * scale);
        const auto  changed = [&](const Picture& now) {
            if (now.w != before.w || now.h != before.h) {
                return false;
            }
            size_t    differ = 0;
            const int right  = std::min(now.w, static_cast<int>(to.x * scale));
            const int bottom = std::min(now.h, static_cast<int>(to.y * scale));
            for (int py = static_cast<int>(from.y * scale); py < bottom; ++py) {
                for (int px = static_cast<int>(from.x * scale); px < right; ++px) {
                    differ += now.colour_at(px, py) != before.colour_at(px, py) ? 1 : 0;
                }
            }
            return differ > 200;
        };
        for (int attempt = 0; attempt < 3 && !ended(); ++attempt) {
            // The pointer rests first: a press counts for the element a drawn frame put under the pointer.
            xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
            plat::sleep_ms(600);  // the pointer's place is taken on a frame the program draws after the move
            xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                    std::to_string(x) + " " + std::to_string(y) + " click 1");
            plat::sleep_ms(600);  // the click is taken on a frame drawn before the pointer leaves
            rest();
            const bool shown = wait_until(
                [&] {
                    Picture now = capture(test_support::test_output_path(keep));
                    if (!changed(now)) {
                        return false;
                    }
                    last_ = std::move(now);
                    return true;
                },
                15000);
            if (shown) {
                return true;
            }
        }
        ADD_FAILURE() << "no change after clicks at " << x << ", " << y << " (kept " << keep << ")\n"
                      << said();
        return false;
    }
    // The pointer left where it lights nothing and shows no tooltip, so that captures differ only by what a
    // click changed.
    void rest() {
        xdotool("mousemove --window " + window_ + " " + std::to_string(w_ - 5) + " " +
                std::to_string(h_ - 5));
    }
    // A capture taken a moment after the step before it, kept under `keep`: the window shows the last frame
    // drawn a little later (the page's own motion never lets a capture hold still).
    Picture settled(const std::string& name, const std::string& keep) {
        if (!window_.empty()) {
            rest();
        }
        const uint64_t after = plat::tick_count_ms() + 1500;
        EXPECT_TRUE(wait_for_capture(
            name, test_support::test_output_path(keep), kStepSeconds,
            [&](const Picture& p) { return p.w > 0 && plat::tick_count_ms() >= after; },
            std::chrono::milliseconds(0), [this] { return said(); }));
        return last_;
    }

    int                             w_ = 0, h_ = 0;
    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(SkirmishTeamsShown, TeamMatchTakesALayoutOfTheStartsFoldsTheListAndPlaysTheTeams) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Reed Marches.kxm", 1);
    start_program({});
    ASSERT_TRUE(
        wait_until([&] { return count_of(front_log(), "(8)Reed Marches.kxm: 1 you ") > 0; }, kShowLimitMs))
        << said();
    ASSERT_TRUE(window_size(&w_, &h_)) << front_log();
    Picture page = settled("the set-up page", "skirmish-teams-page.png");
    ASSERT_GT(page.w, 0);
    w_ = page.w;
    h_ = page.h;

    // 1. Team Match from the game type list: the layouts of the eight starts, each with its score
    ASSERT_TRUE(click_until_changed(kGameType, page, {1150, 215}, {1400, 330}, "skirmish-teams-types.png"));
    const Picture listed = last_;
    ASSERT_TRUE(click_until_changed(kTeamMatch, listed, {20, 100}, {780, 450}, "skirmish-teams-match.png"));
    ASSERT_TRUE(logged("skirmish: Team Match: ")) << front_log();
    const std::string log = front_log();
    EXPECT_NE(log.find("skirmish: layout Free for all, "), std::string::npos) << log;
    EXPECT_NE(log.find("skirmish: layout North vs South, "), std::string::npos) << log;
    EXPECT_NE(log.find(", score 0."), std::string::npos) << log;
    EXPECT_NE(log.find("4 computer Purple race 6 team 0 handicap 100, 5 computer Orange race 6 team 1"),
              std::string::npos)
        << "the first layout of two teams: four and four";

    // 2. the quick layouts listed (the capture kept), and the third chosen
    page = settled("the teams", "skirmish-teams-match.png");
    ASSERT_TRUE(
        click_until_changed(kQuick, page, {140, 175}, {450, 290}, "skirmish-teams-quick-layouts.png"));
    const Picture layouts = last_;
    ASSERT_TRUE(
        click_until_changed(kThirdQuick, layouts, {140, 175}, {450, 290}, "skirmish-teams-layout.png"));
    ASSERT_TRUE(logged("skirmish: a quick layout: ")) << front_log();
    const std::string chosen = front_log().substr(front_log().rfind("skirmish: a quick layout: "));
    EXPECT_NE(chosen.find("3 computer Teal race 6 team 1 handicap 100"), std::string::npos)
        << "West vs East puts the north-east start in the east";

    // 3. folded into chips, and unfolded again
    page = settled("the layout chosen", "skirmish-teams-layout.png");
    ASSERT_TRUE(click_until_changed(kFold, page, {20, 240}, {780, 450}, "skirmish-teams-folded.png"));
    const Picture folded = last_;
    ASSERT_TRUE(click_until_changed(kFold, folded, {20, 240}, {780, 450}, "skirmish-teams-unfolded.png"));

    // 4. Start plays the teams the layout made, each player from their team's part of the map
    const std::string started = ", 2 teams, starts by slot, colours by team";
    const size_t      played  = count_of(front_log(), started);
    for (int i = 0; i < 3 && !wait_until([&] { return count_of(front_log(), started) > played; }, 5000);
         ++i) {
        key("g");
    }
    EXPECT_TRUE(logged(started, played + 1)) << front_log();
    EXPECT_NE(front_log().find("(8)Reed Marches.kxm, Team Match, "), std::string::npos) << front_log();
}

}  // namespace
