// The real program binary under a virtual X server, driven with xdotool as a person drives it: a replay kept
// in the data folder is chosen on the replays screen of the menus and played to its last frame, every frame
// the game it recorded; and a drag on the game view shows its box while the button is held, through either
// presenter. Every step waits for what it needs by polling the window's capture or the program's files
// (never by a sleep) and keeps its capture in the build's test-output folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::changed_thousandths;
using test_support::coloured_thousandths;
using test_support::read_text;
using test_support::shell_line;
using test_support::shell_text;

// A hang guard only: the sanitizer build on a loaded machine, drawing through the CPU's Vulkan, makes
// every screen slow to come; a step is done the moment what it waits for shows.
constexpr int kStepSeconds = 240;
// The 4:3 display gives the default window the narrowest wide view: 848 x 480, the menus' 640 x 480 frame
// in its middle, the game's frame filling it one to one.
constexpr const char* kDisplay     = "1024x768x24";
constexpr int         kWindowWidth = 848;
constexpr int         kMenuLeft    = (kWindowWidth - 640) / 2;
// The recorded game: the demo map's, seeded, its replay cut at this frame.
constexpr const char* kMapFile      = "maps/demo/(2)Fen Crossing.kxm";
constexpr const char* kSeed         = "4";
constexpr int         kRecordFrames = 200;
// A replay held at its last frame: its capture does not change for this long (its units stand still).
constexpr auto kHeldFor = std::chrono::milliseconds(3000);
// The end-of-game dialog's middle in the menus' frame (the dialog stands in the middle of the view), and
// its area: a playing replay's hall and ground there change little, the dialog nearly all of it.
constexpr int kEndDialog[4]  = {180, 160, 460, 300};
constexpr int kEndDialogArea = (460 - 180) * (300 - 160);
// The end-of-game dialog's button in the menus' frame (its left, top, right and bottom outline), and the part
// of its foot that lies over the console's raised left top (its columns and rows there): the dialog lies
// over the console, so its outline shows there whole.
constexpr int kEndButton[4]       = {176, 296, 311, 323};
constexpr int kButtonOnConsole[4] = {176, 316, 259, 323};
constexpr int kWholeOutline       = 900;  // thousandths of an edge

// Places in the menus' 640 x 480 frame: the built-in screens' layout.
struct Point {
    int x, y;
};
constexpr Point kSinglePlayer{140, 140};  // main menu
constexpr Point kExpansion{320, 242};  // the game-mode popup's second choice: the replay is the expansion's
constexpr Point kScreenOk{341, 438};   // OK of the login and the replays screen
constexpr Point kReplays{525, 438};    // the campaign screen's Replays
constexpr Point kSecondRow{60, 105};   // the replays list: the AutoSave folder, then LastReplay.rep
// The replays screen's information of the chosen entry, which shows once a row is chosen.
constexpr int kEntryAbout[4] = {328, 58, 624, 100};

bool is_menu(const test_support::Picture& p) {
    return p.w != 0 && coloured_thousandths(p) < 10;
}
bool is_game(const test_support::Picture& p) {
    return coloured_thousandths(p) >= 200;
}

// How many pixels of a box of the menus' frame two captures differ in.
int menu_box_changes(const test_support::Picture& a, const test_support::Picture& b, const int (&box)[4]) {
    if (a.w != b.w || a.h != b.h || a.w == 0) {
        return 0;
    }
    int n = 0;
    for (int y = box[1]; y < std::min(box[3], a.h); ++y) {
        for (int x = box[0] + kMenuLeft; x < std::min(box[2] + kMenuLeft, a.w); ++x) {
            n += a.colour_at(x, y) != b.colour_at(x, y) ? 1 : 0;
        }
    }
    return n;
}

