// The command card: the console part that shows the nine command buttons of the selection.
//
// Each pass it decides which button set to show (the shown unit's own, one forced by an interaction such
// as target selection or a build menu, a group set for a mixed selection, the replay controls), fills its
// nine slots from that set by each button's condition, marks the button of the unit's current order,
// answers clicks and hotkeys by running the button's action and shows the button's tooltip with its
// costs. Conditions run only on a rebuild, never every pass.
#pragma once

#include <cstdint>

struct CommandButton;
struct DialogControl;
struct DialogEvent;
struct DlgRect;

// command_card_load: the card dialog "rez\statbtn%c.bin", the button frames, the command icons and their
// colour rows; from console_load. command_card_unload frees them.
void command_card_load();
void command_card_unload();
// command_card_update: the card's step of console_update.
void command_card_update();
// reset_button_set_choice: the forced and group sets again from the interaction state.
void reset_button_set_choice();
void choose_group_set();
void highlight_order_button();
void command_card_rebuild();
void show_button_tooltip(DialogControl* slot);
int  command_card_key(DialogEvent* event);
bool hud_select_tooltip_button(int index);

int  command_card_proc(DialogControl* dialog, DialogEvent* event);
int  command_button_proc(DialogControl* control, DialogEvent* event);
int  command_progress_proc(DialogControl* control, DialogEvent* event);
void draw_command_button(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
// draw_frame_into_target: a frame of a .grp drawn into the dialog being drawn at (x, y), clipped, its
// pixels through the current remap (draw_remap); nothing for a missing picture or frame. The console's
// parts draw their icons, frames and wireframes with it.
struct GrpHeader;
void draw_frame_into_target(const GrpHeader* grp, int frame, int x, int y, const DlgRect* clip);

// The console's progress bars (the card's and the data panel's): the empty picture at the control's
// corner, then the full picture's left part of width × value / 100 pixels (the value is the control's
// frame base, a percentage). load_progress_picture loads "game\<race letter><which>" once into out;
// free_console_picture frees what it loaded.
struct CBitmap;
void draw_progress_bar(const CBitmap* empty, const CBitmap* full, DialogControl* control, int x_offset,
                       int y_offset, const DlgRect* clip);
void load_progress_picture(const char* which, CBitmap* out);
void free_console_picture(CBitmap* picture);
// progress_bar_event: a progress bar's own events: at its init it takes the draw routine, the value 0 and
// both pictures, at its destroy it frees them.
void progress_bar_event(DialogControl* control, const DialogEvent*                       event,
                        void (*draw)(DialogControl*, int, int, const DlgRect*), CBitmap* empty,
                        CBitmap* full);

// The card's pictures, which the data panel draws its icons and boxes with: the button frames, the command
// icons and the icons' colour rows (16 palette indexes each, rows 0..5; null outside).
const GrpHeader* command_button_frames();
const GrpHeader* command_icons();
const uint8_t*   command_icon_colour_row(int row);

// The card's state, for the other parts and tests.
DialogControl* command_card_dialog();
uint16_t       command_card_current_set();
uint16_t       command_card_forced_set();
uint16_t       command_card_group_set();
int            command_card_highlighted_icon();
// The button a slot (1..9) shows, or null.
const CommandButton* command_card_slot_button(int slot);
// The colour row (0 normal, 1 disabled, 2 pressed or highlighted) a slot draws its icon with.
int command_card_slot_colour_row(int slot);

// The tooltip's cost figures: minerals, gas, energy for races 2, 1, 0, supply for races 2, 1, 0.
struct TooltipCosts {
    uint16_t minerals;
    uint16_t gas;
    uint16_t energy[3];
    uint16_t supply[3];
    uint16_t level_line;
};
const TooltipCosts& command_card_tooltip_costs();
// The tooltip text last shown (empty when hidden).
const char* command_card_tooltip_text();
