// Games made from a map file: the description of the game checked against its template, and the game created
// on this copy. The map list of the create game screen and its starts from a list entry build on these.
#pragma once

#include <cstdint>

struct GameSettings;

// The result codes of the game-creating routines (0 started).
enum : uint32_t {
    kGameDescStarted         = 0,
    kGameDescUnreadable      = 0x80000001,
    kGameDescTilesetNeedsUms = 0x80000002,
    kGameDescNeedsMarker2    = 0x80000003,
    kGameDescExists          = 0x80000004,
    kGameDescNetworkError68  = 0x80000005,
    kGameDescFailed          = 0x80000006,
    kGameDescMissing         = 0x80000007,
    kGameDescNoTemplate      = 0x80000008,
    kGameDescSavePassword    = 0x80000009,
    kGameDescReplayPassword  = 0x8000000A,
    kGameDescFolder          = 0x8000000B,
    kGameDescNoHumanSlot     = 0x8000000C,
    kGameDescTooFewSlots     = 0x8000000D,
    kGameDescNeedsMarker5    = 0x8000000E,
    kGameDescProviderRefused = 0x8000000F,
    kGameDescNeedsExpansion  = 0x80000011,
    kGameDescNeedsMarker6    = 0x80000012,
};

// A game's type word: game type in bits 0-7, sub-type in 8-15, sub-value in 16-31.
inline constexpr uint32_t game_type_word(int type, int sub_type, int sub_value) {
    return static_cast<uint32_t>(type & 0xFF) | static_cast<uint32_t>(sub_type & 0xFF) << 8 |
           static_cast<uint32_t>(sub_value & 0xFFFF) << 16;
}

// The speed of the last game whose description took its template (the create screen offers it again).
extern int32_t last_game_speed;

/*
==========
game_desc_apply_template

Checks a game description (type, sub-type and sub-value, marker kind, tileset, players) against the
template of its type and copies the template in, with the speed the template allows (6 for the ladder and
expansion templates, else the given one). kGameDescStarted, or the code of the first rule broken; the
description is left as it was on a refusal.
==========
*/
uint32_t game_desc_apply_template(GameSettings* description, int32_t speed);

/*
==========
start_created_game

A game of this copy from a map file: the map's header read into the player set-up, the single-player
rules on its slots checked, the description made (the game name, the map's title, players, size, marker
kind and tileset) and checked by game_desc_apply_template, the own slot taken and the network game created.
kGameDescStarted, or the refusal's code, with nothing created.
==========
*/
uint32_t start_created_game(const char* map_path, const char* game_name, uint32_t type_word, int32_t speed);
