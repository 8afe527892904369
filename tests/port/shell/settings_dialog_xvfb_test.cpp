// The real program under Xvfb on lavapipe with a fresh data folder: the drop menu's Settings opens the dialog
// over the home screen, each tab is captured; Interface's Game timer is clicked off and Sound's Music slider
// dragged, Accept writes both into settings.json at once (read back with jq); Renderer's second word and
// Accept offer the restart, whose Restart now starts a new copy and ends this one; a new Display shows the
// 15-second box, which puts the old display back and then offers the restart; Toggle art bound to F7
// switches the art in the demo game, whose F10 menu's Options opens the dialog over it. The boxes come from
// the same dialog laid out in this process at the window's size; each capture is kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/file_replace_count.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_lookup.h"
#include "tests/support/process_signal.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;
constexpr int32_t  kGameTimer   = 41;
constexpr int32_t  kMusic       = 26;
constexpr int32_t  kDisplay     = 11;
constexpr int32_t  kRenderer    = 13;
constexpr int32_t  kToggleArt   = 48;

class SettingsDialogShown : public test_support::ShownProgramTest {
protected:
    SettingsDialogShown() : ShownProgramTest("1024x768x24") {}

    // wait_for_home: the program's first frame, then the home screen once the intro is over (3 s), captured
    // under `capture` at the window's size, which *w and *h get.
    void wait_for_home(const std::string& capture, int* w, int* h) {
        ASSERT_TRUE(wait_for("frame 1: presented", kShowLimitMs)) << said();
        const uint64_t after = plat::tick_count_ms() + 3000;
        ASSERT_TRUE(window_size(w, h)) << front_log();
        ASSERT_TRUE(wait_for_capture(
            "the home screen", test_support::test_output_path(capture), 60,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == *w; },
            std::chrono::milliseconds(0), [this] { return said(); }));
    }

    void TearDown() override {
        // A copy started by Restart now is this test's to end.
        if (copy_ > 0) {
            // This process's own child is reaped here, by its owner; another's is waited for to end.
            if (test_support::signal_child(copy_, SIGKILL) == 0) {
                ::waitpid(copy_, nullptr, 0);
            } else {
                plat::wait_for_process_exit(static_cast<uint32_t>(copy_), 10000);
            }
        }
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_VIVIDSET");
        settings_dialog_reset();
        ui_layout_reset();
    }
    // The element's box in the dialog laid out here at the window's size on that tab, over a fresh settings
    // store as the program's is.
    // With `drop` a row whose drop-down is opened by a click on its field first.
    // With `theme` the Colour theme row's pending choice; with `row` that row's pending value `value`, as the
    // program's dialog opens it.
    PortLayoutBox dialog_box(int w, int h, const char* tab, const char* name, uint32_t index,
                             int32_t drop = -1, int32_t theme = -1, int32_t row = -1, float value = 0) {
        test_support::TestSettingsStore settings;
        settings_dialog_reset();
        ui_layout_reset();
        font_load_all();
        theme_palette() = theme_designed_palette();
        settings_open(false, tab);
        for (int32_t i = 0; theme >= 0 && i < kSettingRowCount; ++i) {
            if (setting_row(i)->kind == kSettingKindTheme) {
                settings_dialog_state().pending[i].value = static_cast<float>(theme);
            }
        }
        if (row >= 0) {
            settings_dialog_state().pending[row].value = value;
        }
        float px = -1, py = -1;
        for (int pass = 0; pass < 6; ++pass) {
            if (drop >= 0 && pass == 2) {
                const PortLayoutElementData field =
                    ui_element_box(ui_id("setdrop", static_cast<uint32_t>(drop)));
                EXPECT_TRUE(field.found);
                px = field.box.x + field.box.w / 2;
                py = field.box.y + field.box.h / 2;
            }
            PortUiInput& in = ui_frame_input();
            in.pointerX     = px;
            in.pointerY     = py;
            in.leftPressed  = drop >= 0 && pass == 2;
            in.leftReleased = drop >= 0 && pass == 3;
            ui_draw_begin(w, h);
            ui_frame_reset();
            ui_begin_frame(px, py, in.leftPressed);
            PortUiElement root = ui_decl("root", 0);
            root.layout.width  = ui_grow();
            root.layout.height = ui_grow();
            ui_open(root);
            settings_dialog();
            ui_close();
            ui_end_layout();
            ui_input_clear();
        }
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name << " " << index;
        settings_dialog_reset();
        return data.box;
    }
    void find_window() {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
    }
    std::string at(float x, float y) {
        return "mousemove --window " + window_ + " " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y));
    }
    void click_box(const PortLayoutBox& b) {
        find_window();
        // The press and the release in frames of their own, as a player's click comes.
        xdotool("windowfocus --sync " + window_ + " " + at(b.x + b.w / 2, b.y + b.h / 2) +
                " sleep 0.4 mousedown 1 sleep 0.2 mouseup 1 sleep 0.2");
    }
    // A drop-down's field clicked until its list shows: a press that came in the frame of the pointer's move
    // counts for the place the pointer left, and under load that frame can be long; a second click comes
    // only once the first one's list has had its time.
    bool open_list(const PortLayoutBox& field, const std::string& name,
                   const test_support::DesignArea& area) {
        const test_support::Picture before = last_;
        const std::string           keep = test_support::test_output_path("settings-dialog-" + name + ".png");
        for (int i = 0; i < 3 && !ended(); ++i) {
            click_box(field);
            const uint64_t give_up = plat::tick_count_ms() + 50000;
            while (plat::tick_count_ms() < give_up && !ended()) {
                test_support::Picture now = capture(keep);
                if (test_support::area_changed_thousandths(now, before, area) > 20) {
                    last_ = std::move(now);
                    return true;
                }
                plat::sleep_ms(100);  // the poll's interval, not a wait for the program
            }
        }
        ADD_FAILURE() << "no \"" << name << "\" after three clicks (last capture " << keep << ")";
        return false;
    }
    void drag_across(const PortLayoutBox& b, float from, float to) {
        find_window();
        const float y     = b.y + b.h / 2;
        std::string moves = "windowfocus --sync " + window_ + " " + at(b.x + b.w * from, y) + " mousedown 1";
        for (int i = 1; i <= 10; ++i) {
            moves += " sleep 0.05 " + at(b.x + b.w * (from + (to - from) * static_cast<float>(i) / 10), y);
        }
        xdotool(moves + " sleep 0.2 mouseup 1");
    }
    // F10's drop menu, and once it shows, its Settings item by its key.
    void open_settings(const std::string& capture) {
        key("F10");
        ASSERT_TRUE(step(capture, {-960, 0, 960, 1080})) << said();
        key("o");
    }
    bool wait_for(const std::string& text, uint64_t limit_ms) {
        return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }
    // A capture whose area differs clearly from the last one kept; with `settle_ms`, one taken no sooner than
    // that long from now, so that a frame drawn before the step cannot stand for it under a game that moves.
    bool step(const std::string& name, const test_support::DesignArea& area, uint64_t settle_ms = 0) {
        const test_support::Picture before = last_;
        const uint64_t              from   = plat::tick_count_ms() + settle_ms;
        return wait_for_capture(
            name, test_support::test_output_path("settings-dialog-" + name + ".png"), 150,
            [&](const test_support::Picture& p) {
                return plat::tick_count_ms() >= from &&
                       test_support::area_changed_thousandths(p, before, area) > 20;
            },
            std::chrono::milliseconds(0), [this] { return said(); });
    }
    // A number of the settings file's "vantrell" section as jq reads it (-1: none).
    double stored_number(const char* key) {
        const std::vector<uint8_t> out = test_support::command_output("jq -r '.vantrell." + std::string(key) +
                                                                      " // -1' '" + data_ + "settings.json'");
        const std::string          text(out.begin(), out.end());
        return text.empty() ? -1 : std::atof(text.c_str());
    }

    // The design area of a box of a window w by h wide, with a margin of a few pixels.
    static test_support::DesignArea area_of(const PortLayoutBox& b, int w, int h) {
        const float scale = std::min(static_cast<float>(w) / 1920.0f, static_cast<float>(h) / 1080.0f);
        return {(b.x - 4 - static_cast<float>(w) / 2) / scale, (b.y - 4) / scale,
                (b.x + b.w + 40 - static_cast<float>(w) / 2) / scale, (b.y + b.h + 4) / scale};
    }
    std::string stored_text(const char* key) {
        const std::vector<uint8_t> out = test_support::command_output(
            "jq -r '.vantrell." + std::string(key) + " // \"\"' '" + data_ + "settings.json'");
        std::string text(out.begin(), out.end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }

    test_support::ChildLeakCheckOff no_leak_check_;
    pid_t                           copy_ = -1;
};

