// Video set-up on a display list of the test's own: the display mode's names, which display a saved choice
// finds, the default window's scale, the background window's display, the mode rows, and the set-up itself
// in the hidden and the windowed mode on the offscreen driver.
#include "port/window/port_video.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/view/port_game_view.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "tests/support/chat_words.h"
#include "tests/support/child_process.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_state.h"
#include "tests/support/window_stage.h"

namespace {

DisplayFacts display(const char* name, bool primary, int x, int width, int height, int usable_height) {
    DisplayFacts d;
    d.name          = name;
    d.primary       = primary;
    d.x             = x;
    d.width         = width;
    d.height        = height;
    d.usable_x      = x;
    d.usable_width  = width;
    d.usable_height = usable_height;
    d.refresh       = 60;
    d.modes         = {{width, height}, {1280, 1024}, {1280, 960}, {800, 600}, {640, 480}, {320, 200}};
    return d;
}

// Two displays named alike, so that an index and a name can disagree.
const std::vector<DisplayFacts> kDisplays = {
    display("Desk", true, 0, 1920, 1080, 1080),
    display("Side", false, -1280, 1280, 1024, 1000),
    display("Side", false, 1920, 1600, 1200, 1200),
};

DisplayChoice named(const char* name, int index) {
    DisplayChoice c{};
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.index = index;
    return c;
}

TEST(VideoChoices, ModeNamesAreExact) {
    EXPECT_EQ(display_mode_named(std::string("window")), kDisplayWindow);
    EXPECT_EQ(display_mode_named(std::string("fullscreen")), kDisplayFullscreen);
    EXPECT_EQ(display_mode_named(std::string("Fullscreen")), kDisplayBorderless)
        << "a capital is not the name";
    EXPECT_EQ(display_mode_named(std::nullopt), kDisplayBorderless);
}

TEST(VideoChoices, ASavedChoiceFindsItsDisplay) {
    struct Case {
        const char* name;
        int         index;
        int         found;
    };
    const Case cases[] = {
        {"Side", 2, 2},  // index and name agree
        {"Desk", 1, 0},  // the display at the index has another name: the first with the name
        {"Side", 0, 1},  {"Side", 9, 1},  // an index outside the list
        {"Gone", 1, 0},                   // no display of that name: the primary
        {"Side", -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_display_in(named(c.name, c.index), kDisplays), c.found) << c.name << " " << c.index;
    }

    SavedDisplaySettings saved;
    saved.display       = "window";
    saved.monitor       = "Side";
    saved.monitor_index = 2;
    saved.width         = 1024;
    saved.height        = 768;
    int           mode  = -1;
    DisplayChoice choice{};
    choose_display(saved, kDisplays, &mode, &choice);
    EXPECT_EQ(mode, kDisplayWindow);
    EXPECT_STREQ(choice.name, "Side");
    EXPECT_EQ(choice.index, 2);
    EXPECT_FALSE(choice.primary);
    EXPECT_EQ(choice.width * 10000 + choice.height, 10240768);

    saved.display = "borderless";
    choose_display(saved, kDisplays, &mode, &choice);
    EXPECT_EQ(choice.width * 10000 + choice.height, 16001200)
        << "borderless takes the display's desktop size";
    saved = {};
    choose_display(saved, kDisplays, &mode, &choice);
    EXPECT_EQ(mode, kDisplayBorderless);
    EXPECT_STREQ(choice.name, "Desk");
    EXPECT_TRUE(choice.primary);
    EXPECT_EQ(choice.width, 1920);
}

TEST(VideoChoices, AMonitorsLongNameIsCutBetweenCharacters) {
    // 94 ASCII bytes, then a two-byte character that would end at the record's last byte, where the NUL goes.
    const std::string name = std::string(94, 'a') + "\xc3\xa9" + "bc";
    set_display_list({display(name.c_str(), true, 0, 1920, 1080, 1040)});
    DisplayChoice rows[2];
    ASSERT_EQ(list_display_modes(kDisplayBorderless, rows, 2), 1);
    EXPECT_EQ(std::string(rows[0].name), std::string(94, 'a'));
    set_display_list({display("Short", true, 0, 1920, 1080, 1040)});
    ASSERT_EQ(list_display_modes(kDisplayBorderless, rows, 2), 1);
    EXPECT_STREQ(rows[0].name, "Short");
    set_display_list({});
}

TEST(VideoChoices, TheDefaultWindowIsTheLargestWholeScale) {
    EXPECT_EQ(default_window_scale(640, 480, 1920, 1080), 2) << "1,920 x 1,080 usable gives 1,280 x 960";
    EXPECT_EQ(default_window_scale(640, 480, 1920, 1440), 3);
    EXPECT_EQ(default_window_scale(848, 480, 1280, 1024), 1);
    EXPECT_EQ(default_window_scale(640, 480, 300, 200), 1) << "never below 1";
}

// The default window is the run's view width, not the frame's, times the largest whole scale the display's
// usable area less the window's borders holds: the menus' 640 frame must not shrink a wide view into a
// window of its own width.
TEST(VideoChoices, TheDefaultWindowIsTheViewWidthTimesTheScaleTheUsableAreaHolds) {
    test_support::TestSettingsStore settings;
    test_support::SavedViewState    view_state;
    struct Case {
        int  view;                  // the `view` setting
        int  display_w, display_h;  // the display the view width is derived from
        int  frame_w;               // the frame as laid out now (640 in the menus)
        bool known;                 // SDL gives the usable area
        int  usable_w, usable_h;
        int  border_w, border_h;  // the window's borders
        int  width, height;       // the window's client size
    };
    const Case cases[] = {
        {0, 1920, 1080, 640, true, 1920, 1080, 0, 0, 1280, 960},     // the classic view: the frame twice
        {1, 1920, 1080, 640, true, 1920, 1040, 0, 0, 1696, 960},     // 848 twice, not 640 twice
        {1, 2560, 1080, 640, true, 2560, 1050, 8, 30, 2272, 960},    // 1,136 twice inside 2,552 x 1,020
        {1, 1280, 1024, 640, true, 1280, 1000, 0, 0, 848, 480},      // 848 once: 1,696 is past 1,280
        {1, 3840, 2160, 640, true, 3840, 2100, 10, 40, 3392, 1920},  // 848 four times: 2,060 rows hold 4
        {1, 1920, 1080, 640, true, 1920, 1080, 2, 130, 848, 480},    // the borders leave 950 rows: once
        {1, 2560, 1080, 640, false, 0, 0, 0, 0, 2272, 960},          // unknown: twice the view
        {2, 1920, 1080, 848, true, 1920, 1080, 0, 0, 1696, 960},     // a game laid out at the view's width
        {1, 1920, 1080, 1712, true, 1920, 1080, 0, 0, 1696, 960},  // a wider frame in a game: still the view
        {1, 800, 600, 640, true, 600, 400, 0, 0, 848, 480},        // never below one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " on " << c.display_w << "x" << c.display_h
                                        << ", frame " << c.frame_w);
        forget_view_width();
        settings_set_number("vantrell", "view", c.view);
        set_view_display_size(c.display_w, c.display_h);
        set_frame_width(c.frame_w);
        DisplayFacts usable = display("Desk", true, 0, c.display_w, c.display_h, c.usable_h);
        usable.usable_width = c.usable_w;
        int w = 0, h = 0;
        default_window_size(c.known ? &usable : nullptr, c.border_w, c.border_h, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    set_view_display_size(0, 0);
    set_frame_width(640);
}

TEST(VideoChoices, TheBackgroundWindowsDisplay) {
    struct Case {
        const char* setting;
        int         index;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{"", 0}, Case{"left", 1}, Case{"RIGHT", 2}, Case{"2", 1},
                          Case{"3", 2}, Case{"4", 0}, Case{"0", 0}, Case{"2x", 0}}) {
        EXPECT_EQ(background_display(c.setting, kDisplays), c.index) << (c.setting ? c.setting : "unset");
    }
    const std::vector<DisplayFacts> two(kDisplays.begin(), kDisplays.begin() + 2);
    EXPECT_EQ(background_display("3", two), 0) << "3 of 2 is the primary";
    int w = 0, h = 0;
    EXPECT_TRUE(parse_window_size("800x600", &w, &h));
    EXPECT_EQ(w * 1000 + h, 800600);
    EXPECT_FALSE(parse_window_size("800x0", &w, &h));
    EXPECT_FALSE(parse_window_size("big", &w, &h));
    // Sizes that sscanf took: overflowing, signed, spaced, trailing, and past what a window can be.
    const std::pair<const char*, bool> sizes[] = {
        {"1x1", true},
        {"16384x16384", true},
        {"16385x600", false},
        {"800x16385", false},
        {"99999999999x600", false},
        {"800x99999999999", false},
        {"-800x600", false},
        {"+800x600", false},
        {"800x-600", false},
        {" 800x600", false},
        {"800 x600", false},
        {"800x600 ", false},
        {"800x600x32", false},
        {"800X600", false},
        {"x600", false},
        {"800x", false},
        {"", false},
        {"0x0", false},
    };
    for (const auto& [text, ok] : sizes) {
        w = 7;
        h = 9;
        EXPECT_EQ(parse_window_size(text, &w, &h), ok) << text;
        if (!ok) {
            EXPECT_EQ(w * 1000 + h, 7009) << text << ": a refused size leaves the values";
        }
    }
    EXPECT_FALSE(parse_window_size(nullptr, &w, &h));
}

class VideoSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "another test left video running";
        std::string error;
        window = static_cast<SDL_Window*>(
            plat::create_game_window(&test_support::no_window_procedure, "VantrellVideo", true, &error));
        ASSERT_NE(window, nullptr) << error;
        set_display_list(kDisplays);
        // A wide game view shown before leaves its frame width, and the window's size follows the frame.
        set_frame_width(640);
        // The default window follows the run's view width, which an earlier test may have fixed.
        forget_view_width();
    }
    void TearDown() override {
        stop_video_window();
        forget_view_width();
        set_display_list({});
        restore("VANTRELL_WINDOW", saved_window);
        restore("VANTRELL_GAME_SIZE", saved_size);
        read_window_mode();
        test_support::close_test_window(window);
    }
    static std::optional<std::string> env(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            plat::set_env(name, *value);
        } else {
            plat::unset_env(name);
        }
    }
    SDL_Window*                window       = nullptr;
    std::optional<std::string> saved_window = env("VANTRELL_WINDOW");
    std::optional<std::string> saved_size   = env("VANTRELL_GAME_SIZE");
};

