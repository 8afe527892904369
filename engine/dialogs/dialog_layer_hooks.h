// What the classic dialogs ask of the HUD drawn over and around them while a HUD design draws the console:
// the HUD's tooltip in place of a context help's box and the place of a popup beside the HUD's panel. The
// dialogs never name the HUD: it registers these entries before main (beside the routine each hands over);
// the help's hiding is an event of its own (CtxtHelp.h), and where a dialog opens on a wide frame the
// dialogs work out themselves (dialog_open_events.h). An entry not registered answers as the classic dialogs
// alone would: the classic box shows the help, the popup stays where it was placed (a test of the dialogs
// alone).
#pragma once

struct KovelRect;

struct DialogLayerHooks {
    // A classic help shown as the HUD's tooltip over the element the HUD draws for the classic point (or the
    // command card's button, 0..8, -1 none); costs and icons are four numbers or null. False when the
    // classic box must show it.
    bool (*show_console_tip_on_hud)(int button, int x, int y, const char* title, bool hotkey, const char* key,
                                    const char* lines, const int* costs, const int* icons);
    // Moves a classic popup's rectangle (pixels, ends inclusive) next to the HUD's panel of the element under
    // the classic point.
    void (*place_popup_by_hud)(int x, int y, KovelRect* rect);
};
extern DialogLayerHooks dialog_layer_hooks;

// The entries' calls with the classic answers in place of an unregistered one.
bool dialog_layer_show_console_tip_on_hud(int button, int x, int y, const char* title, bool hotkey,
                                          const char* key, const char* lines, const int* costs,
                                          const int* icons);
void dialog_layer_place_popup_by_hud(int x, int y, KovelRect* rect);
