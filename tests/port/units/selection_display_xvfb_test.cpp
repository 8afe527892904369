// The real program binary under a virtual X server on the demo map, once with the fixture's HUD design that
// switches the health bars off ("quiet-bars", its hud.json's "selection") and once with a mod that has no
// hud.json at all (the readout mod): a box dragged over the player's workers selects them. Then the pixels
// about them are looked at: the circles' green shows in both games, the bars' full-health greens (the demo
// install's bar colours) only where the HUD keeps the bars, and neither before the box. The captures stay in
// the build's test-output folder.
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build is slow to draw each screen.
constexpr int         kStepSeconds = 240;
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";

struct Point {
    int x, y;
};
// A box about the row of the player's workers below the town hall at the demo map's start with seed 4,
// and a rest for the pointer clear of the console and the units.
constexpr Point kBoxFrom{396, 232};
constexpr Point kBoxTo{484, 262};
constexpr Point kRest{220, 60};
// Where the workers' circles and bars are drawn.
constexpr std::array<int, 4> kAboutWorkers = {384, 220, 496, 280};

// How many pixels about the workers differ between the two captures.
int changed_about_workers(const test_support::Picture& a, const test_support::Picture& b) {
    if (a.w != b.w || a.h != b.h || a.w < kAboutWorkers[2] || a.h < kAboutWorkers[3]) {
        return 1 << 20;
    }
    int n = 0;
    for (int y = kAboutWorkers[1]; y < kAboutWorkers[3]; ++y) {
        for (int x = kAboutWorkers[0]; x < kAboutWorkers[2]; ++x) {
            n += a.colour_at(x, y) != b.colour_at(x, y) ? 1 : 0;
        }
    }
    return n;
}

// The demo palette's colours of the marks: the selection circle of the local player's units, and the two
// lighter shades of a full health bar.
constexpr uint32_t kCircleGreen = 0x01FE00;
constexpr uint32_t kFullBars[]  = {0x8CF064, 0x78D048};

struct Marks {
    int circle = 0;  // pixels about the workers in the circle's colour
    int bars   = 0;  // in a full bar's colours
    int green  = 0;  // in the marks' bright green, which the walks count as circles
};
Marks marks_about_workers(const test_support::Picture& p) {
    Marks m;
    if (p.w < kAboutWorkers[2] || p.h < kAboutWorkers[3]) {
        return m;
    }
    for (int y = kAboutWorkers[1]; y < kAboutWorkers[3]; ++y) {
        for (int x = kAboutWorkers[0]; x < kAboutWorkers[2]; ++x) {
            const uint32_t c = p.colour_at(x, y);
            m.circle += c == kCircleGreen ? 1 : 0;
            m.bars += c == kFullBars[0] || c == kFullBars[1] ? 1 : 0;
            m.green += fixture::demo_mark_green(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF) ? 1 : 0;
        }
    }
    return m;
}

class SelectionDisplayShown : public test_support::ShownProgramTest {
protected:
    SelectionDisplayShown() : ShownProgramTest(kDisplay) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + mods() + " > /dev/null").c_str()),
            0);
        ASSERT_EQ(
            std::system(
                (std::string(VANTRELL_FIXTURE_TOOL) + " hud-designs " + mods() + " > /dev/null").c_str()),
            0);
    }
    std::string mods() const { return data_ + "mods"; }

    bool wait_until(const std::string& keep, const std::function<bool(const test_support::Picture&)>& fits,
                    int seconds) {
        const auto give_up = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < give_up && !ended()) {
            test_support::Picture now = capture(test_support::test_output_path(keep));
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        return false;
    }
    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // The program with the given mod, the workers selected: the marks about them before and after the box
    // (circle -1 when a step failed).
    std::pair<Marks, Marks> marks_of_selection(const std::string& mod, const std::string& name) {
        start_program({"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", mod});
        const std::string first = "selection-display-" + name + "-game.png";
        if (!wait_until(
                first, [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; },
                kStepSeconds)) {
            ADD_FAILURE() << "no game shown\n"
                          << read_text(output_) << read_text(data_ + "vantrell_startup.log");
            return {{-1, 0}, {}};
        }
        xdotool(move_to(kRest));
        // The row of workers as the game starts, still: two captures in a row alike about it.
        test_support::Picture seen  = last_;
        const auto            still = [&](const test_support::Picture& p) {
            const bool alike = changed_about_workers(seen, p) == 0;
            seen             = p;
            return alike;
        };
        if (!wait_until("selection-display-" + name + "-before.png", still, kStepSeconds)) {
            ADD_FAILURE() << "the game never held still";
            return {{-1, 0}, {}};
        }
        const test_support::Picture before = last_;
        // A box dragged over the row selects its workers; their marks show once the picture about them
        // changed, shows their circles and then holds. On a loaded machine two captures can be alike only
        // because no new frame came between them: the circles themselves are waited for.
        // A drag whose press and release a slow frame took together selects nothing: it is dragged again.
        const auto marked = [&](const test_support::Picture& p) {
            const bool held = changed_about_workers(seen, p) == 0;
            seen            = p;
            return held && changed_about_workers(before, p) > 20 && marks_about_workers(p).circle > 0;
        };
        bool shown = false;
        for (int i = 0; i < 3 && !shown && !ended(); ++i) {
            xdotool(move_to(kBoxFrom) + " mousedown 1 " + move_to(kBoxTo) + " mouseup 1 " + move_to(kRest));
            seen  = before;
            shown = wait_until("selection-display-" + name + ".png", marked, kStepSeconds / 3);
        }
        if (!shown) {
            ADD_FAILURE() << "the dragged box marked no worker\n" << read_text(data_ + "vantrell_mods.log");
            return {{-1, 0}, {}};
        }
        const std::pair<Marks, Marks> seen_marks{marks_about_workers(before), marks_about_workers(last_)};
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
        return seen_marks;
    }
};

TEST_F(SelectionDisplayShown, AHudWithoutHealthBarsShowsTheCirclesAlone) {
    test_support::ChildLeakCheckOff no_leak_check;
    ASSERT_FALSE(plat::file_exists(mods() + "/readout-mod/data/hud.json")) << "the readout mod is no design";
    const auto [before_off, without_bars] = marks_of_selection("quiet-bars", "no-bars");
    const auto [before_on, with_bars]     = marks_of_selection("readout-mod", "both");
    ASSERT_GE(before_off.circle, 0);
    ASSERT_GE(before_on.circle, 0);
    for (const Marks& m : {before_off, before_on}) {
        EXPECT_EQ(m.circle, 0) << "no circle before the box";
        EXPECT_EQ(m.bars, 0) << "no bar before the box";
    }
    // Four workers: each circle's ring and each bar's two lighter rows are dozens of pixels.
    EXPECT_GT(without_bars.circle, 40) << "the circles are drawn without the bars";
    EXPECT_EQ(without_bars.bars, 0) << "the HUD switched the bars off";
    EXPECT_GT(with_bars.circle, 40) << "the circles are drawn beside the bars";
    EXPECT_GT(with_bars.bars, 40) << "the bars are drawn where the HUD keeps them";
    // The bars' greens are their own: a count of the marks' green about the workers finds the circles alone.
    EXPECT_EQ(with_bars.green, with_bars.circle) << "bar pixels a look for the circles would count";
    EXPECT_EQ(read_text(data_ + "vantrell_mods.log").find("selection: "), std::string::npos);
}

}  // namespace
