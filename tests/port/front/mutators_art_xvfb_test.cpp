// The real program under Xvfb on lavapipe, on a map of twelve bases: the MUTATORS tab opened on Rich
// resources at Outside a radius, whose card reads the map's bases (the front log tells the job's start and
// its answer's pick-up) and whose brief draws the map's sketch with the bases the game's rules let turn rich;
// then the Fog and Build time rows, clicked, each changing the illustration. The captures are kept in the
// test output.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class MutatorsArtShown : public test_support::ShownProgramTest {
protected:
    MutatorsArtShown() : ShownProgramTest("1024x768x24") {}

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
    // An element's box as the set-up page lays the panel out at the window's size, on the row.
    PortLayoutBox panel_box(int w, int h, int32_t position, const char* name, uint32_t index) {
        font_load_all();
        theme_palette() = theme_designed_palette();
        ui_layout_reset();
        ui_draw_begin(w, h);
        const float             scale = ui_scale_factor() > 0 ? ui_scale_factor() : 1;
        const PortSetupGeometry g     = skirmish_page_geometry(float(w) / scale, float(h) / scale);
        PortMutators            set;
        set.rich        = 2;
        set.rich_radius = 32;
        PortMutatorsPanelInput input;
        input.set = &set;
        mutators_panel_select_row(position);
        test_support::lay_out_twice(w, h, [&] {
            PortUiElement page = ui_decl("sksetup", 0);
            page.layout.width  = ui_grow();
            page.layout.height = ui_grow();
            ui_open(page);
            mutators_panel(g.X0, 139, g.C + 448, g.Yb - 149, input);
            ui_close();
        });
        mutators_panel_select_row(0);
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name;
        return data.box;
    }
    // The log from a `start` to its line's end, the first such that holds `holds`; empty when none does.
    static std::string line_with(const std::string& log, const std::string& start, const std::string& holds) {
        for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
            const std::string line = log.substr(at, log.find('\n', at) - at);
            if (line.find(holds) != std::string::npos) {
                return line;
            }
        }
        return {};
    }
    void click_at(float x, float y) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                std::to_string(int(x)) + " " + std::to_string(int(y)) + " click 1");
    }
    void click_row(int w, int h, int32_t row) {
        const PortLayoutBox b = panel_box(w, h, 2, "skmutrow", uint32_t(row));
        click_at(b.x + b.w / 2, b.y + b.h / 2);
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(MutatorsArtShown, TheBriefDrawsTheRowsIllustration) {
    test_support::pin_lavapipe();
    std::string error;
    ASSERT_TRUE(fixture::write_map_archive(install_ + "/maps/demo/(2)Twelve Fords.kxm",
                                           fixture::twelve_bases_scenario(), {}, &error))
        << error;
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Twelve Fords.kxm", 1);
    ::setenv("VANTRELL_FRONT_MUTATORS", "2:rich=radius,radius=32", 1);
    start_program({});
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Twelve Fords.kxm: 1 you ", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mutators: ", 1, kStepLimitMs)) << front_log();
    // The card reads the map's bases, then tells how many may turn rich: the job started on one frame, its
    // answer picked up on a later one, in that order, for the tab's own settings.
    const std::string key = " for 2/100/50/3/32";
    ASSERT_TRUE(wait_for("vantrell_front.log", key + ": ", 1, kStepLimitMs)) << front_log();
    const std::string log     = front_log();
    const std::string reading = line_with(log, "front: mutators: reading the bases of ", key);
    const std::string read    = line_with(log, "front: mutators: the bases of ", key + ": ");
    ASSERT_FALSE(reading.empty()) << log;
    ASSERT_FALSE(read.empty()) << log;
    EXPECT_LT(log.find(reading), log.find(read)) << log;
    int possible = -1, bases = -1;
    ASSERT_EQ(std::sscanf(read.c_str() + read.find(key + ": ") + key.size() + 2, "%d of %d may turn rich",
                          &possible, &bases),
              2)
        << read;
    EXPECT_EQ(bases, 12) << read;
    EXPECT_GT(possible, 0) << read;
    EXPECT_LT(possible, 8) << "the towns, their naturals and the fords beside them stay plain: " << read;
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();
    const float s       = std::min(w / 1920.0f, h / 1080.0f);
    auto        area_of = [&](const PortLayoutBox& b) {
        return test_support::DesignArea{(b.x - w / 2.0f) / s, b.y / s, (b.x + b.w - w / 2.0f) / s,
                                        (b.y + b.h) / s};
    };
    const test_support::DesignArea art = area_of(panel_box(w, h, 2, "skmutart", 0));
    // 1. Rich resources, the answer picked up: the sketch and its gold marks, the strongest colours of the
    // panel. The job takes a frame or two, so the card's "Reading this map's bases…" is shown for about as
    // long: the log above is what tells it, not a capture.
    ASSERT_TRUE(wait_for_capture(
        "the rich bases' sketch", test_support::test_output_path("mutators-art-rich.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::coloured_thousandths(p) > 10;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const test_support::Picture rich = last_;
    // 2. Fog, clicked: the fog's two cards in place of the sketch.
    click_row(w, h, kRowFog);
    ASSERT_TRUE(wait_for_capture(
        "the fog's drawing", test_support::test_output_path("mutators-art-fog.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(p, rich, art) > 100;
        },
        std::chrono::milliseconds(0), [this] { return front_log(); }));
    const test_support::Picture fog = last_;
    // 3. Build time: the worker's two lines.
    click_row(w, h, kRowBuild);
    EXPECT_TRUE(wait_for_capture(
        "the build time's drawing", test_support::test_output_path("mutators-art-build.png"), 60,
        [&](const test_support::Picture& p) {
            return p.w == w && test_support::area_changed_thousandths(p, fog, art) > 100;
        },
        std::chrono::milliseconds(0), [this] { return front_log(); }));
}

}  // namespace
