// The classic game menu over the "mech" design, on a real X server: the program shown in a 640 x 480
// window, F10 opens the game menu, whose lower buttons reach down over the design's deck. The menu is drawn
// above the deck (the rows of its lower buttons show the menu, not the deck that showed there before), and an
// xdotool click on its "End Mission" button, which stands over the deck, reaches the menu and opens the End
// Mission menu.
// Captures are kept in the build's test-output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/child_wait.h"
#include "tests/support/demo_menu_frame.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/watched_design_game.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using test_support::PixelBox;

// The classic menus' layout as the install's dialog files give it: a menu's frame, 256 wide, holds its
// buttons 16 pixels in and 48 down, one every 36 rows, each 224 x 28. The game menu's eighth button is "End
// Mission"; the End Mission menu has four buttons.
constexpr int kButtonLeft = 16, kButtonTop = 48, kButtonStep = 36, kButtonWidth = 224, kButtonHeight = 28;
constexpr int kEndMissionButton = 7;
constexpr int kGameMenuHeight   = 52 + 36 * 9 + 8;
constexpr int kMenuWidth        = 256;

// The menus' frame: its top edge.
bool menu_edge(const uint8_t* c) {
    return test_support::demo_menu_frame_colour(c[0], c[1], c[2]);
}

// Within 3 in each channel: the style's colour as the presenter draws it.
bool near(uint32_t got, uint32_t want) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
            return false;
        }
    }
    return true;
}

// The deck's plate in the "mech-gunmetal" style.
constexpr uint32_t kPlate = 0x3a3f44;

// A menu's top edge: the row with the most edge pixels (at least 150 of them) and its leftmost one; none
// is a top of -1.
struct MenuTop {
    int left = -1, top = -1;
};
MenuTop find_menu_top(const test_support::Picture& p) {
    MenuTop best;
    int     most = 149;
    for (int y = 0; y < p.h; ++y) {
        int n = 0, first = -1;
        for (int x = 0; x < p.w; ++x) {
            if (menu_edge(p.at(x, y))) {
                first = first < 0 ? x : first;
                ++n;
            }
        }
        if (n > most) {
            most = n;
            best = {first, y};
        }
    }
    return best;
}

class HudDialogsOverDesign : public test_support::WatchedDesignGame {
protected:
    // wait_for: the window's captures until one `fits`, kept as test-output/hud-dialogs-NAME.png; a failure
    // naming the step when the program ended first, the game ran on kStepFrames frames without it (a
    // bound in game frames, not in time) or the program went silent (a hang guard). The game menu pauses
    // the game, so a step waiting under it counts its polls instead.
    test_support::Picture wait_for(const std::string&                                       name,
                                   const std::function<bool(const test_support::Picture&)>& fits) {
        constexpr uint32_t kStepFrames = 480;
        constexpr int      kStepPolls  = 600;
        const std::string  keep        = test_support::test_output_path("hud-dialogs-" + name + ".png");
        const uint32_t     start       = game_frame();
        for (int poll = 0;
             !ended() && poll < kStepPolls && (start == 0 || game_frame() < start + kStepFrames); ++poll) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                return now;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no screen \"" << name << "\" (last capture " << keep << ")";
        return {};
    }
};

TEST_F(HudDialogsOverDesign, TheGameMenuShowsAboveTheDeckAndItsEndMissionButtonThereOpensItsMenu) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  deck = design_box("deck");
    ASSERT_GT(deck.bottom, deck.top);
    start_program();

    const test_support::Picture before = wait_for("before", [&](const test_support::Picture& p) -> bool {
        return p.w == 640 && p.h == 480 &&
               read_text_file(output_).find("\ngame time ") != std::string::npos &&
               near(p.colour_at(deck.left + 2, (deck.top + deck.bottom) / 2), kPlate);
    });
    ASSERT_NE(before.w, 0);
    ASSERT_EQ(find_menu_top(before).top, -1) << "a menu before any key";

    xdotool("windowfocus --sync " + window_);
    xdotool("key F10");
    const test_support::Picture opened =
        wait_for("menu", [](const test_support::Picture& p) { return find_menu_top(p).top >= 0; });
    ASSERT_NE(opened.w, 0) << "F10 opened no game menu";
    const MenuTop menu = find_menu_top(opened);
    ASSERT_LT(menu.top, deck.top);
    // The menu's buttons from "End Mission" down, where they stand over the deck.
    const int      end_top = menu.top + kButtonTop + kButtonStep * kEndMissionButton;
    const PixelBox lower   = {menu.left + 12, std::max(deck.top + 2, end_top), menu.left + kMenuWidth - 12,
                              std::min(deck.bottom, menu.top + kGameMenuHeight - 8)};
    ASSERT_GT(lower.bottom, lower.top + kButtonHeight / 2)
        << "the menu's End Mission button does not reach over the deck at " << deck.top;
    // The menu's face is see-through (its tile colour blended with the game picture under it), so over the
    // deck it shows as the deck giving way: the lower buttons' rows hardly keep a pixel of what the deck
    // showed there before the menu.
    const size_t area = size_t(lower.right - lower.left) * size_t(lower.bottom - lower.top);
    size_t       kept = 0;
    for (int y = lower.top; y < lower.bottom; ++y) {
        for (int x = lower.left; x < lower.right; ++x) {
            kept += near(opened.colour_at(x, y), before.colour_at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_LT(kept, area / 5) << "the deck hides the menu's lower buttons";

    // A click on End Mission, over the deck: the game menu gives way to the End Mission menu.
    const int x = menu.left + kButtonLeft + kButtonWidth / 2;
    const int y = std::max(end_top + kButtonHeight / 2, deck.top + 4);
    ASSERT_LT(y, end_top + kButtonHeight);
    click(x, y);
    const test_support::Picture ended_menu = wait_for("end-mission", [&](const test_support::Picture& p) {
        const MenuTop now = find_menu_top(p);
        return now.top >= 0 && now.top != menu.top;
    });
    EXPECT_NE(ended_menu.w, 0) << "the click on End Mission at " << x << "," << y << " opened no menu";
}

}  // namespace
