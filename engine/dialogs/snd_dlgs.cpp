/*
 * Runs the sound and speed option dialogs, whose controls edit the shared classic_options record
 * while the dialog is open. Each slider handler loads its value at init, hooks its change callback
 * and passes the event on to the ordinary scroll bar procedure. Sound changes start a countdown in
 * the dialog's snapshot, and the volumes are applied when the dialog counts as settled. Scroll
 * speeds are written at once, whereas the game speed is sent as a command only on the default
 * answer. The CPU throttle is kept outside the record, in a flag of its own that is loaded from
 * and saved to the registry.
 */
#include "dialogs/snd_dlgs.h"

#include "base/exit_callbacks.h"
#include "base/local_player.h"
#include "dialogs/dlg.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/opt_dlgs.h"
#include "game/game_setup.h"
#include "net/TurnBuffer.h"
#include "port/base/port_registry.h"
#include "port/replay/port_replay.h"
#include "sound/snd.h"

namespace {

constexpr const char* kThrottleValue = "CPUThrottle";
// The large slider's look.
constexpr uint32_t kLargeSlider = 0x2000000;

bool throttle       = false;
// The throttle as it was when the speed dialog opened, put back on any answer but the default one.
bool saved_throttle = false;

OptionsSnapshot* snapshot_of(DialogControl* control) {
    return static_cast<OptionsSnapshot*>(dialog_of(control)->user);
}

// A missing slider reads as 0, so take_volumes would store a volume of 0 for it.
int slider_position(DialogControl* dialog, int id) {
    DialogControl* slider = dialog_find_control(dialog, id);
    return slider != nullptr ? scroll_bar_get_pos(slider) : 0;
}

// A volume change waits for the running count; only a quiet dialog starts a new one.
void start_apply_delay(DialogControl* control) {
    OptionsSnapshot* snapshot = snapshot_of(control);
    if (snapshot != nullptr && snapshot->delay == 0) {
        snapshot->delay = kOptionsApplyDelay;
    }
}

void take_volumes(DialogControl* dialog) {
    classic_options.music_volume = static_cast<uint32_t>(slider_position(dialog, 1));
    classic_options.sound_volume = static_cast<uint32_t>(slider_position(dialog, 2));
}

// --- the sound dialog

}  // namespace

int sound_dialog_slider_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            scroll_bar_set_range(control, 0, 100, 0);
            scroll_bar_set_steps(control, 10, 1);
            const uint32_t volume =
                control->id == 1 ? classic_options.music_volume : classic_options.sound_volume;
            // A stored volume above 100 is shown as 0, not as the maximum. The callback is hooked
            // only after this call, so showing the stored value does not start the apply delay.
            scroll_bar_set_pos(control, volume <= 100 ? static_cast<int>(volume) : 0);
            control->bar.changed = &sound_dialog_slider_changed;
            if (!sound_started()) {
                control_disable(control);
            }
        } else if (event->user_code == kUserOpen) {
            // The flag goes on before scroll_bar_proc handles the same open event, because that
            // step sizes the bar by its look.
            control->flags |= kLargeSlider;
        }
    }
    return scroll_bar_proc(control, event);
}

namespace {

uint32_t sound_bit_of(int id) {
    switch (id) {
        case 3:
            return kOptionUnitSpeech;
        case 4:
            return kOptionUnitNoise;
        case 5:
            return kOptionBuildingNoise;
        default:
            return kOptionTransmissionTexts;
    }
}

}  // namespace

int sound_dialog_checkbox_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        const uint32_t bit = sound_bit_of(control->id);
        if (event->user_code == kUserInit) {
            // Boxes 3 to 5 depend on sound being started; the transmission texts box stays usable
            // without it.
            if (control->id <= 5 && !sound_started()) {
                control_disable(control);
            }
            control_set_value(control, (classic_options.flags & bit) != 0 ? 1 : 0);
        } else if (event->user_code == kUserActivate) {
            // The bit is flipped rather than copied from the box, so the two agree only because
            // init set the box from the same bit.
            classic_options.flags ^= bit;
            start_apply_delay(control);
        }
    }
    return checkbox_proc(control, event);
}

namespace {

const ControlProc kSoundHandlers[6] = {&sound_dialog_slider_proc,   &sound_dialog_slider_proc,
                                       &sound_dialog_checkbox_proc, &sound_dialog_checkbox_proc,
                                       &sound_dialog_checkbox_proc, &sound_dialog_checkbox_proc};

void sound_settled(DialogControl* dialog) {
    take_volumes(dialog);
    apply_sound_options();
}

int sound_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (options_dialog_settled(dialog, event)) {
        sound_settled(dialog);
    } else if (options_dialog_activating(event)) {
        // The sliders' callback only starts the delay, so the volumes are read here as well;
        // otherwise an answer given during the countdown would miss the last moves.
        take_volumes(dialog);
    }
    return options_dialog_event(dialog, event, kSoundHandlers, 6);
}

