// The screen's side of the game's table of screen calls: each entry the routine of the same name.
#include "game/game_screen_calls.h"

#include "video/game_view.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const GameScreenCalls game_screen_calls = {
    .colour_cycle_step    = colour_cycle_step,
    .clear_colour_cycling = clear_colour_cycling,
    .fill_palette_table   = fill_palette_table,
    .draw_rect_outline    = draw_rect_outline,
    .redraw_game_screen   = redraw_game_screen,
};
