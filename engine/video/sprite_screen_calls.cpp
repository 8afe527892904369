// The screen's side of the sprites' table of screen calls: each entry the routine of the same name.
#include "sprites/sprite_draw_calls.h"
#include "video/imgrender.h"
#include "video/vidblit.h"

// Constant-initialised: the entries are in place before any sprite is drawn.
constinit const SpriteScreenCalls sprite_screen_calls = {
    .blit_image_frame  = blit_image_frame,
    .mark_screen_dirty = mark_screen_dirty,
    .screen_area_dirty = screen_area_dirty,
};