TEST_F(SettingsDialogShown, TabsShowAndAcceptWritesTheChangedSettingsOnce) {
    test_support::pin_lavapipe();
    const std::string settings = R"({"vantrell": {"menus": 1}})";
    ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    start_program({});

    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for_home("settings-dialog-home.png", &w, &h));
    const PortLayoutBox timer  = dialog_box(w, h, "interface", "setcheck", kGameTimer);
    const PortLayoutBox music  = dialog_box(w, h, "sound", "setslider", kMusic);
    const PortLayoutBox accept = dialog_box(w, h, "game", "setaccept", 0);
    const PortLayoutBox field  = dialog_box(w, h, "graphics", "setdrop", kRenderer);
    const PortLayoutBox second = dialog_box(w, h, "graphics", "setdropopt", 1, kRenderer);

    open_settings("drop-menu");
    ASSERT_TRUE(wait_for("settings: open on game", kStepLimitMs)) << said();
    ASSERT_TRUE(step("game", {-700, 60, 700, 1100})) << said();
    const struct {
        const char* key;
        const char* tab;
    } tabs[] = {{"p", "graphics"}, {"s", "sound"},       {"h", "hotkeys"}, {"a", "access"},
                {"d", "vantrell"}, {"f", "performance"}, {"u", "hud"},     {"i", "interface"}};
    for (const auto& t : tabs) {
        key(t.key);
        ASSERT_TRUE(step(t.tab, {-300, 90, 700, 1050})) << t.tab << "\n" << said();
    }
    click_box(timer);
    key("s");
    ASSERT_TRUE(step("sound-again", {-300, 90, 700, 1050})) << said();
    drag_across(music, 0.2f, 0.8f);
    ASSERT_TRUE(step("music-dragged", {-260, 180, 150, 260})) << said();
    // Each replacement of settings.json is queued by the kernel from here on, so a second write is counted
    // however close it follows the first.
    test_support::FileReplaceCount writes(data_, "settings.json");
    ASSERT_TRUE(writes.watching());
    click_box(accept);
    ASSERT_TRUE(wait_for("settings: accepted, changes applied", kStepLimitMs)) << said();
    EXPECT_EQ(writes.count(), 1) << said();
    EXPECT_FALSE(writes.overflowed());
    EXPECT_TRUE(wait_until([&] { return stored_number("gameTimer") == 0; }, kStepLimitMs)) << said();
    const double level = stored_number("musicLevel");
    EXPECT_GT(level, 50) << test_support::read_text(data_ + "settings.json");
    EXPECT_LT(level, 100) << test_support::read_text(data_ + "settings.json");

    // Renderer's second word needs a restart: the offer shows over the home screen.
    open_settings("drop-menu-again");
    ASSERT_TRUE(wait_for("settings: open on sound", kStepLimitMs)) << said();
    key("p");
    ASSERT_TRUE(step("graphics-again", {-300, 90, 700, 1050})) << said();
    // The list's own place, from the field to its last word: two words change too few of the whole
    // panel's pixels to tell their list from the field's own press.
    ASSERT_TRUE(open_list(field, "renderer-list",
                          area_of({field.x, field.y, field.w, second.y + second.h - field.y}, w, h)))
        << said();
    click_box(second);
    click_box(accept);
    ASSERT_TRUE(wait_for("settings: restart offered for Renderer", kStepLimitMs)) << said();
    ASSERT_TRUE(step("restart-offer", {-430, 380, 430, 700})) << said();

    // Restart now: a new copy starts, told to wait for this one, and this one ends well.
    const std::string after_word = "--after=" + std::to_string(pid_);
    key("r");
    std::vector<std::string> copy;
    const uint64_t           give_up = plat::tick_count_ms() + kStepLimitMs;
    while (copy.empty() && plat::tick_count_ms() < give_up) {
        copy = test_support::command_line_holding(after_word, &copy_);
        plat::sleep_ms(40);  // the poll's interval, not a wait for the program
    }
    ASSERT_FALSE(copy.empty()) << said();
    EXPECT_NE(std::find(copy.begin(), copy.end(), "--data"), copy.end()) << "the rest of the line stays";
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    // The copy's start-up log names the old one it waited for; this one has ended, so the wait is the test's.
    const auto copy_started = [&] {
        const std::string log = startup_log();
        return log.find("started: ") != std::string::npos && log.find(after_word) != std::string::npos;
    };
    const uint64_t logged_by = plat::tick_count_ms() + kShowLimitMs;
    while (!copy_started() && plat::tick_count_ms() < logged_by) {
        plat::sleep_ms(40);  // the poll's interval, not a wait for the program
    }
    EXPECT_TRUE(copy_started()) << startup_log();
}

