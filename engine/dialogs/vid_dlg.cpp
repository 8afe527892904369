/*
 * Runs the video options dialog and keeps its three settings in the settings store. Opening takes
 * a snapshot of the settings, the control handlers and the settled event then change the live
 * values, and closing with anything but the default button writes the snapshot back. Colour
 * cycling and portraits change at the click, whereas gamma waits until the slider has settled or
 * the dialog is confirmed. Loading registers the save as an exit callback, so the values in force
 * at an orderly exit are the ones stored.
 */
#include "dialogs/vid_dlg.h"

#include "base/exit_callbacks.h"
#include "dialogs/dlg.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/opt_dlgs.h"
#include "dialogs/snd_dlgs.h"
#include "game/colour_cycling_option.h"
#include "game/portraits_option.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "video/vidinimo.h"

namespace {

constexpr const char* kGammaValue       = "Gamma";
constexpr const char* kCycleValue       = "ColorCycle";
constexpr const char* kPortraitsValue   = "UnitPortraits";
constexpr int         kGammaSlider      = 1;
constexpr int         kCycleCheckBox    = 2;
constexpr int         kFirstPortraits   = 3;  // option buttons 3 to 5: portraits modes 0 to 2
constexpr int         kHandlerEntries   = 5;
constexpr int         kLowestGamma      = 60;
constexpr int         kHighestGamma     = 140;
constexpr uint32_t    kLargeSlider      = 0x2000000;
constexpr int         kDefaultPortraits = 2;

// What the dialog found, for a cancel to put back.
struct SavedVideo {
    bool cycling   = true;
    int  gamma     = 100;
    int  portraits = kDefaultPortraits;
};
// A single snapshot is enough for a single open dialog; opening again overwrites it.
SavedVideo saved;

}  // namespace

// --- the controls' handlers (classic data names them by their classic addresses)

int gamma_slider_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            scroll_bar_set_range(control, kLowestGamma, kHighestGamma, 0);
            scroll_bar_set_steps(control, 10, 1);
            scroll_bar_set_pos(control, get_gamma());
            // The slider only starts the shared wait here; the gamma itself is set by take_gamma,
            // from video_dialog_proc.
            control->bar.changed = &sound_dialog_slider_changed;
        } else if (event->user_code == kUserOpen) {
            // Set before scroll_bar_proc sees the same open event, so the flag is already there
            // when it handles it.
            control->flags |= kLargeSlider;
        }
    }
    return scroll_bar_proc(control, event);
}

int colour_cycle_checkbox_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserActivate) {
            // The option flips at once, without waiting for the dialog to be confirmed; a cancel
            // takes the old value from the snapshot.
            colour_cycling_option = !colour_cycling_option;
        } else if (event->user_code == kUserOpen) {
            control_set_value(control, colour_cycling_option ? 1 : 0);
        }
    }
    return checkbox_proc(control, event);
}

// The button's id carries the mode: id 3 sets mode 0, id 5 sets mode 2. On opening, only the
// button whose id matches the current mode is marked.
int portraits_option_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserActivate) {
            set_unit_portraits_mode(control->id - kFirstPortraits);
        } else if (event->user_code == kUserOpen &&
                   control->id == get_unit_portraits_mode() + kFirstPortraits) {
            control_set_value(control, 1);
        }
    }
    return option_button_proc(control, event);
}

namespace {

// In the order of the control ids 1 to 5: slider, check box, three option buttons. A new control
// needs its entry in the same place and a larger kHandlerEntries.
const ControlProc kVideoHandlers[kHandlerEntries] = {&gamma_slider_proc, &colour_cycle_checkbox_proc,
                                                     &portraits_option_proc, &portraits_option_proc,
                                                     &portraits_option_proc};

// The gamma of the slider, when it moved away from the current one, with the palette sent again.
void take_gamma(DialogControl* dialog) {
    DialogControl* slider = dialog_find_control(dialog, kGammaSlider);
    // An unmoved slider leaves the palette alone, so calling this both on settling and on
    // confirming costs nothing extra.
    if (slider != nullptr && scroll_bar_get_pos(slider) != get_gamma()) {
        set_gamma(scroll_bar_get_pos(slider));
        apply_palette();
    }
}

void video_activated(DialogControl* dialog) {
    // Every other result counts as a cancel, which also undoes a gamma already applied while the
    // dialog was open.
    if (dialog_result == kIdDefault) {
        // Confirmed within the half second, the slider's gamma is taken still.
        take_gamma(dialog);
    } else {
        colour_cycling_option = saved.cycling;
        set_gamma(saved.gamma);
        apply_palette();
        set_unit_portraits_mode(saved.portraits);
    }
}

}  // namespace

void open_video_dialog() {
    // Must come before the dialog opens, since its controls write to the live options directly.
    saved = {colour_cycling_option, get_gamma(), get_unit_portraits_mode()};
    modeless_dialog_open(kVideoDialogFile, &video_dialog_proc);
}

int video_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (options_dialog_settled(dialog, event)) {
        take_gamma(dialog);
    } else if (options_dialog_activating(event)) {
        video_activated(dialog);
    }
    // The event is passed on in every case; the branches above only add the video part to the
    // common handling.
    return options_dialog_event(dialog, event, kVideoHandlers, kHandlerEntries);
}

bool colour_cycling_enabled() {
    return colour_cycling_option;
}

void set_colour_cycling_enabled(bool on) {
    colour_cycling_option = on;
}

void video_options_load() {
    add_exit_callback(&video_options_save);
    read_video_options(program_settings());
}

void video_options_save(uint8_t exit_code) {
    save_video_options(program_settings(), exit_code);
}

void read_video_options(PortSettings& store) {
    uint32_t value = 0;
    // Without a stored gamma the current one stays as it is.
    if (kovel_reg_load_value(store, kClassicRegistryKey, kGammaValue, 0, &value) != 0) {
        set_gamma(static_cast<int>(value));
    }
    // A missing value gives on, a stored 0 gives off, any other number gives on. The value is
    // looked at only after a successful load, so the gamma left in it from above cannot leak in.
    colour_cycling_option =
        kovel_reg_load_value(store, kClassicRegistryKey, kCycleValue, 0, &value) == 0 || value != 0;
    const bool stored = kovel_reg_load_value(store, kClassicRegistryKey, kPortraitsValue, 0, &value) != 0;
    set_unit_portraits_mode(stored ? static_cast<int>(value) : kDefaultPortraits);
}

void save_video_options(PortSettings& store, uint8_t exit_code) {
    if (exit_code != 0) {
        return;
    }
    kovel_reg_save_value(store, kClassicRegistryKey, kGammaValue, 0, static_cast<uint32_t>(get_gamma()));
    kovel_reg_save_value(store, kClassicRegistryKey, kCycleValue, 0, colour_cycling_option ? 1 : 0);
    kovel_reg_save_value(store, kClassicRegistryKey, kPortraitsValue, 0,
                         static_cast<uint32_t>(get_unit_portraits_mode()));
}