TEST_F(VideoSetup, HiddenModeHasThePaletteButNoRendererAndFollowsTheFrame) {
    plat::set_env("VANTRELL_WINDOW", "Hidden");
    setup_video_window(window);
    EXPECT_TRUE(video_hidden());
    EXPECT_TRUE(paletted_frame().palette_exists);
    EXPECT_EQ(paletted_frame().palette[17].alpha, 255);
    EXPECT_FALSE(presenter_exists()) << "nothing is shown, so nothing is drawn";
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    set_frame_width(848);
    create_frame_texture();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w * 1000 + h, 848480) << "the hidden window is sized to the frame";
    EXPECT_FALSE(apply_display_choice(kDisplayWindow, named("Desk", 0)));
    uint64_t wparam = plat::kMouseFlagSynthetic;
    EXPECT_TRUE(ignore_mouse_message(&wparam)) << "no mouse reaches a hidden game";
    set_frame_width(640);
    create_frame_texture();
    stop_video_window();
    EXPECT_FALSE(paletted_frame().palette_exists);
}

// The colour cursor follows the stored hardwareCursor switch, off unless stored as something other than 0.
TEST_F(VideoSetup, TheColourCursorFollowsTheStoredSwitch) {
    plat::set_env("VANTRELL_WINDOW", "hidden");
    test_support::TestSettingsStore store;
    const std::optional<double>     cases[] = {std::nullopt, 1.0, 0.0, 2.0};
    for (const std::optional<double>& stored : cases) {
        if (stored) {
            settings_set_number("vantrell", "hardwareCursor", *stored);
        }
        setup_video_window(window);
        EXPECT_EQ(hardware_cursor_on(), stored.value_or(0) != 0) << stored.value_or(-1);
        stop_video_window();
    }
    set_hardware_cursor(false);
}

