// The rules of a game and the set-up record every game start reads.
//
// `mod_rules_on`: whether a mod's data is loaded for this run: one byte, read by the mod data's set-up of
// every game and its lookups. The mod data's load at start sets it when a mod's data loads and it stays set
// for the run, so that every game of a modded run plays the mod's rows; a replay or a saved game of such a
// game needs the same mod again.
//
// `GameSetupExtras`: the one record in which the set-up screens, the direct start, benchmarks, the trainer
// and LAN seats leave what they chose for the coming game beyond the classic game settings. Its fields keep
// the order below, which the other writers of the record rely on.
//
// The rules decision: at every game start `decide_rules` settles whether the program's own rules or the
// classic ones apply, and the rules flags word that replays and saved games record, so that their playback
// takes the same rules whatever the environment or the settings of the run that plays them.
#pragma once

#include <cstdint>
#include <string>

extern uint8_t mod_rules_on;

// --- the set-up record -------------------------------------------------------------------------------------
inline constexpr int     kSetupEntries          = 66;  // entry 0 the local player, entry r + 1 set-up row r
inline constexpr int     kSetupSlots            = 65;  // slot races of slots 0 to 64
inline constexpr int     kSetupModeNameSize     = 64;
inline constexpr int     kSetupModeSettingsSize = 512;
inline constexpr uint8_t kNoSlotRace            = 255;

struct SetupEntry {
    int32_t team           = 0;   // 0 none, 1 to 65 a team
    int32_t start          = -1;  // the slot whose start location the entry takes; -1 none
    uint8_t computer_level = 0;   // 0 to 10
    uint8_t level_extra    = 0;   // read with the level as one 16-bit value (level in the low byte)
    int32_t colour         = -1;  // colour number 0 to 64; -1 none
    uint8_t custom_colour  = 0;   // non-zero when red, green and blue apply
    uint8_t red            = 0;
    uint8_t green          = 0;
    uint8_t blue           = 0;
    int32_t mod_race       = 0;    // 1-based index into the active mod's races; 0 a classic race
    uint8_t handicap       = 100;  // percent, 50 to 100 in steps of 10
};

// The mutator values in their order, with the defaults a game without mutators plays.
struct SetupMutators {
    int32_t minerals       = 100;
    int32_t gas            = 100;
    int32_t start_minerals = 50;
    int32_t start_gas      = 0;
    int32_t supply         = 200;
    int32_t workers        = 4;
    int32_t boost          = 0;
    int32_t fog            = 0;
    int32_t build          = 100;
    int32_t tech           = 0;
    int32_t rich           = 0;
    int32_t rich_chance    = 50;
    int32_t rich_radius    = 48;
    int32_t rich_rules     = 3;
    int32_t units          = 0;

    bool operator==(const SetupMutators&) const = default;
};

struct GameSetupExtras {
    uint8_t       teams_given   = 0;
    uint8_t       starts_given  = 0;
    uint8_t       levels_set    = 0;
    uint8_t       colours_set   = 0;
    uint8_t       handicaps_set = 0;
    SetupEntry    entries[kSetupEntries];
    int32_t       extended_players = -1;  // -1: the map's count
    uint8_t       default_race     = 0;
    uint8_t       slot_races[kSetupSlots];
    int32_t       rules        = -1;  // -1 not chosen, 0 classic, 1 the program's own
    uint8_t       mutators_set = 0;
    SetupMutators mutators;
    char          mode_name[kSetupModeNameSize]         = {};
    char          mode_settings[kSetupModeSettingsSize] = {};
    int32_t       mode_seed                             = 0;

    GameSetupExtras();
};

