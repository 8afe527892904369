#include "net/StateCheck.h"

#include <algorithm>
#include <cstring>

#include "base/engine_capacities.h"
#include "base/frame_counter.h"
#include "base/game_flags.h"
#include "base/game_random.h"
#include "base/state_regions.h"
#include "net/GameCommand.h"
#include "net/TurnBuffer.h"
#include "sprites/CSprite.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

namespace {

constexpr uint32_t kDisplayOnlyTileBit = 0xBFFFFFFF;
constexpr int      kResourcePlayers    = 12;

StateCheckRecord records[kStateCheckRing];
int              ring_slot = 0;
uint8_t          schedule[kStateCheckSchedule];
int              schedule_length   = 0;
int              schedule_position = 0;
uint32_t         tile_row          = 0;
StateCheckCounts check_counts;

uint32_t rol(uint32_t v, int n) {
    return v << n | v >> (32 - n);
}

uint32_t unit_hash(const CUnit& u) {
    uint32_t e =
        rol(static_cast<uint32_t>(u.shields) ^ (static_cast<uint32_t>(u.unit_type) * 8), 3) ^ u.energy;
    e = rol(e, 3) ^ static_cast<uint32_t>(u.sprite != nullptr ? u.sprite->x : 0);
    e = rol(e, 3) ^ static_cast<uint32_t>(u.sprite != nullptr ? u.sprite->y : 0);
    e = rol(e, 3) ^ static_cast<uint32_t>((u.hit_points + 255) / 256);
    return rol(e, 3);
}

// The hash of the tile row at the cursor, which moves on to the next row (after the last back to 0) whether
// or not the map's flags are loaded, so that the sprite rows' band walks down the map alike.
uint32_t tile_row_hash() {
    const uint32_t width  = map_size.width_tiles;
    const uint32_t height = map_size.height_tiles;
    if (width == 0 || height == 0) {
        return 0;
    }
    if (tile_row >= height) {
        tile_row = 0;
    }
    const uint32_t at = tile_row;
    tile_row          = tile_row + 1 < height ? tile_row + 1 : 0;
    if (map_tile_flags.size() < static_cast<size_t>(width) * height) {
        return 0;
    }
    uint32_t        t   = 0;
    const uint32_t* row = map_tile_flags.data() + static_cast<size_t>(at) * width;
    for (uint32_t x = 0; x < width; ++x) {
        t = rol(t ^ (row[x] & kDisplayOnlyTileBit), 3);
    }
    return t;
}

// The sprite rows: every unit in play XORs its sprite's visibility byte into the byte of the sprite's map
// row (row AND 255), over every row of the map. The sprite code's own row table is filled only while it
// collects the sprites the local view shows, which a copy that draws nothing never does and copies seen from
// different places fill over different rows; the units' visibility bytes, set by the game's vision step,
// are the same on every copy.
void fill_sprite_rows(uint8_t (&rows)[256]) {
    std::memset(rows, 0, sizeof rows);
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->sprite != nullptr) {
            rows[sprite_row_of(normalise_coordinate(u->sprite->y)) & 255] ^= u->sprite->visibility;
        }
    }
}

}  // namespace

uint8_t fold_sprite_rows(const uint8_t* rows, uint32_t start_row, int slot) {
    // Only slots 0..7 have a visibility bit; any other slot folds nothing.
    const uint8_t  bit  = slot >= 0 && slot < 8 ? static_cast<uint8_t>(1u << slot) : 0;
    const uint32_t from = start_row & 255;
    const uint32_t to   = std::min<uint32_t>(from + 13, 255);
    uint32_t       b    = 0;
    for (uint32_t row = from; row <= to; ++row) {
        b = rol(b ^ (rows[row] & bit), 1);
    }
    return static_cast<uint8_t>(b ^ b >> 8 ^ b >> 16 ^ b >> 24);
}

uint32_t state_check_units_hash() {
    uint32_t h = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        h = rol(h ^ unit_hash(*u), 3);
    }
    return h;
}

