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
// The console panel's shift on a wider frame: the view's standard shift (port_game_view.cpp) while no HUD
// spreads the console.
int console_panel_shift(const DialogControl* dialog);
// Adjusts a whole-screen cursor rectangle to the HUD's layout; without a HUD it stays.
void hud_cursor_clip_rect(KovelRect* rect);

// --- the cursor and the context help ---
// No HUD design exists yet: none draws the cursor or hit-tests the console, and no design shows a tooltip
// of its own (the classic box shows it).
bool hud_draws_cursor();
bool hud_point_in_console(int x, int y);
bool hud_offer_tooltip(const char* title, const char* key, const char* body, int x, int y);
void hud_hide_tooltip();
void hud_adjust_tooltip_rect(KovelRect* rect);

// --- the replay player ---
// hud_has_seek_control: the active HUD design offers a seek bar (no design exists yet, so none does).
bool hud_has_seek_control();
