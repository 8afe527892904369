// Games started without the set-up screens: from the command line, by a tool or a test. Each start fills
// the set-up state that the screens would have filled (the races of the local player and of the computers,
// the template, the map) and creates the game through create_local_game_from_map, or opens a replay or a
// saved game; on success the engine's state loop starts it (state 1). Every start rolls back the same way
// when it fails, so a refused command line leaves the program as it was.
#pragma once

#include <cstdint>
#include <string>

struct LaunchOptions;

// --- the direct-start flags ---
// Whether the running game was started this way (the tips and the front end ask).
bool game_started_directly();
// mark_direct_start: the game being set up is started directly (the direct starts below say so themselves;
// a caller that sets a game up the same way without them, as the in-process demo game does, says it here).
void mark_direct_start();
// keep_direct_start: the game the running one hands on to (a save loaded from inside it) is started
// directly when the running one was; nothing when it was not.
void keep_direct_start();
// take_direct_start_flags: moves the pending flags of the canvas and front-end starts into the running
// game's flag and clears them; that flag.
bool take_direct_start_flags();
// set_state_start: the engine's top-level state becomes 1 (start the game set up).
void set_state_start();

// --- races ---
// race_from_word: "skor" 0, "velkar" 1, "aurelic" 2, "random" 6, compared without case; false for any
// other word, which the direct start's race options then look up among the loaded mod's races (their base
// is the slot's classic race).
bool race_from_word(const std::string& word, uint8_t* race);
// race_from_letter: a letter of a races string by the same table ('s', 'v', 'a', 'r'); the default race
// for any other letter.
uint8_t race_from_letter(char letter, uint8_t default_race);
// classic_race_of: an id below 256 is a classic race; a mod race's id (255 and its 1-based index) gives the
// race's base, random (6) for an id past the races.
uint8_t classic_race_of(uint32_t id);

// --- the extra computers (slots beyond the classic eight) of the coming game ---
int     extra_computer_count();
uint8_t extra_computer_race(int index);
// choose_extra_computers: the races of the coming game's extra computers as a set-up screen chose them, in
// the order the start seats them, the highest extended slot first (random: the map's race for the slot);
// whatever an earlier start chose goes.
void choose_extra_computers(const uint8_t* races, int count);
// forget_extra_computers_after_game: called after every game with the next top-level state: the extra
// computers were that game's set-up's, and a later game of another screen (the classic create-game screen
// on an extended map) would seat them; a game that follows directly (state 5) keeps them.
void forget_extra_computers_after_game(int next_state);
// The direct start's computers, seated when the game starts: classic opponents in the open slots, the extra
// ones (extended players) named so. Called by start_game for a set-up that chose the races itself.
void seat_chosen_computers();

// --- the starts ---
// start_melee_from_options: a melee or free-for-all game of the options' map, races and computers; false
// (rolled back, with the reason logged) when an option is refused or the game cannot be created.
bool start_melee_from_options(const LaunchOptions& options);
// start_ums_game: a game by the map's own settings; false when refused.
bool start_ums_game(const char* map_path);
// start_replay_file: the replay at the path set up to play back; false when it cannot be read.
bool start_replay_file(const char* path);
// start_saved_game_file: the saved game at the full path opened as the save the next game start restores;
// the engine then moves from the menus (state 4) to 1, or a running single-player game ends its loop with
// 1 next (a multiplayer game only opens it). False when the file does not open as a save (the reason in
// saved_game_error): no replay stays chosen, and the expansion flag, the top-level state and the set-up
// extras are put back as they were before.
bool start_saved_game_file(const char* path);
// start_game_from_options: what the command line asks, in order of precedence: --replay, --load,
// --canvas, --ums with --map, --map; true with state 1 when a game was set up, false (rolled back) when
// the options ask for none or it was refused. The once-only and network rules are the caller's.
bool start_game_from_options(const LaunchOptions& options);
// start_game_from_command_line: that start from the program's own launch options, once per program and
// never in a network game; 1 started, 0 not.
int start_game_from_command_line();
// start_direct_game_once: the menu loop's one-time direct start (start_game_from_command_line); true when
// a game was set up.
bool start_direct_game_once();
/*
 direct_start_once: the start of the menu states. The first time it starts the command line's game once
 (false, state 1, when it set one up). Otherwise, when MENUS_SHOWN (a window someone can see and answer),
 true: the caller runs the menus, now and after every game they start. In a hidden window, or when the
 command line's game was refused, the program ends with code 1 and says why; after the command line's game
 it ends with code 0, as whoever asked for that one game wants no menus after it.
*/
bool direct_start_once(bool menus_shown);
// refuse_unplayable_direct_game: the command line's game was created but its set-up refused it (a map the
// loader refuses, a damaged save): one line naming the file and the reason, and the program then ends with
// code 1 instead of 0.
void refuse_unplayable_direct_game();
// The refusal of the last failed direct start, for whoever reports it; empty after a success.
const std::string& direct_start_refusal();
