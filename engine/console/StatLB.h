// The status list box: the small console dialog ("rez\statlb.bin") at the top left of the game screen that
// shows the leaderboard the map's triggers chose: up to eight rows of a player colour box and a number
// under a title, or for the greed leaderboard each player's minerals and gas. The triggers fill the sorted
// entries; this box only reads them, every second. It takes no key or click and never counts as the
// control under the cursor, so every input passes through it to the dialogs beneath and to the game view.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct DlgRect;

// The open status list box, or null.
extern DialogControl* status_list_box;

// The refresh timer: timer 1, every 1000 ms.
inline constexpr uint16_t kStatusListTimer         = 1;
inline constexpr uint32_t kStatusListRefreshMs     = 1000;
inline constexpr uint32_t kStatusListDialogFlags   = 0x30002000;
inline constexpr int16_t  kStatusListFirstColourId = -17;  // the rows' colour boxes are -17 .. -10
inline constexpr int16_t  kStatusListColourBox     = -10;  // the first row's colour box
inline constexpr int16_t  kStatusListScoreValue    = -20;  // the score list's first value
inline constexpr int16_t  kStatusListTitle         = -28;
inline constexpr int16_t  kStatusListMineralsValue = -30;  // the greed list's first values
inline constexpr int16_t  kStatusListGasValue      = -40;
inline constexpr int16_t  kStatusListMineralsIcon  = -48;
inline constexpr int16_t  kStatusListGasIcon       = -49;
inline constexpr int      kStatusListRows          = 8;

// The list's state: hidden, the score list, the greed list.
enum StatusListState : uint8_t { kStatusListHidden = 0, kStatusListScore = 1, kStatusListGreed = 2 };

/*
==========
status_list_open

Opens the box for the game (from console_load): in a multiplayer game whose type is neither 3 nor 6 only
when the game uses the map's settings or a replay plays. The list starts hidden and expanded.
==========
*/
void status_list_open();
// status_list_close: closes the open box, if any; the handle is none afterwards in either case.
void status_list_close();

/*
==========
status_list_refresh

With the clear flag, hides the list when it is shown; without it, refreshes it as the timer does: kind 0
hides it, kind 40 shows the greed list, any other kind the score list. A multiplayer game that may not
show it (see status_list_open) closes the box afterwards.
==========
*/
void status_list_refresh(bool clear);
// status_list_toggle_size: all rows or only the leading one, refreshed at once (a game key).
void status_list_toggle_size();

// status_list_control_setup: one control's draw routine: the id tests come before the type test, so a
// label with a colour-box or icon id draws as that.
void status_list_control_setup(DialogControl* control, void* value);
int  status_list_proc(DialogControl* dialog, DialogEvent* event);

// The draw routines: a colour box in its player's colour (the control's value), a resource icon (its frame
// base), a label's text in font 1.
void draw_player_colour_box(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void draw_list_icon(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void draw_list_text(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);

// The list's state and expanded flag, for tests and the HUD.
StatusListState status_list_state();
bool            status_list_expanded();
