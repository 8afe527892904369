// The creation of a game of this copy from a map file, as the set-up screens and the direct starts make it:
// the description checked against its template, the computers seated in the open slots, the game created.
#include "game/game_create.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/local_player.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "game/game_setup.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "net/net_glue.h"
#include "net/seating.h"
#include "platform/files.h"
#include "port/data/port_players.h"
#include "world/map_state.h"

// Turns a map file and a packed type word into a created game, passing one GameSettings record
// through a chain of checks that each return their own code. Loading the map fills shared globals
// (the slots, title, size and tileset), and the description is built from those, so the load has
// to come first. The template check then completes the description, and only a description that
// passes it goes on to claim a slot and create the game. Separately, place_computer_player turns
// open slots of the same slot table into computers.
int32_t last_game_speed     = 4;
bool    expansion_installed = false;

namespace {

// The fastest speed: ladder and expansion-service games are always played at it.
constexpr int32_t kFastestSpeed = 6;
// The tileset whose maps are played only by their own settings.
constexpr int kMapSettingsOnlyTileset = 2;

int type_of(const GameSettings& d) {
    return d.game_type;
}

// The map's slots as the single-player rules count them.
struct SlotCounts {
    int players   = 0;
    int computers = 0;
    int humans    = 0;
};

// Looks at the classic eight slots only. An open slot counts as a human whether or not anyone will
// sit in it, and a slot of any other type counts for nothing.
SlotCounts count_map_slots() {
    SlotCounts counts;
    for (int s = 0; s < 8; ++s) {
        const uint8_t type = player_slots[s].type;
        counts.computers += type == kSlotComputer ? 1 : 0;
        counts.humans += type == kSlotHuman ? 1 : 0;
    }
    counts.players = counts.computers + counts.humans;
    return counts;
}

// A path the map reader refused: a file that is there but cannot be read is unreadable, anything else
// (a missing file, a folder) is missing.
uint32_t refused_map_code(const char* path) {
    // The map reader takes the classic path, while the file checks need the native one.
    const std::string native = plat::classic_to_native(path);
    return plat::file_exists(native) && !plat::directory_exists(native) ? kGameDescUnreadable
                                                                        : kGameDescMissing;
}

}  // namespace

//======================================================================================================
// game_desc_apply_template
//======================================================================================================
uint32_t game_desc_apply_template(GameSettings* description, int32_t speed) {
    if (description == nullptr) {
        return kGameDescFailed;
    }
    const TemplateEntry* entry =
        find_game_template(description->game_type, description->sub_type, description->sub_value);
    if (entry == nullptr) {
        return kGameDescNoTemplate;
    }
    const GameTemplate& t      = entry->game_template;
    const uint8_t       marker = description->service_category;
    const int           type   = type_of(*description);
    // Tested ahead of the template's lock, so for these types a wrong marker is reported with this
    // code first.
    if (type >= 17 && type <= 22 && marker != 6) {
        return kGameDescNeedsMarker6;
    }
    // A locked template never reaches the expansion branch: even type 128 is then judged by marker
    // 2 alone.
    if (t.locked == 1) {
        speed = kFastestSpeed;
        if (marker != 2) {
            return kGameDescNeedsMarker2;
        }
    } else if (type == 128 && description->sub_type != 0) {
        speed = kFastestSpeed;
        if (!expansion_installed || expansion_mode == 0) {
            return kGameDescNeedsExpansion;
        }
        if (marker != 5) {
            return kGameDescNeedsMarker5;
        }
    }
    if (description->tileset == kMapSettingsOnlyTileset &&
        !template_uses_map_settings(t.game_type, t.sub_type, t.sub_value)) {
        return kGameDescTilesetNeedsUms;
    }
    // A team count of 0 sets no minimum. With 4 teams, 3 players are refused and 4 pass.
    if (t.team_count != 0 && t.team_count > description->players) {
        return kGameDescNoTemplate;
    }
    // Every check is behind us here. Writing any earlier would let a refusal change the remembered
    // speed or the caller's description.
    last_game_speed    = speed;
    description->speed = static_cast<uint8_t>(speed);
    // The size is the destination's, so GameTemplate must be no smaller than that field.
    std::memcpy(description->game_template, &t, sizeof description->game_template);
    return kGameDescStarted;
}

