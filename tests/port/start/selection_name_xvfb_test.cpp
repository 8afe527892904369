// The real program binary under a virtual X server, a game on the demo install: a click on one of the
// player's units selects it, and the console's data panel draws the unit's name in its name line, through
// the GPU presenter and SDL's renderer alike. Two units of different types draw two different names. Each
// step waits for what it needs by polling the window's capture (never by a sleep) and keeps its capture in
// the build's test-output folder.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/demo_text_reader.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::changed_thousandths;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build drawing through the CPU's Vulkan makes every screen slow to come.
constexpr int kStepSeconds = 240;
// The 4:3 display gives the default window an 848 x 480 view, the game's frame filling it one to one and
// the classic 640-wide console in its middle.
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr int         kConsoleLeft = (kWindowWidth - 640) / 2;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";
constexpr const char* kSeed        = "4";
// The data panel's name line in the window: the panel stands at (154, 390) of the console, its name line
// at (80, 0) of the panel, 200 x 16.
constexpr int kNameLine[4] = {kConsoleLeft + 154 + 80, 390, kConsoleLeft + 154 + 80 + 200, 390 + 16};
// The panel's lines under the name line, where a hall shows its supply, clear of the portrait at its right:
// the first of them is read back.
constexpr std::array<int, 4> kPanelLines = {kConsoleLeft + 154 + 80, 390 + 16, kConsoleLeft + 154 + 80 + 170,
                                            390 + 80};
constexpr demo_text::Frame   kWindowFrame{kWindowWidth, 480};
// A drawn name: at least this many pixels of the line changed, over at least this many columns (a name of
// a few letters; the pointer, kept away from the panel, changes none of them).
constexpr int kNamePixels  = 40;
constexpr int kNameColumns = 24;
// The letters read when they and their ground differ by at least this much in luminance (0 to 255).
constexpr int kReadableContrast = 96;

struct Point {
    int x, y;
};
// The player's units at the demo map's start with this seed, in the window: the town hall in the middle
// of the view and the flying scout above its left.
constexpr Point kHall{448, 160};
constexpr Point kScout{368, 112};
// Where the pointer rests while a capture is compared: over the ground, clear of the console and units.
constexpr Point kRest{220, 60};

bool is_game(const test_support::Picture& p) {
    return coloured_thousandths(p) >= 200;
}

// The pixels of the name line that differ from the same line in `before`, as (x, y) pairs.
std::set<std::pair<int, int>> name_changes(const test_support::Picture& now,
                                           const test_support::Picture& before) {
    std::set<std::pair<int, int>> changed;
    if (now.w != before.w || now.h != before.h || now.w < kNameLine[2] || now.h < kNameLine[3]) {
        return changed;
    }
    for (int y = kNameLine[1]; y < kNameLine[3]; ++y) {
        for (int x = kNameLine[0]; x < kNameLine[2]; ++x) {
            if (now.colour_at(x, y) != before.colour_at(x, y)) {
                changed.insert({x, y});
            }
        }
    }
    return changed;
}

int columns_of(const std::set<std::pair<int, int>>& pixels) {
    std::set<int> columns;
    for (const auto& p : pixels) {
        columns.insert(p.first);
    }
    return static_cast<int>(columns.size());
}

bool name_drawn(const std::set<std::pair<int, int>>& pixels) {
    return static_cast<int>(pixels.size()) >= kNamePixels && columns_of(pixels) >= kNameColumns;
}

int luminance(const uint8_t* c) {
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
}

// How well the name reads: the least luminance step between a pixel of its letters and the line's ground
// (the line's pixels that are not its letters), 0 without either.
int name_contrast(const test_support::Picture& p, const std::set<std::pair<int, int>>& letters) {
    int ground = -1;
    for (int y = kNameLine[1]; y < kNameLine[3] && ground < 0; ++y) {
        for (int x = kNameLine[0]; x < kNameLine[2] && ground < 0; ++x) {
            ground = letters.count({x, y}) == 0 ? luminance(p.at(x, y)) : -1;
        }
    }
    if (ground < 0 || letters.empty()) {
        return 0;
    }
    int least = 255;
    for (const auto& [x, y] : letters) {
        least = std::min(least, std::abs(luminance(p.at(x, y)) - ground));
    }
    return least;
}

class SelectionName : public test_support::ShownProgramTest {
protected:
    SelectionName() : ShownProgramTest(kDisplay) {}

    // wait_for: the window's capture that `fits`, kept as test-output/selection-name-PREFIX-NAME.png.
    bool wait_for(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits) {
        return wait_for_capture(name,
                                test_support::test_output_path("selection-name-" + prefix_ + name + ".png"),
                                kStepSeconds, fits);
    }

    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // select: a click on a unit, the pointer then moved off to rest.
    void select(Point at) { xdotool(move_to(at) + " click 1 " + move_to(kRest)); }

    void end_program() {
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
    }

    std::string prefix_;
};

TEST_F(SelectionName, TheDataPanelDrawsTheSelectedUnitsName) {
    test_support::ChildLeakCheckOff no_leak_check;
    for (const char* renderer : {"gpu", "sdl"}) {
        SCOPED_TRACE(renderer);
        prefix_ = std::string(renderer) + "-";
        start_program({"--seed", kSeed, "--map", install_ + "/" + kMapFile, "--renderer", renderer});
        ASSERT_TRUE(wait_for("1-game", is_game));
        ASSERT_EQ(last_.w, kWindowWidth);
        xdotool(move_to(kRest));
        // Nothing is selected: the name line shows the panel alone.
        ASSERT_TRUE(wait_for("2-nothing-selected", is_game));
        const test_support::Picture empty = last_;

        select(kHall);
        ASSERT_TRUE(wait_for("3-hall", [&](const test_support::Picture& p) {
            return is_game(p) && name_drawn(name_changes(p, empty));
        })) << "no name drawn in the data panel for the town hall";
        const std::set<std::pair<int, int>> hall = name_changes(last_, empty);
        EXPECT_GE(name_contrast(last_, hall), kReadableContrast)
            << "the name does not stand out from its line";
        // The hall's first supply line reads as the demo's own words for one race's supply, never a numbered
        // stand-in, and stands out from the panel.
        std::set<std::string> supply;
        for (int n = 815; n <= 826; ++n) {
            supply.insert(demo_text::upper(fixture::demo_stat_text(n)));
        }
        const demo_text::ReadBack line = demo_text::read_box(last_, kWindowFrame, kPanelLines);
        const std::string         read = demo_text::upper(line.text);
        EXPECT_TRUE(std::any_of(supply.begin(), supply.end(),
                                [&](const std::string& s) { return read.rfind(s, 0) == 0; }))
            << "the hall's first supply line reads \"" << line.text << "\"";
        EXPECT_EQ(read.find("TEXT"), std::string::npos) << "a numbered stand-in: " << line.text;
        EXPECT_GE(line.contrast, kReadableContrast) << "the supply line does not stand out";

        select(kScout);
        ASSERT_TRUE(wait_for("4-scout", [&](const test_support::Picture& p) {
            const std::set<std::pair<int, int>> scout = name_changes(p, empty);
            return is_game(p) && name_drawn(scout) && scout != hall;
        })) << "the name line does not draw the second unit's own name";
        // The line holds the name alone: a unit's name is as wide as its letters, far from the line's end.
        EXPECT_LT(columns_of(name_changes(last_, empty)), kNameLine[2] - kNameLine[0]);
        end_program();
    }
}

}  // namespace
