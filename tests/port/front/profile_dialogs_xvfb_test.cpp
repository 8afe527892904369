// The real program under Xvfb on lavapipe, on the new front end's home screen of a data folder without a
// profile: a click on the profile tab (its box from the same home frame laid out in this process) drops the
// card; W, "Wren" and Enter make and choose the profile (its classic record appears); G opens the manager
// with Wren's detail panel; N renames it to Ash in the name dialog; D and the confirmation's D delete it,
// and the card, opened again with Y, has no profile. Each step's capture is kept in the test's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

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

class ProfilesShown : public test_support::ShownProgramTest {
protected:
    ProfilesShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        front_shell_reset();
        ui_layout_reset();
    }
    std::string said() const { return test_support::read_text(output_) + front_log(); }
    bool        wait_for(const std::string& text, uint64_t limit_ms) {
               return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }
    // The profile tab's box in the home frame laid out here at the window's size.
    PortLayoutBox tab_box(int w, int h) {
        test_support::TestSettingsStore settings;
        notes_reset();
        front_shell_reset();
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        test_support::lay_out_twice(w, h, home_frame);
        const PortLayoutElementData data = ui_element_box(ui_id("cardtab", 0));
        EXPECT_TRUE(data.found);
        notes_reset();
        return data.box;
    }
    void find_window() {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
    }
    void click_at(int x, int y) {
        find_window();
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " + std::to_string(x) +
                " " + std::to_string(y) + " click 1");
    }
    void type(const std::string& text) {
        find_window();
        xdotool("type --delay 120 --window " + window_ + " '" + text + "'");
    }
    // Waits until the window shows something other than `before`: the planet turns and the bar's lights
    // move, so the screen never holds still, but a dialog that opens or closes changes far more.
    bool wait_changed(const std::string& name, const test_support::Picture& before,
                      const std::function<bool(const test_support::Picture&)>& also = nullptr) {
        return wait_for_capture(
            name, test_support::test_output_path("profiles-" + name + ".png"), 150,
            [&](const test_support::Picture& p) {
                return test_support::changed_thousandths(p, before) > 15 && (!also || also(p));
            },
            std::chrono::milliseconds(0), [this] { return said(); });
    }
    // A step that shows in an area: after the action, a capture whose area differs from the last step's
    // (and that passes `also`).
    bool step(const std::string& name, const std::function<void()>& action,
              const test_support::DesignArea&                          area,
              const std::function<bool(const test_support::Picture&)>& also = nullptr) {
        const test_support::Picture before = last_;
        action();
        return wait_for_capture(
            name, test_support::test_output_path("profiles-" + name + ".png"), 150,
            [&](const test_support::Picture& p) {
                return test_support::area_changed_thousandths(p, before, area) > 60 && (!also || also(p));
            },
            std::chrono::milliseconds(0), [this] { return said(); });
    }
    // The hero title's white pixels: dimmed under the manager's scrim.
    int title_white(const test_support::Picture& p) const {
        const float s = std::min(p.w / 1920.0f, p.h / 1080.0f) * 0.9f;
        int         n = 0;
        for (int y = static_cast<int>(140 * s); y < std::min(p.h, static_cast<int>(260 * s)); ++y) {
            for (int x = static_cast<int>(70 * s); x < std::min(p.w, static_cast<int>(470 * s)); ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 225 && c[1] > 225 && c[2] > 225 ? 1 : 0;
            }
        }
        return n;
    }
    bool file(const std::string& relative) const { return plat::file_exists(data_ + relative); }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(ProfilesShown, TheCardAndTheManagerMakeRenameAndDeleteAProfile) {
    test_support::pin_lavapipe();
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(start_on_home("profiles-home.png", &w, &h));

    const PortLayoutBox tab    = tab_box(w, h);
    auto                scrim  = [this](const test_support::Picture& p) { return title_white(p) < 10; };
    auto                no_box = [this](const test_support::Picture& p) { return title_white(p) > 40; };
    // Where each box shows: the card under the tab at the right, the name dialog and the confirmation in
    // the middle.
    const test_support::DesignArea card_area{960 - 11 - 422, 130, 960 - 11, 330};
    const test_support::DesignArea name_area{-300, 300, 300, 520};
    const test_support::DesignArea box_area{-400, 420, 400, 560};
    ASSERT_GT(title_white(last_), 40) << "the home screen's title shows";
    ASSERT_TRUE(step(
        "card", [&] { click_at(static_cast<int>(tab.x + tab.w / 2), static_cast<int>(tab.y + tab.h / 2)); },
        card_area))
        << said();
    // The field first: what is typed in the frame that opens it is not the name's.
    ASSERT_TRUE(step(
        "new-profile-field", [&] { key("w"); }, card_area))
        << said();
    type("Wren");
    key("Return");
    ASSERT_TRUE(wait_for("profile: Wren made", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("profile: Wren chosen", kStepLimitMs)) << said();
    EXPECT_TRUE(file("characters/Wren.spc"));

    ASSERT_TRUE(step(
        "manager", [&] { key("g"); }, name_area, scrim))
        << said();
    ASSERT_TRUE(step(
        "rename-dialog", [&] { key("n"); }, name_area, scrim))
        << said();
    find_window();
    xdotool("key --delay 150 --window " + window_ + " BackSpace BackSpace BackSpace BackSpace");
    type("Ash");
    ASSERT_TRUE(step(
        "manager-ash", [&] { key("Return"); }, name_area, scrim))
        << said();
    ASSERT_TRUE(wait_for("profile: Wren renamed Ash", kStepLimitMs)) << said();
    EXPECT_TRUE(file("characters/Ash.spc"));
    EXPECT_FALSE(file("characters/Wren.spc"));

    ASSERT_TRUE(step(
        "delete-box", [&] { key("d"); }, box_area, scrim))
        << said();
    ASSERT_TRUE(step(
        "manager-empty", [&] { key("d"); }, box_area, scrim))
        << said();
    ASSERT_TRUE(wait_for("profile: Ash deleted", kStepLimitMs)) << said();
    EXPECT_FALSE(file("characters/Ash.spc"));
    EXPECT_FALSE(plat::directory_exists(data_ + "profiles/Ash"));
    ASSERT_TRUE(step(
        "home-again", [&] { key("c"); }, name_area, no_box))
        << said();
    ASSERT_TRUE(step(
        "card-no-profile", [&] { key("y"); }, card_area))
        << said();
}

}  // namespace
