// How often a frame may be presented: the player's frameRate setting picks a rate, the game loop asks
// present_due whether this pass may draw and present, and the loop rest asks how long it may sleep.
//
// The cadence keeps its phase: a present that comes a little late moves the next due time by one period
// from the old one, so that the rate holds on average; a pass that is a whole period or more late starts the
// cadence again from now instead of presenting a burst of frames to catch up.
#pragma once

#include <cstdint>

// frame_rate_setting: 0 no limit at all, 1 60 a second, 2 the display's rate, 3 144, 4 240, 5 unlimited
// (the display's rate under vsync); read once from the settings (default 2; other values read as 2). The
// game's record of the clock (engine/game/game_view_calls.h) takes the setting with every reading and
// change here and as a game's run begins, and the game's loop and redraw read it there.
int32_t frame_rate_setting();
// set_frame_rate_setting: the value (6 or more as 2), stored, and the cadence restarted.
void set_frame_rate_setting(int32_t value);
// target_present_rate: presents a second, 0 for unlimited.
double target_present_rate();
// display_refresh_rate: the window's display's rate, queried at most once a second; 60 when it reads 20 Hz or
// less or cannot be read.
double display_refresh_rate();
// present_due: true when this pass may draw and present (false always for setting 0).
bool present_due();
// seconds_until_next_present: -1 without a limit, else the seconds until the next present is due (0: due).
double seconds_until_next_present();

// The display the limit paces for: its refresh rate (0 when unknown) and whether the presenter presents
// under vsync. By default both are read from the presenter; a display given here stands for it until null
// gives the presenter's back. Its rate is read at the next query, which comes at most once a second as
// the presenter's does.
struct PresentDisplay {
    double refresh_hz = 0;
    bool   vsync      = false;
};
void set_present_display(const PresentDisplay* display);
// forget_frame_rate_setting: the setting read again at its next use and the refresh rate queried again; the
// game's record takes the setting as it reads now.
void forget_frame_rate_setting();