uint32_t state_check_resources_hash() {
    uint32_t d = 0;
    uint32_t e = 0;
    for (int i = kResourcePlayers - 1; i >= 0; --i) {
        d ^= static_cast<uint32_t>(player_minerals[i]);
        e = rol(d, 3) ^ static_cast<uint32_t>(player_gas[i]);
        d = rol(e, 3);
    }
    uint32_t f = get_random_state() ^ rol(e, 6);
    f          = rol(f, 3) ^ frame_counter;
    return rol(f, 3);
}

void reset_state_checks() {
    ring_slot         = 0;
    schedule_position = 0;
    schedule_length   = 0;
    std::memset(schedule, 0, sizeof schedule);
    std::memset(records, 0, sizeof records);
    tile_row     = 0;
    check_counts = {};
    if (multiplayer_game) {
        schedule[0]     = 1;
        schedule[1]     = 2;
        schedule_length = 2;
    }
    make_state_check();
}

void make_state_check() {
    ring_slot    = (ring_slot + 1) % kStateCheckRing;
    uint8_t kind = 0;
    if (schedule_length > 0) {
        schedule_position = (schedule_position + 1) % schedule_length;
        kind              = schedule[schedule_position];
    }
    const bool was = enable_game_random(false);
    uint32_t   h   = static_cast<uint32_t>(ring_slot);
    if (kind == 1) {
        h = state_check_units_hash();
    } else if (kind == 2) {
        h = state_check_resources_hash();
    }
    enable_game_random(was);
    // The fold's band starts at the tile row this record reads, so that the turns walk it down the map.
    const uint32_t    band = map_size.height_tiles != 0 && tile_row < map_size.height_tiles ? tile_row : 0;
    const uint32_t    v    = tile_row_hash() ^ h;
    StateCheckRecord& r    = records[ring_slot];
    r                      = StateCheckRecord{};
    r.check_value          = static_cast<uint16_t>((v >> 16) ^ v);
    r.kind                 = kind;
    r.start_row            = band;
    fill_sprite_rows(r.row_table);
    r.fold_byte = fold_sprite_rows(r.row_table, r.start_row, local_player_slot);
    // The minimap's sample stays 0: it counts what this copy's minimap drew (see the header).
}

void queue_state_check() {
    const StateCheckRecord& r                          = records[ring_slot];
    const uint8_t           command[kStateCheckLength] = {kCmdStateCheck,
                                                          static_cast<uint8_t>(ring_slot * 16 + r.kind),
                                                          static_cast<uint8_t>(r.check_value),
                                                          static_cast<uint8_t>(r.check_value >> 8),
                                                          r.fold_byte,
                                                          static_cast<uint8_t>(r.start_row),
                                                          r.minimap_count};
    queue_command(command, sizeof command);
}

bool check_state_record(const uint8_t* command) {
    const StateCheckRecord& r     = records[command[1] >> 4];
    const uint16_t          value = static_cast<uint16_t>(command[2] | command[3] << 8);
    // The sender folded its own visibility bit of its rows from the band it names; this copy folds the
    // same bit of its own record's rows.
    const bool same = value == r.check_value && (command[1] & 0x0F) == r.kind &&
                      fold_sprite_rows(r.row_table, command[5], acting_player()) == command[4];
    ++(same ? check_counts.matched : check_counts.failed);
    return same;
}

const StateCheckCounts& state_check_counts() {
    return check_counts;
}

const StateCheckRecord& state_check_record(int slot) {
    return records[slot & (kStateCheckRing - 1)];
}

int state_check_ring_slot() {
    return ring_slot;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&records, sizeof records) && register_state_region(&ring_slot, sizeof ring_slot) &&
    register_state_region(&schedule, sizeof schedule) &&
    register_state_region(&schedule_length, sizeof schedule_length) &&
    register_state_region(&schedule_position, sizeof schedule_position) &&
    register_state_region(&tile_row, sizeof tile_row) &&
    register_state_region(&check_counts, sizeof check_counts);

}  // namespace
