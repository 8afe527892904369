// The players' results at the end of a network game, the game clock in real seconds, and the statistics
// text by which a created network game advertises its settings to the game lists.
//
// The results come from the outcome bytes of the victory code (one per slot, set by victory, defeat, draw
// and departures) and from the drop vote of the network players: a copy that was cut off reports itself
// disconnected, a lone survivor of a two-player game without computers is the winner, and games that
// cannot be judged (one player, rules from the map, a replay) are draws for everyone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/record/player_outcomes.h"

inline constexpr int kResultPlayers = 8;
enum : uint32_t {
    kResultCodeNone    = 0,
    kResultCodeVictory = 1,
    kResultCodeDefeat  = 2,
    kResultCodeDraw    = 3,
    kResultCodeDropped = 4,
};

// --- outcome bytes ---
// The outcome bytes themselves, their store and whether a player still counts are the per-player tables'
// (units/record/player_outcomes.h); the results read them.
// The result code of an outcome byte: 0 playing, 1 dropped -> 4, 2 defeated or left -> 2, 3 victorious -> 1,
// 5 draw -> 3, any other value -> 0.
uint32_t result_of_outcome(uint8_t outcome);

/*
==========
compute_player_results

One result code per network id 0..7 and the local player's own in *local (null allowed). Stops the game
clock. May turn the lone present opponent of a two-player game into the winner (its outcome byte becomes 3).
==========
*/
void compute_player_results(uint32_t results[kResultPlayers], uint32_t* local);

// report_game_results: once per game and never while a replay plays, the codes go to the provider.
void report_game_results();
// clear_results_reported: the next report_game_results reports again (a lobby opens).
void clear_results_reported();
bool results_were_reported();

// --- the game clock, in real seconds ---
// The tick source (milliseconds); null puts back the system's tick count.
using GameClockTicks = uint64_t (*)();
void set_game_clock_ticks(GameClockTicks ticks);

void     start_game_clock();
void     set_carried_seconds(uint32_t seconds);
void     stop_game_clock();
bool     game_clock_running();
uint32_t get_game_elapsed_seconds();
// elapsed_seconds_now: the seconds up to now, ignoring a stop (what a saved game keeps).
uint32_t elapsed_seconds_now();
// subtract_paused_seconds: a pause that is not to count (only while the clock runs).
void subtract_paused_seconds(uint32_t seconds);
bool game_lasted_over_2_minutes();

// --- the statistics text ---
// The statistics record: bytes 28..108 of the game settings, read and written in place.
inline constexpr size_t kStatisticsRecordSize = 81;

/*
==========
format_game_statistics

Eleven comma-ended fields in lower-case hexadecimal (a field at its default is the comma alone), then the
creator's name and the map title, each ended by a CR (a CR inside becomes a LF), then a NUL. Never writes
more than size bytes; a text that does not fit is cut and still ended.
==========
*/
void format_game_statistics(const uint8_t* record, char* text, size_t size);

/*
==========
parse_game_statistics

1 and the record filled when the whole text is a valid statistics text (a NUL within 128 bytes, eleven
fields, a name of 1..24 characters and a title of 1..31 printable ones, each ended by a CR, the title's CR
last; sizes, players, speed, category and tileset in range), else 0. A field that does not fit its width
fails the text.
==========
*/
int parse_game_statistics(const char* text, uint8_t* record);
