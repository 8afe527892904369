// Game templates and game types.
//
// A game type (melee, free-for-all, greed, capture the flag, team games, "Use Map Settings", ...) is a
// 32-byte template, one ".got" file per variant in "Templates\", listed by "Templates\templates.lst". The
// chosen template is copied into the game settings (GameSettings::game_template), and every rule that
// depends on the game type asks the small predicates below about it. At the start of a game the type's
// trigger file is loaded into the trigger lists and, for melee-style types, the computers' scripts start.
#pragma once

#include <cstdint>

#include "net/game_settings.h"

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

// --- loading ---
// load_game_templates: reads "Templates\templates.lst" and every template it names (fatal "Unable to read
// game templates." without the list); true.
bool load_game_templates();
// load_game_template: "Templates\<name>.got" as a new template (delete it), with its name and label; null
// when the file is missing or of a wrong form.
GameTemplate* load_game_template(const char* name, char* out_name, char* out_label);
// load_use_map_settings_template: the template of "Use Map Settings(1)" into the 32 bytes; false without it.
bool load_use_map_settings_template(uint8_t* out);
void free_game_templates(uint8_t exit_code);
// game_template_count / game_template_at: the loaded list.
int            game_template_count();
TemplateEntry* game_template_at(int index);
// load_trigger_file: the trigger lists become the whole records of a ".trg" file; false when it is missing.
bool load_trigger_file(const char* path);
// load_game_type_triggers: the computers' melee scripts and the game type's trigger file (start of a game);
// false for a greed or slaughter template with a parameter of no trigger file.
bool load_game_type_triggers();
// set_starting_resources: every slot's minerals and gas of a new game by the template.
void set_starting_resources();
// apply_mutator_starting_resources: the mutators' start, when they are on, over the template's;
// set_mutator_starting_resources: that step for a start of these minerals and gas: the classic 50 and 0
// change nothing, any other start is every slot's (all 65 with extended players) resources and gathered
// totals.
void apply_mutator_starting_resources();
void set_mutator_starting_resources(int32_t minerals, int32_t gas);
// place_flag_beacon: the capture-the-flag beacon of a slot, completed, on the free spot (within 64 pixels)
// that the slot's first worker would take at its start location; none, logged, without a worker or a spot.
void place_flag_beacon(int slot);

// --- lookups in the list ---
const char* template_label(const GameTemplate* game_template);
const char* template_subtype_label(int type, int sub_type);
const char* template_name(int type, int sub_type);
uint8_t*    template_work_area(int type, int sub_type, int sub_value);
void for_each_subvalue(int type, int sub_type, void (*callback)(const TemplateEntry* entry, void* user),
                       void* user);
void for_each_template_with_subvalue_1(void (*callback)(const TemplateEntry* entry, void* user), void* user);
// format_template_subtype: the sub-type text of the game lists.
void     format_template_subtype(char* out, int length, const GameTemplate* game_template, int total_players);
bool     template_listed_for(const GameTemplate* game_template, int service_category);
bool     game_meets_template_minimum(const GameSettings* game);
uint32_t template_network_flags(const GameTemplate* game_template);
uint32_t template_first_word(const GameTemplate* game_template);
bool     template_uses_map_settings(int type, int sub_type, int sub_value);
bool     is_melee_template(int type, int sub_type, int sub_value);
bool     alliance_change_allowed(int from, int to);

// current_game_template: the template inside the game settings.
GameTemplate* current_game_template();

// Predicates on the current game (a settings argument may name another record; null is the current game);
// those the lobby asks too are the set-up's (net/game_settings.h).
bool     is_one_on_one_game(const GameSettings* settings = nullptr);
bool     is_capture_game();
bool     is_greed_game();
bool     is_melee_game();
bool     is_slaughter_game();
bool     is_sudden_death_game();
bool     is_two_team_split_game();
bool     game_forbids_saving();
bool     alliances_allowed();
bool     cheats_allowed();
bool     computer_mode_1_or_3();
bool     game_category_is(int n);
uint32_t template_parameter();
uint16_t template_subvalue();
