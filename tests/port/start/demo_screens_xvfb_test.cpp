// What a newcomer reads on the demo install: the real program binary on the synthetic install under a
// virtual X server, its main menu and, after a game against the computer, its score screen, each captured
// from the window and read back glyph by glyph with the demo font's own shapes. Every word must come out as
// the demo's English (no numbered stand-in) and stand out from its ground by a set contrast.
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
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/demo_text_reader.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo_texts.h"
#include "tools/fixture/fixture_font.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::coloured_thousandths;
using test_support::read_text;
using test_support::shell_line;
using test_support::shell_text;

// A hang guard only: the sanitized program on lavapipe beside other tests is slow to bring each screen.
constexpr int kStepSeconds = 240;
// Text reads when its pixels and its ground differ by at least this much in luminance (0 to 255).
constexpr int kReadableContrast = 96;
// A screen is still once its capture has not changed for this long (longer than a fade's step).
constexpr auto kStillFor = std::chrono::milliseconds(1200);
// The cursor's pictures lie within this many pixels of the pointer (scaled at most twice on this display).
constexpr int kCursorBox = 24;

// The menus' 640 x 480 frame in the middle of a window of the view's width (the display's 4:3 gives 848).
constexpr const char* kDisplay = "1024x768x24";
using demo_text::Frame;
using demo_text::luminance;
using demo_text::placement;
using demo_text::Placement;
using demo_text::read_box;
using demo_text::ReadBack;
using demo_text::upper;

constexpr Frame kMenuFrame{640, 480};
constexpr Frame kGameFrame{848, 480};

// --- the screens -----------------------------------------------------------------------------------------

bool is_menu(const test_support::Picture& p) {
    return p.w > 0 && coloured_thousandths(p) < 10;
}
bool is_game(const test_support::Picture& p) {
    return coloured_thousandths(p) >= 200;
}
bool shows_popup(const test_support::Picture& p) {
    const Placement at = placement(p.w, p.h, kMenuFrame);
    return is_menu(p) &&
           p.colour_at(at.window_x(320), at.window_y(200)) != p.colour_at(at.window_x(4), at.window_y(4));
}
// How many pixels of the game frame's middle, where the game's dialogs open, differ between two captures.
// The game stands still under its menus; a dialog opening or giving way to another changes its text at
// least.
constexpr int kDialogPixels = 400;
int           dialog_pixels_changed(const test_support::Picture& a, const test_support::Picture& b) {
              if (a.w != b.w || a.h != b.h) {
                  return kDialogPixels;
    }
              const Placement at      = placement(b.w, b.h, kGameFrame);
              int             changed = 0;
              for (int y = at.window_y(40); y < at.window_y(340) && y < b.h; ++y) {
                  for (int x = at.window_x(220); x < at.window_x(628) && x < b.w; ++x) {
                      changed += a.colour_at(x, y) != b.colour_at(x, y) ? 1 : 0;
        }
    }
              return changed;
}

// Some text in a box: the box's first line reads as a word of the demo font.
bool reads_in(const test_support::Picture& p, const std::array<int, 4>& box) {
    return is_menu(p) && read_box(p, kMenuFrame, box).text.size() >= 2;
}

// The places the walk into a game uses, in the menus' frame (the built-in screens' layout).
constexpr int kSinglePlayer[2] = {140, 140};
constexpr int kOriginal[2]     = {320, 202};
constexpr int kScreenOk[2]     = {341, 438};
constexpr int kCustomGame[2]   = {385, 438};
constexpr int kFirstRow[2]     = {40, 89};
constexpr int kDemoMapRow[2]   = {60, 105};

// The main menu's words and their boxes: the four big buttons (their labels at the top left), the title,
// Intro and Credits.
struct Word {
    const char*        what;
    std::array<int, 4> box;
    std::string        text;
};
const std::vector<Word>& main_menu_words() {
    static const std::vector<Word> words = {
        {"Single Player", {32, 60, 240, 84}, "SINGLE PLAYER"},
        {"Multiplayer", {392, 60, 600, 84}, "MULTIPLAYER"},
        {"Editor", {32, 240, 240, 264}, "EDITOR"},
        {"Exit", {392, 240, 600, 264}, "EXIT PROGRAM"},
        {"the title", {160, 16, 480, 40}, "DUNMARROW"},
        {"Intro", {32, 424, 200, 452}, "INTRO"},
        {"Credits", {434, 424, 600, 452}, "CREDITS"},
    };
    return words;
}