// One edge of a drawn box: of the pixels on the line between two points (one row or one column), those
// that have the line's most common colour and differ from the picture before the drag, in thousandths of
// the line's length. A drawn outline gives nearly all of them; the ground and a passing unit few.
int outline_thousandths(const test_support::Picture& during, const test_support::Picture& before, Point from,
                        Point to) {
    std::vector<Point> line;
    for (int x = from.x; x <= to.x; ++x) {
        for (int y = from.y; y <= to.y; ++y) {
            if (x >= 0 && y >= 0 && x < during.w && y < during.h) {
                line.push_back({x, y});
            }
        }
    }
    if (line.empty() || during.w != before.w || during.h != before.h) {
        return 0;
    }
    std::map<uint32_t, int> counts;
    for (const Point& p : line) {
        ++counts[during.colour_at(p.x, p.y)];
    }
    const uint32_t colour = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    int            drawn  = 0;
    for (const Point& p : line) {
        drawn += during.colour_at(p.x, p.y) == colour && before.colour_at(p.x, p.y) != colour ? 1 : 0;
    }
    return static_cast<int>(drawn * 1000 / static_cast<int>(line.size()));
}

// Pixels of the 8 x 8 box whose top left is `at` in the colour of the game's arrow: the fixture's arrow is
// one still frame of one colour, its top left on the mouse point, drawn by the engine into the picture.
int arrow_pixels(const test_support::Picture& p, Point at) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t*                    c       = &palette[size_t{fixture::cursor_colour(0, 0)} * 4];
    const uint32_t                    arrow   = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    int                               n       = 0;
    for (int y = std::max(0, at.y); y < std::min(p.h, at.y + 8); ++y) {
        for (int x = std::max(0, at.x); x < std::min(p.w, at.x + 8); ++x) {
            n += p.colour_at(x, y) == arrow ? 1 : 0;
        }
    }
    return n;
}

class ProgramWindow : public test_support::ShownProgramTest {
protected:
    ProgramWindow() : ShownProgramTest(kDisplay) {}

    // start_program: the program on the install with the test's seed and the words given.
    void start_program(const std::vector<std::string>& words) {
        std::vector<std::string> all = {"--seed", kSeed};
        all.insert(all.end(), words.begin(), words.end());
        ShownProgramTest::start_program(all);
    }

    // wait_for: the window's capture that `fits`, held unchanged for `held` first (a fade, a slide or a
    // running game changes it), kept as test-output/replays-drag-PREFIX-NAME.png.
    bool wait_for(const std::string& name, const std::function<bool(const test_support::Picture&)>& fits,
                  std::chrono::milliseconds held = std::chrono::milliseconds(1200)) {
        return wait_for_capture(name,
                                test_support::test_output_path("replays-drag-" + prefix_ + name + ".png"),
                                kStepSeconds, fits, held);
    }

    // wait_for_log: the start-up log holds the text.
    bool wait_for_log(const std::string& text) {
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (Clock::now() < give_up && !ended()) {
            if (read_text(data_ + "vantrell_startup.log").find(text) != std::string::npos) {
                return true;
            }
            plat::sleep_ms(100);
        }
        ADD_FAILURE() << "the start-up log never said \"" << text << "\"\n" << read_text(output_);
        return false;
    }

    // A place in the window: the game's frame fills it, the menus' stands in its middle.
    std::string move_to(int x, int y) const {
        return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y);
    }
    void click_menu(Point at) { xdotool(move_to(at.x + kMenuLeft, at.y) + " click 1"); }

    // end_program: SIGTERM, and the wait for the program's end; its code.
    int end_program() {
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
        return exit_code_;
    }

    // Where the X pointer stands in the window, for a failure's message.
    std::string pointer_place() {
        const std::string at = shell_text("DISPLAY=" + display_ + " xdotool getmouselocation");
        return "the pointer at " + at.substr(0, at.find(" screen")) + " of the screen";
    }

    std::string prefix_;  // of the captures' names: one walk's set apart from another's
};

