// The game's cursor in the program's window on a real X server, the mouse moved there once with xdotool as a
// player moves it: the X pointer stays where the hand put it (the program moves it only where the game asks),
// and the cursor follows it. Under the "mech" design with the colour cursor off, the cursor layer draws the
// cursor's picture over the design's deck at the mouse point, where a capture of the window sees it; with the
// colour cursor on, the system draws it (a capture of the window never holds the system's cursor) and neither
// the engine nor the layer puts it into the picture; with no design the engine draws it over the map.
// Captures are kept in the build's test-output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_wait.h"
#include "tests/support/outside_tool.h"
#include "tests/support/watched_design_game.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

using test_support::PixelBox;

// The RGB of palette entry `index` of the demo's palette, the palette the watched game shows.
uint32_t palette_rgb(int index) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t*                    p       = &palette[static_cast<size_t>(index) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Pixels of the box in the arrow's colour: the fixture's arrow is one still 8 x 8 frame of one colour,
// its top-left on the mouse point.
int arrow_pixels(const test_support::Picture& p, const PixelBox& box) {
    const uint32_t arrow = palette_rgb(fixture::cursor_colour(0, 0));
    int            n     = 0;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            n += p.colour_at(x, y) == arrow ? 1 : 0;
        }
    }
    return n;
}

bool near(uint32_t got, uint32_t want) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
            return false;
        }
    }
    return true;
}

// The game frames the cursor has, once the hand moved the pointer, to show at its new place. The progress
// lines the frames are read from come every three seconds, so the bound holds that much slack; a program
// that kept the motion from the game for long runs past it.
constexpr uint32_t kFollowFrames = 120;

class CursorLayerShown : public test_support::WatchedDesignGame {
protected:
    // A point of the screen as xdotool's shell lines give it ("X=", "Y="); false when they hold none.
    bool read_point(const std::string& command, int* x, int* y) {
        const std::vector<uint8_t> said = test_support::command_output("DISPLAY=" + display_ + " " + command);
        const std::string          text(said.begin(), said.end());
        const size_t               at_x = text.find("X="), at_y = text.find("Y=");
        if (at_x == std::string::npos || at_y == std::string::npos) {
            return false;
        }
        *x = std::atoi(text.c_str() + at_x + 2);
        *y = std::atoi(text.c_str() + at_y + 2);
        return true;
    }

    // The X pointer in the window's pixels.
    bool pointer_in_window(int* x, int* y) {
        int wx = 0, wy = 0, px = 0, py = 0;
        if (!read_point("xdotool getwindowgeometry --shell " + window_, &wx, &wy) ||
            !read_point("xdotool getmouselocation --shell", &px, &py)) {
            return false;
        }
        *x = px - wx;
        *y = py - wy;
        return true;
    }

    // A capture that `fits`, polled while the game runs on for at most `frames` frames after the first
    // poll (a bound in game frames, not in time: a slow machine plays them slowly), each poll also given to
    // `each` first; the last capture when none fits.
    test_support::Picture capture_until(
        const std::string& name, uint32_t frames,
        const std::function<bool(const test_support::Picture&)>& fits,
        const std::function<void()>&                             each = [] {}) {
        const std::string          keep  = test_support::test_output_path("cursor-layer-" + name + ".png");
        const uint32_t             start = game_frame();
        test_support::SilenceWatch watch({output_});
        test_support::Picture      last;
        while (!ended() && !watch.silent() && (start == 0 || game_frame() < start + frames)) {
            test_support::Picture now = capture(keep);
            if (now.w != 0) {
                each();
                last = now;
                if (fits(now)) {
                    return now;
                }
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        return last;
    }
};

TEST_F(CursorLayerShown, ThePointerStaysWhereTheHandPutsItAndTheCursorFollows) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  deck = design_box("deck");
    ASSERT_GT(deck.right, deck.left + 120);
    ASSERT_GT(deck.bottom, deck.top + 30);
    struct Case {
        const char* name;
        const char* settings;
        bool        design;  // the "mech" design's deck shows
        bool        drawn;   // the cursor in the window's picture
    };
    const Case cases[] = {
        {"layer", R"({"hud": {"design": "mech"}})", true, true},
        {"colour-cursor", R"({"hud": {"design": "mech"}, "vantrell": {"hardwareCursor": 1}})", true, false},
        {"classic", R"({})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Over the deck under the design; over the map, clear of the console and the middle, without it.
        const int      mx = c.design ? deck.left + 60 : 120, my = c.design ? deck.mid_y() : 150;
        const PixelBox at = {mx, my, mx + 8, my + 8};
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", c.settings));
        window_.clear();
        start_program();

        // The game shows, the design's plate on its deck when there is one; the pointer is where the game's
        // start put it.
        const test_support::Picture first = capture_until(c.name + std::string("-start"), 480, [&](auto& p) {
            return p.w == 640 && p.h == 480 && game_frame() > 0 &&
                   (!c.design || near(p.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44));
        });
        ASSERT_EQ(first.w, 640) << "the game never showed";
        ASSERT_GT(game_frame(), 0u) << "the game never ran";

        // One move of the hand, never repeated: from here on only the program could move the pointer.
        xdotool("mousemove --window " + window_ + " " + std::to_string(mx) + " " + std::to_string(my));
        int px = -1, py = -1;
        ASSERT_TRUE(pointer_in_window(&px, &py));
        ASSERT_EQ(px * 10000 + py, mx * 10000 + my) << "xdotool left the pointer at " << px << ", " << py;
        const auto pointer_stays = [&] {
            int nx = -1, ny = -1;
            if (pointer_in_window(&nx, &ny) && (nx != mx || ny != my)) {
                ADD_FAILURE() << "the program moved the pointer from " << mx << ", " << my << " to " << nx
                              << ", " << ny << " at frame " << game_frame();
            }
        };
        const PixelBox              middle = {312, 232, 336, 256};
        const test_support::Picture shot   = capture_until(
              c.name, kFollowFrames,
              [&](const test_support::Picture& p) {
                return c.drawn && p.w == 640 && p.h == 480 && arrow_pixels(p, at) == 64 &&
                       arrow_pixels(p, middle) == 0;
            },
              pointer_stays);
        ASSERT_EQ(shot.w, 640) << "the game's window went away";
        if (c.design) {
            EXPECT_TRUE(near(shot.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44)) << "the deck's plate";
        }
        if (c.drawn) {
            EXPECT_EQ(arrow_pixels(shot, at), 64)
                << "no arrow's 8 x 8 frame at the mouse " << mx << ", " << my << " within " << kFollowFrames
                << " frames of the move";
            EXPECT_EQ(arrow_pixels(shot, middle), 0) << "one arrow only, where the mouse is";
        } else {
            for (const PixelBox& box : {PixelBox{mx - 16, my - 16, mx + 24, my + 24}, middle}) {
                EXPECT_EQ(arrow_pixels(shot, box), 0)
                    << "the system draws the colour cursor, the picture holds none";
            }
        }
        pointer_stays();
        TearDown();
        pid_ = -1;
    }
}

}  // namespace
