#include "game/game_setup.h"

GameSettings game_settings = {};

#include <cstdio>
#include <cstring>

#include "base/network_texts.h"
#include "map/Gamemap.h"
#include "map/mapload.h"
#include "map/mapstr.h"
#include "world/map_state.h"

ForceTable force_table = {};

void load_forces(const uint8_t* forc) {
    force_table = {};
    std::memcpy(force_table.slot_force, forc, 8);
    std::memcpy(force_table.flags, forc + 16, 4);
    for (int force = 0; force < 4; ++force) {
        const uint16_t string = static_cast<uint16_t>(forc[8 + force * 2] | (forc[9 + force * 2] << 8));
        const char*    name   = string != 0 ? get_map_string(string) : nullptr;
        if (name == nullptr || *name == '\0') {
            name = get_network_text(23 + force);
        }
        set_force_name(force + 1, name);
    }
}

void get_force_name(int force, char* out, int length) {
    if (length <= 0) {
        return;
    }
    out[0] = '\0';
    if (force >= 1 && force <= 4) {
        std::snprintf(out, static_cast<size_t>(length), "%s", force_table.names[force - 1]);
    }
}

void set_force_name(int force, const char* text) {
    if (force >= 1 && force <= 4) {
        std::snprintf(force_table.names[force - 1], sizeof force_table.names[0], "%s",
                      text != nullptr ? text : "");
    }
}

int force_of_slot(int slot) {
    if (slot < 0 || slot >= 8) {
        return 255;
    }
    return force_table.slot_force[slot];
}

int force_start_kind(int force) {
    if (force < 1 || force > 4) {
        return 255;
    }
    const uint8_t flags = force_table.flags[force - 1];
    if ((flags & 6) == 6) {
        return 2;
    }
    return (flags & 2) != 0 ? 1 : 0;
}

bool force_is_random_start(int force) {
    return force >= 1 && force <= 4 && (force_table.flags[force - 1] & 1) != 0;
}

bool force_shares_vision(int force) {
    return force >= 1 && force <= 4 && (force_table.flags[force - 1] & 8) != 0;
}

namespace {
constexpr uint8_t kOpenHuman     = 6;
constexpr uint8_t kSetUpComputer = 5;
}  // namespace

int first_open_slot_of_force(int force) {
    return next_open_slot_of_force(force, 7);
}

int next_open_slot_of_force(int force, int slot) {
    for (int step = 1; step <= 8; ++step) {
        const int s = ((slot + step) % 8 + 8) % 8;
        if (player_slots[s].force == force && player_slots[s].type == kOpenHuman) {
            return s;
        }
    }
    return 8;
}

int first_free_map_slot() {
    int best = 0;
    int most = 0;
    for (int force = 1; force <= 4; ++force) {
        int open = 0;
        for (int s = 0; s < 8; ++s) {
            open += player_slots[s].force == force && player_slots[s].type == kOpenHuman;
        }
        if (open > most) {
            most = open;
            best = force;
        }
    }
    return best != 0 ? first_open_slot_of_force(best) : 8;
}

bool force_is_full(int force) {
    for (int s = 0; s < 8; ++s) {
        if (player_slots[s].force == force && player_slots[s].type == kSetUpComputer) {
            return true;
        }
    }
    return false;
}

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
        g.sub_value = static_cast<uint16_t>(g.game_template[2] | (g.game_template[3] << 8));
    }
}

void copy_slot_forces() {
    for (int slot = 0; slot < 8; ++slot) {
        if (owner_type_3_to_7(setup_player_slots[slot].type)) {
            player_slots[slot].force = setup_player_slots[slot].force = force_table.slot_force[slot];
        } else {
            force_table.slot_force[slot] = 0;
        }
    }
}

void apply_header_forces(const uint8_t* forces) {
    load_forces(forces);
}

void apply_forces_to_slots() {
    copy_slot_forces();
}
