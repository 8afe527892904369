#include "dialogs/modeless.h"

DialogControl* open_modeless_dialog = nullptr;
uint8_t        ingame_menu_depth    = 0;

namespace {
uint8_t input_held = 0;
}

bool ingame_input_held() {
    return input_held != 0;
}

void set_ingame_input_held() {
    input_held = 1;
}

void clear_ingame_input_held() {
    input_held = 0;
}
