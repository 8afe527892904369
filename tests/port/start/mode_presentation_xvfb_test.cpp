// The real program binary under a virtual X server playing the fixture's signal mode on the demo map: what
// the mode's script shows the local player reaches the window, through the GPU presenter and SDL's renderer
// alike. Before the script's first signal the message band holds no line, the minimap no ping and its
// middle is dark; once the signals come, the band shows the script's line in the text colour, the minimap
// the ping's ring round its middle, and the ground the script revealed there lit; through the GPU presenter
// the mode's timer and counter show at their anchors over the view and stay there while it scrolls. Each step
// waits for what it needs by polling the window's capture (never by a sleep) and keeps its capture in the
// build's test-output folder.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;

// A hang guard only: the sanitizer build drawing through the CPU's Vulkan makes every screen slow to come.
constexpr int kStepSeconds = 240;
// The 4:3 display gives the default window an 848 x 480 view, the game's frame filling it one to one and
// the classic 640-wide console in its middle.
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr int         kLayoutLeft  = (kWindowWidth - 640) / 2;
constexpr const char* kMapFile     = "maps/demo/(2)Fen Crossing.kxm";

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};
// The message lines' band in the window: the ring's rows from y 112 and the status line at y 295, x 10 to
// 630 of the classic layout.
constexpr Box kMessageBand{kLayoutLeft + 10, 112, kLayoutLeft + 630, 310};
// The minimap's picture in the window: the panel at (0, 336) of the layout, its picture at (6, 6), 128
// pixels square for the demo map's 64 tiles.
constexpr Box kMinimap{kLayoutLeft + 6, 336 + 6, kLayoutLeft + 6 + 128, 336 + 6 + 128};
// The revealed ground on the minimap: a box well within the reveal's radius (10 tiles, 20 minimap pixels)
// of the signal's place, the middle of the map, which no unit of the game sees from its start.
constexpr int kMinimapScale = 2;  // minimap pixels a tile
constexpr int kSignalLeft   = kMinimap.left + fixture::kSignalX / 32 * kMinimapScale;
constexpr int kSignalTop    = kMinimap.top + fixture::kSignalY / 32 * kMinimapScale;
constexpr Box kLitBox{kSignalLeft - 8, kSignalTop - 8, kSignalLeft + 8, kSignalTop + 8};

// The message line's colour: text colour 2 of the fixture's table, the shade its glyphs draw in; and the
// ping's, palette entry 208 of the demo palette.
constexpr uint32_t kMessageColour = 0xFFEC78;
constexpr uint32_t kPingColour    = 0xF078BE;
// A drawn line of the ten letters: at least this many of its pixels; a ping's ring at least this many.
constexpr int kMessagePixels = 40;
constexpr int kPingPixels    = 40;

