// The HUD's view of one moment of a game: everything a HUD design, the replay bar, the stats views and the
// live channel show about the shown player (the player whose HUD is on screen), the command card, the HUD
// buttons, the replay's position and every player of the game, in one plain record.
//
// The record is plain data so that readers can take it on the stack several times a frame and an all-zero
// record is a valid moment (no game: every reader then shows its empty state). Texts are NUL-ended within
// their fields; the players list is in slot order; place n of the card is the card's control n + 1.
#pragma once

#include <cstdint>

inline constexpr int kHudButtonCount    = 11;
inline constexpr int kHudCardPlaces     = 9;
inline constexpr int kHudPlayerRows     = 64;
inline constexpr int kHudSelectionTypes = 12;
inline constexpr int kHudHotkeyGroups   = 10;
inline constexpr int kHudMixKinds       = 24;

// One place of the command card.
struct PortHudCardPlace {
    uint8_t present   = 0;
    uint8_t enabled   = 0;
    int32_t icon      = 0;
    char    hotkey    = 0;  // the hotkey letter in lower case
    int32_t cost_kind = 0;  // the byte value of the second character of the button's text
    char    text[256] = {};
};

// One player of the game, as the players list and the stats views show it.
struct PortHudPlayerRow {
    int32_t  slot                    = 0;
    int32_t  race                    = 0;  // 0 to 2
    int32_t  team                    = 0;  // the slot's force byte
    int32_t  colour                  = 0;  // 0xRRGGBB
    char     name[48]                = {};
    char     computer_level[24]      = {};
    int32_t  minerals                = 0;
    int32_t  gas                     = 0;
    int32_t  supply_used             = 0;
    int32_t  supply_max              = 0;
    int32_t  workers                 = 0;
    int32_t  apm                     = 0;
    uint8_t  seen                    = 0;
    uint8_t  eye                     = 0;
    int32_t  armySupply              = 0;
    int32_t  armyValue               = 0;
    int32_t  mineralsPerMinute       = 0;
    int32_t  gasPerMinute            = 0;
    int32_t  unitsLost               = 0;
    int32_t  valueLost               = 0;
    int32_t  unitsKilled             = 0;
    int32_t  valueKilled             = 0;
    int32_t  mixCount                = 0;  // 0 to kHudMixKinds
    uint16_t mixTypes[kHudMixKinds]  = {};
    uint16_t mixCounts[kHudMixKinds] = {};
};

struct PortHudSnapshot {
    uint8_t  in_game = 0;  // when 0 every other field is zero except group_last (-1 when filled by the game)
    uint8_t  replay  = 0;
    uint8_t  multiplayer                         = 0;
    uint8_t  observer                            = 0;
    uint32_t frame                               = 0;
    int32_t  game_seconds                        = 0;
    int32_t  player                              = 0;  // the shown player
    int32_t  race                                = 0;  // the shown player's race, 0 to 2
    int32_t  colour                              = 0;  // 0xRRGGBB
    int32_t  minerals                            = 0;
    int32_t  gas                                 = 0;
    int32_t  supply_used                         = 0;  // at the shown race
    int32_t  supply_max                          = 0;
    int32_t  supply_used_by_race[3]              = {};
    int32_t  supply_max_by_race[3]               = {};
    int32_t  apm                                 = 0;
    int32_t  selection_count                     = 0;
    int32_t  selection_types[kHudSelectionTypes] = {};  // -1 for an empty position
    int32_t  selection_pages                     = 0;
    int32_t  selection_page                      = 0;  // 0-based
    int32_t  selection_subgroups                 = 0;
    int32_t  subgroup_index                      = 0;
    uint8_t  unit_shown                          = 0;
    int32_t  unit_type                           = 0;
    int32_t  unit_order                          = 0;
    char     unit_name[64]                       = {};
    int32_t  unit_hp                             = 0;
    int32_t  unit_hp_max                         = 0;
    int32_t  unit_shields                        = 0;
    int32_t  unit_shields_max                    = 0;
    int32_t  unit_energy                         = 0;
    int32_t  unit_energy_max                     = 0;
    int32_t  unit_kills                          = 0;
    uint8_t  unit_has_shields                    = 0;
    uint8_t  unit_has_energy                     = 0;
    uint8_t  unit_shows_kills                    = 0;
    int32_t  idle_count                          = 0;
    int32_t  army_count                          = 0;
    int32_t  group_counts[kHudHotkeyGroups]      = {};
    int32_t  group_last                          = 0;  // -1 none
    uint8_t  minimap_terrain                     = 0;
    uint8_t  button_shown[kHudButtonCount]       = {};
    uint8_t  button_grey[kHudButtonCount]        = {};
    uint8_t  button_on[kHudButtonCount]          = {};
    PortHudCardPlace card[kHudCardPlaces];
    uint8_t          replay_paused         = 0;
    int32_t          replay_step           = 0;  // 0 to 10
    char             replay_speed_text[32] = {};
    double           replay_progress       = 0.0;  // 0 to 1
    int32_t          replay_elapsed        = 0;    // seconds
    int32_t          replay_length         = 0;    // seconds, -1 for a live game
    uint8_t          replay_live           = 0;
    uint8_t          replay_seeking        = 0;
    uint8_t          tv                    = 0;
    uint8_t          follow                = 0;
    int32_t          player_count          = 0;  // rows used, at most kHudPlayerRows
    int32_t          team_count            = 0;
    PortHudPlayerRow players[kHudPlayerRows];
    uint8_t          sideShown  = 0;
    uint8_t          popupShown = 0;
    int32_t          statsPage  = 0;  // 0 to 3
};
