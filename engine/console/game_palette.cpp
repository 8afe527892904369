/*
 * Builds the game's blend tables from its palette, gives the dialogs the same blend level, and
 * remembers that it runs so that the tables are freed once.
 */
#include "console/game_palette.h"

#include <cstdint>

#include "dialogs/dlg.h"
#include "dialogs/effects.h"
#include "map/Gamemap.h"
#include "video/vidinimo.h"

namespace {

constexpr uint8_t  kGameBlendPercent = 60;
constexpr uint32_t kGameBlendTables  = 0x1 | 0x4;  // the transparency and the blend-setting tables

bool running = false;

}  // namespace

void start_game_palette_effect(const PaletteEntry* palette) {
    uint8_t protected_colours[kPaletteSize];
    int     count = 0;
    for (int index = 0; index < kPaletteSize; ++index) {
        // Cycling colours are packed at the front of the list: if only 5 and 9 cycle, it begins
        // {5, 9} and count is 2.
        if (tileset_colour_cycles(index) != 0) {
            protected_colours[count++] = static_cast<uint8_t>(index);
        }
    }
    const uint8_t     levels[1] = {kGameBlendPercent};
    const BlendConfig config{levels, 1, protected_colours, count, kGameBlendTables};
    blend_tables_init(palette, &config);
    const uint8_t dialog_levels[2] = {kGameBlendPercent, kGameBlendPercent};
    set_dialog_blend_levels(dialog_levels);
    running = true;
}

void stop_game_palette_effect() {
    // A stop without a start, or a second stop, frees nothing.
    if (!running) {
        return;
    }
    blend_tables_free();
    running = false;
}

bool game_palette_effect_running() {
    return running;
}
