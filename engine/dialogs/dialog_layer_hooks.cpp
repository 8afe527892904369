/*
 * Forwards the dialogs' two questions about the HUD to the registered entries, testing each for
 * null first.
 */
#include "dialogs/dialog_layer_hooks.h"

// Constant-initialised, so start-up code in another file can register an entry without it being
// cleared afterwards.
constinit DialogLayerHooks dialog_layer_hooks = {};

bool dialog_layer_show_console_tip_on_hud(int button, int x, int y, const char* title, bool hotkey,
                                          const char* key, const char* lines, const int* costs,
                                          const int* icons) {
    return dialog_layer_hooks.show_console_tip_on_hud != nullptr &&
           dialog_layer_hooks.show_console_tip_on_hud(button, x, y, title, hotkey, key, lines, costs, icons);
}

void dialog_layer_place_popup_by_hud(int x, int y, KovelRect* rect) {
    if (dialog_layer_hooks.place_popup_by_hud != nullptr) {
        dialog_layer_hooks.place_popup_by_hud(x, y, rect);
    }
}