TEST_F(VideoSetup, WindowedModeShowsTheDefaultWindowAndPresents) {
    plat::set_env("VANTRELL_WINDOW", "windowed");
    setup_video_window(window);
    ASSERT_TRUE(presenter_exists());
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int fw = 0, fh = 0;
    frame_size(&fw, &fh);
    EXPECT_EQ(fw * 1000 + fh, 640480);
    EXPECT_EQ(w * 10000 + h, 16960960)
        << "twice the view (1,920 x 480 / 1,080 to 848) fits the primary's 1,920 x 1,080; the frame is 640";
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_FALSE(video_fullscreen());
    int           mode = -1;
    DisplayChoice here{};
    current_display_choice(&mode, &here);
    EXPECT_EQ(mode, kDisplayWindow);
    EXPECT_STREQ(here.name, "Desk");
    EXPECT_EQ(here.width, 1696);
    EXPECT_EQ(display_aspect_width(), 853) << "1,920 x 480 / 1,080";
    const uint64_t before = present_count();
    present_frame();
    EXPECT_EQ(present_count(), before + 1);

    DisplayChoice rows[32];
    const int     windowed = list_display_modes(kDisplayWindow, rows, 32);
    const int     full     = list_display_modes(kDisplayFullscreen, rows, 32);
    EXPECT_LT(windowed, full) << "a window must fit the usable area less its frame";
    EXPECT_EQ(list_display_modes(kDisplayBorderless, rows, 32), 3);
    EXPECT_EQ(rows[2].width * 10000 + rows[2].height, 16001200);
    EXPECT_EQ(list_display_modes(kDisplayFullscreen, rows, 4), 4) << "no more rows than asked for";
}

