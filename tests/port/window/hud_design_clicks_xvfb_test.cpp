// The program shown in a window on a real X server under the "mech" design, driven with xdotool as a player
// drives it: a click on the design's menu slot, where the check tool's layout step puts it, opens the game
// menu; a click on the map where no panel stands reaches the game, which selects the mineral field under it
// (its selection circle drawn about it, its portrait shown in the design's portrait well: the static that
// opens a portrait, or the clip itself, which in the fixture is one colour throughout). Captures are kept in
// the build's test-output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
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
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

using test_support::PixelBox;

// Pixels of the box whose colour `wanted` takes.
size_t count_where(const test_support::Picture& p, const PixelBox& box,
                   const std::function<bool(int r, int g, int b)>& wanted) {
    size_t n = 0;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            const uint8_t* c = p.at(x, y);
            n += wanted(c[0], c[1], c[2]) ? 1 : 0;
        }
    }
    return n;
}

// The game menu's frame: its top edge.
bool menu_edge(int r, int g, int b) {
    return test_support::demo_menu_frame_colour(r, g, b);
}
// A selection circle of a unit not the watcher's own: bright yellow, bluer in nothing.
bool circle(int r, int g, int b) {
    return r >= 235 && g >= 225 && b <= 100;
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

size_t colours_in(const test_support::Picture& p, const PixelBox& box) {
    std::set<uint32_t> seen;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            seen.insert(p.colour_at(x, y));
        }
    }
    return seen.size();
}

// The RGB of palette entry `index` of the demo's palette.
uint32_t palette_rgb(int index) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t*                    p       = &palette[static_cast<size_t>(index) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The well shows a portrait: the static that opens it (the sixteen interface colours at random), or a
// fixture clip's one colour over most of the well once the static has faded. The static lasts only until the
// clip's first frames are shown, so on a loaded machine a capture may come after it: both count.
bool portrait_shown(const test_support::Picture& p, const PixelBox& well) {
    if (colours_in(p, well) >= 16) {
        return true;
    }
    const size_t area =
        size_t(std::max(0, well.right - well.left)) * size_t(std::max(0, well.bottom - well.top));
    for (int clip = 0; clip < 4; ++clip) {
        const uint32_t colour = palette_rgb(fixture::portrait_clip_colour(false, clip));
        const size_t   n      = count_where(p, well, [&](int r, int g, int b) {
            return near(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b), colour);
        });
        if (area != 0 && n * 2 >= area) {
            return true;
        }
    }
    return false;
}

class HudDesignClicks : public test_support::WatchedDesignGame {
protected:
    // wait_for: the window's captures until one `fits`, kept as test-output/hud-clicks-NAME.png; a failure
    // naming the step when the program ended first, or the game ran on kStepFrames frames without it (a
    // step's bound in game frames, not in time: a slow machine plays them slowly), or the program went
    // silent (a hang guard: it writes a progress line every second of game it runs).
    test_support::Picture wait_for(const std::string&                                       name,
                                   const std::function<bool(const test_support::Picture&)>& fits) {
        constexpr uint32_t         kStepFrames = 480;
        const std::string          keep  = test_support::test_output_path("hud-clicks-" + name + ".png");
        const uint32_t             start = game_frame();
        test_support::SilenceWatch watch({output_});
        while (!ended() && !watch.silent() && (start == 0 || game_frame() < start + kStepFrames)) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                return now;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no screen \"" << name << "\" from frame " << start << " to " << game_frame()
                      << " (last capture " << keep << ")";
        return {};
    }
};

TEST_F(HudDesignClicks, AClickOnTheMenuSlotOpensTheGameMenuAndAClickOnTheMapSelectsTheFieldThere) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  menu     = design_box("buttons", "menu");
    const PixelBox                  portrait = design_box("deck", "portrait");
    const PixelBox                  deck     = design_box("deck");
    ASSERT_GT(menu.right, menu.left);
    ASSERT_GT(portrait.right, portrait.left);
    // The game view: the picture between the buttons' row and the deck, where no panel stands.
    const PixelBox view = {0, menu.bottom + 8, 640, deck.top - 8};
    ASSERT_GT(view.bottom, view.top + 100);
    start_program();

    // The game runs under the design: its progress line is out and the deck's plate shows at its left.
    const test_support::Picture before = wait_for("before", [&](const test_support::Picture& p) -> bool {
        return p.w == 640 && p.h == 480 &&
               read_text_file(output_).find("\ngame time ") != std::string::npos &&
               near(p.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44);
    });
    ASSERT_NE(before.w, 0);
    EXPECT_LT(count_where(before, view, menu_edge), 20u) << "a menu before any click";
    EXPECT_LT(count_where(before, view, circle), 20u) << "a selection before any click";
    EXPECT_LT(colours_in(before, portrait), 8u) << "a portrait before any click";
    EXPECT_FALSE(portrait_shown(before, portrait)) << "a portrait before any click";

    // The menu slot: the game menu opens over the view.
    click(menu.mid_x(), menu.mid_y());
    ASSERT_FALSE(HasFatalFailure());
    const test_support::Picture opened = wait_for(
        "menu", [&](const test_support::Picture& p) { return count_where(p, view, menu_edge) >= 150; });
    ASSERT_NE(opened.w, 0) << "the menu slot's click opened no menu";

    // Escape closes the menu and the game goes on.
    xdotool("windowfocus --sync " + window_);
    xdotool("key Escape");
    ASSERT_TRUE(wait_for("menu-closed", [&](const test_support::Picture& p) {
                    return count_where(p, view, menu_edge) < 20;
                }).w != 0);

    // A mineral field, the view's largest patch of crystal colours: a click on its middle selects it.
    std::set<uint32_t> shades;
    for (int k = 0; k < 3; ++k) {
        shades.insert(palette_rgb(fixture::kArtCrystal + k));
    }
    constexpr int kCell = 32;
    int           best = 0, best_x = -1, best_y = -1;
    for (int cy = view.top; cy + kCell <= view.bottom; cy += kCell / 2) {
        for (int cx = 0; cx + kCell <= before.w; cx += kCell / 2) {
            int n = 0;
            for (int y = cy; y < cy + kCell; ++y) {
                for (int x = cx; x < cx + kCell; ++x) {
                    n += shades.count(before.colour_at(x, y)) != 0 ? 1 : 0;
                }
            }
            if (n > best) {
                best   = n;
                best_x = cx + kCell / 2;
                best_y = cy + kCell / 2;
            }
        }
    }
    ASSERT_GT(best, 30) << "no mineral field in the view";
    click(best_x, best_y);
    ASSERT_FALSE(HasFatalFailure());
    const PixelBox              about    = {best_x - 120, best_y - 80, best_x + 120, best_y + 80};
    const test_support::Picture selected = wait_for("selected", [&](const test_support::Picture& p) {
        return count_where(p, about, circle) >= 100 && portrait_shown(p, portrait);
    });
    EXPECT_NE(selected.w, 0) << "the map's click at " << best_x << "," << best_y
                             << " selected nothing or showed no portrait";
}

}  // namespace
