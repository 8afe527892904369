// What the console panel asks of the HUD drawn over and beside it: where a HUD design, when one draws the
// console, stands on the screen. The console never names the HUD: it registers these entries before main
// (beside the routine each hands over). An entry not registered answers as the classic console alone would:
// no HUD under any point, the mouse where it is, a confined cursor's rectangle unchanged (a test of the
// console alone). Where the console's panels stand on a wide frame the console works out itself
// (console_state_record.h's console_panel_shift).
#pragma once

struct DialogControl;
struct KovelRect;

struct ConsoleLayerHooks {
    // A HUD design is drawn and one of its hits lies under the screen point.
    bool (*point_over_hud)(int x, int y);
    // Where the classic console code sees the mouse: (-1, -1) over the HUD but off its classic controls.
    void (*hud_mouse_point)(int* x, int* y);
    // A cursor confined to the classic minimap is confined to the HUD's minimap slot instead.
    void (*clip_rect_to_hud_minimap)(KovelRect* rect);
};
extern ConsoleLayerHooks console_layer_hooks;

// The entries' calls with the classic answers in place of an unregistered one.
bool console_layer_point_over_hud(int x, int y);
void console_layer_hud_mouse_point(int* x, int* y);
void console_layer_clip_rect_to_hud_minimap(KovelRect* rect);
