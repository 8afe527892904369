// The program a person plays, driven from outside as a person drives it: the real program binary on the
// synthetic install under a virtual X server, started without a game, walked through the classic menus
// with xdotool's clicks and keys into a game against the computer and back to the menus, and ended from
// the main menu. Every step waits for its screen by polling the window's capture (never by a sleep) and
// keeps that capture in the build's test-output folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_menu_frame.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_menus.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::changed_thousandths;
using test_support::coloured_thousandths;
using test_support::read_text;
using test_support::shell_line;
using test_support::shell_text;

// A hang guard only: the sanitizer build and lavapipe make every screen slow to come, the more so beside
// the other shuffled shards of a loaded machine, and a step that waits is done the moment its screen shows.
constexpr int kStepSeconds = 240;
// The seed that seats the player at a start of the demo map, so that the game is played rather than lost
// at once: the seating of a game from the menus is random, as the classic game's is.
constexpr const char* kSeed = "4";
// A screen counts as shown once its capture has not changed for this long: longer than a palette fade's
// step or a slide's pause, so that no step takes a screen half faded in.
constexpr auto kStillFor = std::chrono::milliseconds(1200);
// At most this share of pixels (in thousandths) may change while a screen holds still, and at least this
// share must differ from the last screen for a new one.
constexpr int kSettledThousandths   = 5;
constexpr int kNewScreenThousandths = 10;

// The virtual display. Its 4:3 gives a view of 640 (1,024 x 480 / 768), under the narrowest wide view, so
// the run's view is 848 wide: the game is laid out 848 x 480, and the default window is the view's width
// once (twice would be past the display), the menus' 640 x 480 frame standing in its middle.
constexpr const char* kDisplay   = "1024x768x24";
constexpr int         kViewWidth = 848;

// A frame the window shows: the menus' classic one or the game's at the view's width. The places below are
// in a frame's pixels; where they fall in the window follows from the window's size.
struct Frame {
    int w, h;
};
constexpr Frame kMenuFrame{640, 480};
constexpr Frame kGameFrame{kViewWidth, 480};

// Where a frame shows in a window of w x h: as both presenters fit it, the largest scale that keeps its
// shape, centred, the corner on whole pixels.
struct Placement {
    double scale = 1, x = 0, y = 0;
    int    window_x(int fx) const { return static_cast<int>(std::lround(x + fx * scale)); }
    int    window_y(int fy) const { return static_cast<int>(std::lround(y + fy * scale)); }
};
Placement placement(int window_w, int window_h, const Frame& f) {
    if (window_w <= 0 || window_h <= 0) {
        return {};
    }
    const double s = std::min(static_cast<double>(window_w) / f.w, static_cast<double>(window_h) / f.h);
    return {s, std::floor((window_w - f.w * s) / 2), std::floor((window_h - f.h * s) / 2)};
}

bool is_menu(const test_support::Picture& p) {
    return coloured_thousandths(p) < 10;
}

bool is_game(const test_support::Picture& p) {
    return coloured_thousandths(p) >= 200;
}

// A popup over a menu screen: the screen's middle is not the colour of its corner.
bool shows_popup(const test_support::Picture& p) {
    const Placement at = placement(p.w, p.h, kMenuFrame);
    return is_menu(p) &&
           p.colour_at(at.window_x(320), at.window_y(200)) != p.colour_at(at.window_x(4), at.window_y(4));
}

// A box of a frame (left, top, right, bottom, the right and bottom outside) as the window's pixels show it.
std::array<int, 4> window_box(const test_support::Picture& p, const Frame& f, const int (&box)[4]) {
    const Placement at = placement(p.w, p.h, f);
    return {at.window_x(box[0]), at.window_y(box[1]), at.window_x(box[2]), at.window_y(box[3])};
}

// A screen whose button at (x, y) shows its label: in a band over the button's left part (where the label
// starts) some pixels differ from the band's first, so that a screen still fading in, its buttons not drawn
// yet, does not count as come.
bool shows_label_at(const test_support::Picture& p, const int (&frame_at)[2]) {
    constexpr int   kLeft = 75, kRight = 35, kHalfHeight = 5;
    const Placement place = placement(p.w, p.h, kMenuFrame);
    const int       at[2] = {place.window_x(frame_at[0]), place.window_y(frame_at[1])};
    if (p.w == 0 || at[0] < kLeft || at[1] < kHalfHeight || at[0] + kRight > p.w ||
        at[1] + kHalfHeight > p.h) {
        return false;
    }
    const uint32_t ground  = p.colour_at(at[0] - kLeft, at[1] - kHalfHeight);
    int            differs = 0;
    for (int y = at[1] - kHalfHeight; y < at[1] + kHalfHeight; ++y) {
        for (int x = at[0] - kLeft; x < at[0] + kRight; ++x) {
            differs += p.colour_at(x, y) != ground ? 1 : 0;
        }
    }
    return differs >= 20;
}

// The selection circles' pixels in a box of the window: bright green, the demo's circle colour, which its
// ground, units and health bars do not have.
int circle_pixels(const test_support::Picture& p, const int (&frame_box)[4]) {
    const std::array<int, 4> box = window_box(p, kGameFrame, frame_box);
    int                      n   = 0;
    for (int y = std::max(0, box[1]); y < std::min(p.h, box[3]); ++y) {
        for (int x = std::max(0, box[0]); x < std::min(p.w, box[2]); ++x) {
            const uint8_t* c = p.at(x, y);
            n += fixture::demo_mark_green(c[0], c[1], c[2]) ? 1 : 0;
        }
    }
    return n;
}

// The placement box's cells in a box of the window: bright green for a free cell, red for a blocked one,
// every other pixel of a cell, over the ground's darker green and the hall's teal. A window that shrinks
// the game's picture blends each red pixel of the GPU presenter's with the hall's between them (SDL's
// renderer picks one of them), so a blocked cell's pixel counts when red stands out in it, which neither
// the ground nor the hall has.
int free_cell_pixels(const test_support::Picture& p, const int (&box)[4]) {
    return circle_pixels(p, box);
}
int blocked_cell_pixels(const test_support::Picture& p, const int (&frame_box)[4]) {
    constexpr int            kRedOver = 40;
    const std::array<int, 4> box      = window_box(p, kGameFrame, frame_box);
    int                      n        = 0;
    for (int y = std::max(0, box[1]); y < std::min(p.h, box[3]); ++y) {
        for (int x = std::max(0, box[0]); x < std::min(p.w, box[2]); ++x) {
            const uint8_t* c = p.at(x, y);
            n += c[0] >= c[1] + kRedOver && c[0] >= c[2] + kRedOver ? 1 : 0;
        }
    }
    return n;
}

