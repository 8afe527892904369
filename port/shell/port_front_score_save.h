// Save Replay on the score screen: every game ends with its replay in "maps/replays/LastReplay.rep" of the
// data folder, and the next game overwrites it; the player keeps it by copying it to a name of their own
// beside it. With keepReplays on, the end of the game already kept a copy, and the button only says "Replay
// Saved".
//
// The dialog's state lives from one opening of the score screen to the next; main thread only, inside the
// front end's frame loop.
#pragma once

#include <cstdint>
#include <string>

#include "port/replay/port_game_record.h"

// The longest name the dialog's field takes, in bytes.
inline constexpr size_t kScoreReplayNameBytes = 60;

// score_keep_replays: true when the setting "keepReplays" of section "vantrell" is missing or not 0.
bool score_keep_replays();
// score_save_enabled: the button acts: the record's replay can be saved, none was saved from this screen,
// the screen is not a preview and the replays are not kept by themselves.
bool score_save_enabled(const PortGameRecord& record, bool preview);
// score_save_label: "Replay Saved" once saved, or when the game's replay was kept by itself; else "Save
// Replay" (both translated).
const char* score_save_label(const PortGameRecord& record, bool preview);
// score_default_replay_name: the map name's ASCII letters and digits (or "Replay" when none), a blank and
// the game's length as the screen writes it with "." for ":".
std::string score_default_replay_name(const std::string& map_name, int32_t seconds);
// score_save_action: the button's action (a click or S): the dialog opens on the default name, when the
// button is enabled.
void score_save_action(const PortGameRecord& record, bool preview);
// score_save_dialog: the open dialog laid out (each frame while it is open); Enter saves after the field took
// the frame's typing, Save saves, Cancel and the scrim close.
void score_save_dialog();
// score_save_replay: the name checked and the last replay copied to it, the first Save onto an existing
// replay only warning; a saved replay is logged on the front log and closes the dialog.
void score_save_replay();
// score_save_keys: the keys while the dialog is open (Escape closes it; Enter is the dialog's own); true
// when the dialog took the frame's keys.
bool score_save_keys();
// score_save_reset: closed, nothing saved (each opening of the score screen, and tests).
void score_save_reset();

// What the screen and the tests read: the dialog open, a replay saved, the name and the message.
bool               score_save_open();
bool               score_save_saved();
std::string&       score_save_name();
const std::string& score_save_message();
