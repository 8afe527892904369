// The in-game console each pass: the classic console is set up once per game, but a HUD design may start
// or stop drawing it, a full-screen layer may need it out of the way and the HD console art may come and
// go while the game runs. update_game_console, called once per pass of the game loop, keeps the console
// consistent with them: it reloads the console when the HUD decision changes, hides the console's panels
// under a layer with flag 0x2 and shows again exactly those it hid, tells the view whether the game view
// runs under the console, and keeps the flag of the HD console art in use.
//
// It also owns the small state that the classic console code and the input routing ask about: hidden,
// spread, a HUD design drawing the console and a private copy of the console picture with its race. Main
// thread only; nothing here is game state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/console/console_state_record.h"
#include "engine/dialogs/dlg.h"

struct CBitmap;
struct DialogControl;

// update_game_console: once per pass of the game loop.
void update_game_console();
// console_hiding_layer_active: whether a layer with flag 0x2 is active; the layer registry, above this
// folder, fills it at start (none without it).
extern bool (*console_hiding_layer_active)();
// console_hud_design_plays: whether a HUD design plays for the game the console is set up for (and loads
// it when the player chose another); the HUD designs beside this folder fill it at start. Until then, and
// in a program without them, no design plays and the classic console stays.
extern bool (*console_hud_design_plays)();

// console_set_picture: the console set-up hands over the picture it loaded (a skin or the classic one) and
// its race number (3 during a replay); the picture is copied. Heard as the console's load chose it.
void console_set_picture(const uint8_t* pixels, int32_t width, int32_t height, int race);
// reset_console_state: the console was unloaded; the view gets its normal height back. Heard as it is.
void reset_console_state();

// hud_design_active: a HUD design draws the console for this game.
bool hud_design_active();
// console_reloading: true only while update_game_console sets the console up again in mid-game.
bool console_reloading();
// console_hidden: the console's panels are hidden for a layer; a hidden console is never under the pointer.
bool console_hidden();
// console_spread: the console stands spread over a wide screen (the pointer test then asks its shape).
bool console_spread();

// Whether a dialog is one of the console's panels, and whether a HUD design draws it in the console's place
// (console_panel, console_panel_skipped), the dialogs read from the mark the classic console gives each
// panel as it makes it (engine/dialogs/dlg.h).
// set_forwarded_console_dialog: the HUD sets it around feeding an event to a console dialog (null after);
// the dialogs' console_dialog_record, by which that dialog takes the event and draws.
void set_forwarded_console_dialog(DialogControl* dialog);

// What the state holds, for tests and the HD console (ConsolePictureCopy).
const ConsolePictureCopy& console_picture_copy();
bool                      hd_console_flag();
