// The title screen: a dialog that the start-up opens while it loads and the menu loop closes; its one text
// blinks every 500 ms while the window is active.
#pragma once

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kTitleFile = "rez\\titledlg.bin";

void title_screen();
bool title_screen_open();
void title_close();
// The blinking control: -10, or -11 in low-memory mode.
int  title_blink_control_id();
int  title_callback(DialogControl* dialog, DialogEvent* event);
void title_blink(DialogControl* control, unsigned short timer_id);
// Whether the blinking text shows now.
bool title_text_shown();
