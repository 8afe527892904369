// The status list box: the small console dialog ("rez\statlb.bin") that shows the leaderboard the map's
// triggers chose. It only displays: it takes no key or click and never counts as the control under the
// cursor, so every input passes through it to the dialogs beneath and to the game view. The console opens
// it, refreshes it every second and draws its rows; these are its init, its event handler and its close.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;

// The open status list box, or null; the console's opening sets it.
extern DialogControl* status_list_box;

// The refresh timer the init starts: timer 1, every 1000 ms.
inline constexpr uint16_t kStatusListTimer         = 1;
inline constexpr uint32_t kStatusListRefreshMs     = 1000;
inline constexpr uint32_t kStatusListDialogFlags   = 0x30002000;
inline constexpr int16_t  kStatusListFirstColourId = -17;  // the rows' colour boxes are -17 .. -10
inline constexpr int16_t  kStatusListMineralsIcon  = -48;
inline constexpr int16_t  kStatusListGasIcon       = -49;

/*
==========
init_status_list_control

Gives one control of the box its draw function: the id tests come before the type test, so a label with a
colour-box or icon id draws as that. The value is not used.
==========
*/
void init_status_list_control(DialogControl* control, void* value);

/*
==========
handle_status_list_event

The box's event handler: key presses, clicks, mouse moves and characters are refused at once (0) so they
pass on; the init event sets the flags, the draw functions and the refresh timer; the destroy event stops
the timer before the default handling; the mouse-hover question is always no.
==========
*/
int handle_status_list_event(DialogControl* dialog, DialogEvent* event);

/*
==========
close_status_list_box

Closes the open box, if any; the handle is none afterwards in either case.
==========
*/
void close_status_list_box();