// A game recorded in the data folder, as a player's last game is kept there, is found on the replays
// screen of the menus (the campaign screen's Replays) and played from its row and OK to its last frame,
// where it holds: every frame's state hash is the recorded game's, as when `--replay` plays the file.
TEST_F(ProgramWindow, TheReplaysScreenPlaysAKeptReplayToItsEnd) {
    test_support::ChildLeakCheckOff no_leak_check;
    const std::string               recorded = tmp_ / "recorded.hashes";
    const std::string               played   = tmp_ / "played.hashes";
    const std::string record = "VANTRELL_WINDOW=hidden " + std::string(VANTRELL_PROGRAM) + " --data " +
                               data_ + " --install classic --install-folder " + install_ + "/ --map '" +
                               install_ + "/" + kMapFile + "' --seed " + kSeed + " --record " +
                               std::to_string(kRecordFrames) + " --state-hashes " + recorded + " > " +
                               (tmp_ / "record.txt") + " 2>&1";
    ASSERT_EQ(std::system(record.c_str()), 0) << read_text(tmp_ / "record.txt");
    ASSERT_TRUE(plat::file_exists(data_ + "maps/replays/LastReplay.rep"));
    const std::string hashes = read_text(recorded);
    ASSERT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), kRecordFrames);

    // The hashes of whatever the menus play are written at its end, to be held against the recording's.
    start_program({"--state-hashes", played});
    ASSERT_TRUE(wait_for_log("the classic main menu shows"));
    ASSERT_TRUE(wait_for("1-main-menu", is_menu));
    click_menu(kSinglePlayer);
    ASSERT_TRUE(wait_for("2-game-mode", [&](const test_support::Picture& p) {
        return is_menu(p) && changed_thousandths(p, last_) > 10;
    }));
    click_menu(kExpansion);
    ASSERT_TRUE(wait_for("3-new-profile", [&](const test_support::Picture& p) {
        return is_menu(p) && changed_thousandths(p, last_) > 10;
    }));
    xdotool("type --delay 40 Wren");
    xdotool("key Return");
    ASSERT_TRUE(wait_for("4-login", [&](const test_support::Picture& p) {
        return is_menu(p) && plat::file_exists(data_ + "characters/Wren.spc") &&
               changed_thousandths(p, last_) > 10;
    }));
    click_menu(kScreenOk);
    ASSERT_TRUE(wait_for("5-campaigns", [&](const test_support::Picture& p) {
        return is_menu(p) && changed_thousandths(p, last_) > 10;
    }));
    click_menu(kReplays);
    ASSERT_TRUE(wait_for("6-replays", [&](const test_support::Picture& p) {
        return is_menu(p) && changed_thousandths(p, last_) > 10;
    }));
    const test_support::Picture list = last_;
    click_menu(kSecondRow);
    ASSERT_TRUE(wait_for("7-replay-chosen", [&](const test_support::Picture& p) {
        return is_menu(p) && menu_box_changes(p, list, kEntryAbout) >= 20;
    })) << "a click on the replay's row showed nothing of it";
    click_menu(kScreenOk);
    // The replay plays; once its last frame is reached it holds under the end-of-game dialog, which covers
    // the middle of the view and stays.
    ASSERT_TRUE(wait_for("8-replay-playing", is_game, std::chrono::milliseconds(0)))
        << "no game shows after the replay's OK";
    const test_support::Picture playing = last_;
    ASSERT_TRUE(wait_for(
        "9-replay-end",
        [&](const test_support::Picture& p) {
            return is_game(p) && menu_box_changes(p, playing, kEndDialog) >= kEndDialogArea / 2;
        },
        kHeldFor))
        << "no replay played to its end under the end-of-game dialog";
    // Where the button's foot lies the console was drawn while the replay played, not the map; the button's
    // outline runs on down over it, its bottom edge and its left edge's lower end.
    const int left = kButtonOnConsole[0] + kMenuLeft, right = kButtonOnConsole[2] + kMenuLeft;
    const int top = kButtonOnConsole[1], bottom = kButtonOnConsole[3];
    int       console_columns = 0;
    for (int x = left; x <= right; ++x) {
        console_columns += playing.colour_at(x, bottom) != playing.colour_at(x, kEndButton[1] - 4) ? 1 : 0;
    }
    EXPECT_EQ(console_columns, right - left + 1) << "the console does not lie under the button's foot";
    EXPECT_GE(outline_thousandths(last_, playing, {left, bottom}, {right, bottom}), kWholeOutline)
        << "the console covers the end-of-game button's bottom edge";
    EXPECT_GE(outline_thousandths(last_, playing, {left, top}, {left, bottom}), kWholeOutline)
        << "the console covers the end-of-game button's left edge";

    end_program();
    // The game's own rules keep checkpoints in its replay, and the replay played to its end meets them all.
    EXPECT_TRUE(std::regex_search(
        read_text(output_), std::regex("replay check: ([1-9][0-9]*) of \\1 frames' state hashes equal\n")))
        << read_text(output_);
    EXPECT_EQ(read_text(played), hashes) << "the frames played from the menus are not the recorded game's";
}

