// The real program binary under a virtual X server with the readout mod: a click on one of the player's
// workers selects it, and the classic console's unit panel shows the readout's name for it in place of the
// unit's own, and its status box shows the readout's lines in turn. The texts are read back from the window's
// captures by region; each step waits for what it needs by polling the captures (never by a sleep) and keeps
// its capture in the build's test-output folder.
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/demo_text_reader.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build is slow to draw each screen.
constexpr int         kStepSeconds = 240;
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr int         kConsoleLeft = (kWindowWidth - 640) / 2;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";
// The data panel stands at (154, 390) of the console: its name line at (80, 0) of it, 200 x 16, and the
// status line under it.
constexpr std::array<int, 4> kNameLine   = {kConsoleLeft + 154 + 80, 390, kConsoleLeft + 154 + 80 + 200,
                                            390 + 16};
constexpr std::array<int, 4> kStatusLine = {kConsoleLeft + 154 + 80, 390 + 16, kConsoleLeft + 154 + 80 + 170,
                                            390 + 30};
constexpr demo_text::Frame   kWindowFrame{kWindowWidth, 480};

struct Point {
    int x, y;
};
// The first of the player's workers below the town hall at the demo map's start with seed 4 (the scout is
// a supplier, whose supply lines share the status line's place), and a rest for the pointer clear of the
// console and the units.
constexpr Point kWorker{416, 246};
constexpr Point kRest{220, 60};

// The readout's script for the test: two lines of its own, which the status box shows in turn, one second
// each.
constexpr const char* kTwoLines = R"(function readout(u)
    if u == nil or vq.is_building(u) then
        return nil
    end
    return {name = "Marsh Guard", rank = "vet", lines = {"Holds the ford", "Wades the fen"}}
end
)";

class ReadoutPanel : public test_support::ShownProgramTest {
protected:
    ReadoutPanel() : ShownProgramTest(kDisplay) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        const std::string mods = data_ + "mods";
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + mods + " > /dev/null").c_str()), 0);
        ASSERT_TRUE(
            plat::write_file_atomic(mods + "/readout-mod/data/scripts/readout.lua", std::string(kTwoLines)));
        std::string json = read_text(mods + "/readout-mod/data/readout.json");
        // The status box's turns last one second, so the test sees both lines soon.
        const std::string from = R"("rotate": 3)";
        ASSERT_NE(json.find(from), std::string::npos);
        json.replace(json.find(from), from.size(), R"("rotate": 1)");
        // The name's steady glow draws rank-yellow rings about the name line, whose text is yellow too: the
        // reading of the name wants the line alone.
        const std::string glow =
            R"({"do": "glow", "part": "name", "while": "rank >= vet", "colour": "rank"},)";
        ASSERT_NE(json.find(glow), std::string::npos);
        json.erase(json.find(glow), glow.size());
        ASSERT_TRUE(plat::write_file_atomic(mods + "/readout-mod/data/readout.json", json));
    }

    // wait_for: polls the window until its capture fits; kept as test-output/readout-panel-NAME.png.
    bool wait_for(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits) {
        const std::string keep    = test_support::test_output_path("readout-panel-" + name + ".png");
        const auto        give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (Clock::now() < give_up) {
            if (ended()) {
                ADD_FAILURE() << "the program ended (code " << exit_code_ << ") before \"" << name << "\"\n"
                              << read_text(output_) << read_text(data_ + "vantrell_startup.log");
                return false;
            }
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no \"" << name << "\" within " << kStepSeconds << " s (last capture " << keep
                      << ", name line \"" << demo_text::read_box(last_seen_, kWindowFrame, kNameLine).text
                      << "\", status line \""
                      << demo_text::read_box(last_seen_, kWindowFrame, kStatusLine).text << "\")\n"
                      << read_text(data_ + "vantrell_mods.log");
        return false;
    }

    std::string reads(const test_support::Picture& p, const std::array<int, 4>& box) {
        last_seen_ = p;
        return demo_text::upper(demo_text::read_box(p, kWindowFrame, box).text);
    }

    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // wait_until: like wait_for, for at most `seconds`, and quietly.
    bool wait_until(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits,
                    int seconds) {
        const std::string keep    = test_support::test_output_path("readout-panel-" + name + ".png");
        const auto        give_up = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < give_up && !ended()) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        last_read_ = demo_text::read_box(last_seen_, kWindowFrame, kNameLine).text;
        return false;
    }

    test_support::Picture last_seen_;
    std::string           last_read_;
};

