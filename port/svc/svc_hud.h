// What the engine shell uses of the HUD.
#pragma once

struct DialogEvent;

// --- the window procedure and the message pump ---
// True when the HUD took the mouse event.
bool hud_handle_input(DialogEvent* event);
// press_hud_button: one of the HUD's eleven buttons (port/hud/port_hud_buttons.h); false with a short
// answer text when it is refused.
bool press_hud_button(int button, const char** answer = nullptr);

// --- the classic dialogs ---
struct DialogControl;
struct KovelRect;
// The console panel's shift on a wider frame: the view's standard shift, or its part's offset while the
// console is spread (port/console/port_console_spread.cpp).
int console_panel_shift(const DialogControl* dialog);
// Adjusts a whole-screen cursor rectangle to the HUD's layout; without a HUD it stays.
void hud_cursor_clip_rect(KovelRect* rect);

// --- the context help ---
// No HUD design exists yet: none hit-tests the console, and no design shows a tooltip of its own (the
// classic box shows it).
bool hud_point_in_console(int x, int y);
bool hud_offer_tooltip(const char* title, const char* key, const char* body, int x, int y);
void hud_hide_tooltip();
void hud_adjust_tooltip_rect(KovelRect* rect);
