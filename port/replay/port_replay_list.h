// The replay files a player has kept, as the replays screen lists them: the walk of the data folder's
// "maps/replays/" with its subfolders, each file's header read into an entry, the entry's texts (matchup,
// age, length), the list's order, and the verdict whether this build can play a file and why not.
//
// The walk reads each folder's names sorted by bytes, so that files of equal write times list the same on
// every machine; it does not follow a link into a folder (a loop of links, or a link out of the data
// folder, adds nothing), while a link to a file is read as the file. A header is untrusted: its fields are
// kept as it states them, and nothing is sized by them.
//
// Main thread only, like the screen that scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/replay/port_replay.h"

// One recorded player: kind 1 a computer, 2 a human; race 0..2, -1 for a recorded race above 2 (random);
// colour the slot id below 8, else -1.
struct PortReplayEntryPlayer {
    std::string name;  // UTF-8
    int32_t     race   = 0;
    uint32_t    kind   = 0;
    uint32_t    team   = 0;
    int32_t     colour = -1;
};

// One listed replay file. Every field after `readable` is filled only when the file reads as a replay.
struct PortReplayEntry {
    std::string                        path;            // full path
    std::string                        relative_name;   // below "maps/replays/", with its subfolders
    std::string                        name;            // the file name before its last "."
    uint64_t                           write_time = 0;  // 100-ns units since 1601, UTC
    bool                               readable   = false;
    PortReplayInfo                     info;
    std::vector<PortReplayEntryPlayer> players;
    std::string                        map_title;  // UTF-8
    std::string                        game_kind;
    std::string                        matchup;
    bool                               expansion  = false;
    uint32_t                           frames     = 0;
    uint32_t                           speed      = 6;
    int32_t                            map_width  = 0;
    int32_t                            map_height = 0;
    uint32_t                           tileset    = 0;
    uint32_t                           game_type  = 0;
    uint32_t                           mission    = 0;
};

// The walk reads no folder deeper than this below "maps/replays/", and enters none once the list holds
// more entries than the limit (a folder being read is read to its end).
inline constexpr int32_t kReplayScanDepthLimit = 4;
inline constexpr size_t  kReplayScanEntryLimit = 2000;

// replays_scan_folder: an entry appended for every ".rep" file (ASCII case folded) in the folder (with its
// trailing separator) and its subfolders, walked where they are met; relative names start with the prefix.
void replays_scan_folder(const std::string& folder, const std::string& prefix, int32_t depth,
                         std::vector<PortReplayEntry>& entries);
// replay_entry_read: the file at the entry's path read once and the entry filled; an unreadable file stays
// an entry with empty texts and zeros (speed 6).
void replay_entry_read(PortReplayEntry& entry);
// replay_entry_before: "LastReplay.rep" directly in the folder first, then the later write time first;
// sorted stably, equal times keep the walk's order.
bool replay_entry_before(const PortReplayEntry& a, const PortReplayEntry& b);
// replay_matchup_text: "VvA" for two players alone, the team sizes ("2v2", "3v1") when teams are shared,
// "{0} players, free for all" when every player is alone, empty without players. Teams count only in the
// team game types (10 to 15).
std::string replay_matchup_text(const std::vector<PortReplayEntryPlayer>& players, uint32_t game_type);

// File times: 100-ns units since 1601, UTC.
uint64_t file_time_from_unix_ns(int64_t ns);
uint64_t file_time_now();
// relative_time_text: the age of a file time ("just now", "3 minutes ago", "yesterday", "12 days ago", then
// the local day and month), against `now`.
std::string relative_time_text(uint64_t file_time, uint64_t now);
std::string relative_time_text(uint64_t file_time);
// replay_length_text: frames at a game speed (0..6, above 6 as 6) as "m:ss", or "h:mm:ss" from an hour.
std::string replay_length_text(uint32_t frames, uint32_t speed);

// The verdict: kind 0 plays in this build, 1 cannot play in it, 2 unreadable; the second text is set only
// for a replay of another simulation revision. It reads no file.
inline constexpr uint32_t kReplayPlays      = 0;
inline constexpr uint32_t kReplayCannotPlay = 1;
inline constexpr uint32_t kReplayUnreadable = 2;
struct PortReplayVerdict {
    uint32_t    kind = kReplayUnreadable;
    std::string title;
    std::string text;
    std::string second_text;
};
PortReplayVerdict replay_verdict(const PortReplayEntry& entry, bool expansion_installed);
// replay_plays: readable, no refusal, and not an expansion game unless the expansion is installed: the
// verdict's kind 0.
bool replay_plays(const PortReplayEntry& entry, bool expansion_installed);
