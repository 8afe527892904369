// The end of a test that started sound effects on its own clock and file loader: the device shut, every
// cached sound let go and the sound-effects table, clock and loader as the program starts with them, so
// that the next test (in any order) finds no sound of this one.
#pragma once

#include <cstring>

#include "engine/sound/snd.h"

namespace sound_stage {

inline void stop_test_sound() {
    sound_shutdown();
    for (uint32_t i = 0; i < kSfxRoom; ++i) {
        unload_sound(i);
    }
    std::memset(&sfx_dat, 0, sizeof sfx_dat);
    sound_count = kSfxFileCount;
    set_sfx_clock(nullptr);
    set_sfx_file_loader(nullptr);
}

}  // namespace sound_stage
