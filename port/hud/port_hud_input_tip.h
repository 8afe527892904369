// What the HUD tooltip says and where it stands: for the design's own buttons and slots as the mouse moves
// over them, and for the classic console's help texts, shown over the element the HUD draws for them. A
// tooltip is rebuilt only when the id of what lies under the mouse changes, so moving within one button
// keeps it; the seek bar's id carries the elapsed second, so its text follows the replay once a second.
// Main thread only.
#pragma once

#include <string_view>

#include "port/hud/port_hud_grid.h"
#include "port/hud/port_hud_painter.h"
#include "port/hud/port_hud_queries.h"

inline constexpr int kHudTipLines = 4;

// show_console_tip_on_hud: a classic help shown as the HUD's tooltip over the element the HUD draws for the
// classic point (or the command card's button, 0..8, -1 none); costs and icons are four numbers or null;
// false when the classic box must show it (the design shows no tooltips, or no element of it shows the
// point). The classic dialogs tell of their help over the HUD through ContextHelpOverHud
// (engine/dialogs/CtxtHelp.h), which this folder hears.
bool show_console_tip_on_hud(int button, int x, int y, const char* title, bool hotkey, const char* key,
                             const char* lines, const int* costs, const int* icons);
void hide_hud_tip();
// update_hud_tip: the tooltip for the hit (or none) under a local point, on a mouse move.
void update_hud_tip(const PortHudHit* hit, double x, double y);
// show_hud_tip_at: shows the tip over the local box's design-space bounding box on the hit's panel, unless
// the id is the one shown; the shown id becomes the id, or -1 when the painter declined.
bool show_hud_tip_at(int id, const PortHudTipContent& tip, const PortHudHit& hit, const PortHudBox& box);
// add_tip_lines: each non-empty line of the text, converted from the Korean code page when asked, while the
// tip has fewer than four.
void add_tip_lines(PortHudTipContent& tip, std::string_view text, bool convert);
// hud_tip_shown_id: -1 when none is shown.
int hud_tip_shown_id();
// hide_shown_hud_tip: hide_hud_tip when a tooltip of the HUD's own is shown, so that moves do not restart
// the painter's hiding.
void hide_shown_hud_tip();

// hud_console_box: the hit and local box that show the classic control under a classic point (or the
// command card's button), the smallest by area; false for none.
bool hud_console_box(int button, int x, int y, const PortHudHit** hit, PortHudBox* box);
// hud_classic_title: the title up to its first line feed without control characters; with the hotkey flag
// a character 3 marks the next kept character, and mark becomes its byte index in the converted text.
std::string hud_classic_title(std::string_view title, bool hotkey, int* mark);
