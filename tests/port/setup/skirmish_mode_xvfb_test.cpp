// The real program under Xvfb with the fixture's mods: the skirmish set-up opens with the game mode that
// settings.json keeps, its Start hands the mode's id, settings and seed to the game, and a mode chosen in one
// run is the one the next run opens with; the mode's own tab (M) shows its rows and the shapes its preview
// draws over the map, takes its keys and a dragged slider, and Start plays what the tab set.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/data/port_modes.h"
#include "port/data/port_modlist.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_theme.h"
#include "port/setup/port_front_skirmish.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class SkirmishModeShown : public test_support::ShownProgramTest {
protected:
    SkirmishModeShown() : ShownProgramTest("1024x768x24") {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + data_ + "mods > /dev/null").c_str()),
            0);
    }
    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name :
             {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_FRONT_MAP", "VANTRELL_FRONT_MODE"}) {
            ::unsetenv(name);
        }
    }

    // Waits until `text` shows in the data folder's log `file` at least `count` times, or the program ends.
    bool wait_for(const char* file, const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(test_support::read_text(data_ + file), text) >= count; },
                          limit_ms);
    }
    // A run that opens the skirmish's set-up page on the demo map, the mode switch given `mode` (a leading
    // "-" keeps the game options' tab, whose keys include Start); true once the set-up has logged its mode.
    bool open_setup(const char* mode) {
        ::setenv("VANTRELL_FRONT", "1", 1);
        ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
        ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
        ::setenv("VANTRELL_FRONT_MODE", mode, 1);
        start_program({});
        return wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kShowLimitMs) &&
               wait_for("vantrell_front.log", "skirmish: mode: ", 1, kStepLimitMs);
    }
    // The run ended by the test, which started it.
    void end_run() {
        if (pid_ > 0) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(SkirmishModeShown, TheSavedModeReachesTheGameAndAModeChosenIsTheNextRunsChoice) {
    test_support::pin_lavapipe();
    // 1. the mode settings.json keeps, with settings of its own and a seed: Start plays it
    ASSERT_NO_FATAL_FAILURE(
        keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren", "gameMode": "demo-mode",
                    "gameModeSettings": "{\"waves\":5}", "gameModeSeed": 77}})"));
    ASSERT_TRUE(open_setup("-0")) << said();
    EXPECT_TRUE(wait_for("vantrell_front.log", R"(skirmish: mode: demo-mode {"waves":5}, seed 77)", 1, 1000))
        << front_log();
    const size_t played = count_of(test_support::read_text(data_ + "vantrell_mods.log"),
                                   "modes: the game plays demo-mode, seed 77, settings ");
    for (int i = 0; i < 3 && !wait_for("vantrell_front.log", ", mode demo-mode", 1, 5000); ++i) {
        key("g");
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", ", mode demo-mode", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_mods.log",
                         "modes: the game plays demo-mode, seed 77, settings "
                         R"({"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0})",
                         played + 1, kStepLimitMs))
        << test_support::read_text(data_ + "vantrell_mods.log");
    end_run();

    // 2. another mode chosen on the set-up page is saved at once
    ASSERT_TRUE(open_setup("0:enemy-mode")) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: enemy-mode, seed 0", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_until(
        [&] {
            return test_support::read_text(data_ + "settings.json").find("enemy-mode") != std::string::npos;
        },
        kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");
    end_run();

    // 3. the next run opens with it
    ASSERT_TRUE(open_setup("0")) << said();
    EXPECT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: enemy-mode, seed 0", 1, 1000)) << front_log();
    EXPECT_EQ(count_of(front_log(), "skirmish: mode: demo-mode"), 0u) << front_log();
    end_run();
}

const char* const kWalkMode    = R"({"id": "walk-mode", "name": "Walk Mode", "version": "1", "kind": "mode",
  "data": "data",
  "mode": {"line": "Rings at the starts.", "players": [1, 8], "preview": "rings",
    "game_type": {"name": "Walk Game", "tag": "WK", "plays": "Melee"},
    "settings": [
      {"id": "pace", "kind": "choice", "name": "Pace", "choices": ["slow", "normal", "wild"], "base": "normal"},
      {"id": "span", "kind": "number", "name": "Span", "min": 0, "max": 48, "base": 10},
      {"id": "roll", "kind": "seed", "name": "Roll"}]}})";
const char* const kWalkScripts = R"(
function rings(settings, map)
    local shapes = {}
    for i, s in ipairs(map.starts) do
        shapes[i] = {shape = "circle", x = s.x, y = s.y, r = 400, colour = 0xFF2020, fill = 0.6, edge = 1}
    end
    return shapes
end
)";

