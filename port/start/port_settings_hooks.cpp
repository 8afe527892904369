/*
 * Connects events raised by the settings code to the subsystems that act on them. A changed
 * setting arrives as one SettingChanged event that every *_hears listener receives; the listener
 * with a case for it calls its subsystem's setter, and the rest ignore it. The dialog's own events
 * go to the HUD chooser and to the window, where a display choice is applied first and then either
 * saved or put back. install_settings_hooks places all of this, so a setting changed before it has
 * run reaches none of these subsystems.
 */
#include "port/start/port_settings_hooks.h"

#include "engine/dialogs/vid_dlg.h"
#include "engine/game/portraits_option.h"
#include "engine/net/TurnBuffer.h"
#include "engine/sound/snd.h"

#include "port/base/port_front_log.h"
#include "port/base/port_hotkeys.h"
#include "port/base/port_workers.h"
#include "port/console/port_console_skin.h"
#include "port/device/port_gpu_device.h"
#include "port/front/port_chat_filter.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_function_keys.h"
#include "port/front/port_profiles.h"
#include "port/front/port_settings_channel.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_hd_tunables.h"
#include "port/hud/port_front_hud.h"
#include "port/looks/port_player_colours.h"
#include "port/scene/port_full_scene.h"
#include "port/shell/port_front_shell.h"
#include "port/sound/port_dsound.h"
#include "port/start/port_game_overlay.h"
#include "port/start/port_install_finder.h"
#include "port/video/port_subtitles.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_mouse.h"
#include "port/window/port_video.h"

namespace {

// The display in use when Accept applied another, put back by Revert.
int           kept_mode = kDisplayBorderless;
// Forms one record with kept_mode: both are overwritten together just before a new display is
// applied, and Revert reads both. Changing one without the other would put back a mode with the
// wrong size.
DisplayChoice kept_display{};

// The window's display as it is now, read back from the window after Accept or Revert changed it.
void log_window_display(const char* what) {
    int           mode = kDisplayBorderless;
    DisplayChoice now{};
    current_display_choice(&mode, &now);
    front_log("settings: display %s; the window is %s, %dx%d", what, display_mode_name(mode), now.width,
              now.height);
}

// Each subsystem's listener acts on the settings it keeps live and lets the others pass.
using Setting = SettingChanged::Setting;

// Which field of the event holds the value depends on e.what: here the switches use e.on, while
// the frame rate and the cores use e.number. Reading another field would still compile, so a new
// case has to match what the raiser of that setting fills in.
void loop_hears(const SettingChanged& e, void*) {
    switch (e.what) {
        case Setting::frame_timing:
            set_frame_timing(e.on);
            break;
        case Setting::loop_rest:
            set_loop_rest(e.on);
            break;
        case Setting::run_in_background:
            set_run_in_background(e.on);
            break;
        case Setting::frame_rate:
            set_frame_rate_setting(e.number);
            break;
        case Setting::game_cores:
            set_game_cores(e.number);
            break;
        default:
            break;
    }
}

// A setting without a case in any listener is dropped silently by the defaults, so a new live
// setting needs a case in one of these functions.
void presenter_hears(const SettingChanged& e, void*) {
    switch (e.what) {
        case Setting::vsync:
            set_vsync(e.on);
            break;
        case Setting::frames_ahead:
            set_frames_in_flight(e.number);
            break;
        case Setting::exact_colours:
            set_full_colour(e.on);
            break;
        case Setting::art_filter:
            set_art_filter(e.number);
            break;
        default:
            break;
    }
}

void mouse_hears(const SettingChanged& e, void*) {
    switch (e.what) {
        case Setting::confine_mouse:
            set_confine_mouse(e.on);
            break;
        case Setting::hardware_cursor:
            set_hardware_cursor(e.on);
            break;
        // The switch and its strength travel in one event and are set in one call, so the mouse
        // code does not get a new amount paired with an old switch. Drag scrolling works the same
        // way.
        case Setting::mouse_sensitivity:
            set_mouse_sensitivity(e.on, e.amount);
            break;
        case Setting::drag_scroll:
            set_drag_scroll(e.on, e.amount);
            break;
        default:
            break;
    }
}

void view_hears(const SettingChanged& e, void*) {
    if (e.what == Setting::view) {
        set_view_setting(e.number);
    } else if (e.what == Setting::function_key) {
        set_function_key(e.number, e.code);
    }
}

void hd_hears(const SettingChanged& e, void*) {
    if (e.what == Setting::hd_art) {
        set_hd_art(e.on);
    } else if (e.what == Setting::hd_lighting) {
        set_hd_lighting(e.on);
    }
}

// The volume acts as soon as its event comes; the remaining sound options wait for
// settings_committed, whose listener calls apply_sound_options.
void sound_hears(const SettingChanged& e, void*) {
    switch (e.what) {
        case Setting::master_volume:
            set_master_volume(e.amount);
            break;
        case Setting::background_sound:
            set_background_sound(e.on);
            break;
        case Setting::cinematic_subtitles:
            set_cinematic_subtitles_setting(e.on);
            break;
        default:
            break;
    }
}

void screen_hears(const SettingChanged& e, void*) {
    switch (e.what) {
        case Setting::colour_cycling:
            set_colour_cycling_enabled(e.on);
            break;
        case Setting::portraits:
            set_unit_portraits_mode(e.number);
            break;
        case Setting::console_layout:
            set_console_layout_flag(e.on);
            break;
        case Setting::overlays:
            // No value is passed on here: the event only says that something about the overlays
            // changed, and the overlay code reloads its settings itself.
            reload_overlay_settings();
            break;
        case Setting::menu_quality:
            set_menu_quality(e.number);
            break;
        default:
            break;
    }
}

void players_hear(const SettingChanged& e, void*) {
    if (e.what == Setting::chat_filter) {
        start_badnames_loader(e.on);
    } else if (e.what == Setting::player_colours) {
        // Carries no value either; the colours in use are only marked as out of date.
        invalidate_player_colours();
    }
}

// Speed and latency belong to the running game, so they are sent as game commands instead of being
// written into a subsystem's state from here.
void game_hears(const SettingChanged& e, void*) {
    if (e.what == Setting::game_speed) {
        send_cmd_game_speed(e.number);
    } else if (e.what == Setting::latency) {
        send_cmd_latency(e.number);
    }
}

void install_hears(const SettingChanged& e, void*) {
    if (e.what == Setting::install) {
        // A two-way choice carried in a bool: true saves the classic install and false the
        // Vividset one. This listener only saves the choice; it does not switch the running
        // program over.
        save_install_choice(e.on ? kInstallClassic : kInstallVividset, nullptr);
    }
}

}  // namespace

