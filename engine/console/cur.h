// The mouse cursor: 19 animated .grp pictures drawn by the engine itself as screen layer 0.
//
// The cursor is chosen every pass of a game by what lies under the mouse: the arrow over the console and
// the menus, a magnifier coloured by the owner of the unit under it, target crosses while an order waits
// for its target, and scroll arrows at the screen's edges. A cursor's picture is 128 pixels square around
// its hot spot, so the layer stands at the mouse position plus the frame's offset less 63. The frame steps
// every 100 ms on the dialogs' clock. Nothing here feeds the game state.
#pragma once

#include <cstdint>

#include "port/window/port_cursor_calls.h"

struct CBitmap;
struct CUnit;
struct GrpHeader;

inline constexpr int kCursorCount = 19;
enum : int {
    kCursorArrow          = 0,
    kCursorIllegal        = 1,  // the wait box's
    kCursorTargetNeutral  = 2,
    kCursorTargetEnemy    = 3,
    kCursorTargetFriend   = 4,
    kCursorTargetNone     = 5,
    kCursorMagnifyFriend  = 6,
    kCursorMagnifyEnemy   = 7,
    kCursorMagnifyNeutral = 8,
    kCursorDrag           = 9,
    kCursorTime           = 10,
    kCursorScrollUp       = 11,  // then clockwise to 18, up-left
};

// cursor_drawn_by_layer: whether a layer of the modern layer draws the cursor over what lies above the
// frame (a HUD design): the engine then draws none into the frame. Filled at start; none: the engine draws.
extern bool (*cursor_drawn_by_layer)();

// The file of cursor n inside "cursor\".
const char* cursor_file_name(int n);

// load_cursors: the 19 pictures (a missing or empty one is fatal, naming it), cursor 0 current, the layer
// prepared and hidden; the exit callback frees them.
void load_cursors();
void free_cursors(uint8_t exit_code = 0);
// free_cursor_picture: frees one picture, forgetting it when it is the current one.
void free_cursor_picture(GrpHeader* picture);

// set_cursor: makes cursor n current (nothing when it already is, or n is no cursor); get_cursor.
void set_cursor(int n);
int  get_cursor();
// cursor_frame: the frame shown (0 for a picture without frames or more than one of them past the count).
int cursor_frame();

void cursor_hide();
void cursor_show();
bool cursor_shown();

// The hold flag: while set the game does not change the cursor (a modeless dialog is open).
void hold_cursor();
void release_cursor_hold();
bool is_cursor_held();

// cursor_animate: steps the frame when the picture has more than one and 100 ms have passed.
void cursor_animate();
// cursor_restart_animation: the animation counter back to 0 and its next step at TICK_MS on the dialogs'
// clock, so that a tool sees the same frames on every run.
void cursor_restart_animation(uint32_t tick_ms);
// cursor_follow_mouse: the layer moved to the mouse point.
void cursor_follow_mouse(int x, int y);
// draw_cursor_into: the current frame into another bitmap whose top-left lies at (x, y) on the screen.
void draw_cursor_into(CBitmap* bitmap, int x, int y);
// cursor_picture: the shown frame on its own, for a colour cursor made of it: its palette indexes in
// `pixels` (0 where nothing is drawn, row after row, room for kCursorPictureRoom bytes), its size and the
// hot spot inside it, and which cursor and frame it is (CursorPicture, the colour cursor's table's). False
// when no cursor shows.
bool cursor_picture(uint8_t* pixels, CursorPicture* picture);

// The minimap's cursor: 0 normally, 2 during target selection.
void set_minimap_cursor_mode(int mode);
int  minimap_cursor_mode();

// --- the game's choice
// update_game_cursor: once per pass: unless held, the cursor for the mouse (the scroll arrows first); then
// the animation.
void update_game_cursor();
// cursor_for_mouse: the cursor for the mouse position, without the scroll arrows.
int cursor_for_mouse();
// edge_scroll_cursor: the scroll arrow for the mouse at a screen edge with room to scroll, else 0.
int edge_scroll_cursor();
// point_over_console: whether a screen point lies over the console's shape.
bool point_over_console(int x, int y);
// unit_is_enemy_of_local: the local player is not allied with the unit's owner and no replay plays.
bool unit_is_enemy_of_local(const CUnit* unit);
