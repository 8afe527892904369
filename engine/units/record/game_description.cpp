/*
 * Defines the current game's settings and forces, and reads the template held inside a settings
 * record.
 */
#include "units/record/game_description.h"

GameSettings game_settings = {};

ForceTable force_table = {};

const GameTemplate* settings_template(const GameSettings* settings) {
    const GameSettings* record = settings != nullptr ? settings : &game_settings;
    // The template starts at odd offset 109; GameTemplate is packed, so it needs no alignment.
    return reinterpret_cast<const GameTemplate*>(record->game_template);
}

bool uses_map_settings(const GameSettings* settings) {
    const GameTemplate* t = settings_template(settings);
    return t->victory_condition == 0 && t->starting_units == 0 && t->locked == 0;
}
