// The real program binary under a virtual X server, drawing through the GPU presenter, with the readout mod
// and a readout that draws the same every frame a worker is shown: an xdotool click selects one of the
// player's workers, and the classic console's unit panel, with the readout's rank pips, name, line and
// delta badges drawn over it, is captured from the window and compared with the stored picture
// tests/data/readout/worker-panel.png by ImageMagick's `compare -metric AE -fuzz 1%`: a few pixels may
// differ (a blend rounded otherwise), no more. The game goes on around the panel, so the panel is captured
// once it has held still over three captures; its own drawing does not move.
//
// To renew the stored picture after a change that means to draw the panel otherwise:
//   VANTRELL_RENEW_STORED=1 build/test/test_port --gtest_filter='ReadoutStoredPicture*'
// writes it anew into the source tree; look at it before committing it.
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/demo_text_reader.h"
#include "tests/support/process_signal.h"
#include "tests/support/readout_still_look.h"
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
constexpr const char* kStoredName  = "worker-panel.png";
// The unit panel of the console in the window: it stands at (154, 390) of the console; the portrait at its
// right, which moves, is left out.
constexpr int kPanelX = kConsoleLeft + 154, kPanelY = 390, kPanelW = 250, kPanelH = 90;
// The name line of the panel, read back to know the click selected a worker.
constexpr std::array<int, 4> kNameLine = {kConsoleLeft + 154 + 80, 390, kConsoleLeft + 154 + 80 + 200,
                                          390 + 16};
constexpr demo_text::Frame   kWindowFrame{kWindowWidth, 480};
// The most pixels the panel may differ in from the stored picture beyond compare's fuzz of 1%.
constexpr long kMostDiffering = kPanelW * kPanelH / 200;

struct Point {
    int x, y;
};
// The first of the player's workers below the town hall at the demo map's start with seed 4, and a rest
// for the pointer clear of the console and the units.
constexpr Point kWorker{416, 246};
constexpr Point kRest{220, 60};

class ReadoutStoredPicture : public test_support::ShownProgramTest {
protected:
    ReadoutStoredPicture() : ShownProgramTest(kDisplay) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        const std::string mods = data_ + "mods";
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + mods + " > /dev/null").c_str()), 0);
        ASSERT_TRUE(test_support::write_still_readout(mods));
    }

    std::string keep(const std::string& name) const {
        return test_support::test_output_path("readout-stored-picture-" + name + ".png");
    }

    std::string move_to(Point at) const {
        return "mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }

    // wait_until: polls the window until its capture fits, for at most `seconds`; false when the program
    // ended or the time ran out.
    bool wait_until(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits,
                    int seconds) {
        const auto give_up = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < give_up && !ended()) {
            test_support::Picture now = capture(keep(name));
            if (now.w != 0 && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        return false;
    }

    // The panel's pixels of a capture.
    static std::string panel_pixels(const test_support::Picture& p) {
        std::string out;
        for (int y = kPanelY; y < kPanelY + kPanelH && y < p.h; ++y) {
            for (int x = kPanelX; x < kPanelX + kPanelW && x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                out.append(reinterpret_cast<const char*>(c), 3);
            }
        }
        return out;
    }
};

TEST_F(ReadoutStoredPicture, TheClickedWorkersPanelIsTheStoredPicture) {
    test_support::ChildLeakCheckOff no_leak_check;
    for (const char* tool : {"compare", "convert"}) {
        ASSERT_EQ(std::system((std::string("command -v ") + tool + " > /dev/null").c_str()), 0)
            << "ImageMagick's " << tool << " (tools/install-deps installs it)";
    }
    start_program(
        {"--seed", "4", "--map", install_ + "/" + kMapFile, "--mod", "readout-mod", "--renderer", "gpu"});
    ASSERT_TRUE(wait_until(
        "1-game", [](const test_support::Picture& p) { return coloured_thousandths(p) >= 200; },
        kStepSeconds))
        << read_text(output_);
    ASSERT_EQ(last_.w, kWindowWidth);
    const auto named = [](const test_support::Picture& p) {
        return demo_text::upper(demo_text::read_box(p, kWindowFrame, kNameLine).text).find("MARSH GUARD") !=
               std::string::npos;
    };
    // The workers stand in a row below the hall; the row is tried point by point until one click selects a
    // worker alone.
    bool selected = false;
    for (int x = kWorker.x; x <= kWorker.x + 56 && !selected; x += 8) {
        for (const int y : {kWorker.y, kWorker.y + 8}) {
            xdotool(move_to({x, y}) + " click 1 " + move_to(kRest));
            if (wait_until("2-selected", named, 20)) {
                selected = true;
                break;
            }
        }
    }
    ASSERT_TRUE(selected) << "no click on the row selected a worker";

    // The panel held still over three captures in a row.
    std::string before;
    int         still = 0;
    ASSERT_TRUE(wait_until(
        "3-still",
        [&](const test_support::Picture& p) {
            const std::string now = panel_pixels(p);
            still                 = now == before ? still + 1 : 0;
            before                = now;
            return still >= 2;
        },
        kStepSeconds))
        << "the panel never held still";
    const std::string panel = test_support::test_output_path("readout-stored-picture-panel.png");
    ASSERT_EQ(std::system(("convert '" + keep("3-still") + "' -crop " + std::to_string(kPanelW) + "x" +
                           std::to_string(kPanelH) + "+" + std::to_string(kPanelX) + "+" +
                           std::to_string(kPanelY) + " +repage '" + panel + "'")
                              .c_str()),
              0);

    const std::string stored = test_support::stored_path(kStoredName);
    if (test_support::renew_stored()) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(panel, bytes));
        ASSERT_TRUE(plat::write_file_atomic(stored, bytes.data(), bytes.size())) << stored;
        std::printf("renewed %s\n", stored.c_str());
        return;
    }
    ASSERT_TRUE(plat::file_exists(stored)) << stored << " (VANTRELL_RENEW_STORED=1 writes it)";
    // compare prints the count of differing pixels on its standard error and exits 1 when there are any.
    const std::string said =
        test_support::shell_text("compare -metric AE -fuzz 1% '" + panel + "' '" + stored + "' null: 2>&1");
    char*      end = nullptr;
    const long ae  = std::strtol(said.c_str(), &end, 10);
    ASSERT_NE(end, said.c_str()) << "compare said: " << said;
    EXPECT_LE(ae, kMostDiffering) << ae << " pixels of " << panel << " differ from " << stored;
    test_support::signal_child(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
}

}  // namespace
