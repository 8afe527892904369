// The resource line: the console part at the top right of the screen ("rez\statres.bin") that shows the
// watched player's supply for each race with capacity, gas and minerals, and the countdown of a map's
// timer. The minerals and gas roll toward a new value every 20 ms instead of jumping, so a payment or a
// delivery reads as a change. In a replay the line follows the owner of the selected units.
//
// It only reads the player tables; nothing here writes game state. The same icons ("game\icons.grp")
// head the status list box's greed columns.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct DlgRect;
struct GrpHeader;

inline constexpr uint16_t kResourceTimer        = 1;
inline constexpr uint32_t kResourceRefreshMs    = 20;
inline constexpr int16_t  kResourceBar          = 6;    // the bar label: its icon frames 10 and 11
inline constexpr int16_t  kResourceCountdown    = -10;  // the map timer's text
inline constexpr int      kResourceIconMinerals = 0;
inline constexpr int      kResourceIconGas      = 1;  // + race
inline constexpr int      kResourceIconSupply   = 4;  // + race

// resources_load: the icons, the shown minerals and gas back to 0, the dialog opened with resources_proc.
// resources_unload closes it and frees the icons.
void resources_load();
void resources_unload();

// resources_set_countdown_text: control -10 shown with the text (at most 31 bytes of it kept);
// resources_hide_countdown hides it.
void resources_set_countdown_text(const char* text);
void resources_hide_countdown();

/*
==========
resources_refresh

The 20 ms step: a label per race whose available supply is not 0 ("%c%d/%d", colour 6 when the used
supply passes the available), then gas and minerals by the rolling rule, the labels left hidden. A change
of the watched player makes the numbers jump instead of roll.
==========
*/
void resources_refresh();

// resource_roll_step: the shown value s one tick closer to v (by a sixteenth of the difference and one).
int32_t resource_roll_step(int32_t shown, int32_t value);

int  resources_proc(DialogControl* dialog, DialogEvent* event);
int  resource_label_proc(DialogControl* control, DialogEvent* event);
void draw_resource_label(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);

// The loaded icons (null without a console) and a frame of them drawn at the left of a control, centred
// vertically: the status list's headers use it too.
const GrpHeader* resource_icons();
void             draw_resource_icon_at(DialogControl* control, int frame, int x_offset, int y_offset,
                                       const DlgRect* clip);
// The numbers' look on the resource line and the status list box: font 1, text flags 33, colour 7.
inline constexpr int     kConsoleTextFont   = 1;
inline constexpr uint8_t kConsoleTextFlags  = 33;
inline constexpr int     kConsoleTextColour = 7;
// draw_console_text: a text in a font slot with text flags and a colour code, at (x, y) of the dialog
// being drawn, inside the control's rectangle (x_offset, y_offset as the draw routine got them).
void draw_console_text(DialogControl* control, const char* text, int font, uint8_t flags, int colour, int x,
                       int y, int x_offset, int y_offset);

// The open dialog (null when not loaded), the shown minerals and gas, and the watched player, for tests.
DialogControl* resources_dialog();
int32_t        resources_shown_minerals();
int32_t        resources_shown_gas();
int            resources_watched_player();
