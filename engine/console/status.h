// The console panel: the band of classic art at the bottom of the 640 x 480 game screen.
//
// The console is not one dialog but a set of modeless classic dialogs (its parts: decoration, portrait,
// status list box, resource line, data panel, wireframe, command card, menu button, text box, minimap),
// each loaded from its own rez\*.bin file and cutting its background from one console picture. This file
// owns what the parts share: the picture while the parts are made (the game's text table, loaded and freed
// with them, is base/game_texts.h's), the console's copy of the local selection with the unit whose card it
// shows, and the dirty flags through which the rest of the engine asks for a rebuild. Everything here runs on
// the main thread, inside the game loop's pass or the event dispatch.
#pragma once

#include <cstdint>

#include "base/game_texts.h"  // the text table the parts read

struct CUnit;
struct DialogControl;
struct DialogEvent;

struct ConsoleDecorationRect {
    int16_t        x;
    int16_t        y;
    int16_t        width;
    int16_t        height;
    DialogControl* dialog;
};

inline constexpr int kConsoleReplayList = 3;
inline constexpr int kConsoleLists      = 4;

// console_load: builds the console for the current game (from start_game, and again when the console is
// reloaded in mid-game): the console settings, the mod's skin or the classic picture of the console's race,
// handed to the console state; a classic picture that cannot be read ends the program naming it.
void console_load();
// console_unload: frees every part; nothing when no console is loaded.
void console_unload();
bool console_loaded();

// console_follow_layout: after the screen's layout moved the console (a new width), the HD console's mask
// is registered again at the console's place.
void console_follow_layout();

// is_hidden_console_shape: the cover shape is the console picture's own while the console is hidden (or a
// HUD design stands in for it): the game-view mask then leaves it out.
bool is_hidden_console_shape(int shape);
// console_cover_shape: the loaded console picture's cover shape over the screen, 0 while none.
int console_cover_shape();

// The console's race (0..2; 3 for the replay console) and its letter in file names (s, v, a; n).
int  console_race();
char console_race_letter();

// console_mark_dirty: the command card, the portrait and the data panel rebuild in the next update (many
// calls in one frame give one rebuild each).
void console_mark_dirty();
// console_selection_changed: console_mark_dirty and the selection copy rebuilt in the next update.
void console_selection_changed();
// console_update_selection: rebuilds the selection copy now: the shown unit by the selection's leader
// rule, a lone unit moved to slot 0.
void console_update_selection();
// console_update: the console's step of every pass of a running game.
void console_update();

// The rebuild flags, read and cleared by the parts.
bool console_card_dirty();
void console_clear_card_dirty();

// console_part_copy_background: a part's picture cut from the console picture at its screen position;
// only while console_load runs.
void console_part_copy_background(DialogControl* dialog);

// console_picture_shift: the x at which the console picture stands on the screen: the console's panel shift
// (console_state_record.h), or 0 while the pieces of a list handed to console_load_decoration are opened.
int console_picture_shift();
// console_use_skin: a console skin's picture for the race the load tells (ConsoleLoading's race_chosen),
// `pixels` a block of the tagged allocator of width x height that the console takes over and frees once its
// parts are cut from it. False, the block still the caller's, outside that stage, after another picture was
// handed over, or for an empty picture.
bool console_use_skin(uint8_t* pixels, int32_t width, int32_t height);

// console_lend_picture: the console picture the parts cut their backgrounds from, lent for one call of
// console_load_decoration outside console_load (the pixels stay the caller's); null ends the loan.
void console_lend_picture(const uint8_t* pixels, int width, int height);
// console_show_surface: the console's pixels on the screen (its cover shape, its shape for the pointer and
// the HD console's mask) become `pixels` (width x height) standing at x, or at the console's shift when x
// is negative; the pixels are copied.
void console_show_surface(const uint8_t* pixels, int width, int height, int x);

// The decoration dialogs ("rez\statfluf.bin", one per rectangle of the console's list). A list handed to
// console_load_decoration (the wide console's) is cut from the picture lent with it, which stands at x 0.
void                   console_load_decoration(ConsoleDecorationRect* list, bool reopen);
void                   console_open_decoration();
void                   console_close_decoration();
ConsoleDecorationRect* console_decoration_rects(int list);

// The menu button ("rez\stat_f10.bin", the F10 key's button).
void console_open_menu_button();
void console_close_menu_button();
int  menu_button_proc(DialogControl* control, DialogEvent* event);

// The console's open part dialogs (null when not loaded), for tests and the HUD.
DialogControl* console_menu_button_dialog();

// The classic options' switch that shows the tips dialog at the start of a game (flags bit 0x100).
bool tips_at_start_enabled();
void toggle_tips_at_start();

// console_shape_at: whether the screen point lies on the console picture's pixels (the loaded console's
// shape; nothing without one). Below the picture's first full row the whole classic layout counts.
bool console_shape_at(int x, int y);

// The health-bar colours of "game\thpbar.pcx" (one row of the picture), loaded with the console.
const uint8_t* console_health_bar_colours(int* count);
