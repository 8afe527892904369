/*
 * Defines the palette cycling switch, which is on at start-up.
 */
#include "game/colour_cycling_option.h"

bool colour_cycling_option = true;