// A drag on the game view draws its box while the button is held: an outline of one colour along its four
// edges, through the GPU presenter and SDL's renderer alike; the release takes it away.
TEST_F(ProgramWindow, ADragOnTheGameViewShowsItsBoxWhileTheButtonIsHeld) {
    test_support::ChildLeakCheckOff no_leak_check;
    // The drag's corners in the game's frame (the window's pixels): over the ground left of the hall, clear
    // of the timer at the top left and of the console below.
    constexpr Point kFrom{150, 90}, kTo{330, 250};
    // Thousandths of an edge: the pointer stands over the end of two of them.
    constexpr int kDrawn = 700;
    for (const char* renderer : {"gpu", "sdl"}) {
        SCOPED_TRACE(renderer);
        prefix_ = std::string(renderer) + "-";
        plat::remove_file(data_ + "vantrell_startup.log");
        start_program({"--map", install_ + "/" + kMapFile, "--renderer", renderer});
        ASSERT_TRUE(wait_for("1-game", is_game, std::chrono::milliseconds(0)));
        ASSERT_EQ(last_.w, kWindowWidth);
        // The ground before the drag, once the game's cursor stands where the pointer went (the game has seen
        // the motion, and nothing took the pointer away); then the button held with the pointer moved on
        // twice.
        xdotool(move_to(kFrom.x, kFrom.y));
        ASSERT_TRUE(wait_for(
            "2-before",
            [&](const test_support::Picture& p) { return is_game(p) && arrow_pixels(p, kFrom) == 64; },
            std::chrono::milliseconds(0)))
            << "the game's cursor never came to the pointer; " << pointer_place();
        const test_support::Picture before = last_;
        xdotool("mousedown 1 " + move_to((kFrom.x + kTo.x) / 2, (kFrom.y + kTo.y) / 2) + " " +
                move_to(kTo.x, kTo.y));
        const auto edges = [&](const test_support::Picture& p) {
            return std::min({outline_thousandths(p, before, {kFrom.x + 3, kFrom.y}, {kTo.x - 3, kFrom.y}),
                             outline_thousandths(p, before, {kFrom.x + 3, kTo.y}, {kTo.x - 3, kTo.y}),
                             outline_thousandths(p, before, {kFrom.x, kFrom.y + 3}, {kFrom.x, kTo.y - 3}),
                             outline_thousandths(p, before, {kTo.x, kFrom.y + 3}, {kTo.x, kTo.y - 3})});
        };
        ASSERT_TRUE(wait_for(
            "3-dragging", [&](const test_support::Picture& p) { return is_game(p) && edges(p) >= kDrawn; },
            std::chrono::milliseconds(0)))
            << "no box drawn while the button is held; " << pointer_place();
        xdotool("mouseup 1 " + move_to(kFrom.x, kFrom.y));
        ASSERT_TRUE(wait_for(
            "4-released", [&](const test_support::Picture& p) { return is_game(p) && edges(p) < kDrawn / 4; },
            std::chrono::milliseconds(0)))
            << "the box stayed after the release";
        end_program();
    }
}

}  // namespace
