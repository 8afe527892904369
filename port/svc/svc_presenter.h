// What the window procedure asks of the presenter and of the debug tools: the presenter's count of reasons
// to pause, and the debug view's function key.
#pragma once

#include <cstdint>

struct CImage;
struct GrpFrame;
struct KovelRect;
struct KovelPaletteEntry;

// --- the window procedure and the message pump ---
void change_pause_reasons(int delta);
// The view's function-key actions.
bool view_debug_allowed();
void view_cycle_debug();