// The score screen: the column titles of its first tab, the tabs, and per row the player's name.
constexpr std::array<int, 4> kScoreHeading = {16, 12, 624, 36};
std::array<int, 4>           score_title_box(int i) {
              return {260 + 96 * i, 78, 352 + 96 * i, 94};
}
std::array<int, 4> score_tab_box(int i) {
    return {16 + 152 * i, 40, 164 + 152 * i, 66};
}
// A row's name, right of its colour box (whose frame would read as text) and left of its bars.
std::array<int, 4> score_name_box(int row) {
    return {119, 104 + 38 * row, 256, 124 + 38 * row};
}

class DemoScreens : public test_support::ShownProgramTest {
protected:
    DemoScreens() : ShownProgramTest(kDisplay) {}

    void start_program() { ShownProgramTest::start_program({"--seed", "4"}); }

    // wait_for_screen: polls the window until its capture fits and (unless a game runs) holds still, and
    // keeps it as test-output/demo-screens-NAME.png; a failure naming the step when the program ended or the
    // time ran out.
    bool wait_for_screen(const std::string&                                       name,
                         const std::function<bool(const test_support::Picture&)>& fits,
                         bool                                                     holds_still = true) {
        const std::string     keep    = test_support::test_output_path("demo-screens-" + name + ".png");
        const auto            give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
        test_support::Picture before;
        auto                  unchanged_since = Clock::now();
        while (Clock::now() < give_up) {
            if (ended()) {
                ADD_FAILURE() << "the program ended (code " << exit_code_ << ") before the screen \"" << name
                              << "\"\n"
                              << read_text(output_);
                return false;
            }
            test_support::Picture now = capture(keep);
            // Where the pointer is now: the program may have moved it itself (to the window's middle as it
            // takes the mouse), and the cursor it draws there animates on some screens.
            locate_pointer();
            if (now.w == 0 || !same_apart_from_pointer(before, now)) {
                unchanged_since = Clock::now();
            }
            if (now.w != 0 && (!holds_still || Clock::now() - unchanged_since >= kStillFor) && fits(now)) {
                last_ = now;
                return true;
            }
            before = std::move(now);
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no screen \"" << name << "\" within " << kStepSeconds << " s (last capture " << keep
                      << ")";
        return false;
    }

    // Whether two captures show the same apart from the box the cursor may take at the pointer: the
    // program's cursor animates over some screens, which would keep a screen from ever holding still.
    bool same_apart_from_pointer(const test_support::Picture& a, const test_support::Picture& b) const {
        if (a.w != b.w || a.h != b.h || a.rgb.size() != b.rgb.size()) {
            return false;
        }
        for (int y = 0; y < a.h; ++y) {
            for (int x = 0; x < a.w; ++x) {
                const bool at_cursor = pointer_x_ >= 0 && x >= pointer_x_ - kCursorBox &&
                                       x < pointer_x_ + kCursorBox && y >= pointer_y_ - kCursorBox &&
                                       y < pointer_y_ + kCursorBox;
                if (!at_cursor && a.colour_at(x, y) != b.colour_at(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }

    // locate_pointer: the pointer's place in the window, as the display has it; unchanged when the display
    // does not answer.
    void locate_pointer() {
        if (window_.empty()) {
            return;
        }
        const auto value = [](const std::string& shell, const char* key) {
            const std::string k  = std::string("\n") + key + "=";
            const size_t      at = ("\n" + shell).find(k);
            return at == std::string::npos ? -1 : std::atoi(("\n" + shell).c_str() + at + k.size());
        };
        const std::string mouse = shell_text("DISPLAY=" + display_ + " xdotool getmouselocation --shell");
        const std::string place =
            shell_text("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + window_);
        const int mx = value(mouse, "X"), my = value(mouse, "Y"), wx = value(place, "X"),
                  wy = value(place, "Y");
        if (mx >= 0 && my >= 0 && wx >= 0 && wy >= 0) {
            pointer_x_ = mx - wx;
            pointer_y_ = my - wy;
        }
    }

    std::string move_to(const Frame& f, int x, int y) {
        const Placement at = placement(last_.w, last_.h, f);
        pointer_x_         = at.window_x(x);
        pointer_y_         = at.window_y(y);
        return "mousemove --window " + window_ + " " + std::to_string(at.window_x(x)) + " " +
               std::to_string(at.window_y(y));
    }
    void click(const Frame& f, const int (&at)[2]) { xdotool(move_to(f, at[0], at[1]) + " click 1"); }
    // The pointer parked in the frame's top-left corner, away from every word read.
    void park() { xdotool(move_to(kMenuFrame, 2, 2)); }

    int pointer_x_ = -1, pointer_y_ = -1;  // in the window; -1 before a move
};

void expect_reads(const test_support::Picture& p, const std::string& what, const std::array<int, 4>& box,
                  const std::string& expected) {
    const ReadBack r = read_box(p, kMenuFrame, box);
    EXPECT_EQ(upper(r.text), expected) << what;
    EXPECT_GE(r.contrast, kReadableContrast) << what << ": its text against its ground";
}

// The main menu's words read as the demo's English, bright on a dark ground; then a game against the
// computer from the custom game screen, ended from the game menu, leads to the score screen, whose headings
// and players' names (the profile's and the computer's, one of the demo's computer names) read the same.
TEST_F(DemoScreens, TheMainMenuAndTheScoreScreenReadInTheDemosEnglish) {
    test_support::ChildLeakCheckOff no_leak_check;
    start_program();
    const std::string log = data_ + "vantrell_startup.log";
    ASSERT_TRUE(wait_for_screen("main-menu", [&](const test_support::Picture& p) {
        return is_menu(p) && read_text(log).find("the classic main menu shows") != std::string::npos &&
               reads_in(p, main_menu_words()[0].box);
    }));
    park();
    ASSERT_TRUE(
        wait_for_screen("main-menu-still", [](const test_support::Picture& p) { return is_menu(p); }));
    for (const Word& w : main_menu_words()) {
        expect_reads(last_, w.what, w.box, w.text);
    }

    // Single Player, the classic game, a new profile, the login, the campaigns' Custom Game, the demo
    // folder, its first map, OK: a game.
    click(kMenuFrame, kSinglePlayer);
    ASSERT_TRUE(wait_for_screen("game-mode", shows_popup));
    click(kMenuFrame, kOriginal);
    ASSERT_TRUE(wait_for_screen("new-profile", shows_popup));
    xdotool("type --delay 40 Wren");
    xdotool("key Return");
    ASSERT_TRUE(wait_for_screen(
        "login", [](const test_support::Picture& p) { return is_menu(p) && !shows_popup(p); }));
    click(kMenuFrame, kScreenOk);
    ASSERT_TRUE(wait_for_screen("campaigns", [](const test_support::Picture& p) {
        return reads_in(p, {300, 428, 470, 448});
    }));
    click(kMenuFrame, kCustomGame);
    ASSERT_TRUE(wait_for_screen("custom-game", [](const test_support::Picture& p) {
        return reads_in(p, {90, 82, 300, 96});
    }));
    xdotool(move_to(kMenuFrame, kFirstRow[0], kFirstRow[1]) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(wait_for_screen("demo-maps", [](const test_support::Picture& p) {
        return reads_in(p, {90, 114, 300, 128});
    }));
    // The list leads each map's name with its players in parentheses, which the demo font draws. (The
    // list's row bands lie in the row's box, so only its words are read here.)
    EXPECT_EQ(upper(read_box(last_, kMenuFrame, {34, 101, 300, 110}).text), "(2)FEN CROSSING.KXM");
    click(kMenuFrame, kDemoMapRow);
    ASSERT_TRUE(wait_for_screen("demo-map", [](const test_support::Picture& p) {
        return reads_in(p, {328, 58, 624, 100});
    }));
    click(kMenuFrame, kScreenOk);
    ASSERT_TRUE(wait_for_screen("game", is_game, false));

    // The game menu, End Mission, Quit Mission, Quit to the main menu: the score screen.
    // Each key's dialog is waited for before the next key, so that no key reaches the game before the
    // dialog that answers it is open: the screen has changed where dialogs open and holds still, as the
    // game does under its menus (a running game's units and a fading palette never hold still).
    const struct {
        const char* key;
        const char* screen;
    } menu_keys[] = {{"F10", "game-menu"}, {"e", "end-mission"}, {"q", "quit-mission"}};
    for (const auto& k : menu_keys) {
        const test_support::Picture before = last_;
        xdotool(std::string("key ") + k.key);
        ASSERT_TRUE(wait_for_screen(k.screen, [&before](const test_support::Picture& p) {
            return is_game(p) && dialog_pixels_changed(before, p) >= kDialogPixels;
        }));
    }
    xdotool("key q");
    ASSERT_TRUE(wait_for_screen("score", [](const test_support::Picture& p) {
        return is_menu(p) && reads_in(p, score_title_box(0)) && reads_in(p, score_name_box(1));
    }));
    park();
    ASSERT_TRUE(wait_for_screen("score-still", [](const test_support::Picture& p) { return is_menu(p); }));

    const std::set<std::string> results = {upper(fixture::demo_glue_text(17)),
                                           upper(fixture::demo_glue_text(18)),
                                           upper(fixture::demo_glue_text(19))};
    const ReadBack              heading = read_box(last_, kMenuFrame, kScoreHeading);
    EXPECT_EQ(results.count(upper(heading.text)), 1u)
        << "the result heading reads \"" << heading.text << "\"";
    EXPECT_GE(heading.contrast, kReadableContrast) << "the result heading";
    const char* titles[] = {"UNITS", "STRUCTURES", "RESOURCES"};
    for (int i = 0; i < 3; ++i) {
        expect_reads(last_, std::string("the column title ") + titles[i], score_title_box(i), titles[i]);
    }
    const char* tabs[] = {"OVERVIEW", "UNITS", "STRUCTURES", "RESOURCES"};
    for (int i = 0; i < 4; ++i) {
        expect_reads(last_, std::string("the tab ") + tabs[i], score_tab_box(i), tabs[i]);
    }
    // The rows: the profile's name and a computer the demo names (a colour and its race's host).
    std::set<std::string> computers;
    for (int n = 29; n <= 52; ++n) {
        computers.insert(upper(fixture::demo_network_text(n)));
    }
    std::set<std::string> names;
    for (int row = 0; row < 2; ++row) {
        const ReadBack r = read_box(last_, kMenuFrame, score_name_box(row));
        EXPECT_GE(r.contrast, kReadableContrast) << "row " << row << "'s name";
        names.insert(upper(r.text));
    }
    EXPECT_EQ(names.count("WREN"), 1u) << "no row names the player";
    EXPECT_TRUE(
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return computers.count(n); }))
        << "no row names a computer of the demo's: " << *names.begin() << ", " << *names.rbegin();
    for (const std::string& n : names) {
        EXPECT_EQ(n.find(" TEXT "), std::string::npos) << "a numbered stand-in: " << n;
    }

    test_support::signal_child(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(kStepSeconds);
    while (!ended() && Clock::now() < give_up) {
        plat::sleep_ms(100);
    }
    EXPECT_EQ(pid_, -1) << "SIGTERM did not end the program";
}

// The reader itself, on pictures drawn here with the demo font's shapes: a word, a word after blanks in its
// first column, a word too dim against its ground.
TEST(DemoScreensReader, ReadsTheDemoFontsCellsAndMeasuresTheContrast) {
    const auto draw = [](const std::string& text, uint8_t ground, uint8_t ink, int x0) {
        test_support::Picture p;
        p.w = kMenuFrame.w;
        p.h = kMenuFrame.h;
        p.rgb.assign(size_t(p.w) * p.h * 3, ground);
        const std::vector<uint8_t> font  = fixture::demo_font(8);
        const int                  first = font[4];
        int                        x     = x0;
        for (char ch : text) {
            const size_t entry = 8 + 4 * static_cast<size_t>(ch - first);
            const size_t at    = font[entry] | font[entry + 1] << 8 | font[entry + 2] << 16;
            int          n     = 0;
            for (size_t i = at + 4; n < 15 && i < font.size(); ++i) {
                n += font[i] >> 3;
                if ((font[i] & 7) != 0 && n < 15) {
                    uint8_t* px = &p.rgb[(size_t(100 + n / 3) * p.w + x + n % 3) * 3];
                    px[0] = px[1] = px[2] = ink;
                    ++n;
                }
            }
            x += ch == ' ' ? 2 : 4;  // the program's blank is narrower than a glyph
        }
        return p;
    };
    const struct {
        const char* what;
        std::string text;
        uint8_t     ground, ink;
        std::string read;
        bool        readable;
    } cases[] = {
        {"white on black", "Single Player", 12, 235, "SINGLE PLAYER", true},
        {"blanks before the first lit column", "1 JOT", 40, 250, "1 JOT", true},
        {"near black on black", "Exit", 20, 9, "EXIT", false},
    };
    for (const auto& c : cases) {
        const test_support::Picture p = draw(c.text, c.ground, c.ink, 50);
        const ReadBack              r = read_box(p, kMenuFrame, {40, 96, 300, 110});
        EXPECT_EQ(upper(r.text), c.read) << c.what;
        EXPECT_EQ(r.contrast >= kReadableContrast, c.readable) << c.what << ": " << r.contrast;
    }
}

}  // namespace
