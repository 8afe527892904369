// The real program under Xvfb on lavapipe, opening on the new front end's home screen from its data folder's
// settings (`menus` 1, the profile "Wren" with its classic profile file): the capture after the intro shows
// the bar across the top and the hero's title in white; a click at the centre of the Skirmish tab (its box
// from the same home frame laid out in this process at the window's size: the kit is deterministic) fades
// the front end out, the classic login passes with the profile and the front end's map page shows, whose
// Enter keys open the demo folder and choose its first map, and the set-up page's Enter starts a game against
// the computer; the game menu's End Mission and Quit lead back to the set-up page, and its Escapes to home.
// There the toasts of the release notes show, N folds and unfolds them, Clear all dismisses them, and the
// next start shows none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_notes.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;

class HomeShown : public test_support::ShownProgramTest {
protected:
    HomeShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        front_shell_reset();
        ui_layout_reset();
    }
    bool wait_for(const std::string& text, size_t count, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        for (;;) {
            if (count_of(front_log(), text) >= count) {
                return true;
            }
            if (ended() || plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
    }
    // The window's size as the front log gives it at its `nth` entry.
    bool window_size(size_t nth, int* w, int* h) {
        const std::string log = front_log();
        size_t            at  = std::string::npos;
        for (size_t i = 0; i < nth; ++i) {
            at = log.find("front: window ", at == std::string::npos ? 0 : at + 1);
            if (at == std::string::npos) {
                return false;
            }
        }
        return std::sscanf(log.c_str() + at, "front: window %dx%d", w, h) == 2;
    }
    // An element's box in the home frame laid out here at the window's size, with the notes' dismissals
    // the program has.
    PortLayoutBox home_box(int w, int h, const char* name, uint32_t index) {
        test_support::TestSettingsStore settings;
        notes_reset();
        front_shell_reset();
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        test_support::lay_out_twice(w, h, home_frame);
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name;
        notes_reset();
        return data.box;
    }
    void click_at(int x, int y, const char* clicks = "click 1") {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + std::to_string(x) +
                " " + std::to_string(y) + " " + clicks);
    }
    // Waits until the window shows something other than `before` and holds it (a step's answer).
    // A step on the classic screens under a loaded machine (lavapipe drawing on every core, the capture tool
    // waiting its turn) may take over a minute: the limit catches a screen that never comes.
    bool wait_changed(const std::string& name, const test_support::Picture& before, int seconds = 150) {
        return wait_for_capture(
            name, test_support::test_output_path("home-" + name + ".png"), seconds,
            [&](const test_support::Picture& p) { return test_support::changed_thousandths(p, before) > 20; },
            std::chrono::milliseconds(800), [this] { return said(); });
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

// Pixels of a box of the capture that pass a test of their colour.
int pixels_where(const test_support::Picture& p, int x0, int y0, int x1, int y1,
                 bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(p.h, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(p.w, x1); ++x) {
            n += test(p.at(x, y)) ? 1 : 0;
        }
    }
    return n;
}
bool white(const uint8_t* c) {
    return c[0] > 225 && c[1] > 225 && c[2] > 225;
}
bool tab_blue(const uint8_t* c) {
    return c[2] > 200 && c[1] > 170 && c[0] < 200;
}

TEST_F(HomeShown, OpensOnHomeAndSkirmishLeadsToAGameAndBack) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    start_program({});

    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    // The intro is over 2.3 s after the entry; the planet turns on and the bar's lights move, so the screen
    // never holds still: a capture counts from 3 s after the first frames on.
    uint64_t after = plat::tick_count_ms() + 3000;
    int      w = 0, h = 0;
    ASSERT_TRUE(window_size(1, &w, &h)) << front_log();
    const float s = std::min(w / 1920.0f, h / 1080.0f) * 0.9f;
    // After the intro (about 2.3 s with the toasts) the screen holds still but for the moving lights.
    ASSERT_TRUE(wait_for_capture(
        "the home screen", test_support::test_output_path("home-home.png"), 60,
        [&](const test_support::Picture& p) {
            return plat::tick_count_ms() >= after && p.w == w &&
                   pixels_where(p, 0, 0, p.w, static_cast<int>(72 * s), &tab_blue) > 30 &&
                   pixels_where(p, static_cast<int>(70 * s), static_cast<int>(140 * s),
                                static_cast<int>(70 * s + 400 * s), static_cast<int>(140 * s + 120 * s),
                                &white) > 40;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    notes_reset();
    const std::string unread = "notifications open, " + std::to_string(notes_unread_count()) + " notes";
    ASSERT_GT(notes_unread_count(), 1) << "the program's notes show with Clear all";
    EXPECT_NE(front_log().find(unread), std::string::npos) << front_log();

    // The Skirmish tab, from the same frame laid out here.
    const PortLayoutBox tab = home_box(w, h, "nav", 1);
    click_at(static_cast<int>(tab.x + tab.w / 2), static_cast<int>(tab.y + tab.h / 2));
    ASSERT_TRUE(wait_for("; chose 3\n", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("front: profile Wren, the screen passed", 1, kStepLimitMs)) << said();
    // The front end's map page; Enter opens the demo folder and chooses its first map, and the set-up page's
    // Enter starts the game.
    ASSERT_TRUE(wait_for("front: skirmish: 2 maps and folders in maps", 1, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the map page", test_support::test_output_path("home-map-page.png"), 60,
        // the planet turns behind it: the page never holds still
        [](const test_support::Picture& p) { return p.w > 0 && p.h > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    // Each key is pressed once the one before it was taken.
    size_t taken = count_of(front_log(), "front: key ");
    for (int i = 0; i < 2; ++i) {
        key("Return");
        ASSERT_TRUE(wait_for("front: key ", ++taken, kStepLimitMs)) << said();
    }
    ASSERT_TRUE(wait_for("(2)Fen Crossing.kxm: 1 you ", 1, kStepLimitMs)) << said();
    key("Return");
    ASSERT_TRUE(wait_for("front: key ", ++taken, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("skirmish: (2)Fen Crossing.kxm, Melee, speed ", 1, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the game", test_support::test_output_path("home-game.png"), 120,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) >= 200; },
        std::chrono::milliseconds(0), [this] { return said(); }));

    // The countdown holds the game's input until the game goes.
    ASSERT_TRUE(wait_for("intro: the game goes after ", 1, kShowLimitMs)) << said();
    // F10, End Mission, Quit Mission, Quit to the main menu.
    key("F10");
    ASSERT_TRUE(wait_changed("game-menu", test_support::Picture(last_)));
    key("e");
    ASSERT_TRUE(wait_changed("end-mission", test_support::Picture(last_)));
    key("q");
    ASSERT_TRUE(wait_changed("quit-mission", test_support::Picture(last_)));
    key("q");
    // The set-up page again, where the game started; Escape goes to the map page, Escape again leaves the
    // screen for the classic main menu, which enters the front end's home.
    ASSERT_TRUE(wait_for(", back on the set-up\n", 1, kShowLimitMs)) << said();
    taken = count_of(front_log(), "front: key ");
    for (int i = 0; i < 2; ++i) {
        key("Escape");
        ASSERT_TRUE(wait_for("front: key ", ++taken, kStepLimitMs)) << said();
    }
    ASSERT_TRUE(wait_for("front: window ", 2, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("front: frame 1: presented", 2, kStepLimitMs)) << said();
    window_.clear();

    // Home again, its toasts slid in within a second and a half of the entry. Then N folds them and shows
    // them again; Clear all dismisses them, kept for the next start.
    ASSERT_TRUE(window_size(2, &w, &h));
    after = plat::tick_count_ms() + 1500;
    ASSERT_TRUE(wait_for_capture(
        "home-again", test_support::test_output_path("home-home-again.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    key("n");
    ASSERT_TRUE(wait_for("notifications folded", 1, kStepLimitMs)) << said();
    key("n");
    ASSERT_TRUE(wait_for(unread, 2, kStepLimitMs)) << said();
    // The toasts slide in again as they show: a click that came before Clear all reached its place is
    // nobody's, so it is made again until the notes are gone (once they are, the button is too).
    const PortLayoutBox clear   = home_box(w, h, "clearall", 0);
    const uint64_t      give_up = plat::tick_count_ms() + kStepLimitMs;
    bool                cleared = false;
    while (!cleared && plat::tick_count_ms() < give_up && !ended()) {
        click_at(static_cast<int>(clear.x + clear.w / 2), static_cast<int>(clear.y + clear.h / 2));
        cleared = wait_for("notifications open, 0 notes", 1, 3000);
    }
    ASSERT_TRUE(cleared) << said();
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    const std::string kept = test_support::read_text(data_ + "settings.json");
    EXPECT_NE(kept.find("notesDismissed"), std::string::npos) << kept;

    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("notifications open, 0 notes", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture(
        "home without toasts", test_support::test_output_path("home-next-start.png"), 60,
        [](const test_support::Picture& p) { return p.w > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
}

}  // namespace