// The set-up starts the chat filter's loader with the stored chatFilter switch, on unless stored as 0, in a
// shown window only: hidden and background runs have no players' chat. A copy of the program for each, since
// the loader starts once a run.
TEST_F(VideoSetup, TheChatFilterLoaderStartsWithTheStoredSwitchInAShownWindow) {
    struct Case {
        const char*           window;
        std::optional<double> stored;
        bool                  started;
    };
    const Case cases[] = {
        {"windowed", std::nullopt, true},
        {"windowed", 1.0, true},
        {"windowed", 0.0, false},
        {"hidden", 1.0, false},
        {"background", std::nullopt, false},
    };
    for (const Case& c : cases) {
        test_support::TempFolder     tmp;
        test_support::TestDataFolder data;  // the copy's settings store is written there
        test_support::run_in_child([&] {
            std::string error;
            ASSERT_TRUE(test_support::use_chat_word_storage(tmp / "edition", &error)) << error;
            test_support::TestSettingsStore store;
            if (c.stored) {
                settings_set_number("vantrell", "chatFilter", *c.stored);
            }
            plat::set_env("VANTRELL_WINDOW", c.window);
            setup_video_window(window);
            EXPECT_EQ(badnames_loader_started(), c.started) << c.window << " " << c.stored.value_or(-1);
            char        buffer[32];
            const char* text = "a blorf here";
            if (c.started) {
                ASSERT_TRUE(test_support::wait_for_badnames());
                EXPECT_STREQ(filter_profanity(text, buffer, sizeof buffer), "a ***** here");
            } else {
                EXPECT_EQ(filter_profanity(text, buffer, sizeof buffer), text);
            }
            stop_video_window();
        });
    }
}

}  // namespace
