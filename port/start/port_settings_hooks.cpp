#include "port/start/port_settings_hooks.h"

#include <algorithm>
#include <vector>
#include "engine/base/local_player.h"
#include "engine/dialogs/portraits_option.h"
#include "engine/dialogs/vid_dlg.h"
#include "engine/net/TurnBuffer.h"
#include "engine/sound/snd.h"
#include "engine/video/vidinimo.h"

#include "port/base/port_cp949.h"
#include "port/base/port_front_log.h"
#include "port/base/port_hotkeys.h"
#include "port/base/port_workers.h"
#include "port/console/port_console_skin.h"
#include "port/data/port_casc.h"
#include "port/device/port_gpu_device.h"
#include "port/front/port_chat_filter.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_profiles.h"
#include "port/front/port_settings_channel.h"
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
#include "port/view/port_function_keys.h"
#include "port/view/port_game_view.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_mouse.h"
#include "port/window/port_video.h"

namespace {

SettingsDisplayPick pick_of(const DisplayChoice& c) {
    SettingsDisplayPick p;
    p.name    = c.name;
    p.monitor = c.index;
    p.primary = c.primary;
    p.width   = c.width;
    p.height  = c.height;
    return p;
}

DisplayChoice choice_of(const SettingsDisplayPick& p) {
    DisplayChoice c{};
    copy_utf8_cut(c.name, sizeof c.name, p.name);
    c.index   = p.monitor;
    c.primary = p.primary;
    c.width   = p.width;
    c.height  = p.height;
    return c;
}

// The display in use when Accept applied another, put back by Revert.
int           kept_mode = kDisplayBorderless;
DisplayChoice kept_display{};

// The window's display as it is now, read back from the window after Accept or Revert changed it.
void log_window_display(const char* what) {
    int           mode = kDisplayBorderless;
    DisplayChoice now{};
    current_display_choice(&mode, &now);
    front_log("settings: display %s; the window is %s, %dx%d", what, display_mode_name(mode), now.width,
              now.height);
}

}  // namespace

void install_settings_dialog_hooks() {
    // The Settings dialog's HUD tab is the HUD chooser's, and its key fields show the function keys' labels.
    SettingsDialogHooks& dialog = settings_dialog_hooks();
    dialog.hud_open             = &hud_chooser_open;
    dialog.hud_tab              = &hud_chooser_tab;
    dialog.hud_restore_defaults = &hud_chooser_restore_defaults;
    dialog.hud_commit           = &hud_chooser_commit;
    dialog.key_label            = [](uint32_t code) {
        char label[32] = {};
        function_key_label(code, label, sizeof label);
        return std::string(label);
    };
    dialog.key_with_modifiers        = &function_key_code;
    dialog.key_allowed               = &function_key_code_valid;
    dialog.folder_holds_classic_game = &folder_has_main_archive;
    dialog.opening_display           = [] {
        int           mode = kDisplayBorderless;
        DisplayChoice choice{};
        load_display_choice(&mode, &choice);
        return pick_of(choice);
    };
    dialog.display_modes = [](int32_t kind, int32_t room) {
        std::vector<DisplayChoice>       rows(static_cast<size_t>(std::max(room, 0)));
        const int                        count = list_display_modes(kind, rows.data(), room);
        std::vector<SettingsDisplayPick> picks;
        for (int i = 0; i < count; ++i) {
            picks.push_back(pick_of(rows[static_cast<size_t>(i)]));
        }
        return picks;
    };
    dialog.display_apply = [](int32_t kind, const SettingsDisplayPick& pick) {
        current_display_choice(&kept_mode, &kept_display);
        if (!apply_display_choice(kind, choice_of(pick))) {
            return false;
        }
        log_window_display("applied");
        return true;
    };
    dialog.display_save = [](int32_t kind, const SettingsDisplayPick& pick) {
        save_display_choice(kind, choice_of(pick));
    };
    dialog.display_revert = [] {
        apply_display_choice(kept_mode, kept_display);
        log_window_display("reverted");
    };
}

void install_settings_hooks() {
    install_settings_dialog_hooks();
    SettingsHooks& h        = settings_hooks();
    h.frame_timing_on       = &frame_timing_on;
    h.set_frame_timing      = &set_frame_timing;
    h.loop_rest_on          = &loop_rest_on;
    h.set_loop_rest         = &set_loop_rest;
    h.set_run_in_background = &set_run_in_background;
    h.frame_rate            = &frame_rate_setting;
    h.set_frame_rate        = &set_frame_rate_setting;
    h.set_vsync             = &set_vsync;
    h.set_frames_ahead      = [](int32_t frames) { set_frames_in_flight(frames); };
    h.set_exact_colours     = &set_full_colour;
    h.set_art_filter        = [](int32_t filter) { set_art_filter(filter); };
    h.saved_display_kind    = [] {
        return static_cast<int32_t>(display_mode_named(read_saved_display_settings().display));
    };
    h.set_confine_mouse       = &set_confine_mouse;
    h.set_hardware_cursor     = &set_hardware_cursor;
    h.set_mouse_sensitivity   = [](bool on, float speed) { set_mouse_sensitivity(on, speed); };
    h.set_drag_scroll         = &set_drag_scroll;
    h.view_setting            = [] { return static_cast<int32_t>(view_setting()); };
    h.set_view_setting        = [](int32_t view) { set_view_setting(view); };
    h.function_key_binding    = [](int32_t action) { return function_key_binding(action); };
    h.set_function_key        = [](int32_t action, uint32_t code) { set_function_key(action, code); };
    h.hd_art_can_show         = [] { return hd_can_draw() && hd_art_available(); };
    h.set_hd_art              = &set_hd_art;
    h.set_hd_lighting         = &set_hd_lighting;
    h.set_master_volume       = &set_master_volume;
    h.set_background_sound    = &set_background_sound;
    h.set_cinematic_subtitles = &set_cinematic_subtitles_setting;
    h.apply_classic_volumes   = &apply_sound_options;
    h.gamma_percent           = [] { return static_cast<int32_t>(get_gamma()); };
    h.set_gamma_percent       = [](int32_t percent) { set_gamma(percent); };
    h.colour_cycling_on       = &colour_cycling_enabled;
    h.set_colour_cycling      = &set_colour_cycling_enabled;
    h.portraits_mode          = [] { return static_cast<int32_t>(get_unit_portraits_mode()); };
    h.set_portraits_mode      = [](int32_t mode) { set_unit_portraits_mode(mode); };
    h.set_console_layout      = &set_console_layout_flag;
    h.reload_overlays         = &reload_overlay_settings;
    h.menu_quality            = &menu_quality;
    h.set_menu_quality        = &set_menu_quality;
    h.set_chat_filter         = [](bool on) { start_badnames_loader(on); };
    h.refresh_player_colours  = &invalidate_player_colours;
    h.send_game_speed         = [](int32_t speed) { send_cmd_game_speed(speed); };
    h.send_latency            = [](int32_t latency) { send_cmd_latency(latency); };
    h.install_choice          = [] {
        const InstallKind saved = saved_data_kind();
        if (saved == kInstallNone) {
            return casc_available() ? 0 : 1;
        }
        return saved == kInstallClassic ? 1 : 0;
    };
    h.save_install_choice = [](bool classic) {
        save_install_choice(classic ? kInstallClassic : kInstallVividset, nullptr);
    };
    h.set_game_cores = [](int32_t mode) { set_game_cores(mode); };

    HotkeyHooks& keys   = hotkey_hooks();
    keys.profile_folder = &current_profile_folder;
    keys.replay_playing = [] { return replay_playing; };

    register_settings_commands();
}