void install_settings_dialog_listeners() {
    // The Settings dialog's HUD tab is the HUD chooser's, and its key fields show the function keys' labels.
    settings_dialog_opened.listen(SettingsDialogOpenedPlace::hud,
                                  [](const SettingsDialogOpened&, void*) { hud_chooser_open(); });
    // The rows belong to whoever raises the event. They are passed by reference for the length of
    // the call, so e.rows must not be null.
    settings_hud_tab_laying.listen(SettingsHudTabLayingPlace::hud, [](const SettingsHudTabLaying& e, void*) {
        hud_chooser_tab(*e.rows, e.row_drawer);
    });
    settings_hud_tab_restored.listen(
        SettingsHudTabRestoredPlace::hud,
        [](const SettingsHudTabRestored&, void*) { hud_chooser_restore_defaults(); });
    // The HUD chooser's changes are committed only here, on Accept; opening the tab, laying it out
    // or restoring its defaults does not commit them.
    settings_dialog_accepted.listen(SettingsDialogAcceptedPlace::hud,
                                    [](const SettingsDialogAccepted&, void*) { hud_chooser_commit(); });
    display_choice_applied.listen(DisplayChoiceAppliedPlace::window,
                                  [](const DisplayChoiceApplied& e, void*) {
                                      // Must come before the apply, which changes what this reads.
                                      // If the window is 1280x720 and the player picks 1920x1080,
                                      // 1280x720 is kept here and comes back on Revert. Applying a
                                      // second choice overwrites the record, so Revert goes back
                                      // one step only.
                                      current_display_choice(&kept_mode, &kept_display);
                                      if (apply_display_choice(e.kind, display_choice_of(e.pick))) {
                                          log_window_display("applied");
                                      }
                                  });
    // The choice is saved only once the player keeps it. Applying does not save, so a display that
    // turns out unusable is not written down by these listeners.
    display_choice_kept.listen(DisplayChoiceKeptPlace::window, [](const DisplayChoiceKept& e, void*) {
        save_display_choice(e.kind, display_choice_of(e.pick));
    });
    display_choice_reverted.listen(DisplayChoiceRevertedPlace::window,
                                   [](const DisplayChoiceReverted&, void*) {
                                       // Unlike the first apply, the result is not checked: the
                                       // log line is written either way and shows the display the
                                       // window really has.
                                       apply_display_choice(kept_mode, kept_display);
                                       log_window_display("reverted");
                                   });
}

void install_settings_hooks() {
    install_settings_dialog_listeners();
    // A question asked at each use, not an answer fixed at start-up. Art must be both drawable and
    // present, and the second is not looked up when the first fails.
    settings_hooks().hd_art_can_show = [] { return hd_can_draw() && hd_art_available(); };

    // Each listener has its own place in the event's list, so adding one means adding a place to
    // the enum as well as a line here.
    setting_changed.listen(SettingChangedPlace::loop, &loop_hears);
    setting_changed.listen(SettingChangedPlace::presenter, &presenter_hears);
    setting_changed.listen(SettingChangedPlace::mouse, &mouse_hears);
    setting_changed.listen(SettingChangedPlace::view, &view_hears);
    setting_changed.listen(SettingChangedPlace::hd, &hd_hears);
    setting_changed.listen(SettingChangedPlace::sound, &sound_hears);
    setting_changed.listen(SettingChangedPlace::screen, &screen_hears);
    setting_changed.listen(SettingChangedPlace::players, &players_hear);
    setting_changed.listen(SettingChangedPlace::game, &game_hears);
    setting_changed.listen(SettingChangedPlace::install, &install_hears);
    settings_committed.listen(SettingsCommittedPlace::sound,
                              [](const SettingsCommitted&, void*) { apply_sound_options(); });

    // Stores the function, not its result, so the folder is looked up when it is needed and
    // follows a change of profile.
    hotkey_hooks().profile_folder = &current_profile_folder;

    register_settings_commands();
}
