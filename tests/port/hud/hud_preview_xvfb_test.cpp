// The real program under Xvfb on lavapipe: the Settings dialog opened on its HUD tab with the "mech" design
// chosen shows the design in the preview box over the sample map, and a light chip clicked by xdotool
// changes the preview before Accept, which the settings file does not see until then. The boxes come from the
// same tab laid out in this process at the window's size, with the presenter running here too so that the box
// is laid out as the program's is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/hud/port_front_hud.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_settings.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_places.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;
constexpr uint32_t kRedChip     = 5;  // "#ff4a3d"

class HudPreviewShown : public test_support::ShownProgramTest {
protected:
    HudPreviewShown() : ShownProgramTest("1920x1080x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        settings_dialog_reset();
        hud_live_preview_forget();
        forget_hud_settings();
        ui_layout_reset();
        stop_gpu_presenter();
        data_folder_.reset();
    }

    struct Named {
        const char* name;
        uint32_t    index;
    };
    // The boxes of the named elements of the HUD tab laid out here at the window's size over a settings
    // store holding `design` as the program's does, the presenter running so that the preview is laid out.
    std::vector<PortLayoutBox> lay_out_tab(int w, int h, const char* design,
                                           std::initializer_list<Named> names) {
        if (!data_folder_) {
            data_folder_.emplace();  // the presenter's log goes into a folder of the test's own
            EXPECT_TRUE(test_support::start_presenter_for_test());
        }
        test_support::TestSettingsStore settings;
        settings_set_text("hud", "design", design);
        forget_hud_settings();
        // The HUD chooser hears the dialog as the program's start places it.
        settings_dialog_opened.listen(SettingsDialogOpenedPlace::hud,
                                      [](const SettingsDialogOpened&, void*) { hud_chooser_open(); });
        settings_hud_tab_laying.listen(
            SettingsHudTabLayingPlace::hud,
            [](const SettingsHudTabLaying& e, void*) { hud_chooser_tab(*e.rows, e.row_drawer); });
        settings_dialog_reset();
        ui_layout_reset();
        font_load_all();
        theme_palette() = theme_designed_palette();
        settings_open(false, "hud");
        for (int pass = 0; pass < 6; ++pass) {
            ui_frame_input() = {};
            ui_draw_begin(w, h);
            ui_frame_stores_reset();
            ui_begin_frame(-1, -1, false);
            PortUiElement root = ui_decl("root", 0);
            root.layout.width  = ui_grow();
            root.layout.height = ui_grow();
            ui_open(root);
            settings_dialog();
            ui_close();
            ui_end_layout();
            take_hud_preview();
        }
        std::vector<PortLayoutBox> boxes;
        for (const Named& n : names) {
            const PortLayoutElementData data = ui_element_box(ui_id(n.name, n.index));
            EXPECT_TRUE(data.found) << n.name << " " << n.index;
            boxes.push_back(data.box);
        }
        settings_dialog_reset();
        hud_live_preview_forget();
        forget_hud_settings();
        return boxes;
    }
    // Clicks `target` until the capture's `watched` area differs from the last capture kept in at least
    // `least` pixels: a slow frame on the software driver can take the press and the release together, so
    // the walk clicks again every 8 s while nothing has changed. The capture that shows it is kept. A change
    // is one of more than 60 levels: the dialog lets a little of the moving backdrop through, which changes
    // its pixels by a few levels only; the preview box is opaque.
    bool click_until_changed(const std::string& name, const PortLayoutBox& target,
                             const PortLayoutBox& watched, int least) {
        const test_support::Picture before     = last_;
        const uint64_t              give_up    = plat::tick_count_ms() + kStepLimitMs;
        uint64_t                    next_click = 0;
        while (!ended() && plat::tick_count_ms() < give_up) {
            if (plat::tick_count_ms() >= next_click) {
                click_at(target);
                next_click = plat::tick_count_ms() + 8000;
            }
            test_support::Picture p = capture(test_support::test_output_path("hud-choose-" + name + ".png"));
            if (p.w != 0 && test_support::pixels_changed(before, p, watched) >= least) {
                last_ = std::move(p);
                return true;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no change after clicking for \"" << name << "\"\n" << said();
        return false;
    }
    // Waits until `watched` holds still over three captures in a row (a new pane settles over a frame or
    // two); the last of them is kept.
    bool settle(const std::string& name, const PortLayoutBox& watched) {
        const uint64_t        give_up = plat::tick_count_ms() + kStepLimitMs;
        test_support::Picture before  = last_;
        int                   still   = 0;
        while (!ended() && plat::tick_count_ms() < give_up) {
            test_support::Picture p = capture(test_support::test_output_path("hud-choose-" + name + ".png"));
            still = p.w != 0 && test_support::pixels_changed(before, p, watched) == 0 ? still + 1 : 0;
            if (still >= 3) {
                last_ = std::move(p);
                return true;
            }
            before = std::move(p);
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "\"" << name << "\" never held still\n" << said();
        return false;
    }
    std::string box_text() const {
        return std::to_string(box_.x) + "," + std::to_string(box_.y) + " " + std::to_string(box_.w) + "x" +
               std::to_string(box_.h) + "; chip " + std::to_string(chip_.x) + "," + std::to_string(chip_.y);
    }
    void click_chip() { click_at(chip_, 0.25f); }
    // A click a quarter (or `down`) of the way down the box's middle.
    void click_at(const PortLayoutBox& b, float down = 0.5f) {
        const std::string window = test_support::shell_line(
            "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        ASSERT_FALSE(window.empty());
        const int x = static_cast<int>(b.x + b.w / 2), y = static_cast<int>(b.y + b.h * down);
        xdotool("windowfocus --sync " + window + " mousemove --window " + window + " " + std::to_string(x) +
                " " + std::to_string(y) + " sleep 0.5 mousedown 1 sleep 0.5 mouseup 1 sleep 0.2");
    }
    bool wait_for(const std::string& text, uint64_t limit_ms) {
        return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }
    PortLayoutBox                               box_{}, chip_{};
    std::optional<test_support::TestDataFolder> data_folder_;
    // What stood at the HUD chooser's places goes back at the end.
    test_support::EventPlacesKept<SettingsDialogOpened, SettingsDialogOpenedPlace> kept_openings_{
        settings_dialog_opened};
    test_support::EventPlacesKept<SettingsHudTabLaying, SettingsHudTabLayingPlace> kept_hud_tabs_{
        settings_hud_tab_laying};
    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(HudPreviewShown, TheHudTabShowsTheChosenDesignAndALightChipChangesItBeforeAccept) {
    test_support::pin_lavapipe();
    const std::string settings = R"({"vantrell": {"menus": 1}, "hud": {"design": "mech"}})";
    ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    ::setenv("VANTRELL_FRONT_SETTINGS", "hud", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_SETTINGS");

    ASSERT_TRUE(wait_for("frame 1: presented", kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("settings: open on ", kStepLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const std::vector<PortLayoutBox> boxes =
        lay_out_tab(w, h, "mech", {{"hudpreviewbox", 0}, {"hudlight", kRedChip}});
    ASSERT_FALSE(HasFailure());
    box_  = boxes[0];
    chip_ = boxes[1];

    const uint64_t after = plat::tick_count_ms() + 3000;  // the intro's end
    ASSERT_TRUE(wait_for_capture(
        "the HUD tab", test_support::test_output_path("hud-preview-tab.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // The design stands still with the sample values: the box holds from one capture to the next.
    const test_support::Picture before = last_;
    ASSERT_TRUE(wait_for_capture(
        "the HUD tab again", test_support::test_output_path("hud-preview-tab-again.png"), 30,
        [&](const test_support::Picture& p) { return p.w == before.w; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    EXPECT_EQ(test_support::pixels_changed(before, last_, box_, 0), 0);

    // The red light reaches the design's lit edges in the box. A slow frame on the software driver can take
    // the press and the release together, so the walk clicks again while the box has not changed.
    const test_support::Picture unlit      = last_;
    const uint64_t              give_up    = plat::tick_count_ms() + kStepLimitMs;
    uint64_t                    next_click = 0;
    bool                        lit        = false;
    while (!lit && !ended() && plat::tick_count_ms() < give_up) {
        if (plat::tick_count_ms() >= next_click) {
            click_chip();
            next_click = plat::tick_count_ms() + 8000;
        }
        const test_support::Picture p = capture(test_support::test_output_path("hud-preview-red.png"));
        lit                           = p.w != 0 && test_support::pixels_changed(unlit, p, box_, 0) >= 40;
        if (!lit) {
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
    }
    ASSERT_TRUE(lit) << said() << "\nthe box: " << box_text();
    EXPECT_EQ(test_support::read_text(data_ + "settings.json").find("light"), std::string::npos)
        << "a chip is a pending edit until Accept";
    EXPECT_FALSE(ended()) << said();
}

TEST_F(HudPreviewShown, ChoosingMechAndItsLeftColumnThenAcceptStoresBothAndTheNextGameWearsIt) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    ::setenv("VANTRELL_FRONT_SETTINGS", "hud", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_SETTINGS");

    ASSERT_TRUE(wait_for("frame 1: presented", kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("settings: open on ", kStepLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const std::vector<PortLayoutBox> classic = lay_out_tab(w, h, "classic", {{"hudcard", 1}});
    const std::vector<PortLayoutBox> mech    = lay_out_tab(
           w, h, "mech", {{"hudpreviewbox", 0}, {"hudradio", 1}, {"setaccept", 0}, {"hudradio", 32}});
    ASSERT_FALSE(HasFailure());

    const uint64_t after = plat::tick_count_ms() + 3000;  // the intro's end
    ASSERT_TRUE(wait_for_capture(
        "the classic HUD tab", test_support::test_output_path("hud-choose-tab.png"), 60,
        [&](const test_support::Picture& p) { return plat::tick_count_ms() >= after && p.w == w; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // The mech card: its preview comes where the classic design has none.
    ASSERT_TRUE(click_until_changed("mech", classic[0], mech[0], 2000));
    ASSERT_TRUE(settle("mech-settled", mech[3]));
    // Left column: a column has no minimized size, so Size's choices dim (the pointer's hover changes only
    // the radio under it).
    ASSERT_TRUE(click_until_changed("left-column", mech[1], mech[3], 20));
    EXPECT_EQ(test_support::read_text(data_ + "settings.json").find("mech"), std::string::npos)
        << "pending until Accept";
    // Accept, again while the log does not tell it taken (see click_until_changed).
    bool accepted = false;
    for (int attempt = 0; attempt < 8 && !accepted && !ended(); ++attempt) {
        click_at(mech[2]);
        accepted =
            wait_until([&] { return front_log().find("settings: accepted") != std::string::npos; }, 8000);
    }
    ASSERT_TRUE(accepted) << said();
    const auto stored = [&](const char* key) {
        const std::vector<uint8_t> out = test_support::command_output(
            "jq -r '.hud." + std::string(key) + " // \"\"' '" + data_ + "settings.json'");
        std::string text(out.begin(), out.end());
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    };
    EXPECT_TRUE(wait_until([&] { return stored("design") == "mech"; }, kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");
    EXPECT_EQ(stored("layout"), "flank") << test_support::read_text(data_ + "settings.json");

    // The next game, started from the skirmish's set-up page in the same run, loads the design chosen.
    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    const std::string report = data_ + "vantrell_hud.log";
    ASSERT_TRUE(wait_until(
        [&] {
            const std::string text = test_support::read_text(report);
            return text.find("mech-flank.json") != std::string::npos &&
                   text.find(": plays") != std::string::npos;
        },
        kShowLimitMs))
        << test_support::read_text(report) << said();
    ASSERT_TRUE(wait_for_capture(
        "the game in the mech design", test_support::test_output_path("hud-choose-game.png"), 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 100; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
