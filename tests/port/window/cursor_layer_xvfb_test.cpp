// The game's cursor in the program's window on a real X server under the "mech" design, the mouse moved
// there with xdotool: with the colour cursor off, the cursor layer draws the cursor's picture over the
// design's deck at the mouse point, where a capture of the window sees it; with the colour cursor on, the
// system draws it (a capture of the window never holds the system's cursor) and neither the engine nor the
// layer puts it into the picture. Captures are kept in the build's test-output.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_wait.h"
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

class CursorLayerShown : public test_support::WatchedDesignGame {
protected:
    // The game's progress, in frames, from the program's lines; a failure when the program ended or went
    // silent before it reached `frame`.
    bool run_to_frame(uint32_t frame) {
        test_support::SilenceWatch watch({output_});
        while (!ended() && !watch.silent()) {
            if (game_frame() >= frame) {
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "the game stopped at frame " << game_frame() << " before " << frame;
        return false;
    }

    // A capture that `fits`, polled while the game runs on for at most `frames` frames (a bound in game
    // frames, not in time: a slow machine plays them slowly); the last capture when none fits.
    test_support::Picture capture_until(const std::string& name, uint32_t frames,
                                        const std::function<bool(const test_support::Picture&)>& fits) {
        const std::string          keep  = test_support::test_output_path("cursor-layer-" + name + ".png");
        const uint32_t             start = game_frame();
        test_support::SilenceWatch watch({output_});
        test_support::Picture      last;
        while (!ended() && !watch.silent() && (start == 0 || game_frame() < start + frames)) {
            test_support::Picture now = capture(keep);
            if (now.w != 0) {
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

TEST_F(CursorLayerShown, TheCursorShowsOverTheDeckAtTheMouseUnlessTheSystemDrawsIt) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  deck = design_box("deck");
    ASSERT_GT(deck.right, deck.left + 120);
    ASSERT_GT(deck.bottom, deck.top + 30);
    struct Case {
        const char* name;
        const char* settings;
        bool        drawn;  // the cursor in the window's picture
    };
    const Case cases[] = {
        {"layer", R"({"hud": {"design": "mech"}})", true},
        {"colour-cursor", R"({"hud": {"design": "mech"}, "vantrell": {"hardwareCursor": 1}})", false},
    };
    // A point over the deck, where the game's mouse stands from the start: the program's window is centred
    // on the 800 x 600 screen, and the pointer is there before the window opens under it.
    const int      mx = deck.left + 60, my = deck.mid_y();
    const PixelBox at = {mx, my, mx + 8, my + 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", c.settings));
        xdotool("mousemove " + std::to_string(80 + mx) + " " + std::to_string(60 + my));
        window_.clear();
        start_program();

        const test_support::Picture shot =
            capture_until(c.name, c.drawn ? 480 : 150, [&](const test_support::Picture& p) {
                // The hand holds the pointer there: the program may put it back where its game's mouse was
                // while it starts.
                if (!window_.empty()) {
                    xdotool("mousemove --window " + window_ + " " + std::to_string(mx) + " " +
                            std::to_string(my));
                }
                return c.drawn && p.w == 640 && p.h == 480 &&
                       near(p.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44) && arrow_pixels(p, at) == 64;
            });
        ASSERT_EQ(shot.w, 640) << "the design's game never showed";
        EXPECT_TRUE(near(shot.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44)) << "the deck's plate";
        const PixelBox middle = {312, 232, 336, 256};
        if (c.drawn) {
            EXPECT_EQ(arrow_pixels(shot, at), 64)
                << "the arrow's 8 x 8 frame over the deck at " << mx << ", " << my;
            EXPECT_EQ(arrow_pixels(shot, middle), 0) << "one arrow only, where the mouse is";
        } else {
            for (const PixelBox& box : {PixelBox{mx - 16, my - 16, mx + 24, my + 24}, middle}) {
                EXPECT_EQ(arrow_pixels(shot, box), 0)
                    << "the system draws the colour cursor, the picture holds none";
            }
        }
        EXPECT_TRUE(run_to_frame(game_frame() + 1));
        TearDown();
        pid_ = -1;
    }
}

}  // namespace