// Hotkeys: Toggle art's field clicked and F7 pressed binds it; Interface: Custom opens the theme editor,
// "#204060" typed into Hex recolours the accent; one Accept stores both, and the home screen shows the new
// colours.
TEST_F(SettingsDialogShown, AKeyIsBoundAndACustomColourTypedThenAcceptStoresBoth) {
    test_support::pin_lavapipe();
    const std::string settings = R"({"vantrell": {"menus": 1}})";
    ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    ::setenv("VANTRELL_FRONT", "", 1);
    start_program({});
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for_home("settings-dialog-home-before.png", &w, &h));
    const test_support::Picture home   = last_;
    const PortLayoutBox         art    = dialog_box(w, h, "hotkeys", "setfield", kToggleArt);
    const PortLayoutBox         custom = dialog_box(w, h, "interface", "thopt", kThemeCustom);
    const PortLayoutBox         hex    = dialog_box(w, h, "interface", "colentry", 1, -1, kThemeCustom);
    const PortLayoutBox         accept = dialog_box(w, h, "game", "setaccept", 0);

    open_settings("drop-menu");
    ASSERT_TRUE(wait_for("settings: open on game", kStepLimitMs)) << said();
    ASSERT_TRUE(step("game-again", {-700, 60, 700, 1100})) << said();
    key("h");
    ASSERT_TRUE(step("hotkeys-again", {-300, 90, 700, 1050})) << said();
    click_box(art);
    ASSERT_TRUE(step("press-a-key", area_of(art, w, h))) << said();
    key("F7");
    ASSERT_TRUE(step("art-on-f7", area_of(art, w, h))) << said();
    key("i");
    ASSERT_TRUE(step("interface-again", {-300, 90, 700, 1050})) << said();
    click_box(custom);
    ASSERT_TRUE(step("theme-editor", {-300, 90, 700, 1050})) << said();
    // Each key waits for the frame that shows the one before: keys of the click's own frame would reach the
    // entry before the click gives it the focus.
    click_box(hex);
    ASSERT_TRUE(step("hex-focused", area_of(hex, w, h))) << said();
    key("BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    ASSERT_TRUE(step("hex-emptied", area_of(hex, w, h))) << said();
    key("numbersign 2 0 4 0 6 0");
    ASSERT_TRUE(step("accent-204060", {-700, 60, 700, 1100})) << said();
    key("Escape");  // ends the typing; the dialog stays
    click_box(accept);
    ASSERT_TRUE(wait_for("settings: accepted, changes applied", kStepLimitMs)) << said();
    EXPECT_TRUE(wait_until([&] { return stored_number("keyArt") == 118; }, kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");
    EXPECT_EQ(stored_text("themeCustomAccent"), "#204060")
        << test_support::read_text(data_ + "settings.json");
    EXPECT_EQ(stored_number("colourTheme"), kThemeCustom) << test_support::read_text(data_ + "settings.json");
    // The home screen comes back in the new colours.
    last_ = home;
    ASSERT_TRUE(step("home-custom", {-960, 0, 960, 1080})) << said();
    EXPECT_FALSE(ended()) << said();
}

// Hotkeys: Toggle art rebound from F5 to F7 (Zoom out's default, which it takes) and accepted; in the demo
// skirmish started from the menus, with the demo's HD art beside the classic install, F7 switches the art
// (the setting "art" flips in settings.json) and F7 again switches it back.
TEST_F(SettingsDialogShown, ToggleArtReboundToF7SwitchesTheArtInTheDemoGame) {
    test_support::pin_lavapipe();
    const std::string edition = tmp_.path() + "edition";
    ASSERT_TRUE(test_support::write_demo_hd_edition(edition));
    ::setenv("VANTRELL_VIVIDSET", edition.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren", "menus": 1}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for_home("settings-dialog-home-f7.png", &w, &h));
    const PortLayoutBox art    = dialog_box(w, h, "hotkeys", "setfield", kToggleArt);
    const PortLayoutBox accept = dialog_box(w, h, "game", "setaccept", 0);

    open_settings("drop-menu-f7");
    ASSERT_TRUE(wait_for("settings: open on game", kStepLimitMs)) << said();
    ASSERT_TRUE(step("game-f7", {-700, 60, 700, 1100})) << said();
    key("h");
    ASSERT_TRUE(step("hotkeys-f7", {-300, 90, 700, 1050})) << said();
    click_box(art);
    ASSERT_TRUE(step("press-a-key-f7", area_of(art, w, h))) << said();
    key("F7");
    ASSERT_TRUE(step("art-on-f7-again", area_of(art, w, h))) << said();
    click_box(accept);
    ASSERT_TRUE(wait_for("settings: accepted, changes applied", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_until([&] { return stored_number("keyArt") == 118; }, kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");

    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("intro: the game goes after ", kShowLimitMs)) << said();
    const double before = stored_number("art");
    key("F7");
    ASSERT_TRUE(wait_until([&] { return stored_number("art") != before; }, kStepLimitMs))
        << test_support::read_text(data_ + "settings.json") << said();
    const double switched = stored_number("art");
    EXPECT_TRUE(switched == 0 || switched == 1) << switched;
    key("F7");
    EXPECT_TRUE(wait_until([&] { return stored_number("art") == 1 - switched; }, kStepLimitMs))
        << test_support::read_text(data_ + "settings.json") << said();

    // F10 and the menu's Options: the dialog over the game and its menu.
    key("F10");
    ASSERT_TRUE(wait_for("game menu: menu opened\n", kStepLimitMs)) << said();
    ASSERT_TRUE(step("game-menu", {-960, 0, 960, 1080}, 1000)) << said();
    key("o");
    // It opens on the tab it was last left on, here Hotkeys.
    ASSERT_TRUE(wait_for("settings: open on hotkeys, over the game", kStepLimitMs)) << said();
    ASSERT_TRUE(step("over-the-game", {-700, 60, 700, 1100}, 1000)) << said();
    EXPECT_FALSE(ended()) << said();
}

// Graphics: Display from Window to Borderless full screen and Renderer's second word, one Accept: the window
// goes borderless and the box counts down; left alone it puts the window back after 15 s (the window's
// display read back by the program), and the restart offer for Renderer follows.
TEST_F(SettingsDialogShown, ANewDisplayCountsDownAndGoesBackThenTheRestartIsOffered) {
    test_support::pin_lavapipe();
    const std::string settings = R"({"vantrell": {"menus": 1, "display": "window"}})";
    ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    ::setenv("VANTRELL_FRONT", "", 1);
    start_program({});
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for_home("settings-dialog-home-display.png", &w, &h));
    const PortLayoutBox display    = dialog_box(w, h, "graphics", "setdrop", kDisplay, -1, -1, kDisplay, 0);
    const PortLayoutBox borderless = dialog_box(w, h, "graphics", "setdropopt", 2, kDisplay, -1, kDisplay, 0);
    const PortLayoutBox renderer   = dialog_box(w, h, "graphics", "setdrop", kRenderer, -1, -1, kDisplay, 0);
    const PortLayoutBox second = dialog_box(w, h, "graphics", "setdropopt", 1, kRenderer, -1, kDisplay, 0);
    const PortLayoutBox accept = dialog_box(w, h, "game", "setaccept", 0);

    // A drop-down's field with its open list under it.
    const auto list_area = [&](const PortLayoutBox& field, const PortLayoutBox& last) {
        return area_of({field.x, field.y, field.w, last.y + last.h - field.y}, w, h);
    };
    open_settings("drop-menu-display");
    ASSERT_TRUE(wait_for("settings: open on game", kStepLimitMs)) << said();
    ASSERT_TRUE(step("game-display", {-700, 60, 700, 1100})) << said();
    key("p");
    ASSERT_TRUE(step("graphics-display", {-300, 90, 700, 1050})) << said();
    ASSERT_TRUE(open_list(display, "display-list", list_area(display, borderless))) << said();
    click_box(borderless);
    ASSERT_TRUE(step("display-borderless", list_area(display, borderless))) << said();
    ASSERT_TRUE(open_list(renderer, "renderer-list-display", list_area(renderer, second))) << said();
    click_box(second);
    ASSERT_TRUE(step("renderer-second", list_area(renderer, second))) << said();
    const uint64_t accepted = plat::tick_count_ms();
    click_box(accept);
    ASSERT_TRUE(wait_for("settings: display applied; the window is borderless", kStepLimitMs)) << said();
    ASSERT_TRUE(step("keep-display", {-430, 380, 430, 700})) << said();
    EXPECT_EQ(front_log().find("settings: display reverted"), std::string::npos) << said();
    // Left alone, the window goes back to what it was, no sooner than 15 s after Accept.
    ASSERT_TRUE(wait_for("settings: display reverted; the window is window", kStepLimitMs)) << said();
    EXPECT_GE(plat::tick_count_ms() - accepted, 14000u) << said();
    const std::string log = front_log();
    const size_t      at  = log.find("settings: display reverted; the window is window, ");
    int               bw = 0, bh = 0;
    ASSERT_EQ(
        std::sscanf(log.c_str() + at, "settings: display reverted; the window is window, %dx%d", &bw, &bh), 2)
        << log;
    EXPECT_EQ(bw, w) << log;
    EXPECT_EQ(bh, h) << log;
    // The X server's own record of the window agrees.
    find_window();
    const std::string geometry = test_support::shell_line(
        "DISPLAY=" + display_ + " xdotool getwindowgeometry " + window_ + " | sed -n 's/.*Geometry: //p'");
    EXPECT_EQ(geometry, std::to_string(w) + "x" + std::to_string(h));
    // Only a kept display is saved.
    EXPECT_EQ(stored_text("display"), "window") << test_support::read_text(data_ + "settings.json");
    ASSERT_TRUE(step("restart-offer-after-display", {-430, 380, 430, 700})) << said();
    EXPECT_NE(front_log().find("settings: restart offered for Renderer"), std::string::npos) << said();
    key("l");
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
