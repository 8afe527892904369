/*
 * Holds the cheat flags in one global word, initially zero.
 */
#include "base/cheat_flags.h"

uint32_t cheat_flag_word = 0;

uint32_t cheat_flags() {
    return cheat_flag_word;
}

void set_cheat_flags(uint32_t flags) {
    cheat_flag_word = flags;
}
