/*
 * Passes each error to game_error_hook when one is set, and otherwise prints it, with a null text
 * or file shown as empty.
 */
#include "base/game_error.h"

#include <cstdio>

GameErrorHook game_error_hook = nullptr;

void raise_game_error(int text_number, const char* text, const char* file, int line, bool fatal) {
    if (game_error_hook != nullptr) {
        game_error_hook(text_number, text, file, line, fatal);
        return;
    }
    std::fprintf(stderr, "vantrell: game error %d: %s (%s:%d)\n", text_number, text != nullptr ? text : "",
                 file != nullptr ? file : "", line);
}
