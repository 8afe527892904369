// The video options dialog of the options menu ("rez\video.bin"): the display gamma, the palette's colour
// cycling and the unit portraits mode. Like the sound dialog it works on a snapshot: the gamma follows the
// slider half a second after a move, and a cancel puts back all three as the dialog found them. The three
// are kept under the classic key ("Gamma", "ColorCycle", "UnitPortraits"), read at start-up and written
// at an orderly exit.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;
class PortSettings;

inline constexpr const char* kVideoDialogFile = "rez\\video.bin";

// open_video_dialog: the three options kept, then the dialog as the one modeless dialog.
void open_video_dialog();

// Colour cycling: while off, the game does not step the palette's cycling. On by default; the game reads
// it as its own datum (game/colour_cycling_option.h).
bool colour_cycling_enabled();
void set_colour_cycling_enabled(bool on);

/*
==========
video_options_load / video_options_save

video_options_load registers video_options_save as an exit callback and reads the three values: a stored
gamma through set_gamma (outside 60 to 140 it is 100), colour cycling on unless stored as 0, the portraits
mode as stored or 2. video_options_save writes all three, except at a fatal exit (exit code not 0).
The forms over a given store are for tests and tools.
==========
*/
void video_options_load();
void video_options_save(uint8_t exit_code);
void read_video_options(PortSettings& store);
void save_video_options(PortSettings& store, uint8_t exit_code);

int video_dialog_proc(DialogControl* dialog, DialogEvent* event);

// The dialog's control handlers: the gamma slider, the colour cycling check box, the portraits options.
struct DialogControl;
struct DialogEvent;
int gamma_slider_proc(DialogControl* control, DialogEvent* event);
int colour_cycle_checkbox_proc(DialogControl* control, DialogEvent* event);
int portraits_option_proc(DialogControl* control, DialogEvent* event);
