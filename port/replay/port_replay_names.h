// Replays under names of the user's own, and kept replays. Every game overwrites the last replay
// ("maps\replays\LastReplay.rep" in the data folder): the user may copy it to a name of their own in the same
// folder, or delete a named one; and while the setting "keepReplays" of section "vantrell" is on (it is when
// absent) the end of each game keeps a dated copy of it in the replay folder's "AutoSave" folder, named by
// the local time and the map's file name.
//
// A name is the user's input: it never reaches outside the replay folder (see replay_name_refusal), and
// every copy is written under a temporary name and put in place only once whole, so a failed copy leaves the
// old file as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The longest replay name.
inline constexpr size_t kReplayNameMaxLength = 27;

// Why a name cannot be a replay's, or null when it can: empty, longer than 27 characters, holding "/", "\",
// "..", ":", a control character or a character of the names' refused set (network text 17).
const char* replay_name_refusal(const char* name);

// replay_name_allowed: a replay's name as the new front end's fields take it (without ".rep"), one the replay
// folder can take on any system so that a replay travels: not empty, no byte below 32 nor DEL, none of \ / :
// * ? " < > |, and not only dots and blanks (".", "..": the folder itself and its parent). The length is the
// field's.
bool replay_name_allowed(std::string_view name);
// The folder of the replays, "maps/replays/" in the data folder, made with every folder on the way; empty
// when it cannot be made.
std::string named_replays_folder();

// The names of the replays the folder holds: its regular files, not hidden, whose name ends in ".rep" in any
// case, each cut at its first '.', of at most 27 characters and not "LastReplay" itself; sorted.
std::vector<std::string> list_named_replays();

// Whether the replay of that name exists.
bool named_replay_exists(const char* name);

// copy_last_replay_to: the last replay copied to the name, replacing it: 1, or 0 when the name is refused or
// either file cannot be had. delete_named_replay: the named replay removed: 1, or 0 when the folder cannot be
// made or the name is refused.
int copy_last_replay_to(const char* name);
int delete_named_replay(const char* name);

/*
==========
keep_replay

Copies the last replay to "maps\replays\AutoSave\<yyyy-mm-dd hh.mm.ss> <game>.rep" in the data folder, where
<game> is the file name of the given map (none: the current map's) up to its first '.', or "game". An existing
copy is never replaced: a second game kept in the same second takes the first free name "... (2).rep" and
on. Nothing while a benchmark makes its game. A failure is only logged; the game's end goes on. The path
of the copy, or empty when none was made.
==========
*/
std::string keep_replay(const char* map_path);

// The name of the game in its kept copy, from a map's path (classic or native separators): the file name up
// to its first '.', at most 63 characters, each character a file name cannot hold replaced by '_'; "game"
// for no path, an empty file name or one that begins with '.'.
std::string kept_replay_game_name(const char* map_path);

// The kept copy's file name for a local time: "yyyy-mm-dd hh.mm.ss <game>.rep".
std::string kept_replay_file_name(const std::tm& local, const std::string& game);

// The clock of the kept copies' names; null puts back the system's.
using KeptReplayClock = std::time_t (*)();
void set_kept_replay_clock(KeptReplayClock clock);
