// What the engine shell and the classic dialogs use of the HUD (port/hud/port_hud_input.h and
// port/hud/port_hud_input_tip.h).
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
// clip_rect_to_hud_minimap: a cursor confined to the classic minimap is confined to the HUD's minimap slot
// instead while a design is drawn; otherwise the rectangle stays.
void clip_rect_to_hud_minimap(KovelRect* rect);
// point_over_hud: a HUD design is drawn and a hit lies under the screen point.
bool point_over_hud(int x, int y);
// hud_mouse_point: where the classic console code sees the mouse: (-1, -1) over the HUD but off its
// classic controls.
void hud_mouse_point(int* x, int* y);

// --- the context help ---
// show_console_tip_on_hud: a classic help shown as the HUD's tooltip over the element the HUD draws for the
// classic point (or the command card's button, 0..8, -1 none); costs and icons are four numbers or null.
// False when the classic box must show it.
bool show_console_tip_on_hud(int button, int x, int y, const char* title, bool hotkey, const char* key,
                             const char* lines, const int* costs, const int* icons);
void hide_hud_tip();
// place_popup_by_hud: moves a classic popup's rectangle (pixels, ends inclusive) next to the HUD's panel of
// the element under the classic point.
void place_popup_by_hud(int x, int y, KovelRect* rect);
