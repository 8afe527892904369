// The real program under Xvfb on lavapipe, on the new front end's home screen with the fixture's four mods in
// its mods folder and `--mod ferrow-plain` on its command line: a click on the Mods tab (its box from the
// home frame laid out in this process at the window's size) opens the Mods dialog; the capture shows the rows
// and the well where the dialog's own layout at that size places them (compared by region: the fonts stand
// in); Down and A by xdotool activate Holloway Tides, whose data differ from this run's, so that
// settings.json holds its id and the restart notice shows; its R starts a copy of the program whose command
// line has no
// --mod, and this one ends.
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
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_notes.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "port/shell/port_mods_dialog.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/mods_folder.h"
#include "tests/support/process_lookup.h"
#include "tests/support/process_signal.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;

class ModsDialogShown : public test_support::ShownProgramTest {
protected:
    ModsDialogShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        if (copy_ > 0) {
            // This process's own child is reaped here, by its owner; another's is waited for to end.
            if (test_support::signal_child(copy_, SIGKILL) == 0) {
                ::waitpid(copy_, nullptr, 0);
            } else {
                plat::wait_for_process_exit(static_cast<uint32_t>(copy_), 10000);
            }
        }
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
        ::unsetenv("VANTRELL_FRONT_ENTER");
        front_shell_reset();
        ui_layout_reset();
        notes_reset();
    }
    bool wait_for(const std::string& text, uint64_t limit_ms) {
        return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }
    // Two passes of this process's own front end at the window's size over the same mods folder: home, and
    // the dialog over it when `dialog` is set.
    void lay_out(int w, int h, bool dialog) {
        front_shell_reset();
        ui_layout_reset();
        notes_reset();
        theme_palette() = theme_designed_palette();
        if (dialog) {
            mods_dialog_open();
        }
        test_support::lay_out_twice(w, h, [] {
            home_frame();
            mods_dialog();
        });
    }
    PortLayoutBox box_of(const char* name, uint32_t index = 0) {
        const PortLayoutElementData d = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(d.found) << name << " " << index;
        return d.box;
    }

    test_support::ChildLeakCheckOff no_leak_check_;
    pid_t                           copy_ = -1;
};

