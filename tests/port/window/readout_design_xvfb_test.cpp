// The real program binary in a 640 x 480 window on a virtual X server, drawing through the GPU presenter,
// under the "mech" design's column ("flank") with the readout mod: a click on one of the player's workers
// shows its readout in the design's selection slot, and the readout's area below the panel picture, where
// the mod's readout puts its own line and delta row in a design ("in_huds"), shows pixels it did not before
// the click. The area's place comes
// from the check tool's layout step and the slot's place in the design file. Captures are kept in the
// build's test-output folder as readout-design-NAME.png.
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build is slow to draw each screen.
constexpr int         kStepSeconds = 240;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";
// The readout's area is 270 readout units wide below the panel's 92: its top lies this share of the
// slot's width below the slot's top.
constexpr double kPanelShare = 92.0 / 270.0;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int x, y;
};
// The first of the player's workers below the town hall at the demo map's start with seed 4, in the
// window, and a rest for the pointer clear of the column and the units.
constexpr Point kWorker{418, 246};
constexpr Point kRest{560, 60};

// The pixels of the box that differ between two captures by more than a faint shade in some channel.
int changed_pixels(const test_support::Picture& a, const test_support::Picture& b, const Box& box) {
    if (a.w != b.w || a.h != b.h) {
        return 0;
    }
    int n = 0;
    for (int y = std::max(0, box.top); y < std::min(a.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(a.w, box.right); ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            n += std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24 ? 1
                                                                                                        : 0;
        }
    }
    return n;
}

class ReadoutDesign : public test_support::ShownProgramTest {
protected:
    ReadoutDesign() : ShownProgramTest("800x600x24") {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        const std::string mods = data_ + "mods";
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + mods + " > /dev/null").c_str()), 0);
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json",
                                            R"({"hud": {"design": "mech", "layout": "flank"}})"));
    }

    // The box of the design's selection slot in the 640 x 480 window: the column's rectangle from the check
    // tool's layout step, the slot's place in it from the design file.
    Box selection_slot() {
        const std::string huds   = std::string(VANTRELL_BINARY_DIR) + "/huds/";
        const std::string design = huds + "mech-flank.json";
        const std::string rect   = test_support::shell_line(
              "env -u DISPLAY VANTRELL_QUIET=1 '" + std::string(VANTRELL_PROGRAM) + "' --hud-check '" + design +
              "' --style '" + huds + "styles/mech-gunmetal.json' --layout 640x480 --data '" + tmp_ / "check" +
              "' | jq -r '[.lw] + .rects.column | map(tostring) | join(\" \")'");
        const std::string place = test_support::shell_line(
            "jq -r '.panels[] | select(.id == \"column\") | .layers[] | select(.slot == \"selection\") | "
            "[.x, .y, .w, .h] | map(tostring) | join(\" \")' '" +
            design + "'");
        double lw = 0, px = 0, py = 0, pw = 0, ph = 0, sx = 0, sy = 0, sw = 0, sh = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%lf %lf %lf %lf %lf", &lw, &px, &py, &pw, &ph), 5) << rect;
        EXPECT_EQ(std::sscanf(place.c_str(), "%lf %lf %lf %lf", &sx, &sy, &sw, &sh), 4) << place;
        const double qx = lw > 0 ? 640.0 / lw : 0, qy = 480.0 / 1080;
        return {int((px + sx) * qx), int((py + sy) * qy), int((px + sx + sw) * qx), int((py + sy + sh) * qy)};
    }

    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // wait_until: polls the window until its capture fits, for at most `seconds`; false when the program
    // ended or the time ran out.
    bool wait_until(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits,
                    int seconds) {
        const std::string keep    = test_support::test_output_path("readout-design-" + name + ".png");
        const auto        give_up = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < give_up && !ended()) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        return false;
    }
};

TEST_F(ReadoutDesign, AClickedWorkersReadoutShowsInTheDesignsReadoutArea) {
    test_support::ChildLeakCheckOff no_leak_check;
    const Box                       slot = selection_slot();
    ASSERT_GT(slot.right - slot.left, 100) << "the column's selection slot";
    // The area below the panel picture, a pixel in from its edges.
    const Box area = {slot.left + 1, slot.top + int((slot.right - slot.left) * kPanelShare) + 2,
                      slot.right - 1, slot.bottom - 1};
    ASSERT_GT(area.bottom - area.top, 20);
    start_program({"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", "readout-mod", "--renderer",
                   "gpu", "--view", "640"});
    ASSERT_TRUE(wait_until(
        "1-game",
        [](const test_support::Picture& p) {
            return p.w == 640 && p.h == 480 && coloured_thousandths(p) >= 200;
        },
        kStepSeconds))
        << read_text(output_) << read_text(data_ + "vantrell_startup.log");
    xdotool(move_to(kRest));
    ASSERT_TRUE(wait_until(
        "2-before", [](const test_support::Picture& p) { return p.w == 640; }, kStepSeconds));
    const test_support::Picture before = last_;

    // The workers stand in a row below the hall; the row is tried point by point until one click shows a
    // readout in the area.
    int  changed = 0;
    bool shown   = false;
    for (int x = kWorker.x; x <= kWorker.x + 56 && !shown; x += 8) {
        for (const int y : {kWorker.y, kWorker.y + 8}) {
            xdotool(move_to({x, y}) + " click 1 " + move_to(kRest));
            if (wait_until(
                    "3-shown",
                    [&](const test_support::Picture& p) {
                        changed = changed_pixels(p, before, area);
                        return changed >= 40;
                    },
                    20)) {
                shown = true;
                break;
            }
        }
    }
    EXPECT_TRUE(shown) << "no click on the workers' row showed a readout in the area (" << changed
                       << " pixels changed in " << area.left << "," << area.top << " to " << area.right << ","
                       << area.bottom << ")";
    test_support::signal_child(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
}

}  // namespace
