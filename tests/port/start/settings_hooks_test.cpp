// The program's start fills every tie of the settings table and of the hotkey profile; only the writing of
// the classic options is the engine shell's own, filled at its start.
#include <gtest/gtest.h>

#include <cstring>

#include "port/base/port_hotkeys.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_settings_table.h"
#include "port/start/port_settings_hooks.h"

namespace {

TEST(SettingsHooks, TheStartFillsEveryTie) {
    const SettingsHooks saved_settings = settings_hooks();
    const HotkeyHooks   saved_keys     = hotkey_hooks();
    // The start fills the Settings dialog's ties as well: they go back too, or a later test of the dialog
    // in this process would run the program's HUD chooser at every opening.
    const SettingsDialogHooks saved_dialog = settings_dialog_hooks();
    settings_hooks()                       = SettingsHooks{};
    install_settings_hooks();
    SettingsHooks filled        = settings_hooks();
    filled.save_classic_options = [] {};
    constexpr size_t kEntries   = sizeof(SettingsHooks) / sizeof(void (*)());
    void (*entries[kEntries])();
    static_assert(sizeof entries == sizeof filled, "the table holds function pointers only");
    std::memcpy(entries, &filled, sizeof filled);
    for (size_t i = 0; i < kEntries; ++i) {
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    }
    EXPECT_NE(hotkey_hooks().profile_folder, nullptr);
    EXPECT_NE(hotkey_hooks().replay_playing, nullptr);
    settings_hooks()        = saved_settings;
    hotkey_hooks()          = saved_keys;
    settings_dialog_hooks() = saved_dialog;
}

}  // namespace
