// Computer difficulty levels.
//
// The classic computer player has one strength. Here every computer slot plays at one of 11 levels. A
// level never changes the computer's scripts: it scales a handful of numbers the AI already uses (how often
// its units think, how long its scripts wait, how many units an attack takes, how many workers a town
// wants, how early it may attack), and the three cheater levels add map vision or income. Level 0, "Classic
// AI", leaves every number exactly as the classic engine has it, so classic replays play back unchanged.
//
// Each slot 0..64 has a level word: the level in the low byte, the script choice in the high byte (one
// choice exists, 0, "Its own script"). Any level above 10 reads as 0 wherever a level is used, so a
// damaged replay or set-up row can never index past the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "port/base/port_rules.h"

struct CUnit;

inline constexpr int kAiLevelCount = 11;
inline constexpr int kAiLevelSlots = 65;
// The set-up rows: row 0 the local player, row r + 1 the r-th colour row of the set-up.
inline constexpr int kAiSeatRows = kSetupEntries;

struct AiLevel {
    const char* name;
    char        letter;        // in level codes
    uint16_t    react_pct;     // the think interval of the computer's units
    uint16_t    wait_pct;      // script waits
    uint16_t    count_pct;     // attack unit counts
    uint16_t    workers_pct;   // a town's worker target
    uint16_t    attack_delay;  // earliest attack clock, in units of 89 clock counts; 0 = none
    uint8_t     vision;        // 1 = sees the whole map
    uint8_t     resources;     // 0 none, 1 ramped income bonus, 2 stronger ramped bonus
};

extern const AiLevel kAiLevels[kAiLevelCount];

// The letters of the levels in order; a letter's index is its level.
inline constexpr char kAiLevelLetters[] = "c1234567vri";

// The clock counts one attack-delay unit stands for.
inline constexpr uint32_t kAttackDelayUnit = 89;

// --- names and codes ---
const char* ai_level_name(int level);    // above 10: "Classic AI"
char        ai_level_letter(int level);  // above 10: 'c'
// ai_level_from_letter: the level of a letter (A..Z folded to lower case), -1 when none or NUL.
int ai_level_from_letter(char ch);
// ai_levels_text: the names of the levels a code's letters name, each once in order of first appearance,
// joined by " / "; empty when the code names no level other than 0.
std::string ai_levels_text(const char* code);

// --- the set-up rows ---
// The rows' levels are the set-up record's (port/base/port_rules.h): entry r's computer level with its second
// byte (the script byte, the high byte of the row's level word), and the record's levels-set flag.

// set_seat_ai_level: rows 0..65; the row's level (above 10: 0) with script 0, and the chosen flag.
void set_seat_ai_level(int row, int level);
// set_ai_levels_from_code: the command line's level code: "," and " " are skipped; each other character,
// up to 66, sets the next row to the level of its letter (not a level letter: 0) with script 0; the chosen
// flag is set.
void set_ai_levels_from_code(const char* code);
// reset_ai_seat_rows: every row level 0, script 0; the levels-set flag clear.
void reset_ai_seat_rows();

// The set-up rows in use (1..66) and the seating switch that number_seating_rows turns on and the game
// start's apply_ai_levels turns off again.
extern int  ai_seating_row_count;
extern bool ai_seating_on;
// number_seating_rows: seating on; the local row plus each consecutive set-up row 0, 1, ... that has a slot
// (at most 65 more); logged.
void number_seating_rows();
// computer_levels_chosen: seating is on, the chosen flag is set and some row in use has a level or script
// byte.
bool computer_levels_chosen();

// --- the level words ---
extern uint16_t ai_level_words[kAiLevelSlots];
// The words taken from a replay or a saved game.
extern uint16_t ai_kept_level_words[kAiLevelSlots];

// get_player_ai_level: the level word of slot 0..64, 0 for other slots.
uint16_t get_player_ai_level(int slot);
// ai_level_of: the level a slot plays at (0 for slots above 64 and for levels above 10).
int ai_level_of(int slot);

// write_replay_ai_levels: the 65 words, 130 bytes little-endian, into `out`.
void write_replay_ai_levels(uint8_t out[2 * kAiLevelSlots]);
// read_replay_ai_levels: no data: the kept words become 0; else kept word i becomes data[2i] as its level
// (above 10: 0) with script 0 while i < count, else 0. The count never reaches past the `size` bytes of the
// data (a word is two bytes), so a damaged count cannot read beyond them.
void read_replay_ai_levels(const uint8_t* data, int count, size_t size = 2 * kAiLevelSlots);

// --- the game start and the AI frame ---
// The levels bit of the rules flags word (kRulesLevelsBit): without it every slot plays Classic.
// ai_level_for_mode: 0 for the game mode's own player, else the level.
int ai_level_for_mode(int slot, int level);
// apply_ai_levels: the game start's choice of every slot's level word: all 0 without the levels rule; the
// kept words for a replay or a restored game; else the seated rows (the local player's row 0, a computer
// slot's colour row r + 1). Logs the choice, turns seating off and marks the first AI frame. True when a
// slot plays at a vision level.
bool apply_ai_levels();
// ai_frame_with_levels: the logic frame's computer players: the vision rule on the first frame after
// apply_ai_levels, then ai_frame.
void ai_frame_with_levels();
// set_ai_frame_clock: a microsecond clock that times each frame's computer-player step, for a benchmark
// that wants the AI's share of a frame; null (the default) times nothing. The clock never reaches the game:
// it is read around the step, not inside it. ai_frame_microseconds: the last timed step's time, 0 untimed.
void     set_ai_frame_clock(uint64_t (*now_us)());
uint64_t ai_frame_microseconds();
// apply_vision_cheat: every slot at a vision level sees and has explored every tile of the map; nothing
// without such a slot or without a map.
void apply_vision_cheat();
// ai_any_vision_level: some slot's word names a vision level.
bool ai_any_vision_level();
// reset_ai_levels: every level word and kept word 0, the rows cleared, seating off, no frame pending.
void reset_ai_levels();

// --- the scalers ---
// scale_ai_reaction: a computer unit's think interval for its owner's level, 1..255.
uint32_t scale_ai_reaction(const CUnit* unit, uint32_t frames);
// scale_ai_wait: a script wait.
uint32_t scale_ai_wait(int player, uint32_t frames);
// scale_ai_count: the count of units of a type added to the attack: 0 stays 0, else 1..255.
uint32_t scale_ai_count(int player, uint32_t count);
// scale_town_workers: a town's worker target.
uint32_t scale_town_workers(int player, uint32_t count);
// ai_attack_allowed: the game clock has reached the level's attack delay.
bool ai_attack_allowed(int player);
// set_level_incomes: every slot's income ramp for its workers' loads (units/economy/CUnitHarvest.h) from its
// level word; the game start's apply_ai_levels and reset_ai_levels set them as they set the words.
void set_level_incomes();
// ai_excluded_unit: the unit belongs to the game mode's own player or a mod script controls it; the
// computer AI's unit routines leave such units alone.
bool ai_excluded_unit(const CUnit* unit);