TEST_F(ReadoutPanel, AClickedUnitShowsTheReadoutsNameAndItsLinesInTurn) {
    test_support::ChildLeakCheckOff no_leak_check;
    start_program({"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", "readout-mod"});
    ASSERT_TRUE(
        wait_for("1-game", [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; }));
    ASSERT_EQ(last_.w, kWindowWidth);
    // The workers stand in a row below the hall; the view's start may lie a few pixels off, so the row is
    // tried point by point until one click selects a worker alone.
    const auto named = [this](const test_support::Picture& p) {
        return reads(p, kNameLine).find("VETERAN MARSH GUARD") != std::string::npos;
    };
    bool selected = false;
    for (int x = kWorker.x; x <= kWorker.x + 56 && !selected; x += 8) {
        for (const int y : {kWorker.y, kWorker.y + 8}) {
            xdotool(move_to({x, y}) + " click 1 " + move_to(kRest));
            if (wait_until("2-name", named, 20)) {
                selected = true;
                break;
            }
        }
    }
    ASSERT_TRUE(selected) << "the readout's rank and name in the name line, for a clicked worker ("
                          << last_read_ << ")";
    std::set<std::string> seen;
    ASSERT_TRUE(wait_for("3-lines", [&](const test_support::Picture& p) {
        const std::string line = reads(p, kStatusLine);
        for (const char* want : {"HOLDS THE FORD", "WADES THE FEN"}) {
            if (line.find(want) != std::string::npos) {
                seen.insert(want);
            }
        }
        return seen.size() == 2;
    })) << "the status box shows both of the readout's lines in turn";
    test_support::signal_child(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
    EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
}

// The readout's drawing over the classic console: a readout with seven ranks, whose script gives the clicked
// worker the seventh, draws six rank pips in the rank's red left of the status box's text; before the click
// nothing of the readout is drawn there.
constexpr const char* kPipsReadout = R"({"readout": {
  "ranks": {"r0": "#ff2020", "r1": "#ff2020", "r2": "#ff2020", "r3": "#ff2020", "r4": "#ff2020",
            "r5": "#ff2020", "r6": "#ff2020"},
  "parts": {"name": {"text": "{rank} {name}"},
            "status": {"lines": "classic then mod", "rotate": 30, "rank_pips": true}}}}
)";
constexpr const char* kPipsScript  = R"(function readout(u)
    if u == nil or vq.is_building(u) then
        return nil
    end
    return {name = "Marsh Guard", rank = "r6", lines = {"Holds the ford"}}
end
)";
// The status box of the unit panel, from a little left of it (where the first pips may fall) to its end.
constexpr std::array<int, 4> kPipsBox = {kConsoleLeft + 154 + 96, 390 + 16, kConsoleLeft + 154 + 250,
                                         390 + 30};

// red_pixels: the pixels of the rank's red in the box. The pips' rows lie on half pixels, so each pixel
// holds half the red over the black diamond under it (about 0x8B1420); the panel's purple has less red.
int red_pixels(const test_support::Picture& p, const std::array<int, 4>& box) {
    int count = 0;
    for (int y = box[1]; y < box[3] && y < p.h; ++y) {
        for (int x = box[0]; x < box[2] && x < p.w; ++x) {
            const size_t i = (size_t(y) * size_t(p.w) + size_t(x)) * 3;
            count += p.rgb[i] > 110 && p.rgb[i + 1] < 60 && p.rgb[i + 2] < 60;
        }
    }
    return count;
}

TEST_F(ReadoutPanel, TheReadoutLayerDrawsTheRankPipsOverTheClassicPanel) {
    test_support::ChildLeakCheckOff no_leak_check;
    const std::string               data = data_ + "mods/readout-mod/data/";
    ASSERT_TRUE(plat::write_file_atomic(data + "readout.json", std::string(kPipsReadout)));
    ASSERT_TRUE(plat::write_file_atomic(data + "scripts/readout.lua", std::string(kPipsScript)));
    start_program({"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", "readout-mod"});
    ASSERT_TRUE(wait_for("pips-1-game",
                         [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; }));
    EXPECT_LT(red_pixels(last_, kPipsBox), 4) << "nothing of the readout before a unit is selected";
    const auto named = [this](const test_support::Picture& p) {
        return reads(p, kNameLine).find("MARSH GUARD") != std::string::npos;
    };
    bool selected = false;
    for (int x = kWorker.x; x <= kWorker.x + 56 && !selected; x += 8) {
        for (const int y : {kWorker.y, kWorker.y + 8}) {
            xdotool(move_to({x, y}) + " click 1 " + move_to(kRest));
            if (wait_until("pips-2-name", named, 20)) {
                selected = true;
                break;
            }
        }
    }
    ASSERT_TRUE(selected) << "the readout's name for a clicked worker (" << last_read_ << ")";
    // Six diamonds of five rows (about 13 pixels each) in the rank's colour; the texts' own colours are no
    // red.
    int seen = 0;
    EXPECT_TRUE(wait_for("pips-3-drawn",
                         [&](const test_support::Picture& p) {
                             seen = red_pixels(p, kPipsBox);
                             return seen >= 6 * 9;
                         }))
        << "six rank pips in the status box (" << seen << " red pixels)";
    EXPECT_LE(seen, 6 * 13 + 12) << "no more than six pips";
}

}  // namespace