// --- the speed dialog

uint32_t& mouse_scroll() {
    return multiplayer_game ? classic_options.multiplayer_mouse_scroll_speed
                            : classic_options.mouse_scroll_speed;
}

uint32_t& key_scroll() {
    return multiplayer_game ? classic_options.multiplayer_key_scroll_speed : classic_options.key_scroll_speed;
}

// Serves all three sliders but stores only the two scroll speeds, both of them whichever slider
// moved. The game speed waits for speed_activated.
void speed_slider_changed(DialogControl* owner, int, int, int) {
    DialogControl* dialog = dialog_of(owner);
    mouse_scroll()        = static_cast<uint32_t>(slider_position(dialog, 2));
    key_scroll()          = static_cast<uint32_t>(slider_position(dialog, 3));
}

}  // namespace

int speed_dialog_slider_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            scroll_bar_set_range(control, 0, 6, 0);
            scroll_bar_set_steps(control, 1, 1);
            int position = 0;
            if (control->id == 1) {
                position =
                    static_cast<int>(replay_playing ? replay_game_speed() : classic_options.game_speed);
                // The speed is only shown in multiplayer and replays; speed_activated sends no
                // command for a disabled slider.
                if (multiplayer_game || replay_playing) {
                    control_disable(control);
                }
            } else {
                position = static_cast<int>(control->id == 2 ? mouse_scroll() : key_scroll());
            }
            scroll_bar_set_pos(control, position);
            control->bar.changed = &speed_slider_changed;
        } else if (event->user_code == kUserDestroy && control->id == 1) {
            dialog_kill_timer(control, 1);
        } else if (event->user_code == kUserOpen) {
            control->flags |= kLargeSlider;
        }
    }
    return scroll_bar_proc(control, event);
}

int cpu_throttle_checkbox_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserActivate) {
            // Takes effect at once, without waiting for the dialog's answer.
            throttle = !throttle;
        } else if (event->user_code == kUserOpen) {
            control_set_value(control, throttle ? 1 : 0);
        }
    }
    return checkbox_proc(control, event);
}

namespace {

const ControlProc kSpeedHandlers[4] = {&speed_dialog_slider_proc, &speed_dialog_slider_proc,
                                       &speed_dialog_slider_proc, &cpu_throttle_checkbox_proc};

void speed_activated(DialogControl* dialog) {
    DialogControl* speed = dialog_find_control(dialog, 1);
    if (dialog_result == kIdDefault) {
        if (speed != nullptr && (speed->flags & kCtrlDisabled) == 0) {
            send_cmd_game_speed(scroll_bar_get_pos(speed));
        }
    } else {
        throttle = saved_throttle;
    }
}

int speed_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (options_dialog_activating(event)) {
        speed_activated(dialog);
    }
    return options_dialog_event(dialog, event, kSpeedHandlers, 4);
}

}  // namespace

void sound_dialog_slider_changed(DialogControl* owner, int, int, int) {
    start_apply_delay(owner);
}

void open_sound_dialog() {
    modeless_dialog_open(kSoundDialogFile, &sound_dialog_proc);
}

void open_speed_dialog() {
    // Must come before the dialog opens, since its checkbox changes throttle directly.
    saved_throttle = throttle;
    modeless_dialog_open(kSpeedDialogFile, &speed_dialog_proc);
}

void load_cpu_throttle() {
    add_exit_callback(&save_cpu_throttle);
    uint32_t value = 0;
    // Without a stored value the flag keeps its current setting.
    if (kovel_reg_load_value(kClassicRegistryKey, kThrottleValue, 0, &value) != 0) {
        throttle = value != 0;
    }
}

void save_cpu_throttle(uint8_t exit_code) {
    // A nonzero exit code leaves the stored value untouched.
    if (exit_code == 0) {
        kovel_reg_save_value(kClassicRegistryKey, kThrottleValue, 0, throttle ? 1 : 0);
    }
}

// Reads from the given store and, unlike load_cpu_throttle, registers no exit callback, so saving
// is left to the caller.
void read_cpu_throttle(PortSettings& store) {
    uint32_t value = 0;
    if (kovel_reg_load_value(store, kClassicRegistryKey, kThrottleValue, 0, &value) != 0) {
        throttle = value != 0;
    }
}

void save_cpu_throttle(PortSettings& store, uint8_t exit_code) {
    if (exit_code == 0) {
        kovel_reg_save_value(store, kClassicRegistryKey, kThrottleValue, 0, throttle ? 1 : 0);
    }
}

bool cpu_throttle_on() {
    return throttle;
}

void set_cpu_throttle(bool on) {
    throttle = on;
}
