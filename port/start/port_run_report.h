// What a headless run tells whoever started it: one progress line every few seconds of wall time (the game
// time, the frames per second since the last line, the units of each player) and, at the end, how the game
// ended, each player's outcome and the score screen's table. A game shown in a window ends in its
// end-of-mission dialog; a headless one has nobody to read it, so these lines stand in for it on standard
// output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A run's state hashes (`--state-hashes`) are kept by port_replay_verdict; write_state_hashes is their file
// form, one per line in hexadecimal, so that two runs or two builds can be compared with cmp.

// run_report_frame: once per logic frame of a headless run.
void run_report_frame();
// run_report_end: the end's lines; cap_reached when the run stopped at its frame cap before the game ended.
void run_report_end(bool cap_reached);
// run_progress_text: the progress line: the game time given, the frame, the frames per second, and per
// player counted from 1 its minerals, gas, supply used/max, workers, units and buildings, or "watching".
std::string run_progress_text(const char* time, double frames_per_second);
// The end's lines as text (what run_report_end prints), for a caller that reports elsewhere.
std::string run_outcome_text(bool cap_reached);
// run_score_table_text: the score screen's table in text, a header line and a row per player that plays
// (watchers have none): minerals and gas gathered, spent, units made, killed and lost, buildings made, razed
// and lost, and the score; the figures the score screen's tabs show, from the same routine.
std::string run_score_table_text();
// write_state_hashes: the hashes in that form, through a temporary file; false with the reason.
bool write_state_hashes(const std::string& path, const std::vector<uint64_t>& hashes, std::string* error);
// outcome_word: "victory", "defeat", "draw", "left", "held" or "playing" for a slot's outcome.
const char* outcome_word(uint8_t outcome);
// victorious_slot: the first player of slots 0..7 whose outcome is victory (a watcher's is not counted);
// -1 when none.
int victorious_slot();
// units_of: the live units a player commands.
int units_of(int player);
// units_by_owner: counts[p] the live units player p commands, for every p the span holds, in one walk of
// the units: a count of many players costs what units_of costs for one.
void units_by_owner(std::span<int> counts);
