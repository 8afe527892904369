// What the engine shell uses of the HUD.
#pragma once

struct DialogEvent;

// --- the window procedure and the message pump ---
// True when the HUD took the mouse event.
bool hud_handle_input(DialogEvent* event);
void press_hud_button(int button);
