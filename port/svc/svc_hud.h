// What the engine shell uses of the HUD.
#pragma once

struct DialogEvent;

// --- the window procedure and the message pump ---
// True when the HUD took the mouse event.
bool hud_handle_input(DialogEvent* event);
void press_hud_button(int button);

// --- the classic dialogs ---
struct DialogControl;
struct KovelRect;
// True when the HUD draws a console panel in place of the dialog; no HUD exists yet, so never.
bool hud_replaces_panel(const DialogControl* dialog);
// The console panel's shift on a wider frame; none without a HUD.
int console_panel_shift(const DialogControl* dialog);
// Adjusts a whole-screen cursor rectangle to the HUD's layout; without a HUD it stays.
void hud_cursor_clip_rect(KovelRect* rect);