TEST_F(SkirmishModeShown, TheModesTabShowsItsRowsAndShapesTakesItsKeysAndADraggedSliderAndStartPlaysIt) {
    test_support::pin_lavapipe();
    const std::string folder = data_ + "mods/walk-mode/";
    ASSERT_TRUE(plat::create_directories(folder + "data/scripts/"));
    ASSERT_TRUE(plat::write_file_atomic(folder + "mod.json", kWalkMode, std::strlen(kWalkMode)));
    ASSERT_TRUE(
        plat::write_file_atomic(folder + "data/scripts/rings.lua", kWalkScripts, std::strlen(kWalkScripts)));
    ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json", "{}", 2));
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    // 1. the mode's game type, on its own tab
    ASSERT_TRUE(open_setup("0:walk-mode")) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: walk-mode, seed 0", 1, kStepLimitMs))
        << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    // this process's layout of the same box at the window's size finds the slider
    test_support::TestSettingsStore settings;
    settings_set_text("vantrell", "modsFolder", data_ + "mods");
    reset_mod_registry();
    ASSERT_NE(find_mode("walk-mode"), nullptr);
    font_load_all();
    theme_palette() = theme_designed_palette();
    PortModeChoice     choice{"walk-mode", R"({"pace":"wild"})", 0};
    PortModePanelInput input;
    input.choice  = &choice;
    input.players = 2;
    PortLayoutBox slider, picture;
    test_support::lay_out_twice(w, h, [&] {
        const float             scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
        const PortSetupGeometry g     = skirmish_page_geometry(float(w) / scale, float(h) / scale);
        mode_box(g.X0, 139, 438, g.Yb - 149, input);
        mode_map_panel(g.X1, 139, g.C, g.Yb - 149, input);
        slider  = ui_element_box(ui_id("skmodeslider", 1)).box;
        picture = ui_element_box(ui_id("skmodepic", 0)).box;
    });
    ASSERT_GT(slider.w, 18) << "the span's slider laid out";
    ASSERT_GT(picture.w, 0) << "the map panel's picture laid out";
    settings_set_text("vantrell", "modsFolder", "");
    reset_mod_registry();
    reset_mode_panel();

    // the tab's capture: the preview's rings drawn red over the map panel's picture
    int        seen    = 0;
    const auto reddish = [&](const test_support::Picture& p) {
        int n = 0;
        for (int y = int(picture.y); y < int(picture.y + picture.h) && y < p.h; ++y) {
            for (int x = int(picture.x); x < int(picture.x + picture.w) && x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 150 && c[1] < 110 && c[2] < 110 ? 1 : 0;
            }
        }
        return n;
    };
    ASSERT_TRUE(wait_for_capture(
        "the mode's tab", test_support::test_output_path("skirmish-mode-tab.png"), 60,
        [&](const test_support::Picture& p) {
            seen = reddish(p);
            return seen > 100;
        },
        std::chrono::milliseconds(0),
        [&] {
            return "red pixels " + std::to_string(seen) + " in the picture at " + std::to_string(picture.x) +
                   "," + std::to_string(picture.y) + " " + std::to_string(picture.w) + "x" +
                   std::to_string(picture.h) + " of " + std::to_string(w) + "x" + std::to_string(h);
        }));

    // 2. Right on the choice
    key("Right");
    ASSERT_TRUE(wait_for("vantrell_front.log", R"(skirmish: mode: walk-mode {"pace":"wild"}, seed 0)", 1,
                         kStepLimitMs))
        << front_log();
    // 3. the slider dragged to three quarters: the value follows, and settings.json is written when it is let
    // go
    const int y = int(slider.y + slider.h / 2);
    xdotool("mousemove --window " + window_ + " " + std::to_string(int(slider.x + 9)) + " " +
            std::to_string(y) + " mousedown 1");
    for (int i = 1; i <= 6; ++i) {
        const int x = int(slider.x + 9 + (slider.w - 18) * float(i) / 8);
        xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
        // each move a new value, logged as the set-up logs every change
        ASSERT_TRUE(wait_for("vantrell_front.log", R"(skirmish: mode: walk-mode {"pace":"wild","span":)",
                             size_t(i), kStepLimitMs))
            << front_log();
    }
    const std::string log  = front_log();
    const size_t      last = log.rfind(R"("span":)");
    const std::string span = log.substr(last, log.find('}', last) - last);  // the value the pointer left
    EXPECT_EQ(test_support::read_text(data_ + "settings.json").find("span"), std::string::npos)
        << "nothing saved while the button is held";
    xdotool("mouseup --window " + window_ + " 1");
    ASSERT_TRUE(wait_until(
        [&] {
            std::string saved = test_support::read_text(data_ + "settings.json");
            std::erase(saved, '\\');
            return saved.find(span + "}") != std::string::npos;
        },
        kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");
    // 4. R puts the mode's own back; Left on the slider's row (the drag focused it) takes one off its own 10
    key("r");
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: walk-mode, seed 0", 2, kStepLimitMs))
        << front_log();
    key("Left");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", R"(skirmish: mode: walk-mode {"span":9}, seed 0)", 1, kStepLimitMs))
        << front_log();
    // 5. Start from the game options: the game plays the tab's settings (its run drawn as it starts)
    key("Escape");
    for (int i = 0; i < 3 && !wait_for("vantrell_front.log", ", mode walk-mode", 1, 5000); ++i) {
        key("g");
    }
    ASSERT_TRUE(
        wait_for("vantrell_mods.log", R"(, settings {"pace":"normal","span":9,"roll":0})", 1, kStepLimitMs))
        << test_support::read_text(data_ + "vantrell_mods.log") << front_log();
    EXPECT_NE(
        test_support::read_text(data_ + "vantrell_mods.log").find("modes: the game plays walk-mode, seed "),
        std::string::npos);
    end_run();
}

}  // namespace
