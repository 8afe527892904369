#include "menus/gluMap.h"

#include <cstdio>
#include <cstring>

#include "game/game_setup.h"
#include "game/gametype.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "menus/glue.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "platform/files.h"
#include "shell/engine_main.h"
#include "svc/svc_map.h"
#include "svc/svc_missing.h"

int32_t last_game_speed = 4;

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
    if (type >= 17 && type <= 22 && marker != 6) {
        return kGameDescNeedsMarker6;
    }
    if (t.locked == 1) {
        speed = kFastestSpeed;
        if (marker != 2) {
            return kGameDescNeedsMarker2;
        }
    } else if (type == 128 && description->sub_type != 0) {
        speed = kFastestSpeed;
        if (!is_expansion_installed() || expansion_mode == 0) {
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
    if (t.team_count != 0 && t.team_count > description->players) {
        return kGameDescNoTemplate;
    }
    last_game_speed    = speed;
    description->speed = static_cast<uint8_t>(speed);
    std::memcpy(description->game_template, &t, sizeof description->game_template);
    return kGameDescStarted;
}

//======================================================================================================
// start_created_game
//======================================================================================================
uint32_t start_created_game(const char* map_path, const char* game_name, uint32_t type_word, int32_t speed) {
    if (map_path == nullptr || *map_path == '\0' || game_name == nullptr) {
        return kGameDescFailed;
    }
    if (multiplayer_game) {
        // A game among several copies is created through the network provider's own creation.
        svc_not_built("CreateGame_MultiPlayer (games among several copies)");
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
    description.game_type  = static_cast<uint8_t>(type_word & 0xFF);
    description.sub_type   = static_cast<uint8_t>(type_word >> 8 & 0xFF);
    description.sub_value  = static_cast<uint16_t>(type_word >> 16);
    const SlotCounts slots = count_map_slots();
    if (template_uses_map_settings(description.game_type, description.sub_type, description.sub_value)) {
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
    description.service_category = static_cast<uint8_t>(header.condition_kind);
    description.tileset          = static_cast<uint16_t>(map_tileset_index);
    if (const uint32_t code = game_desc_apply_template(&description, speed); code != kGameDescStarted) {
        return code;
    }
    if (claim_local_slot() == 0) {
        return kGameDescMissing;
    }
    if (create_network_game(&description) == 0) {
        return kGameDescFailed;
    }
    return kGameDescStarted;
}