// The mean of a channel sum over a box of the capture, inset by `in` pixels.
double mean_light(const test_support::Picture& p, const PortLayoutBox& b, int in) {
    double sum = 0;
    int    n   = 0;
    for (int y = static_cast<int>(b.y) + in; y < static_cast<int>(b.y + b.h) - in && y < p.h; ++y) {
        for (int x = static_cast<int>(b.x) + in; x < static_cast<int>(b.x + b.w) - in && x < p.w; ++x) {
            const uint8_t* c = p.at(x, y);
            sum += c[0] + c[1] + c[2];
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

// Pixels along the well's top edge in its border colour (16, 52, 74), give or take.
int border_pixels(const test_support::Picture& p, const PortLayoutBox& well) {
    int       n = 0;
    const int y = static_cast<int>(well.y);
    for (int x = static_cast<int>(well.x) + 4; x < static_cast<int>(well.x + well.w) - 4 && x < p.w; ++x) {
        for (int dy = 0; dy < 2 && y + dy < p.h; ++dy) {
            const uint8_t* c = p.at(x, y + dy);
            if (std::abs(c[0] - 16) <= 14 && std::abs(c[1] - 52) <= 14 && std::abs(c[2] - 74) <= 14) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST_F(ModsDialogShown, TheModsTabOpensTheDialogAndActivatingAModAsksForARestart) {
    test_support::pin_lavapipe();
    const std::string mods = tmp_ / "mods/";
    std::string       error;
    ASSERT_TRUE(fixture::write_dialog_mods_folder(mods, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(keep_played_profile(
        "Wren", R"({"vantrell": {"menus": 1, "profile": "Wren", "modsFolder": ")" + mods + R"("}})"));
    ::setenv("VANTRELL_FRONT", "", 1);         // the setting decides
    ::setenv("VANTRELL_FRONT_ENTER", "0", 1);  // no home intro: the tab is where the still frame puts it
    start_program({"--mod", fixture::kDialogPlainId});
    ASSERT_TRUE(wait_for("front: frame 1: presented", kShowLimitMs)) << said();
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    // this process's layouts at the window's size, over the same mods folder with the same mod active
    test_support::TestSettingsStore settings;
    settings_set_text("vantrell", "modsFolder", mods);
    settings_set_text("vantrell", "mod", fixture::kDialogPlainId);
    reset_mod_registry();
    lay_out(w, h, false);
    const PortLayoutBox tab = box_of("nav", 4);
    lay_out(w, h, true);
    std::vector<PortLayoutBox> rows;
    for (uint32_t i = 0; i < 6; ++i) {
        rows.push_back(box_of("modrow", i));
    }
    const PortLayoutBox well   = box_of("modwell");
    const PortLayoutBox dialog = box_of("moddlg");
    front_shell_reset();
    settings_set_text("vantrell", "modsFolder", "");
    reset_mod_registry();

    // The click on the Mods tab opens the dialog.
    const std::string win = test_support::shell_line(
        "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
    ASSERT_FALSE(win.empty());
    window_ = win;
    xdotool("windowfocus --sync " + win + " mousemove --window " + win + " " +
            std::to_string(static_cast<int>(tab.x + tab.w / 2)) + " " +
            std::to_string(static_cast<int>(tab.y + tab.h / 2)) + " click 1");
    ASSERT_TRUE(wait_for("mods dialog: 6 mods, ferrow-plain active", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("mods open", kStepLimitMs)) << said();
    // move the pointer off the rows so that no row shows hovered
    xdotool("mousemove --window " + win + " " + std::to_string(static_cast<int>(dialog.x + dialog.w / 2)) +
            " " + std::to_string(static_cast<int>(dialog.y + 10)));

    // The capture: the well's border along its top, the selected row (ferrow-plain, row 2) lit apart from
    // the others, and every row's plate apart from the dialog's face between the rows.
    std::string seen;  // what the last capture showed, for the failure
    ASSERT_TRUE(wait_for_capture(
        "the Mods dialog", test_support::test_output_path("mods-dialog.png"), 60,
        [&](const test_support::Picture& p) {
            const PortLayoutBox gap  = {rows[0].x + 8, rows[0].y + rows[0].h + 1, rows[0].w - 16,
                                        rows[1].y - rows[0].y - rows[0].h - 2};
            const double        face = mean_light(p, gap, 0);
            const int           edge = border_pixels(p, well);
            seen = "capture " + std::to_string(p.w) + "x" + std::to_string(p.h) + ", window " +
                   std::to_string(w) + "x" + std::to_string(h) + ", well at " + std::to_string(well.x) + "," +
                   std::to_string(well.y) + " " + std::to_string(well.w) + " wide, border " +
                   std::to_string(edge) + ", face " + std::to_string(face) + ", rows";
            bool rows_lit = true;
            for (const PortLayoutBox& row : rows) {
                const double light = mean_light(p, row, 3);
                seen += " " + std::to_string(light);
                rows_lit = rows_lit && std::abs(light - face) >= 6;
            }
            return p.w == w && edge >= static_cast<int>(well.w) / 2 && rows_lit &&
                   std::abs(mean_light(p, rows[2], 3) - mean_light(p, rows[1], 3)) > 6;
        },
        std::chrono::milliseconds(0), [&] { return seen + "\n" + said(); }));

    // Down and A: Holloway Tides (row 3) becomes the setting "mod", and its data ask for a restart.
    // the dialog takes one key a frame: A waits until the capture shows Down's selection
    key("Down");
    ASSERT_TRUE(wait_for_capture(
        "Holloway Tides selected", test_support::test_output_path("mods-dialog-down.png"), 60,
        [&](const test_support::Picture& p) {
            const double selected = mean_light(p, rows[3], 3);
            return std::abs(selected - mean_light(p, rows[4], 3)) > 6 &&
                   std::abs(mean_light(p, rows[2], 3) - mean_light(p, rows[1], 3)) < 3;
        },
        std::chrono::milliseconds(0), [&] { return said(); }));
    key("a");
    ASSERT_TRUE(wait_for("mods dialog: holloway-tides active from the next start", kStepLimitMs)) << said();
    const std::string kept = test_support::shell_text("jq -r '.vantrell.mod' '" + data_ + "settings.json'");
    EXPECT_EQ(kept, "holloway-tides\n");

    // R on the notice: a copy starts without --mod and this copy ends.
    const pid_t       program    = pid_;
    const std::string after_word = "--after=" + std::to_string(program);
    // its keys count from the frame after the one that showed it, which the front log names
    ASSERT_TRUE(wait_for("the restart notice shown", kStepLimitMs)) << said();
    key("r");
    ASSERT_TRUE(wait_for("restarting for the mod holloway-tides", kStepLimitMs)) << said();
    std::vector<std::string> copy;
    const uint64_t           give_up = plat::tick_count_ms() + kStepLimitMs;
    while (copy.empty() && plat::tick_count_ms() < give_up) {
        copy = test_support::command_line_holding(after_word, &copy_);
        plat::sleep_ms(40);  // the poll's interval, not a wait for the program
    }
    ASSERT_FALSE(copy.empty()) << said();
    EXPECT_EQ(std::find(copy.begin(), copy.end(), "--mod"), copy.end());
    EXPECT_EQ(std::find(copy.begin(), copy.end(), fixture::kDialogPlainId), copy.end());
    EXPECT_NE(std::find(copy.begin(), copy.end(), "--data"), copy.end()) << "the rest of the line stays";
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
}

}  // namespace