GameSetupExtras& game_setup_extras();
// reset_setup_record: the record back to its defaults. The whole reset, with the set-up's colour rows that
// go with it, is reset_game_setup_extras (port/data/port_players.h).
void reset_setup_record();
// set_setup_rules: the record's rules field; a choice other than -1, 0 or 1 reads -1 (not chosen).
void set_setup_rules(int choice);
// set_setup_colour: entry 0 to 65 takes colour 0 to 64 (anything else: none) and no custom colour.
void set_setup_colour(int entry, int colour);
// set_slot_colour_rgb: entry 0 to 65 takes the custom colour and no colour number.
void set_slot_colour_rgb(int entry, uint8_t red, uint8_t green, uint8_t blue);
// set_setup_extended_players: the extended players asked for, their default race, and no slot races.
void set_setup_extended_players(int count, uint8_t default_race);
// set_setup_slot_race: slot 0 to 64 takes the race.
void set_setup_slot_race(int slot, uint8_t race);
// set_setup_handicap: entry 0 to 65 takes the handicap snapped to 50..100 in steps of ten (halves up), and
// the handicaps-set flag.
void set_setup_handicap(int entry, int percent);
// snap_handicap: 100 or more reads 100, 50 or less 50, others the nearest ten, halves up.
uint8_t snap_handicap(int percent);
// set_setup_level: entry 0 to 65 takes the computer level (above 10: 0) and the levels-set flag.
void set_setup_level(int entry, int level);
// set_setup_mode: the mode's name, settings and seed; false, and nothing changed, when the name is longer
// than 63 bytes or the settings longer than 511.
bool set_setup_mode(const std::string& name, const std::string& settings, int32_t seed);

// What the record asks for of the coming game: a handicap below 100 on an entry while the handicaps-set
// flag is on; mutators other than the defaults while the mutators-set flag is on; a mode named.
bool setup_handicaps_chosen();
bool setup_mutators_chosen();
bool setup_mode_chosen();

// --- the rules ---------------------------------------------------------------------------------------------
// The bits of the rules flags word.
inline constexpr uint32_t kRulesPathBudgetBit = 0x001;  // the classic path-search budgets on large maps
inline constexpr uint32_t kRulesTeamPlanBit   = 0x002;
inline constexpr uint32_t kRulesLevelsBit     = 0x004;  // computer levels act
inline constexpr uint32_t kRulesBenchUnitsBit = 0x008;
inline constexpr uint32_t kRulesClassicMemBit = 0x010;  // the map's triggers address classic memory
inline constexpr uint32_t kRulesAlwaysBit     = 0x020;
inline constexpr uint32_t kRulesNewMemBit     = 0x040;  // cleared with the classic-memory bit's setting
inline constexpr uint32_t kRulesHandicapsBit  = 0x080;
inline constexpr uint32_t kRulesMutatorsBit   = 0x100;
inline constexpr uint32_t kRulesModeBit       = 0x200;

// The rules text: `--rules` when given, else the setting "rules" of section "vantrell" (32 bytes at most),
// else empty. rules_text_of takes the option's value in place of the launch record's.
std::string rules_text();
std::string rules_text_of(const std::string& option);
// rules_text_is_classic: "classic" or "1.17" without regard to ASCII case; anything else is the program's
// own.
bool rules_text_is_classic(const std::string& text);
// rules_are_classic: the rules text names the classic rules.
bool rules_are_classic();

// What the game start knows of the coming game, which the decision reads.
struct RulesQuestions {
    bool        playing_back       = false;  // a replay is played or a saved game restored
    bool        multiplayer        = false;
    bool        mod_loaded         = false;
    int         campaign_mission   = 0;  // 0 outside the campaign
    bool        team_plan          = false;
    bool        levels_chosen      = false;
    bool        bench_unit_options = false;
    bool        handicaps          = false;
    bool        mutators           = false;
    bool        mode               = false;
    std::string rules_text;  // the rules text of this run (rules_text)
};

// decide_rules: the own-rules flag, the flags word and the mod-content flag of the coming game. During
// playback they are the recorded rules, and nothing else is read.
void decide_rules(const RulesQuestions& q);
// program_rules_apply: the program's own rules are in force in the current game.
bool program_rules_apply();
// rules_flags: the current game's rules flags word.
uint32_t rules_flags();
// mod_content_applies: a mod's data or a game mode applies to the current game.
bool mod_content_applies();
// mark_classic_memory_map: the map's triggers address classic memory: bit 4 set, bit 6 cleared.
void mark_classic_memory_map();

// The rules a replay being played or a saved game being restored carries; all three 0 when it has none.
void     set_recorded_rules(bool own_rules, uint32_t flags, bool mod_content);
void     clear_recorded_rules();
bool     recorded_own_rules();
uint32_t recorded_rules_flags();
bool     recorded_mod_content();

// set_current_rules: the decision's three values set directly, for tests that play a part of a game under
// given rules (and put back what they found).
void set_current_rules(bool own_rules, uint32_t flags, bool mod_content);
