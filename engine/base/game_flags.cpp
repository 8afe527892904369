/*
 * Defines the shared flags, all clear until other code sets them.
 */
#include "base/game_flags.h"

bool game_running       = false;
bool game_paused        = false;
bool multiplayer_game   = false;
bool dialog_input_held  = false;
bool selection_box_held = false;