// The teal of the walls of the walk's race's buildings (and of its units) in a box of the game's frame:
// neither the ground, its fog nor the mineral fields have it.
int building_pixels(const test_support::Picture& p, const int (&frame_box)[4]) {
    constexpr int            kOver = 60;
    const std::array<int, 4> box   = window_box(p, kGameFrame, frame_box);
    int                      n     = 0;
    for (int y = std::max(0, box[1]); y < std::min(p.h, box[3]); ++y) {
        for (int x = std::max(0, box[0]); x < std::min(p.w, box[2]); ++x) {
            const uint8_t* c = p.at(x, y);
            n += c[1] >= c[0] + kOver && c[2] >= c[0] + kOver ? 1 : 0;
        }
    }
    return n;
}

// How many pixels of a box of the frame two captures of one size differ in.
int differing_pixels(const test_support::Picture& a, const test_support::Picture& b, const Frame& f,
                     const int (&frame_box)[4]) {
    const std::array<int, 4> box = window_box(a, f, frame_box);
    if (a.w != b.w || a.h != b.h || a.w == 0) {
        return (box[2] - box[0]) * (box[3] - box[1]);
    }
    int n = 0;
    for (int y = std::max(0, box[1]); y < std::min(a.h, box[3]); ++y) {
        for (int x = std::max(0, box[0]); x < std::min(a.w, box[2]); ++x) {
            n += a.colour_at(x, y) != b.colour_at(x, y) ? 1 : 0;
        }
    }
    return n;
}

// A capture of the window against a screenshot of the program, one to one: the screenshot's pixels that
// differ from the window's at their place, where the screenshot shows `shot` of the window (the frame, or the
// whole window), and the window's pixels beside the menus' frame that are not black. The pointer's corner,
// at the menu frame's top left where the walk rests it, is left out.
struct ShownFrame {
    int differing = 0, beside = 0;
};
ShownFrame compare_shown_frame(const test_support::Picture& window, const test_support::Picture& screenshot,
                               const Frame& shot) {
    constexpr int   kPointerCorner = 64;
    const Placement menu           = placement(window.w, window.h, kMenuFrame);
    const Placement at             = placement(window.w, window.h, shot);
    ShownFrame      r;
    for (int y = 0; y < window.h; ++y) {
        for (int x = 0; x < window.w; ++x) {
            const int mx = x - static_cast<int>(menu.x), my = y - static_cast<int>(menu.y);
            const int sx = x - static_cast<int>(at.x), sy = y - static_cast<int>(at.y);
            if (mx < 0 || my < 0 || mx >= kMenuFrame.w || my >= kMenuFrame.h) {
                r.beside += window.colour_at(x, y) != 0 ? 1 : 0;
            }
            if ((mx >= kPointerCorner || my >= kPointerCorner) && sx >= 0 && sy >= 0 && sx < screenshot.w &&
                sy < screenshot.h) {
                r.differing += window.colour_at(x, y) != screenshot.colour_at(sx, sy) ? 1 : 0;
            }
        }
    }
    return r;
}

// The game menu over the game: its frame's top edge across the middle of the view.
constexpr int kGameMenuEdge[4] = {272, 45, 510, 58};
// A band of the menu's ground between its buttons, and how dark it is: the menu blends what lies under it
// with its dark ground, so the game shows through dimly and the menu's light labels read on it.
constexpr int kGameMenuGround[4]   = {290, 166, 500, 204};
constexpr int kDarkGroundLuminance = 80;

