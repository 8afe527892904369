/*
 * Completes the game's settings record from the loaded map and the record's own template, leaving
 * fields that already hold a value alone.
 */
#include "game/game_setup.h"

#include <cstdio>
#include <cstring>

#include "map/Gamemap.h"
#include "map/mapload.h"
#include "world/map_state.h"

void fill_game_settings_zero_fields() {
    GameSettings& g = game_settings;
    if (g.map_width == 0) {
        g.map_width = static_cast<uint16_t>(map_size.width_tiles);
    }
    if (g.map_height == 0) {
        g.map_height = static_cast<uint16_t>(map_size.height_tiles);
    }
    if (g.tileset == 0) {
        g.tileset = static_cast<uint16_t>(map_tileset_index);
    }
    if (g.game_type == 0) {
        g.game_type = g.game_template[0];
    }
    if (g.sub_type == 0) {
        g.sub_type = g.game_template[1];
    }
    if (g.sub_value == 0) {
        // The template's entry 2 is the low byte and entry 3 the high one: 0x34 and 0x12 give
        // 0x1234.
        g.sub_value = static_cast<uint16_t>(g.game_template[2] | (g.game_template[3] << 8));
    }
}
