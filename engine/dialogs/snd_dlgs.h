// The sound and speed option dialogs of the options menu, and the CPU throttle that the speed dialog
// switches.
//
// The sound dialog applies its volumes while it is still open, half a second (five 100 ms ticks) after it
// opened or after the first change of a pause, so that a drag is heard without restarting the music for
// every step; its cancel restores what the dialog found. The speed dialog changes the scroll speeds at
// once and sends the game speed only when confirmed, and never in a multiplayer game or a replay, where
// the speed is not the player's to choose.
#pragma once

#include <cstdint>

struct DialogControl;

inline constexpr const char* kSoundDialogFile = "rez\\snd_dlg.bin";
inline constexpr const char* kSpeedDialogFile = "rez\\spd_dlg.bin";

void open_sound_dialog();
// sound_dialog_slider_changed: a slider's change callback in an option dialog with a snapshot: the apply
// waits five ticks from the first move of a quiet dialog (a running count is not restarted).
void sound_dialog_slider_changed(DialogControl* owner, int position, int maximum, int extra);
// open_speed_dialog: the CPU throttle's value kept first, for a cancel to restore.
void open_speed_dialog();

/*
==========
load_cpu_throttle: the throttle from "CPUThrottle" under the classic key when that value is present, and
save_cpu_throttle registered to write it back at an orderly exit (a fatal exit writes nothing).
==========
*/
void load_cpu_throttle();
void save_cpu_throttle(uint8_t exit_code);
// The reading and the writing over a given store (tests, tools).
class PortSettings;
void read_cpu_throttle(PortSettings& store);
void save_cpu_throttle(PortSettings& store, uint8_t exit_code);
// cpu_throttle_on: the message pump rests 1 ms on its idle passes.
bool cpu_throttle_on();
void set_cpu_throttle(bool on);

// The dialogs' control handlers: the volume sliders and sound check boxes, the speed sliders and the CPU
// throttle's check box.
struct DialogControl;
struct DialogEvent;
int sound_dialog_slider_proc(DialogControl* control, DialogEvent* event);
int sound_dialog_checkbox_proc(DialogControl* control, DialogEvent* event);
int speed_dialog_slider_proc(DialogControl* control, DialogEvent* event);
int cpu_throttle_checkbox_proc(DialogControl* control, DialogEvent* event);
