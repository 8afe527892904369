// Which mode a game plays: the three selections (the options', a pending one, and a replay's or saved
// game's record), the game's mode fixed at each game start, and its 640-byte record in replays and saves.
//
// start_mode_for_game sets the game's mode record of port_mode_run.h; the game's mode answers that header's
// map analysis once the program has started. Everything here runs
// on the main thread; the log lines go to the mods log ("vantrell_mods.log").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "port/base/port_rules.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modes.h"

// The size of a replay's or saved game's mode record, and its fields' places.
inline constexpr size_t kModeRecordBytes       = 640;
inline constexpr size_t kModeRecordVersionAt   = 64;
inline constexpr size_t kModeRecordDigestAt    = 96;
inline constexpr size_t kModeRecordSeedAt      = 116;
inline constexpr size_t kModeRecordSettingsAt  = 124;
inline constexpr size_t kModeRecordSettingsMax = 515;
// The longest settings text the set-up's choice keeps.
inline constexpr size_t kModeChoiceSettingsMax = 511;

// parse_mode_settings_option: the `--mode-settings` text as settings JSON: a text starting with "{" as it
// stands, "@FILE" the file's content (a regular file up to 64 MiB; "{}" and a log line otherwise), a preset's
// id its values, else "id=value,..." pairs written by each setting's kind.
std::string parse_mode_settings_option(const PortModeManifest& mode, const std::string& text);
// mode_seed_option: a signed 32-bit decimal number, saturating at the range's ends; no digits give 0.
uint32_t mode_seed_option(const std::string& text);

// select_mode_from_options: once per run, the options' selection from the set-up's choice and `--mode`,
// `--mode-settings`, `--mode-seed`. mode_options: that selection.
void                     select_mode_from_options();
const PortModeSelection& mode_options();
// set_mode_choice: the set-up screen's choice becomes the options' selection. False, keeping the last one,
// when its id passes 63 bytes or its settings 511 (a cut text would be another mode or no JSON at all).
bool set_mode_choice(const PortModeSelection& selection);
// mode_setup_choice: the mode the game set-up's record holds (set_mode_choice writes it there).
PortModeSelection mode_setup_choice();
// set_pending_mode: a selection used once, by the next game start.
void set_pending_mode(const PortModeSelection& selection);

// mode_chosen: whether the coming game plays a mode (`from_file`: a replay plays back or a saved game is
// restored, and its record decides).
bool mode_chosen(bool from_file);
/*
==========
start_mode_for_game

Fixes the game's mode for the coming game: from the record when `from_file`, when `rules_word` has bit 9;
else from the pending selection (used once) or the options'. A selection whose mode is not installed gives a
game without a mode and a log line; a seed of 0 takes `game_seed`, 1 when that is 0 too. False, with the
reason in `error`, when the fixed settings are longer than a record holds (515 bytes): such a game could not
be played back.
==========
*/
bool start_mode_for_game(bool from_file, uint32_t rules_word, uint32_t game_seed, std::string* error);
// The game's mode as fixed by start_mode_for_game.
const PortModeSelection& fixed_game_mode();
std::string              mode_scripts_folder();

// write_mode_record: the record of the game's mode into `out` (640 bytes).
void write_mode_record(uint8_t out[kModeRecordBytes]);
bool is_mode_record_size(size_t size);
// read_mode_record: null bytes clear the recorded selection (true); a size other than 640 is refused.
bool read_mode_record(const uint8_t* bytes, size_t size);
// recorded_mode_names_a_mode / recorded_mode: what the last record read holds.
bool                     recorded_mode_names_a_mode();
const PortModeSelection& recorded_mode();
// check_recorded_mode: null when the recorded mode can be played, else why not (valid until the next call).
const char* check_recorded_mode();
// check_recorded_mode_data: after the mode's run set-up, null unless the record keeps a non-zero fingerprint
// that differs from the one this game's run loaded.
const char* check_recorded_mode_data();
// set_replay_mode: a replay's or saved game's mode record (null: none) for the coming game; a record of
// another size keeps none. check_replay_mode: check_recorded_mode of it.
void        set_replay_mode(const uint8_t* data, size_t size);
const char* check_replay_mode();
// mode_own_player: the player the game's mode plays itself, -1 for none; worked out on its first use in a
// game (from the mode's run) and kept until the next game start.
int mode_own_player();

// mode_choice_calls: the calls of port_mode_run.h as the game's mode answers them (set at the program's
// start).
const GameModeCalls* mode_choice_calls();
// reset_mode_choice: forgets every selection and the game's mode, as a new run starts (tests).
void reset_mode_choice();
