// The palette effect of a running game: translucent dialogs and images over the game screen blend through
// tables built for the game's palette, at 60 %, and never blend into a colour that cycles (tileset water
// and lights), which would make a dialog's pixels shimmer with the terrain.
#pragma once

#include "video/vidinimo.h"

// start_game_palette_effect: the blend tables of the game's palette (the tileset's, which the screen fades
// in to: the palette shown at the game's start is still the faded-out one) built (the transparency and the
// blend-setting tables, one level of 60 %, the tileset's cycling colours protected) and the dialogs' blend
// levels set to 60; the effect marked as running.
void start_game_palette_effect(const PaletteEntry* palette);
// stop_game_palette_effect: while the effect runs, its tables freed and the mark cleared.
void stop_game_palette_effect();
bool game_palette_effect_running();
