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

// --- the window procedure and the message pump ---
void change_pause_reasons(int delta);
// The view's function-key actions.
bool view_debug_allowed();
void view_cycle_debug();
