// The real program under Xvfb on lavapipe: the set-up page's MUTATORS tab opened with U, Gold Rush chosen
// with the pointer, the supply cap stepped with the arrow keys, each change in the front log, the tab bar's
// badge lit, and the game started from the tab playing the panel's set; a second run opens the tab on the row
// and with the set that VANTRELL_FRONT_MUTATORS names. The captures are kept in the test output.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/setup/port_front_skirmish.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class SkirmishMutatorsShown : public test_support::ShownProgramTest {
protected:
    SkirmishMutatorsShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name :
             {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_FRONT_MAP", "VANTRELL_FRONT_MUTATORS"}) {
            ::unsetenv(name);
        }
    }
    bool wait_for(const char* file, const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(test_support::read_text(data_ + file), text) >= count; },
                          limit_ms);
    }
    // A run on the demo map's set-up page, the mutators switch given `mutators` when not null; true once the
    // set-up has logged its slots.
    bool open_setup(const char* mutators) {
        ::setenv("VANTRELL_FRONT", "1", 1);
        ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
        ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
        if (mutators != nullptr) {
            ::setenv("VANTRELL_FRONT_MUTATORS", mutators, 1);
        } else {
            ::unsetenv("VANTRELL_FRONT_MUTATORS");
        }
        start_program({});
        return wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kShowLimitMs);
    }
    // The box of an element of the panel or the tab bar as the set-up page lays them out at the window's
    // size, laid out here with the classic set.
    PortLayoutBox panel_box(int w, int h, const char* name, uint32_t index) {
        font_load_all();
        theme_palette() = theme_designed_palette();
        ui_layout_reset();
        ui_draw_begin(w, h);
        const float             scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
        const PortSetupGeometry g     = skirmish_page_geometry(float(w) / scale, float(h) / scale);
        PortMutators            set;
        PortMutatorsPanelInput  input;
        input.set = &set;
        test_support::lay_out_twice(w, h, [&] {
            PortUiElement page = ui_decl("sksetup", 0);
            page.layout.width  = ui_grow();
            page.layout.height = ui_grow();
            ui_open(page);
            mutators_panel(g.X0, 139, g.C + 448, g.Yb - 149, input);
            options_tabs(g.X0, 93, g.C + 448, kOptionsTabMutators, set, nullptr, nullptr, nullptr, nullptr,
                         0);
            ui_close();
        });
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name;
        return data.box;
    }
    void click_at(float x, float y) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                std::to_string(int(x)) + " " + std::to_string(int(y)) + " click 1");
    }
    // Sends the key and waits until the front end has taken it.
    bool send(const char* name) {
        const size_t taken = count_of(front_log(), "front: key ");
        key(name);
        return wait_until([&] { return count_of(front_log(), "front: key ") > taken; }, kStepLimitMs);
    }
    void end_run() {
        if (pid_ > 0) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(SkirmishMutatorsShown, ThePanelChangesTheSetAndTheGamePlaysIt) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ASSERT_TRUE(open_setup(nullptr)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    // 1. U: the panel, where the game options were
    const PortLayoutBox box     = panel_box(w, h, "skmutbox", 0);
    const float         s       = std::min(w / 1920.0f, h / 1080.0f);
    auto                area_of = [&](const PortLayoutBox& b) {
        return test_support::DesignArea{(b.x - w / 2.0f) / s, b.y / s, (b.x + b.w - w / 2.0f) / s,
                                        (b.y + b.h) / s};
    };
    auto shown_fits = [&](const test_support::Picture& p) {
        return p.w == w && test_support::coloured_thousandths(p) > 10;
    };
    ASSERT_TRUE(wait_for_capture("the game options", test_support::test_output_path("mutators-options.png"),
                                 60, shown_fits, std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture options = last_;
    ASSERT_TRUE(send("u")) << said();
    ASSERT_TRUE(wait_for_capture(
        "the MUTATORS panel", test_support::test_output_path("mutators-panel.png"), 60,
        [&](const test_support::Picture& p) {
            return shown_fits(p) && test_support::area_changed_thousandths(p, options, area_of(box)) > 100;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture plain = last_;
    // 2. Gold Rush, clicked
    const PortLayoutBox gold = panel_box(w, h, "skpreset", 2);
    const PortLayoutBox tab  = panel_box(w, h, "skvtab", 1);
    click_at(gold.x + gold.w / 2, gold.y + gold.h / 2);
    ASSERT_TRUE(wait_for("vantrell_front.log",
                         "skirmish: mutators: mineral fields \xc3\x97"
                         "4, geysers \xc3\x97"
                         "4, start resources 1,000 / 500, every base rich\n",
                         1, kStepLimitMs))
        << front_log();
    // 3. Down to Supply cap, Right twice
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(send("Down")) << front_log();
    }
    ASSERT_TRUE(send("Right"));
    ASSERT_TRUE(wait_for("vantrell_front.log",
                         "start resources 1,000 / 500, supply cap 300, every base rich\n", 1, kStepLimitMs))
        << front_log();
    ASSERT_TRUE(send("Right"));
    ASSERT_TRUE(wait_for("vantrell_front.log",
                         "start resources 1,000 / 500, supply cap 400, every base rich\n", 1, kStepLimitMs))
        << front_log();
    // 4. the tab's badge (five rows changed) lights the MUTATORS tab
    const test_support::DesignArea area = area_of(tab);
    ASSERT_TRUE(wait_for_capture(
        "the badge", test_support::test_output_path("mutators-changed.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(p, plain, area) > 20;
        },
        std::chrono::milliseconds(0), [this] { return front_log(); }));
    // 5. Start: the game's set is the panel's
    for (int i = 0; i < 3 && !wait_for("vantrell_mutators.log", "a game new: ", 1, 5000); ++i) {
        key("g");
    }
    ASSERT_TRUE(wait_for("vantrell_mutators.log",
                         "a game new: mineral fields \xc3\x97"
                         "4, geysers \xc3\x97"
                         "4, start resources 1,000 / 500, supply cap 400, every base rich",
                         1, kStepLimitMs))
        << test_support::read_text(data_ + "vantrell_mutators.log") << front_log();
    end_run();

    // 6. the switch opens the tab on row 3 with its set
    ASSERT_TRUE(open_setup("3:supply=400")) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mutators: supply cap 400\n", 1, kStepLimitMs))
        << front_log();
    EXPECT_TRUE(wait_for_capture("the switch's panel", test_support::test_output_path("mutators-switch.png"),
                                 60, shown_fits, std::chrono::milliseconds(0), [this] { return said(); }));
    // the selected row is Start resources: Right steps its start resources
    ASSERT_TRUE(send("Right"));
    EXPECT_TRUE(wait_for("vantrell_front.log",
                         "skirmish: mutators: start resources 500 / 200, supply cap 400\n", 1, kStepLimitMs))
        << front_log();
    end_run();
}

}  // namespace