// The pixels of a box of the frame that pass a test of their colour.
int pixels_in(const test_support::Picture& p, const Frame& f, const int (&frame_box)[4],
              const std::function<bool(const uint8_t*)>& wanted) {
    const std::array<int, 4> box = window_box(p, f, frame_box);
    int                      n   = 0;
    for (int y = std::max(0, box[1]); y < std::min(p.h, box[3]); ++y) {
        for (int x = std::max(0, box[0]); x < std::min(p.w, box[2]); ++x) {
            n += wanted(p.at(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// The tiles' frame colour of the demo's palette.
bool menu_edge_colour(const uint8_t* c) {
    return test_support::demo_menu_frame_colour(c[0], c[1], c[2]);
}

int luminance(const uint8_t* c) {
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
}

bool shows_game_menu(const test_support::Picture& p) {
    return is_game(p) && pixels_in(p, kGameFrame, kGameMenuEdge, menu_edge_colour) >= 300;
}

// The game menu's lower part lies where the console is: its left edge down through the console's rows, and
// the labels of its first button (Save Game, over the map) and of End Mission (over the console's panels).
constexpr int kGameMenuLowerEdge[4] = {264, 344, 272, 420};
constexpr int kSaveGameLabel[4]     = {280, 100, 504, 126};
constexpr int kEndMissionLabel[4]   = {280, 352, 504, 378};
// Most of the edge's pixels show it, and End Mission's label a good part of the pixels Save Game's has.
constexpr int kLowerEdgePixels = 500;
constexpr int kLabelPixels     = 40;

// What of the game menu's lower part shows over the console: the edge's pixels, and End Mission's in the
// colours of Save Game's label.
struct MenuOverConsole {
    int edge = 0, label = 0;
};
MenuOverConsole menu_over_console(const test_support::Picture& p) {
    std::set<uint32_t> label_colours;
    pixels_in(p, kGameFrame, kSaveGameLabel, [&](const uint8_t* c) {
        if (std::max({c[0], c[1], c[2]}) >= 200) {
            label_colours.insert(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
        }
        return false;
    });
    MenuOverConsole r;
    r.edge  = pixels_in(p, kGameFrame, kGameMenuLowerEdge, menu_edge_colour);
    r.label = pixels_in(p, kGameFrame, kEndMissionLabel, [&](const uint8_t* c) {
        return label_colours.count(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]) != 0;
    });
    return r;
}

// The console's minimap (the picture of the map inside its panel) and command card. The minimap's frame of
// the view is drawn white over the small map, and the card's buttons have white frames: neither the map
// nor the console's own picture has white.
constexpr int kMinimapBox[4]      = {110, 342, 238, 470};
constexpr int kMinimapFramePixels = 100;
constexpr int kCardButtonPixels   = 300;
bool          white(const uint8_t* c) {
             return std::min({c[0], c[1], c[2]}) >= 230;
}

size_t colour_count(const test_support::Picture& p) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        seen.insert(uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]);
    }
    return seen.size();
}

// The presenter a walk's game is shown through.
struct GameInput {
    const char* name;      // the captures' names start with it
    const char* renderer;  // --renderer, or null for the program's own choice (the GPU presenter)
    const char* menu_key;  // the key that opens the game menu (xdotool's name): F10 or the classic Alt+M
    // The walk puts up a supply building too.
    bool builds = false;
};

// The program in its window, and what the walk has seen of it.
class MenusWalk : public test_support::ShownProgramTest {
protected:
    MenusWalk() : ShownProgramTest(kDisplay) {}

    // start_program: the program on the install with the walk's seed, under `renderer` when given; every
    // frame's state hash of the game played is kept, so that its replay can be checked.
    void start_program(const char* renderer = nullptr) {
        renderer_                      = renderer;
        start_                         = Clock::now();
        hashes_                        = tmp_ / "game.hashes";
        std::vector<std::string> words = {"--seed", kSeed, "--state-hashes", hashes_};
        if (renderer != nullptr) {
            words.insert(words.end(), {"--renderer", renderer});
        }
        ShownProgramTest::start_program(words);
    }

    // wait_for_screen: polls the window until its capture holds still (the same twice in a row, so that a
    // fade or a slide has ended; a running game never holds still, so its steps do not ask for it) and
    // `fits` it, and it differs from the last screen of the walk; the capture
    // is kept as test-output/menus-walk-NAME.png. False (a failure naming the step) when the program ended
    // or the time ran out.
    // A step in a game that changes only a few units (`new_screen` false) is told by `fits` alone. A step
    // the caller tries again (`again`) fails only when the program ends.
    bool wait_for_screen(const std::string&                                       name,
                         const std::function<bool(const test_support::Picture&)>& fits = nullptr,
                         bool holds_still = true, bool new_screen = true, int seconds = kStepSeconds,
                         bool again = false) {
        const std::string     keep = test_support::test_output_path("menus-walk-" + prefix_ + name + ".png");
        const auto            give_up = Clock::now() + std::chrono::seconds(seconds);
        test_support::Picture before;
        auto                  unchanged_since = Clock::now();
        while (Clock::now() < give_up) {
            if (ended()) {
                // A display that did not answer the program (a loaded machine) is the machine's fault, not
                // the program's: the program says so in its log and is started once more. A second such
                // start fails the walk.
                if (!restarted_ && last_.w == 0 &&
                    read_text(data_ + "vantrell_startup.log").find("did not answer") != std::string::npos) {
                    std::fprintf(stderr, "the display did not answer the program; started again\n");
                    restarted_ = true;
                    window_.clear();
                    start_program(renderer_);
                    continue;
                }
                ADD_FAILURE() << "the program ended (code " << exit_code_ << ") before the screen \"" << name
                              << "\"\n"
                              << read_text(output_) << read_text(data_ + "vantrell_startup.log");
                return false;
            }
            test_support::Picture now = capture(keep);
            // A screen's own animations (a highlighted button, the cursor) change a few pixels; a fade or a
            // slide changes many.
            if (now.w == 0 || changed_thousandths(now, before) > kSettledThousandths) {
                unchanged_since = Clock::now();
            }
            const bool still = now.w != 0 && (!holds_still || Clock::now() - unchanged_since >= kStillFor);
            if (still && (!new_screen || changed_thousandths(now, last_) > kNewScreenThousandths) &&
                (fits == nullptr || fits(now))) {
                last_ = now;
                return true;
            }
            before = std::move(now);
            // The pointer rests in a corner of the menus and stirs there by a pixel, as a player's hand
            // does: a menu screen comes whole even when only the pointer moves.
            if (holds_still && !window_.empty()) {
                ++stirs_;
                const Placement at = placement(now.w, now.h, kMenuFrame);
                xdotool("mousemove --window " + window_ + " " + std::to_string(at.window_x(2 + stirs_ % 2)) +
                        " " + std::to_string(at.window_y(2)));
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        if (!again) {
            ADD_FAILURE() << "no screen \"" << name << "\" within " << seconds << " s (last capture " << keep
                          << ")";
        }
        return false;
    }

    // print_screen_in_the_main_menu: Print Screen in the main menu shown now writes the menus' frame, the
    // window's middle pixel for pixel and none of the black beside it; the screenshot.
    test_support::Picture print_screen_in_the_main_menu(const std::string& name);

    void walk_into_a_game_and_back(const GameInput& input);
    void train_a_worker();
    void build_a_supply_building();

    // move_to: xdotool's move of the pointer to a place of the frame shown now, by the last capture's size.
    std::string move_to(const Frame& f, int x, int y) const {
        const Placement at = placement(last_.w, last_.h, f);
        return "mousemove --window " + window_ + " " + std::to_string(at.window_x(x)) + " " +
               std::to_string(at.window_y(y));
    }
    void click(const Frame& f, int x, int y) { xdotool(move_to(f, x, y) + " click 1"); }
    void click(const Frame& f, const int (&at)[2]) { click(f, at[0], at[1]); }
    // wait_for_file: a file the program writes, by a test on the data folder's entries.
    bool wait_for_file(const std::string& folder, const std::function<bool(const std::string&)>& wanted) {
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (Clock::now() < give_up) {
            for (const auto& e : plat::list_directory(folder)) {
                if (wanted(e.name)) {
                    return true;
                }
            }
            plat::sleep_ms(100);
        }
        return false;
    }

    // new_screenshot: the picture of a screenshot file in the data folder that no earlier call gave, once it
    // reads whole, kept beside the captures as menus-walk-NAME-shot.png; an empty picture when none came in
    // time.
    test_support::Picture new_screenshot(const std::string& name) {
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (Clock::now() < give_up) {
            for (const auto& e : plat::list_directory(data_)) {
                const std::string& n = e.name;
                if (n.rfind("KXScrnShot_", 0) != 0 || n.size() < 4 || n.substr(n.size() - 4) != ".png" ||
                    screenshots_.count(n) != 0) {
                    continue;
                }
                test_support::Picture p = test_support::load_picture(data_ + n);
                if (p.w > 0) {
                    screenshots_.insert(n);
                    plat::copy_file(data_ + n, test_support::test_output_path("menus-walk-" + prefix_ + name +
                                                                              "-shot.png"));
                    return p;
                }
            }
            plat::sleep_ms(100);
        }
        return {};
    }

    std::set<std::string> screenshots_;
    std::string           hashes_;
    const char*           renderer_  = nullptr;  // the program's --renderer, kept for a restart
    bool                  restarted_ = false;
    int                   stirs_     = 0;
    std::string           prefix_;  // of the captures' names: one walk's set apart from another's
    Clock::time_point     start_;
};

// The places of the controls the walk uses, in the menus' 640 x 480 frame: the built-in screens' layout.
constexpr int kSinglePlayer[2] = {140, 140};  // main menu, the top-left button
constexpr int kExit[2]         = {500, 320};  // main menu, the bottom-right button
constexpr int kOriginal[2]     = {320, 202};  // the game-mode popup's first choice, the popup centred
constexpr int kScreenOk[2]     = {341, 438};  // OK of the login and the custom game screens
constexpr int kCustomGame[2]   = {385, 438};  // the campaign screen's Custom Game
constexpr int kChangeId[2]     = {245, 438};  // the campaign screen's Change ID
constexpr int kScreenCancel[2] = {521, 438};  // Cancel of the login and the custom game screens
constexpr int kContinue[2]     = {521, 450};  // the score screen's Continue
// The custom game screen's map list: its first row (the demo folder in the install's maps, the way up in a
// folder), the rows of the demo folder's first two maps, and the chosen map's name and description.
constexpr int kFirstRow[2]    = {40, 89};
constexpr int kDemoMapRow[2]  = {60, 105};  // (2)Fen Crossing
constexpr int kOtherMapRow[2] = {60, 121};  // (2)Fen Skirmish
constexpr int kMapAbout[4]    = {328, 58, 624, 100};
// Where the custom game screen's first and second opponent rows show their choice.
constexpr int kFirstOpponentRow[2]  = {100, 229};
constexpr int kSecondOpponentRow[2] = {100, 251};
// The race drop-downs: the player's own (near the screen's foot) and the first opponent's. Each opens
// downward, one 16-pixel row per race under its box: Skor, Velkar, Aurelic, random.
constexpr int kOwnRaceBox[4]      = {180, 380, 300, 396};
constexpr int kOpponentRaceBox[4] = {180, 216, 300, 232};
constexpr int kRaceRow            = 16;
// The row of a race in an open drop-down whose box's top is `top`, at the box's middle column.
constexpr int race_row_y(int top, int race) {
    return top + kRaceRow * (race + 1) + kRaceRow / 2;
}
// One race's name in place of another changes a few glyphs of the small font: a still screen changes none.
constexpr int kRaceTextPixels = 8;
constexpr int kSkorRow        = 0;
constexpr int kVelkarRow      = 1;
// Where the first and the fourth row's texts start (a label test's band reaches 75 pixels left of it).
constexpr int kFirstRowText[2]  = {110, 89};
constexpr int kFourthRowText[2] = {110, 137};

// The game's places, in its frame at the view's width. In the demo map's game the walk's seat starts with
// its hall at the top middle of the view, its four workers in a row below it and three mineral fields to the
// right.
constexpr int kWorkersBox[4] = {395, 225, 482, 260};  // the drag box over the four workers
constexpr int kFieldBox[4]   = {556, 162, 681, 241};  // the middle mineral field and its left side
constexpr int kField[2]      = {639, 192};
// Four workers' circles cover more of the box; the box without them has none.
constexpr int kCirclePixels = 60;
// The hall, a click on which selects it.
constexpr int kHall[2] = {448, 162};
// The console: the command card and the selection's panel (its boxes, figures and training queue, without
// the portrait beside them, which flickers as it talks).
constexpr int kCardBox[4]  = {603, 354, 742, 480};
constexpr int kPanelBox[4] = {258, 394, 514, 480};
// A console change: a new card or panel.
constexpr int kConsolePixels = 150;
// A worker's training is five seconds of the game at its fastest speed; the sanitized program on a loaded
// machine, drawing through the CPU's Vulkan, runs it many times slower.
constexpr int kTrainingSeconds = 300;
// The card's slots 2 and 9 (top middle, bottom right), and the first box of the selection's panel, a click
// on which picks that unit alone.
constexpr int kCardSlot2[2]     = {674, 378};
constexpr int kCardSlot9[4]     = {700, 440, 737, 474};
constexpr int kFirstPanelBox[2] = {278, 412};
// A button pressed while the minerals are short says so and does nothing; it is pressed again after this
// long.
constexpr int kPressAgainSeconds = 10;
// A button there or not: most of a slot's pixels change.
constexpr int kSlotPixels = 200;
// The supply building's site, free ground left of the hall, where the pointer puts the placement box
// (whose top-left cell is under it), and the box's place on screen there and over the hall.
constexpr int kSite[2]        = {265, 135};
constexpr int kSiteBox[4]     = {233, 93, 339, 188};
constexpr int kHallSiteBox[4] = {397, 122, 530, 228};
// The box's two cells drawn every other pixel: many more bright pixels than a screen without it has.
constexpr int kCellPixels = 300;
// A building where there was ground: the walls of the race's buildings, teal, many more pixels of it than
// a worker passing by has (the ground about it changes too as the worker's sight opens the fog).
constexpr int kBuildingPixels = 400;
// A place on the rising building away from its middle, where the worker stands while it builds.
constexpr int kOnTheBuilding[2] = {kSite[0] - 15, kSite[1] - 2};

test_support::Picture MenusWalk::print_screen_in_the_main_menu(const std::string& name) {
    const test_support::Picture menu = last_;
    xdotool("windowfocus --sync " + window_);
    xdotool("key Print");
    test_support::Picture shot = new_screenshot(name);
    EXPECT_EQ(shot.w * 1000 + shot.h, kMenuFrame.w * 1000 + kMenuFrame.h)
        << "Print Screen in the main menu wrote no picture of the menus' frame";
    const ShownFrame shown = compare_shown_frame(menu, shot, kMenuFrame);
    EXPECT_EQ(shown.differing, 0) << "pixels of the window that are not the program's screenshot's";
    EXPECT_EQ(shown.beside, 0) << "pixels beside the menus' frame that are not black";
    return shot;
}

void MenusWalk::walk_into_a_game_and_back(const GameInput& input) {
    test_support::ChildLeakCheckOff no_leak_check;
    prefix_ = std::string(input.name) + "-";
    start_program(input.renderer);

    // The title, then the main menu. How soon it comes is a speed figure, not this walk's to judge: a
    // loaded machine runs the sanitized program several times slower, so the time is only printed.
    const std::string log = data_ + "vantrell_startup.log";
    ASSERT_TRUE(wait_for_screen("1-main-menu", [&](const test_support::Picture& p) {
        return is_menu(p) && read_text(log).find("the classic main menu shows") != std::string::npos;
    }));
    std::printf("the main menu showed after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - start_).count());
    EXPECT_NE(read_text(log).find("title: shown"), std::string::npos) << "no title before the menus";
    // The default window is the view's width, not the menus' frame's, so that the game is not shrunk into it.
    EXPECT_EQ(last_.w, kViewWidth) << "the default window's width";
    EXPECT_EQ(last_.h, kGameFrame.h) << "the default window's height";
    // It shows the menus' frame one to one in its middle, black beside it; Print Screen writes that frame
    // alone, whichever presenter shows it.
    print_screen_in_the_main_menu("1-main-menu");

    // Single player: the choice of the classic game or the expansion, then the new profile's name.
    click(kMenuFrame, kSinglePlayer);
    ASSERT_TRUE(wait_for_screen("2-game-mode", shows_popup));
    click(kMenuFrame, kOriginal);
    ASSERT_TRUE(wait_for_screen("3-new-profile", shows_popup));
    xdotool("type --delay 40 Wren");
    xdotool("key Return");
    EXPECT_TRUE(wait_for_file(data_ + "characters", [](const std::string& n) { return n == "Wren.spc"; }))
        << "the typed profile was not written";
    ASSERT_TRUE(wait_for_screen("4-login", is_menu));

    // The login's OK, the campaign screen's Custom Game, the map list's folder, the demo map.
    click(kMenuFrame, kScreenOk);
    ASSERT_TRUE(wait_for_screen("5-campaigns", is_menu));
    click(kMenuFrame, kCustomGame);
    // The list is clicked once its rows show: the folder list has three (the demo folder, the Korean
    // map's and the replays), the demo folder the way up and its seven maps.
    ASSERT_TRUE(wait_for_screen("6-custom-game", [](const test_support::Picture& p) {
        return is_menu(p) && shows_label_at(p, kFirstRowText) && !shows_label_at(p, kFourthRowText);
    }));
    // The map list takes clicks: a double click opens the demo folder, a click on a map shows its name
    // and description, and another map's click shows that one's.
    xdotool(move_to(kMenuFrame, kFirstRow[0], kFirstRow[1]) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(wait_for_screen("7-demo-maps", [](const test_support::Picture& p) {
        return is_menu(p) && shows_label_at(p, kFourthRowText);
    })) << "the double click opened no folder";
    for (const auto& [name, row] :
         {std::pair{"7a-other-map", kOtherMapRow}, std::pair{"7b-demo-map", kDemoMapRow}}) {
        const test_support::Picture before = last_;
        click(kMenuFrame, row[0], row[1]);
        ASSERT_TRUE(wait_for_screen(
            name,
            [&](const test_support::Picture& p) {
                return is_menu(p) && differing_pixels(p, before, kMenuFrame, kMapAbout) >= 20;
            },
            true, false))
            << "a click on the map list's row at " << row[1] << " chose no map";
    }

    // The demo map has two starts: one opponent row, none for its watcher's seat.
    EXPECT_TRUE(shows_label_at(last_, kFirstOpponentRow)) << "no opponent row";
    EXPECT_FALSE(shows_label_at(last_, kSecondOpponentRow)) << "a second opponent on a map of two starts";

    // The player's race, Velkar (whose workers put up a supply building), chosen by press-drag-release: the
    // press opens the list and the release over the race picks it. The opponent's, Skor, by two clicks:
    // one on the box leaves its list open, one on the race picks it.
    const auto box_changed = [this](const int(&box)[4], const std::string& name) {
        const test_support::Picture before = last_;
        return wait_for_screen(
            name,
            [&](const test_support::Picture& p) {
                return is_menu(p) && differing_pixels(p, before, kMenuFrame, box) >= kRaceTextPixels;
            },
            true, false);
    };
    const int own_x = (kOwnRaceBox[0] + kOwnRaceBox[2]) / 2, own_y = (kOwnRaceBox[1] + kOwnRaceBox[3]) / 2;
    xdotool(move_to(kMenuFrame, own_x, own_y) + " mousedown 1 " +
            move_to(kMenuFrame, own_x, own_y + kRaceRow) + " " +
            move_to(kMenuFrame, own_x, race_row_y(kOwnRaceBox[1], kVelkarRow)) + " mouseup 1");
    ASSERT_TRUE(box_changed(kOwnRaceBox, "7c-own-race")) << "press-drag-release chose no race";
    const int opponent_x = (kOpponentRaceBox[0] + kOpponentRaceBox[2]) / 2;
    click(kMenuFrame, opponent_x, (kOpponentRaceBox[1] + kOpponentRaceBox[3]) / 2);
    // The open list's right part, which the pointer over its middle column leaves alone.
    const int list_box[4]              = {kOpponentRaceBox[2] - 40, kOpponentRaceBox[3], kOpponentRaceBox[2],
                                          kOpponentRaceBox[3] + 4 * kRaceRow};
    const test_support::Picture closed = last_;
    ASSERT_TRUE(wait_for_screen(
        "7d-opponent-races",
        [&](const test_support::Picture& p) {
            return differing_pixels(p, closed, kMenuFrame, list_box) >= 200;
        },
        true, false))
        << "a click on the race box left no list open";
    click(kMenuFrame, opponent_x, race_row_y(kOpponentRaceBox[1], kSkorRow));
    ASSERT_TRUE(wait_for_screen(
        "7e-opponent-race",
        [&](const test_support::Picture& p) {
            return differing_pixels(p, closed, kMenuFrame, kOpponentRaceBox) >= kRaceTextPixels &&
                   differing_pixels(p, closed, kMenuFrame, list_box) < 20;
        },
        true, false))
        << "a click on the open list's race chose it and closed the list";

    // OK starts the game: the map and the console in many colours.
    click(kMenuFrame, kScreenOk);
    ASSERT_TRUE(wait_for_screen(
        "8-game", [](const test_support::Picture& p) { return is_game(p) && colour_count(p) >= 8; }, false));

    // A drag box over the workers selects them: their circles show.
    xdotool(
        move_to(kGameFrame, kWorkersBox[0], kWorkersBox[1]) + " mousedown 1 " +
        move_to(kGameFrame, (kWorkersBox[0] + kWorkersBox[2]) / 2, (kWorkersBox[1] + kWorkersBox[3]) / 2) +
        " " + move_to(kGameFrame, kWorkersBox[2], kWorkersBox[3]) + " mouseup 1");
    ASSERT_TRUE(wait_for_screen(
        "8a-workers-selected",
        [](const test_support::Picture& p) {
            return is_game(p) && circle_pixels(p, kWorkersBox) >= kCirclePixels;
        },
        false, false))
        << "the drag box selected no worker";
    // Control+1 makes them the first hotkey group.
    xdotool("key ctrl+1");
    // A right-click on the mineral field sends them to it: their circles leave the row and reach the field.
    xdotool(move_to(kGameFrame, kField[0], kField[1]) + " click 3");
    ASSERT_TRUE(wait_for_screen(
        "8b-workers-at-the-field",
        [](const test_support::Picture& p) {
            return is_game(p) && circle_pixels(p, kWorkersBox) < kCirclePixels / 2 &&
                   circle_pixels(p, kFieldBox) >= kCirclePixels;
        },
        false, false))
        << "the right-click sent no worker to the field";

    train_a_worker();
    if (HasFatalFailure()) {
        return;
    }
    if (input.builds) {
        build_a_supply_building();
        if (HasFatalFailure()) {
            return;
        }
    }

    // Print Screen writes the frame the player sees into the data folder, the console's minimap with it.
    xdotool("key Print");
    const test_support::Picture shot = new_screenshot("8-game");
    EXPECT_EQ(shot.w, kGameFrame.w) << "Print Screen wrote no picture of the game's frame";
    EXPECT_GE(pixels_in(shot, kGameFrame, kMinimapBox, white), kMinimapFramePixels)
        << "the screenshot has no minimap";

    // The game menu (F10 or Alt+M), End Mission, Quit Mission, Quit to the main menu: the score screen.
    xdotool(std::string("key ") + input.menu_key);
    ASSERT_TRUE(wait_for_screen("9-game-menu", shows_game_menu, false))
        << input.menu_key << " opened no menu";
    // The menu lies over the console, as every dialog opened later lies over the older ones: its edge runs
    // on down through the console's rows and End Mission's label shows there.
    const MenuOverConsole over = menu_over_console(last_);
    EXPECT_GE(over.edge, kLowerEdgePixels) << "the console covers the game menu's lower edge";
    EXPECT_GE(over.label, kLabelPixels) << "the console covers the game menu's End Mission";
    // Its ground is dark: the view under it shows dimmed, not in its own colours.
    const int ground_pixels =
        (kGameMenuGround[2] - kGameMenuGround[0]) * (kGameMenuGround[3] - kGameMenuGround[1]);
    EXPECT_GE(pixels_in(last_, kGameFrame, kGameMenuGround,
                        [](const uint8_t* c) { return luminance(c) <= kDarkGroundLuminance; }),
              ground_pixels * 9 / 10)
        << "the game menu's ground is not dark";
    xdotool("key e");
    ASSERT_TRUE(wait_for_screen("10-end-mission", is_game, false));
    xdotool("key q");
    ASSERT_TRUE(wait_for_screen("11-quit-mission", is_game, false));
    xdotool("key q");
    // The score screen is whole once its heading band (the picture at its top) is drawn over the colour it
    // fades in with; a click before that only hurries its figures on.
    ASSERT_TRUE(wait_for_screen("12-score", [](const test_support::Picture& p) {
        const Placement at = placement(p.w, p.h, kMenuFrame);
        return is_menu(p) && p.colour_at(at.window_x(320), at.window_y(20)) !=
                                 p.colour_at(at.window_x(320), at.window_y(400));
    }));
    // Continue leads back to the campaigns, Change ID to the login and the login's Cancel to the main menu,
    // where Exit ends the program.
    click(kMenuFrame, kContinue);
    // The campaigns come back through a fade: Change ID is clicked once its label shows.
    ASSERT_TRUE(wait_for_screen("13-campaigns-again", [](const test_support::Picture& p) {
        return is_menu(p) && shows_label_at(p, kChangeId);
    }));
    click(kMenuFrame, kChangeId);
    // The login comes back sliding in: Cancel is clicked once its label shows.
    ASSERT_TRUE(wait_for_screen("14-login-again", [](const test_support::Picture& p) {
        return is_menu(p) && shows_label_at(p, kScreenCancel);
    }));
    click(kMenuFrame, kScreenCancel);
    ASSERT_TRUE(wait_for_screen("15-main-menu-again", is_menu));
    click(kMenuFrame, kExit);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
    ASSERT_EQ(pid_, -1) << "Exit did not end the program";
    EXPECT_EQ(exit_code_, 0) << read_text(output_);
    EXPECT_NE(read_text(log).find("ended: the program ended, code 0"), std::string::npos);

    // The game's replay, played back by the program, gives every frame's state hash the game gave.
    const std::string hashes = read_text(hashes_);
    const auto        frames = std::count(hashes.begin(), hashes.end(), '\n');
    ASSERT_GT(frames, 0) << "the game kept no state hashes";
    const std::string replay  = data_ + "maps/replays/LastReplay.rep";
    const std::string checked = tmp_ / "replay-check.txt";
    const std::string command = "VANTRELL_WINDOW=hidden " + std::string(VANTRELL_PROGRAM) + " --data " +
                                (tmp_ / "replay-data/") + " --install classic --install-folder " + install_ +
                                "/ --replay " + replay + " --state-hashes " + hashes_ + " > " + checked +
                                " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_text(checked);
    const std::string all_equal =
        std::to_string(frames) + " of " + std::to_string(frames) + " frames' state hashes equal";
    EXPECT_NE(read_text(checked).find(all_equal), std::string::npos) << read_text(checked);
    // The replay's end tells the player's units: the hall and the four workers of the start, the worker it
    // trained and the supply building it put up.
    const std::string units = "(Velkar, human): playing, " + std::to_string(input.builds ? 7 : 6) + " units";
    EXPECT_NE(read_text(checked).find(units), std::string::npos) << read_text(checked);
}

// train_a_worker: in the game, a click on the hall shows its card, whose hotkey W trains a worker with the
// minerals of the start; the panel shows the training until the worker is out.
void MenusWalk::train_a_worker() {
    const auto panel_differs = [](const test_support::Picture& p, const test_support::Picture& from,
                                  const int(&box)[4], bool                                     more) {
        return is_game(p) && (differing_pixels(p, from, kGameFrame, box) >= kConsolePixels) == more;
    };
    const test_support::Picture workers = last_;
    click(kGameFrame, kHall);
    ASSERT_TRUE(wait_for_screen(
        "8c-hall",
        [&](const test_support::Picture& p) {
            return panel_differs(p, workers, kCardBox, true) && panel_differs(p, workers, kPanelBox, true);
        },
        false, false))
        << "a click on the hall showed no card of its own";
    // The console shows its minimap and the hall's card with its buttons, through either presenter.
    EXPECT_GE(pixels_in(last_, kGameFrame, kCardBox, white), kCardButtonPixels)
        << "no buttons on the hall's card";
    EXPECT_GE(pixels_in(last_, kGameFrame, kMinimapBox, white), kMinimapFramePixels) << "no minimap";
    const test_support::Picture hall = last_;
    xdotool("key w");
    ASSERT_TRUE(wait_for_screen(
        "8d-training",
        [&](const test_support::Picture& p) { return panel_differs(p, hall, kPanelBox, true); }, false,
        false))
        << "W trained no worker";
    // Its queue and bar go once the worker is out: the hall's panel is as it was.
    ASSERT_TRUE(wait_for_screen(
        "8e-trained",
        [&](const test_support::Picture& p) { return panel_differs(p, hall, kPanelBox, false); }, false,
        false, kTrainingSeconds))
        << "the training never ended";
}

// build_a_supply_building: the workers' group recalled and one of them picked alone by its box in the
// panel shows the worker's card, whose Build Structure (B) opens the basic buildings; their supply
// building's button, once the minerals are there, starts the placement with
// the box at the pointer: green over free ground, red over the hall. A click on the free site sends the
// worker to build there; the building shows, and once it is finished its card loses Cancel Construction.
void MenusWalk::build_a_supply_building() {
    const test_support::Picture hall = last_;
    xdotool("key 1");
    ASSERT_TRUE(wait_for_screen(
        "8f-workers-again",
        [&](const test_support::Picture& p) {
            return is_game(p) && differing_pixels(p, hall, kGameFrame, kPanelBox) >= kConsolePixels;
        },
        false, false))
        << "the key 1 recalled no group";
    const test_support::Picture group = last_;
    click(kGameFrame, kFirstPanelBox);
    // The game plays the program's own rules, whose selections hold more than 12 units: a group of workers
    // shows the worker's Build Structure already, so the worker picked alone shows itself in the panel, in
    // place of the group's boxes, and B below opens its buildings.
    ASSERT_TRUE(wait_for_screen(
        "8g-one-worker",
        [&](const test_support::Picture& p) {
            return is_game(p) && differing_pixels(p, group, kGameFrame, kPanelBox) >= kConsolePixels;
        },
        false, false))
        << "a click on the panel's first box showed no worker alone";
    const test_support::Picture worker = last_;
    xdotool("key b");
    ASSERT_TRUE(wait_for_screen(
        "8h-buildings",
        [&](const test_support::Picture& p) {
            return is_game(p) && differing_pixels(p, worker, kGameFrame, kCardBox) >= kConsolePixels;
        },
        false, false))
        << "B opened no card of buildings";
    const test_support::Picture ground = last_;  // the site's ground, without a box
    // The pointer over the site, and then over the hall, each stirred so the box follows it.
    const auto point = [this](int x, int y) {
        xdotool(move_to(kGameFrame, x, y));
        xdotool(move_to(kGameFrame, x + 1, y));
    };
    // The button does nothing but say so while the minerals are short: it is pressed again, and the pointer
    // taken to the site again, until the box follows it there, the workers mining meanwhile. The walk comes
    // here with the start's minerals spent on the worker and the first loads on their way, so the building's
    // price comes some presses later through either presenter; through the GPU presenter, whose game runs
    // fewer frames a second on the CPU's Vulkan, more of them. Every press reaches the button and is
    // refused by the price check until then.
    const auto give_up = Clock::now() + std::chrono::seconds(kTrainingSeconds);
    bool       placing = false;
    while (!placing && Clock::now() < give_up && !HasFatalFailure()) {
        click(kGameFrame, kCardSlot2);
        point(kSite[0], kSite[1]);
        placing = wait_for_screen(
            "8i-box-free",
            [&](const test_support::Picture& p) {
                return is_game(p) && free_cell_pixels(p, kSiteBox) >= kCellPixels &&
                       free_cell_pixels(ground, kSiteBox) < kCellPixels / 4;
            },
            false, false, kPressAgainSeconds, true);
    }
    ASSERT_TRUE(placing) << "no green placement box at the pointer over free ground";
    point(kHall[0], kHall[1]);
    ASSERT_TRUE(wait_for_screen(
        "8j-box-blocked",
        [&](const test_support::Picture& p) {
            return is_game(p) && blocked_cell_pixels(p, kHallSiteBox) >= kCellPixels &&
                   blocked_cell_pixels(ground, kHallSiteBox) < kCellPixels / 4;
        },
        false, false))
        << "no red placement box at the pointer over the hall";
    point(kSite[0], kSite[1]);
    ASSERT_TRUE(wait_for_screen(
        "8k-box-free-again",
        [&](const test_support::Picture& p) {
            return is_game(p) && free_cell_pixels(p, kSiteBox) >= kCellPixels;
        },
        false, false));
    click(kGameFrame, kSite);
    // The worker walks to the site and the building rises there, the box gone.
    ASSERT_TRUE(wait_for_screen(
        "8l-building",
        [&](const test_support::Picture& p) {
            return is_game(p) && free_cell_pixels(p, kSiteBox) < kCellPixels / 4 &&
                   building_pixels(p, kSiteBox) >= kBuildingPixels &&
                   building_pixels(ground, kSiteBox) < kBuildingPixels / 4;
        },
        false, false, kTrainingSeconds))
        << "no building rose on the site";
    // Picked, the building under construction shows Cancel Construction; finished, its card has none.
    const test_support::Picture rising = last_;
    click(kGameFrame, kOnTheBuilding);
    ASSERT_TRUE(wait_for_screen(
        "8m-building-picked",
        [&](const test_support::Picture& p) {
            return is_game(p) && differing_pixels(p, rising, kGameFrame, kPanelBox) >= kConsolePixels &&
                   differing_pixels(p, rising, kGameFrame, kCardSlot9) >= kSlotPixels;
        },
        false, false))
        << "a click on the building showed no card of a building under construction";
    const test_support::Picture picked = last_;
    ASSERT_TRUE(wait_for_screen(
        "8n-building-finished",
        [&](const test_support::Picture& p) {
            return is_game(p) && differing_pixels(p, picked, kGameFrame, kCardSlot9) >= kSlotPixels;
        },
        false, false, kTrainingSeconds))
        << "the building was never finished";
}

// The whole walk on the program's own presenter, the supply building put up through the command card and
// its placement box.
TEST_F(MenusWalk, APlayerWalksTheMenusIntoAGameAgainstTheComputerAndBackAndExits) {
    walk_into_a_game_and_back({"gpu", nullptr, "alt+m", true});
}

// The same walk shown through SDL's renderer, whose logical size must not move the clicks, with the supply
// building put up through the command card and its placement box.
TEST_F(MenusWalk, TheWalkShownThroughSdlsRendererTakesTheSameClicks) {
    walk_into_a_game_and_back({"sdl", "sdl", "F10", true});
}

// Print Screen saves the program's own picture, not the window's: in the main menu, whose 640 x 480 frame
// stands in the middle of the wider window, each presenter's screenshot is that frame without the bars
// beside it, and the GPU presenter's and SDL's renderer's are one picture (but for the pointer's corner).
TEST_F(MenusWalk, PrintScreenSavesTheMenusFrameWithoutTheWindowsBarsThroughEitherPresenter) {
    test_support::ChildLeakCheckOff    no_leak_check;
    std::vector<test_support::Picture> shots;
    for (const char* renderer : {static_cast<const char*>(nullptr), "sdl"}) {
        const std::string name = renderer != nullptr ? renderer : "gpu";
        SCOPED_TRACE(name);
        prefix_ = "shot-" + name + "-";
        window_.clear();
        last_ = {};
        // The menu is there once the log says so and its capture has held still (it fades in).
        const std::string log = data_ + "vantrell_startup.log";
        plat::remove_file(log);
        start_program(renderer);
        ASSERT_TRUE(wait_for_screen("main-menu", [&](const test_support::Picture& p) {
            return is_menu(p) && read_text(log).find("the classic main menu shows") != std::string::npos;
        }));
        ASSERT_EQ(last_.w, kViewWidth) << "no bars beside the menus' frame";
        shots.push_back(print_screen_in_the_main_menu("main-menu"));
        if (HasFailure()) {
            return;
        }
        test_support::signal_child(pid_, SIGTERM);
        const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (!ended() && Clock::now() < give_up) {
            plat::sleep_ms(100);
        }
        ASSERT_EQ(pid_, -1) << "SIGTERM did not end the program";
    }
    constexpr int kPointerCorner = 64;
    int           differing      = 0;
    for (int y = 0; y < kMenuFrame.h; ++y) {
        for (int x = 0; x < kMenuFrame.w; ++x) {
            if (x >= kPointerCorner || y >= kPointerCorner) {
                differing += shots[0].colour_at(x, y) != shots[1].colour_at(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels in which the GPU presenter's screenshot is not SDL's renderer's";
}

// SIGTERM in the menus ends the program cleanly, as the signal does in a game: its exit callbacks run and
// the start-up log says how it ended.
TEST_F(MenusWalk, SigtermInTheMenusEndsTheProgramCleanly) {
    test_support::ChildLeakCheckOff no_leak_check;
    start_program();
    const std::string log = data_ + "vantrell_startup.log";
    ASSERT_TRUE(wait_for_screen("sigterm-main-menu", [&](const test_support::Picture&) {
        return read_text(log).find("the classic main menu shows") != std::string::npos;
    }));
    test_support::signal_child(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
    ASSERT_EQ(pid_, -1) << "SIGTERM did not end the program in the menus";
    EXPECT_EQ(exit_code_, 128 + SIGTERM);
    EXPECT_NE(read_text(log).find("ended: the program ended, code 143"), std::string::npos) << read_text(log);
}

}  // namespace