int count_colour(const test_support::Picture& p, const Box& box, uint32_t colour) {
    int n = 0;
    for (int y = box.top; y < box.bottom && y < p.h; ++y) {
        for (int x = box.left; x < box.right && x < p.w; ++x) {
            n += p.colour_at(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

// Whether most of the box is ground, not the dark of what no one has seen; the ping's ring, which may cross
// the box, counts as neither.
bool mostly_lit(const test_support::Picture& p, const Box& box) {
    int lit = 0, seen = 0;
    for (int y = box.top; y < box.bottom && y < p.h; ++y) {
        for (int x = box.left; x < box.right && x < p.w; ++x) {
            if (p.colour_at(x, y) == kPingColour) {
                continue;
            }
            const uint8_t* c = p.at(x, y);
            lit += std::max({c[0], c[1], c[2]}) > 60 ? 1 : 0;
            ++seen;
        }
    }
    return seen > 0 && lit * 4 >= seen * 3;
}

// Whether none of the box is lit.
bool all_dark(const test_support::Picture& p, const Box& box) {
    for (int y = box.top; y < box.bottom && y < p.h; ++y) {
        for (int x = box.left; x < box.right && x < p.w; ++x) {
            const uint8_t* c = p.at(x, y);
            if (std::max({c[0], c[1], c[2]}) > 60) {
                return false;
            }
        }
    }
    return true;
}

// The mode's HUD items over the view, drawn by the GPU presenter: the timer at the top left (its time in the
// warn tone) and the counter of signals at the top right (in the good tone), each on its dark panel.
constexpr Box      kTimerBox{8, 64, 100, 96};
constexpr Box      kCounterBox{kWindowWidth - 110, 30, kWindowWidth - 8, 64};
constexpr uint32_t kWarnTone = 0xF2C14E;
constexpr uint32_t kGoodTone = 0x8FD98A;
// A few glyphs of a small text reach their full colour; the map under the boxes has none near it.
constexpr int kItemPixels = 12;

// The pixels within a small distance of the colour (a glyph's edges blend into its panel).
int count_near(const test_support::Picture& p, const Box& box, uint32_t colour) {
    int n = 0;
    for (int y = box.top; y < box.bottom && y < p.h; ++y) {
        for (int x = box.left; x < box.right && x < p.w; ++x) {
            const uint8_t* c = p.at(x, y);
            const int      d = std::abs(c[0] - int(colour >> 16 & 0xFF)) +
                          std::abs(c[1] - int(colour >> 8 & 0xFF)) + std::abs(c[2] - int(colour & 0xFF));
            n += d <= 36 ? 1 : 0;
        }
    }
    return n;
}

bool shows_items(const test_support::Picture& p) {
    return count_near(p, kTimerBox, kWarnTone) >= kItemPixels &&
           count_near(p, kCounterBox, kGoodTone) >= kItemPixels;
}

bool is_game(const test_support::Picture& p) {
    return p.w == kWindowWidth && coloured_thousandths(p) >= 200;
}

class ModePresentation : public test_support::ShownProgramTest {
protected:
    ModePresentation() : ShownProgramTest(kDisplay) {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + data_ + "mods > /dev/null").c_str()),
            0);
    }

    // The number of the mode's lines in the mods' log so far.
    int signals_logged() const {
        const std::string log  = read_text(data_ + "vantrell_mods.log");
        const std::string line = std::string(": ") + fixture::kSignalText + "\n";
        int               n    = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++n;
        }
        return n;
    }

    // wait_for: the window's capture that `fits`, kept as test-output/mode-presentation-PREFIX-NAME.png; a
    // failure shows the mods' log.
    bool wait_for(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits) {
        return wait_for_capture(
            name, test_support::test_output_path("mode-presentation-" + prefix_ + name + ".png"),
            kStepSeconds, fits, std::chrono::milliseconds(0),
            [this] { return read_text(data_ + "vantrell_mods.log"); });
    }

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

TEST_F(ModePresentation, TheModesLinePingAndRevealedGroundShowInTheWindow) {
    test_support::ChildLeakCheckOff no_leak_check;
    for (const char* renderer : {"gpu", "sdl"}) {
        SCOPED_TRACE(renderer);
        prefix_           = std::string(renderer) + "-";
        const int earlier = signals_logged();
        start_program({"--seed", "3", "--map", install_ + "/" + kMapFile, "--ums", "--mode", "signal-mode",
                       "--renderer", renderer});
        // A picture of the game taken while the log holds no signal yet was drawn before the first.
        bool before_signals = false;
        ASSERT_TRUE(wait_for("1-before", [&](const test_support::Picture& p) {
            before_signals = signals_logged() == earlier;
            return is_game(p);
        }));
        ASSERT_TRUE(before_signals) << "the first picture of the game came after the mode's first signal, at "
                                       "frame "
                                    << fixture::kSignalFirstFrame;
        EXPECT_LT(count_colour(last_, kMessageBand, kMessageColour), kMessagePixels / 4)
            << "a line in the message band before the mode wrote one";
        EXPECT_EQ(count_colour(last_, kMinimap, kPingColour), 0) << "a ping before the mode made one";
        EXPECT_TRUE(all_dark(last_, kLitBox)) << "the map's middle lit before the mode revealed it";
        EXPECT_FALSE(shows_items(last_)) << "the mode's timer and counter before its first signal";

        bool message = false, ping = false, lit = false;
        ASSERT_TRUE(wait_for("2-signals",
                             [&](const test_support::Picture& p) {
                                 if (!is_game(p)) {
                                     return false;
                                 }
                                 message = message ||
                                           count_colour(p, kMessageBand, kMessageColour) >= kMessagePixels;
                                 ping = ping || count_colour(p, kMinimap, kPingColour) >= kPingPixels;
                                 lit  = lit || mostly_lit(p, kLitBox);
                                 return message && ping && lit;
                             }))
            << "the line shown: " << message << ", the ping: " << ping << ", the ground lit: " << lit;
        EXPECT_GT(signals_logged(), earlier);
        if (std::string(renderer) == "gpu") {
            // The layers are drawn over the presented frame: the timer and the counter show at their anchors,
            // and stay there while the view scrolls over the map under them.
            ASSERT_TRUE(wait_for("3-hud-items", shows_items)) << "the mode's timer and counter over the view";
            const test_support::Picture still = last_;
            xdotool("windowfocus --sync " + window_);
            xdotool("keydown Right");
            const bool scrolled = wait_for("4-scrolled", [&](const test_support::Picture& p) {
                return is_game(p) && test_support::changed_thousandths(p, still) >= 200;
            });
            xdotool("keyup Right");
            ASSERT_TRUE(scrolled) << "the arrow key scrolled no map under the items";
            EXPECT_TRUE(shows_items(last_)) << "the items stay at their anchors as the view scrolls";
        }
        end_program();
    }
}

}  // namespace
