// Context help: the small box of text shown next to the mouse over console buttons, the minimap and other
// controls.
//
// The text is drawn into a 160 x 92 bitmap of its own, which screen layer 1 shows at the box's rectangle;
// only the part the text needs is shown. Dialogs that compose into a back buffer keep what lay under the box
// in a second bitmap of the same size, draw the box into the buffer and put the pixels back afterwards. When
// a HUD design draws the game's interface it may show the help itself; the classic box then stays hidden.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CBitmap;

inline constexpr int kContextHelpWidth  = 160;
inline constexpr int kContextHelpHeight = 92;
inline constexpr int kContextHelpLayer  = 1;

struct ContextHelpRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

// context_help_init: both bitmaps, the box parked at (0, 0) with no size, layer 1 on with its routine.
void context_help_init();
// context_help_free: the exit callback: both bitmaps freed and layer 1 off.
void context_help_free(uint8_t exit_code = 0);

/*
==========
show_context_help

Shows a text next to a screen point: a title line (its hot key in parentheses), further lines after a line
feed. Over a classic control a HUD design draws, the HUD hears it (ContextHelpOverHud). The classic box holds
the whole text in the small font and is moved left (up) so that it ends inside the screen.
==========
*/
void show_context_help(int x, int y, const char* text);
// show_context_help_above: the classic box for a text with its left edge at x and its bottom at y, moved
// left when it would pass the screen's right edge or `right` (the first column past its room, when not -1):
// a console part's tooltip (the command card's) keeps over the console, which on a wide screen ends before
// the screen does and past which the game view is drawn over what the box leaves.
void show_context_help_above(int x, int bottom, const char* text, int right = -1);

// context_help_set_rect: shows the box's current bitmap in the inclusive rectangle.
void context_help_set_rect(int left, int top, int right, int bottom);
// context_help_hide: the HUD's tooltip and the box hidden, the box parked at the screen's bottom-right.
void            context_help_hide();
CBitmap*        context_help_bitmap();
ContextHelpRect context_help_rect();
bool            context_help_shown();

// The context help was hidden: a HUD design that showed it as its own tooltip hides that too.
struct ContextHelpHidden {};
enum class ContextHelpHiddenPlace {
    hud_tip,  // the HUD's tooltip of a classic help goes
    count
};
extern EventList<ContextHelpHidden, ContextHelpHiddenPlace> context_help_hidden;

// A help was asked for a point over a classic control that a HUD design draws (dialogs/hud_places.h): the
// classic box stays hidden and the HUD shows the help as its own tooltip, or hands it back to
// show_classic_context_help when its design shows no tooltips. The texts are the help's parts, split.
struct ContextHelpOverHud {
    int         x     = 0;
    int         y     = 0;
    const char* text  = "";  // the whole help
    const char* title = "";
    const char* key   = "";
    const char* body  = "";
};
enum class ContextHelpOverHudPlace {
    hud_tip,  // the HUD shows its tooltip
    count
};
extern EventList<ContextHelpOverHud, ContextHelpOverHudPlace> context_help_over_hud;
// show_classic_context_help: the classic box for the text at the point, as show_context_help shows it with
// no HUD design over the point.
void show_classic_context_help(int x, int y, const char* text);

// The dialog interplay: what lies under the box (moved by -dx, -dy) saved from a dialog's picture, clipped
// to the picture; the box drawn into a back buffer at that place, and the saved pixels put back. Drawing
// and restoring do nothing while the box is hidden.
void context_help_save_under(const CBitmap* picture, int dx, int dy);
void context_help_draw_into(CBitmap* buffer);
void context_help_restore_into(CBitmap* buffer);

/*
==========
split_context_help

Splits a help text into its title (to the first line feed), its key text and its body: a title ending in
" (...)" whose parenthesised part with the blank is at most 11 characters is cut before it, the inside
becoming the key. The outputs are NUL-ended within their rooms.
==========
*/
void split_context_help(const char* text, char* title, int title_room, char* key, int key_room, char* body,
                        int body_room);
