// The program's start fills every tie of the settings table and of the hotkey profile, and places a listener
// of its own at every place of the settings' events but the writing of the classic options, which is the
// engine shell's own, placed at its start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/base/port_hotkeys.h"
#include "port/base/port_json.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/start/port_settings_hooks.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_rate.h"
#include "tests/port/front/settings_events_kept.h"
#include "tests/support/event_places.h"
#include "tests/support/settings_store.h"

namespace {

// Everything the start fills, given back as it was at the end.
class SettingsHooksFilled : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_  = settings_hooks();
        saved_keys_      = hotkey_hooks();
        settings_hooks() = SettingsHooks{};
        install_settings_hooks();
    }
    void TearDown() override {
        settings_hooks() = saved_settings_;
        hotkey_hooks()   = saved_keys_;
        forget_frame_rate_setting();
    }

    test_support::TestSettingsStore  store_;
    test_support::SettingsEventsKept kept_events_;
    SettingsHooks                    saved_settings_;
    HotkeyHooks                      saved_keys_;
};

TEST_F(SettingsHooksFilled, TheStartFillsEveryTieAndPlace) {
    const SettingsHooks filled   = settings_hooks();
    constexpr size_t    kEntries = sizeof(SettingsHooks) / sizeof(void (*)());
    void (*entries[kEntries])();
    static_assert(sizeof entries == sizeof filled, "the table holds function pointers only");
    std::memcpy(entries, &filled, sizeof filled);
    for (size_t i = 0; i < kEntries; ++i) {
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    }
    for (int i = 0; i < static_cast<int>(SettingChangedPlace::count); ++i) {
        EXPECT_NE(setting_changed.listener_at(static_cast<SettingChangedPlace>(i)), nullptr) << "place " << i;
    }
    EXPECT_NE(settings_committed.listener_at(SettingsCommittedPlace::sound), nullptr);
    EXPECT_EQ(settings_committed.listener_at(SettingsCommittedPlace::shell), nullptr);
    // The Settings dialog's HUD tab is the HUD chooser's, and its display choices the window's.
    EXPECT_NE(settings_dialog_opened.listener_at(SettingsDialogOpenedPlace::hud), nullptr);
    EXPECT_NE(settings_hud_tab_laying.listener_at(SettingsHudTabLayingPlace::hud), nullptr);
    EXPECT_NE(settings_hud_tab_restored.listener_at(SettingsHudTabRestoredPlace::hud), nullptr);
    EXPECT_NE(settings_dialog_accepted.listener_at(SettingsDialogAcceptedPlace::hud), nullptr);
    EXPECT_NE(display_choice_applied.listener_at(DisplayChoiceAppliedPlace::window), nullptr);
    EXPECT_NE(display_choice_kept.listener_at(DisplayChoiceKeptPlace::window), nullptr);
    EXPECT_NE(display_choice_reverted.listener_at(DisplayChoiceRevertedPlace::window), nullptr);
    EXPECT_NE(hotkey_hooks().profile_folder, nullptr);
}

// A setting changed on the live channel reaches the subsystem that keeps it live through the start's
// listener, and the row reads it back from there.
TEST_F(SettingsHooksFilled, ASettingSetOnTheChannelReachesItsSubsystem) {
    forget_frame_rate_setting();
    const int frame_rate_row = 17;
    ASSERT_STREQ(setting_row(frame_rate_row)->label, "Frame rate");
    for (const int rate : {5, 0, 3}) {
        PortJson    request;
        std::string reply;
        ASSERT_TRUE(json_parse(R"({"name":"Frame rate","value":)" + std::to_string(rate) + "}", request));
        ASSERT_TRUE(run_control_command("setting", request, reply)) << reply;
        EXPECT_EQ(frame_rate_setting(), rate);
        EXPECT_FLOAT_EQ(setting_current_value(*setting_row(frame_rate_row)).value, static_cast<float>(rate));
    }
}

}  // namespace