//======================================================================================================
// create_local_game_from_map
//======================================================================================================
uint32_t create_local_game_from_map(const char* map_path, const char* game_name, uint32_t type_word,
                                    int32_t speed) {
    if (map_path == nullptr || *map_path == '\0' || game_name == nullptr) {
        return kGameDescFailed;
    }
    const std::string native = plat::classic_to_native(map_path);
    if (plat::directory_exists(native)) {
        return kGameDescMissing;
    }
    ScenarioHeader header{};
    if (load_map_for_game(map_path, &header, false) == 0) {
        return refused_map_code(map_path);
    }
    GameSettings description{};
    // The type word packs the type in its low byte, the sub-type in the next and the value in the
    // upper 16 bits: 0x0001000A gives type 10, sub-type 0, value 1.
    description.game_type = static_cast<uint8_t>(type_word & 0xFF);
    description.sub_type  = static_cast<uint8_t>(type_word >> 8 & 0xFF);
    description.sub_value = static_cast<uint16_t>(type_word >> 16);
    const bool map_settings =
        template_uses_map_settings(description.game_type, description.sub_type, description.sub_value);
    // Has to precede the count below, which reads the slot records as they stand after seating.
    if (!map_settings) {
        seat_melee_map_records();
    }
    const SlotCounts slots = count_map_slots();
    // Map settings need at least one slot of each kind, so three humans and no computer are
    // refused. Otherwise any two slots do, such as two humans.
    if (map_settings) {
        if (slots.humans == 0) {
            return kGameDescNoHumanSlot;
        }
        if (slots.computers == 0) {
            return kGameDescTooFewSlots;
        }
    } else if (slots.players < 2) {
        return kGameDescTooFewSlots;
    }
    std::snprintf(description.game_name, sizeof description.game_name, "%s", game_name);
    std::snprintf(description.map_title, sizeof description.map_title, "%s", game_map_name);
    description.players          = static_cast<uint8_t>(slots.players);
    description.places           = 1;
    description.map_width        = map_size.width_tiles;
    description.map_height       = map_size.height_tiles;
    // The map's condition kind serves as the marker that the template's rules compare, so it must
    // be set before they run, as must the players and tileset.
    description.service_category = static_cast<uint8_t>(header.condition_kind);
    description.tileset          = static_cast<uint16_t>(map_tileset_index);
    if (const uint32_t code = game_desc_apply_template(&description, speed); code != kGameDescStarted) {
        return code;
    }
    // Left until the description has passed, so a refused one claims no slot.
    if (claim_local_slot() == 0) {
        return kGameDescMissing;
    }
    if (create_network_game(&description) == 0) {
        return kGameDescFailed;
    }
    return kGameDescStarted;
}

//======================================================================================================
// place_computer_player
//======================================================================================================
bool place_computer_player(int race) {
    // Without extended players the search starts at slot 7, so the extended slots are never looked
    // at.
    const int last = extended_players_enabled ? kMaxPlayerSlots - 1 : 7;
    for (int slot = last; slot >= 0; --slot) {
        // Slot 11 is never given to a computer, and a slot from 8 up only if it plays in this
        // game.
        if (slot == 11 || (slot >= 8 && !extended_slot_plays(slot))) {
            continue;
        }
        PlayerSlot* s = get_player_slot(player_slots, slot);
        // The local player's slot is not exempt, so callers must limit how often they ask, as
        // seat_computers_of_start does with extended_player_count().
        if (s != nullptr && s->type == kSlotHuman) {
            s->type = kSlotComputer;
            s->race = static_cast<uint8_t>(race);
            return true;
        }
    }
    return false;
}
