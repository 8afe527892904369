// The real program under Xvfb on lavapipe, on the new front end with a fresh data folder and a documents
// folder (named by the user's folder names, HOME and XDG_CONFIG_HOME pointed at the test's own) holding two
// classic IDs: S for Skirmish opens the first-start flow with its found-IDs panel; "Import Them" opens the
// import, "Import 2" makes both profiles, the first one current, and the skirmish goes on with it. The
// buttons' boxes come from the same frames laid out in this process; each step's capture is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profile_import.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tools/fixture/fixture_menus.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 90000;

class ProfileImportShown : public test_support::ShownProgramTest {
protected:
    ProfileImportShown() : ShownProgramTest("1024x768x24") {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "VANTRELL_GAME"}) {
            kept_.push_back({name, plat::get_env(name)});
        }
        home_ = tmp_ / "home/";
        ASSERT_TRUE(plat::create_directories(home_ + ".settings"));
        ASSERT_TRUE(plat::write_file_atomic(home_ + ".settings/user-dirs.dirs",
                                            "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n"));
        plat::set_env("HOME", home_);
        plat::set_env("XDG_CONFIG_HOME", home_ + ".settings");
        // The program takes its game folder from --install-folder; the layout here looks in the same one.
        plat::set_env("VANTRELL_GAME", install_);
        ids_ = home_ + "My Papers/Dunmarrow/characters/";
        ASSERT_TRUE(plat::create_directories(ids_));
        for (const auto& [name, created] : {std::pair<const char*, uint32_t>{"Ann", 1600000000},
                                            std::pair<const char*, uint32_t>{"Bob", 1700000000}}) {
            const std::vector<uint8_t> bytes = fixture::profile_file(name, false, created, 2, false);
            ASSERT_TRUE(plat::write_file_atomic(ids_ + name + ".spc", bytes.data(), bytes.size()));
        }
    }
    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const auto& [name, value] : kept_) {
            value ? plat::set_env(name, *value) : plat::unset_env(name);
        }
        profile_dialogs_reset();
        profile_store_reset();
        ui_layout_reset();
    }

    // The element's box in the flow laid out here at the window's size over an empty data folder of its
    // own, as the program lays it out over its fresh one; with the import dialog over it when asked.
    PortLayoutBox flow_box(int w, int h, const char* name, bool importing) {
        test_support::TestSettingsStore settings;
        char                            base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        const std::string old_base = base;
        kovel_set_base_path(settings.folder().c_str());
        profile_store_reset();
        profile_dialogs_reset();
        ui_layout_reset();
        font_load_all();
        theme_palette() = theme_designed_palette();
        EXPECT_FALSE(profile_require("skirmish"));
        if (importing) {
            classic_id_import_open();
        }
        test_support::lay_out_twice(w, h, profile_dialogs, kUiLeftToRight);
        const PortLayoutElementData data = ui_element_box(ui_id(name, 0));
        EXPECT_TRUE(data.found) << name;
        profile_dialogs_reset();
        profile_store_reset();
        kovel_set_base_path(old_base.c_str());
        return data.box;
    }
    void click_box(const PortLayoutBox& b) {
        if (window_.empty()) {
            window_ = test_support::shell_line("DISPLAY=" + display_ +
                                               " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        xdotool("windowfocus --sync " + window_ + " mousemove --window " + window_ + " " +
                std::to_string(static_cast<int>(b.x + b.w / 2)) + " " +
                std::to_string(static_cast<int>(b.y + b.h / 2)) + " click 1");
    }
    bool wait_for(const std::string& text, uint64_t limit_ms) {
        return wait_until([&] { return front_log().find(text) != std::string::npos; }, limit_ms);
    }
    // A capture whose area differs clearly from the last one kept: the box that opened there shows.
    bool step(const std::string& name, const test_support::DesignArea& area) {
        const test_support::Picture before = last_;
        return wait_for_capture(
            name, test_support::test_output_path("profile-import-" + name + ".png"), 150,
            [&](const test_support::Picture& p) {
                return test_support::area_changed_thousandths(p, before, area) > 200;
            },
            std::chrono::milliseconds(0), [this] { return said(); });
    }

    std::string                                                     home_, ids_;
    std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
    test_support::ChildLeakCheckOff                                 no_leak_check_;
};

TEST_F(ProfileImportShown, AFirstSkirmishImportsTheClassicIdsAndGoesOn) {
    test_support::pin_lavapipe();
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(start_on_home("profile-import-home.png", &w, &h));
    const PortLayoutBox import_them = flow_box(w, h, "pfflowimport", false);
    const PortLayoutBox import_two  = flow_box(w, h, "pfigo", true);

    key("s");
    ASSERT_TRUE(wait_for("no profile yet: skirmish waits for one", kStepLimitMs)) << said();
    // The flow's box under the window's top, then the import's taller one below it, then the flow gone.
    ASSERT_TRUE(step("flow", {-400, 280, 400, 540})) << said();
    click_box(import_them);
    ASSERT_TRUE(step("import-dialog", {-560, 620, 560, 900})) << said();
    click_box(import_two);
    ASSERT_TRUE(wait_for("profile: " + ids_ + "Ann.spc imported as Ann\n", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("profile: " + ids_ + "Bob.spc imported as Bob\n", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("profile: Ann chosen\n", kStepLimitMs)) << said();
    // The flow hands its skirmish on: the single-player flow passes with the imported profile.
    ASSERT_TRUE(wait_for("profile Ann, the screen passed", kStepLimitMs)) << said();
    EXPECT_TRUE(plat::file_exists(data_ + "characters/Ann.spc"));
    EXPECT_TRUE(plat::file_exists(data_ + "characters/Bob.spc"));
    window_.clear();
    ASSERT_TRUE(step("ann-current", {-400, 280, 400, 540})) << said();
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
