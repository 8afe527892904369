// The mouse the engine expects: clipped to the game's picture while a game runs, in game-screen pixels,
// whatever the window's size and letterbox.
//
// The system cursor is confined to the picture (Ctrl+Alt in a game frees it, a click in the picture takes it
// back without that click reaching the game), pointer speed is scaled while confined with the fractions
// carried from move to move, middle-button drags become scroll steps, and the cursor shown is the engine's
// own drawn one, a hardware colour cursor, or the system arrow outside the picture. Where the host's pointer
// is, its middle button and whether the game window is in front are the platform's record of the host's
// events (platform/window.h's pointer_record and key_state); the pointer is put through place_pointer.
#pragma once

#include <cstdint>

struct SDL_Cursor;

// A rectangle of the game screen: left and top inside, right and bottom outside.
struct ConfineRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

void set_confine_rect(const ConfineRect* rect);
void set_confine_mouse(bool on);
void set_mouse_released(bool released);
bool mouse_released();
bool mouse_confining();
// update_mouse_confine: clips the cursor to the picture, or frees it, as the inputs now say.
void update_mouse_confine();
// The client rectangle the cursor is clipped to (window pixels), when it is.
bool mouse_clip_rect(ConfineRect* rect);
// Forgets the clip rectangle, the released state and the pointer and drag steps (video shut-down, tests).
void reset_mouse_state();

// set_mouse_sensitivity: the multiplier 4^(speed - 0.5) for the speed clamped to 0..1.
float set_mouse_sensitivity(bool on, float speed);
// apply_mouse_sensitivity: moves the cursor by the scaled distance since the last motion; true when it gives
// the cursor's client point.
bool apply_mouse_sensitivity(int* x, int* y);
void set_drag_scroll(bool on, float speed);
// drag_scroll_step: the view movement of a middle-button drag since the last call (game pixels, the map
// following the hand); false when no drag goes on.
bool drag_scroll_step(int32_t* dx, int32_t* dy);

// window_to_screen: a window pixel as a game-screen point, floored and clamped into the frame.
void window_to_screen(float x, float y, int* out_x, int* out_y);
void get_game_mouse_position(int* x, int* y);
void set_game_mouse_position(int x, int y);
// mouse_to_game: a mouse message's window point as the packed game point.
int64_t mouse_to_game(int64_t lparam);
void    clamped_mouse_position(int* x, int* y);
bool    outside_game_area(int x, int y);
// ignore_mouse_message: takes off the synthetic mark; true when the window procedure drops the message.
bool ignore_mouse_message(uint64_t* wparam);
// recapture_click: true when the message is the click that takes the mouse back, or its release.
bool recapture_click(uint32_t message, int64_t lparam);
void update_system_arrow(int64_t lparam);
void refresh_system_arrow();
bool system_arrow_shown();
bool layer_takes_mouse(int x, int y);
void set_game_cursor(SDL_Cursor* cursor);
