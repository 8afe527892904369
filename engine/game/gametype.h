// Game templates and game types.
//
// A game type (melee, free-for-all, greed, capture the flag, team games, "Use Map Settings", ...) is a
// 32-byte template, one ".got" file per variant in "Templates\", listed by "Templates\templates.lst". The
// chosen template is copied into the game settings (GameSettings::game_template), and every rule that
// depends on the game type asks the small predicates below about it. At the start of a game the type's
// trigger file is loaded into the trigger lists and, for melee-style types, the computers' scripts start.
#pragma once

#include <cstdint>

struct GameSettings;

// GameTemplate: 32 bytes, little-endian.
#pragma pack(push, 1)
struct GameTemplate {
    uint8_t  game_type;  // at most 128; 15 the two-team split, 17..22 added types, 128 online-service
    uint8_t  sub_type;
    uint16_t sub_value;          // below 8
    uint32_t parameter;          // greed goal, slaughter minutes, label offset (type 9), first team (type 15)
    uint8_t  victory_condition;  // 0 map settings, 1 melee, 3 greed, 4 capture, 5 sudden death, 6 slaughter,
                                 // 7 one on one
    uint8_t  starting_resources;  // 1: every player starts with starting_amount
    uint8_t  unread_10[2];
    uint8_t  starting_units;  // 0 the map's units
    uint8_t  fixed_positions;
    uint8_t  computer_players;  // single-player lists offer 2 and up; the melee scripts start for 1 or 3
    uint8_t  alliances_changeable;
    uint8_t  team_count;  // 2..4, 0 no teams
    uint8_t  cheats_allowed;
    uint8_t  locked;  // saving forbidden and alliances fixed
    uint8_t  unread_19[4];
    uint32_t starting_amount;
    uint8_t  unread_27[5];
};
#pragma pack(pop)
static_assert(sizeof(GameTemplate) == 32);
static_assert(__builtin_offsetof(GameTemplate, starting_amount) == 23);

// Victory conditions.
enum : uint8_t {
    kVictoryMapSettings = 0,
    kVictoryMelee       = 1,
    kVictoryGreed       = 3,
    kVictoryCapture     = 4,
    kVictorySuddenDeath = 5,
    kVictorySlaughter   = 6,
    kVictoryOneOnOne    = 7,
};

// current_game_template: the template inside the game settings.
GameTemplate* current_game_template();

// Predicates on the current game (a settings argument may name another record; null is the current game).
bool     uses_map_settings(const GameSettings* settings);
bool     is_one_on_one_game(const GameSettings* settings);
bool     is_capture_game();
bool     is_greed_game();
bool     is_melee_game();
bool     is_slaughter_game();
bool     is_sudden_death_game();
bool     is_two_team_split_game();
bool     is_service_subtype_game();
bool     is_service_subtype(int type, int sub_type);
bool     is_game_type_17_to_22();
bool     game_forbids_saving();
bool     alliances_allowed();
bool     cheats_allowed();
bool     computer_mode_1_or_3();
bool     game_category_is(int n);
uint32_t template_parameter();
uint16_t template_subvalue();
