// What the settings table and the Settings dialog tell the subsystems above them: a setting changed and
// what it is now, a change the classic options hold committed, and the dialog's opening, HUD tab, defaults,
// Accept, display choice and restart. The table stores a value and raises these; the program's start places
// the listeners of the loop, the presenter, the mouse, the view, the HD art, the sound, the HUD chooser, the
// window and the rest, each acting on what it keeps live. A process that places none (a tool, a test) only
// stores the value.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/event_list.h"
#include "port/front/port_settings_table.h"

// A setting changed through the Settings dialog or the live channel, with the value as the subsystem that
// keeps it live takes it (already converted from the row's own scale). Which fields are meaningful is the
// setting's own: `on` for a switch, `number` for a choice, a count or a key's action, `code` for a key's
// code, `amount` for a speed or a volume.
struct SettingChanged {
    enum class Setting : uint8_t {
        frame_timing,         // on
        loop_rest,            // on
        run_in_background,    // on
        frame_rate,           // number: the row's choice 0..5
        game_cores,           // number: 0 auto, 1 large cache, 2 any
        vsync,                // on
        frames_ahead,         // number: 1..3
        exact_colours,        // on
        art_filter,           // number: 0..3
        confine_mouse,        // on
        hardware_cursor,      // on
        mouse_sensitivity,    // on, amount 0..1
        drag_scroll,          // on, amount 0..1
        view,                 // number: the view setting 0, 1 or 2
        function_key,         // number: the action; code: the key code
        hd_art,               // on
        hd_lighting,          // on
        master_volume,        // amount 0..1 (the mixer's gain is its square)
        background_sound,     // on
        cinematic_subtitles,  // on
        colour_cycling,       // on
        portraits,            // number: the classic portraits mode 0..2
        console_layout,       // on
        overlays,             // the game timer, APM or frame rate overlay switched
        menu_quality,         // number: 0 auto, 1 high, 2 low
        chat_filter,          // on
        player_colours,       // the player colours' rules changed
        game_speed,           // number: 0..6, for the running game's command stream
        latency,              // number: 0..2, for the running game's command stream
        install,              // on: the classic install chosen over the Vividset one
    };
    Setting  what   = Setting::frame_timing;
    bool     on     = false;
    int32_t  number = 0;
    uint32_t code   = 0;
    float    amount = 0.0f;
};
enum class SettingChangedPlace {
    loop,  // the frame clock and the loop: frame timing, rest, the background, frame rate, the game's cores
    presenter,  // vertical sync, frames ahead, exact colours, the art filter
    mouse,      // confining, the hardware cursor, sensitivity, drag scroll
    view,       // the view shape and the function keys
    hd,         // the HD art and its lighting
    sound,      // the master volume, sound in the background, cinematic subtitles
    screen,     // the classic video options (colour cycling, portraits) and the console, overlays and menus
    players,    // the chat filter and the player colours
    game,       // the running game's speed and latency, sent as commands of its turn stream
    install,    // the install chosen for the next start
    count
};
extern EventList<SettingChanged, SettingChangedPlace> setting_changed;

// A change of settings was committed (the dialog's Accept with something changed, or one setting set on the
// live channel), after every setter ran: the classic options may hold new values.
struct SettingsCommitted {};
enum class SettingsCommittedPlace {
    sound,  // the classic options' volumes go to the mixer
    shell,  // the registry-style options and the video options are written, as the classic dialogs write
    count
};
extern EventList<SettingsCommitted, SettingsCommittedPlace> settings_committed;

// The Settings dialog opened, every row's pending value read.
struct SettingsDialogOpened {};
enum class SettingsDialogOpenedPlace {
    hud,  // the HUD chooser empties its pending edits and finds its designs
    count
};
extern EventList<SettingsDialogOpened, SettingsDialogOpenedPlace> settings_dialog_opened;

// The HUD tab's well is being laid out this frame, with the tab's rows and the dialog's drawer of one row;
// the dialog lays nothing more in it.
struct SettingsHudTabLaying {
    const std::vector<int32_t>* rows = nullptr;
    void (*row_drawer)(int32_t row)  = nullptr;
};
enum class SettingsHudTabLayingPlace {
    hud,  // the design cards, the preview and the rows beside them
    count
};
extern EventList<SettingsHudTabLaying, SettingsHudTabLayingPlace> settings_hud_tab_laying;

// Restore Defaults was confirmed on the HUD tab, before its rows go back to their defaults.
struct SettingsHudTabRestored {};
enum class SettingsHudTabRestoredPlace {
    hud,  // pending empty values for every key the tab writes
    count
};
extern EventList<SettingsHudTabRestored, SettingsHudTabRestoredPlace> settings_hud_tab_restored;

// Accept stores the pending values, after the table's setters ran and before the saves are released.
struct SettingsDialogAccepted {};
enum class SettingsDialogAcceptedPlace {
    hud,  // the HUD chooser's pending values that differ are stored
    count
};
extern EventList<SettingsDialogAccepted, SettingsDialogAcceptedPlace> settings_dialog_accepted;

// Accept chose another display while the window can take it: the window takes it now, and the countdown of
// its confirmation begins.
struct DisplayChoiceApplied {
    int32_t             kind = 0;  // the Display row's kind: 0 window, 1 full screen, 2 borderless
    SettingsDisplayPick pick;
};
enum class DisplayChoiceAppliedPlace {
    window,  // the window keeps the display it had for a revert and moves to the chosen one
    count
};
extern EventList<DisplayChoiceApplied, DisplayChoiceAppliedPlace> display_choice_applied;

// A display choice is kept: confirmed in its countdown, or saved at once when it could not be applied now.
struct DisplayChoiceKept {
    int32_t             kind = 0;  // the Display row's kind: 0 window, 1 full screen, 2 borderless
    SettingsDisplayPick pick;
};
enum class DisplayChoiceKeptPlace {
    window,  // saved as the display setting
    count
};
extern EventList<DisplayChoiceKept, DisplayChoiceKeptPlace> display_choice_kept;

// A display applied by Accept was not confirmed: the one in use before goes back.
struct DisplayChoiceReverted {};
enum class DisplayChoiceRevertedPlace {
    window,  // the window goes back to the display it had
    count
};
extern EventList<DisplayChoiceReverted, DisplayChoiceRevertedPlace> display_choice_reverted;

// The player chose to restart now in the box the dialog offered: a new copy of the program is to start with
// this copy's command line, less the option to drop ("" none) and its value.
struct SettingsRestartChosen {
    const char* drop_option = "";
};
enum class SettingsRestartChosenPlace {
    shell,  // the new copy starts (port/base/port_restart.h), and once it did the front end's loop ends with
            // its quit; a copy that did not start leaves this one running as it was
    count
};
extern EventList<SettingsRestartChosen, SettingsRestartChosenPlace> settings_restart_chosen;
