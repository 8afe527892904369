#include "world/map_state.h"

MapSize map_size = {};

void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size.width_tiles   = width_tiles;
    map_size.height_tiles  = height_tiles;
    map_size.width_pixels  = static_cast<int32_t>(width_tiles) * 32;
    map_size.height_pixels = static_cast<int32_t>(height_tiles) * 32;
}

#include <cstdio>

#include "base/local_player.h"
#include "base/state_regions.h"

std::vector<uint32_t> map_tile_flags;

uint32_t view_unseen_bits     = 0x01;
uint32_t view_unexplored_bits = 0x0100;
uint8_t  replay_viewer_bits   = 0xFF;
bool     replay_reveal_all    = false;

namespace {
bool local_seat_watches = false;
}  // namespace

void set_local_viewer(int player) {
    local_seat_watches   = false;
    view_unseen_bits     = 1u << (player & 7);
    view_unexplored_bits = 256u << (player & 7);
}

void set_replay_viewers(uint8_t players, bool reveal_all) {
    replay_viewer_bits   = players;
    replay_reveal_all    = reveal_all;
    view_unseen_bits     = players;
    view_unexplored_bits = static_cast<uint32_t>(players) << 8;
}

void set_watching_viewers(uint8_t players) {
    set_replay_viewers(players, false);
    local_seat_watches = true;
}

bool viewer_watches_others() {
    return replay_playing || local_seat_watches;
}

namespace {

// The tile flags (vision, creep, occupied tiles) are game state; their block is made at each map's load.
void tile_flags_span(void** start, uint64_t* bytes) {
    *start = map_tile_flags.data();
    *bytes = map_tile_flags.size() * sizeof(uint32_t);
}

[[maybe_unused]] const bool tile_flags_kept = register_state_source(&tile_flags_span);

}  // namespace

int32_t map_tileset_index = 0;

// --- the pathfinder's block
// --------------------------------------------------------------------------------
namespace {
const MapTerrain* published_terrain = nullptr;
}

void set_map_terrain(const MapTerrain* terrain) {
    published_terrain = terrain;
}

const MapTerrain* current_map_terrain() {
    return published_terrain;
}

// --- the map loader's block --------------------------------------------------------------------------------

namespace {
// Plain data: the map fills them, the triggers read them.
uint8_t unit_properties_table[kUnitPropertyRecords * 20];
uint8_t locations_table[kLocationRecords * 20];
}  // namespace

uint8_t* get_unit_properties_table() {
    return unit_properties_table;
}

uint8_t* get_locations_table() {
    return locations_table;
}

uint8_t game_start_units_choice = 0;
bool    map_load_error_reported = false;
bool    saved_game_restoring    = false;
