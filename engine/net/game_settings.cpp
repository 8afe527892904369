/*
 * Keeps the set-up's choices and answers questions about templates, forces and slots from shared
 * tables. load_forces fills the force table from the map, copy_slot_forces then hands its forces
 * to the slots, and the open-slot searches read the slots, so they give the map's answer only
 * after both have run. Forces are numbered 1 to 4 for callers, while the table's arrays start at
 * 0.
 */
#include "net/game_settings.h"

#include <cstdio>
#include <cstring>

#include "base/network_texts.h"
#include "base/player_slot.h"
#include "map/mapload.h"
#include "map/mapstr.h"

uint32_t restored_save_id      = 0;
char     local_player_name[25] = {};
uint32_t slot_colour_order[8]  = {0, 1, 2, 3, 4, 5, 6, 7};
uint8_t  local_race            = 0;

uint8_t multiplayer_setup = 0;
uint8_t chosen_races[8]   = {kNoRace, kNoRace, kNoRace, kNoRace, kNoRace, kNoRace, kNoRace, kNoRace};

std::vector<TemplateEntry> game_templates;

const TemplateEntry* find_game_template(int type, int sub_type, int sub_value) {
    for (const TemplateEntry& entry : game_templates) {
        const GameTemplate& t = entry.game_template;
        if (t.game_type == type && t.sub_type == sub_type && t.sub_value == sub_value) {
            return &entry;
        }
    }
    return nullptr;
}

int accept_creator_template(const uint8_t* message) {
    const TemplateEntry* entry =
        find_game_template(game_settings.game_type, game_settings.sub_type, game_settings.sub_value);
    // The whole template is compared byte by byte, so one differing byte refuses it. The message
    // must hold sizeof(GameTemplate) bytes, as no length is passed in. A return of 0 is not proof
    // of refusal, because byte 15 may be 0 as well; the type 255 is.
    if (entry == nullptr || std::memcmp(&entry->game_template, message, sizeof(GameTemplate)) != 0) {
        game_settings.game_type = 255;
        return 0;
    }
    std::memcpy(game_settings.game_template, message, sizeof(GameTemplate));
    return message[15];
}

bool is_service_subtype(int type, int sub_type) {
    return type == 128 && sub_type != 0;
}

bool is_service_subtype_game() {
    const GameTemplate* t = settings_template(nullptr);
    return is_service_subtype(t->game_type, t->sub_type);
}

bool is_game_type_17_to_22() {
    const uint8_t type = settings_template(nullptr)->game_type;
    return type >= 17 && type <= 22;
}

void load_forces(const uint8_t* forc) {
    force_table = {};
    std::memcpy(force_table.slot_force, forc, 8);
    std::memcpy(force_table.flags, forc + 16, 4);
    for (int force = 0; force < 4; ++force) {
        // The string number is stored low byte first: 0x2C, 0x01 gives 300. Number 0 means the map
        // names no string.
        const uint16_t string = static_cast<uint16_t>(forc[8 + force * 2] | (forc[9 + force * 2] << 8));
        const char*    name   = string != 0 ? get_map_string(string) : nullptr;
        if (name == nullptr || *name == '\0') {
            // Forces 1 to 4 fall back to texts 23 to 26; an empty map string counts as no name.
            name = get_network_text(23 + force);
        }
        set_force_name(force + 1, name);
    }
}

void get_force_name(int force, char* out, int length) {
    if (length <= 0) {
        return;
    }
    // Set first so that a force outside 1 to 4 gives an empty string.
    out[0] = '\0';
    if (force >= 1 && force <= 4) {
        std::snprintf(out, static_cast<size_t>(length), "%s", force_table.names[force - 1]);
    }
}

void set_force_name(int force, const char* text) {
    if (force >= 1 && force <= 4) {
        // The name passes through "%s" so that a percent sign in it is not read as a format; a
        // long name is cut to fit.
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
    // Both bits of 6 give 2, bit 2 alone gives 1, and bit 4 alone still gives 0.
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
    // Starting after slot 7 makes slot 0 the first one tested.
    return next_open_slot_of_force(force, 7);
}

int next_open_slot_of_force(int force, int slot) {
    for (int step = 1; step <= 8; ++step) {
        // The second modulo keeps a negative slot in range: slot -3 at step 1 gives -2, then 6.
        // Step 8 comes back to the starting slot, which is therefore tested last.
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
        // With open counts 2, 3, 3, 0 force 2 is chosen, since an equal count does not replace it.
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

void copy_slot_forces() {
    for (int slot = 0; slot < 8; ++slot) {
        if (owner_type_3_to_7(setup_player_slots[slot].type)) {
            player_slots[slot].force = setup_player_slots[slot].force = force_table.slot_force[slot];
        } else {
            // A slot that takes no player loses its force in the table only; its slot records keep
            // theirs.
            force_table.slot_force[slot] = 0;
        }
    }
}
