// What the engine's images use of the window, presenter and view subsystem: the blitters that draw a
// frame.
#pragma once

#include <cstdint>

struct CImage;
struct GrpFrame;
struct KovelRect;
struct KovelPaletteEntry;

// --- the drawing primitives' questions to the presenter ---
// presenter_draws_layer: true for a screen layer that the presenter draws itself (in the GPU scene).
bool presenter_draws_layer(int layer);
// A number that changes whenever the presenter's surface is replaced.
uint32_t presenter_surface_generation();
// --- the scroll step's questions to the view ---
// The program's embedded files (icons, the cursor pictures): bytes and size, or none.
const uint8_t* program_resource(int number, int type, uint32_t* size);

// --- the start-up's and the engine shell's block -------------------------------------------------------
// The screen width a game uses (640 to 1,712, a multiple of 16), and the 8-bit screen laid out for a
// width; both are the view's (port/view/port_game_view.cpp).
int  game_screen_width();
void set_screen_width(int width);

// --- the window procedure and the message pump ---
void change_pause_reasons(int delta);
// The view's function-key actions.
bool view_debug_allowed();
void view_cycle_debug();
void view_cycle_subgroup(int direction);

// --- the classic dialogs ---
struct DialogControl;
// The horizontal shift of a dialog as it opens on a frame wider than the classic 640 pixels (the view's
// console_dialog_shift).
int dialog_screen_shift(const DialogControl* dialog);
