// The replay file: every game that runs leaves one, "maps\replays\LastReplay.rep" in the data folder. It
// holds the game's set-up (the 633-byte ReplayHeader), the recorded command stream and the map's scenario,
// so that starting the same game again from the same seed and feeding it the same commands reproduces it
// frame for frame.
//
// Every field is one compressed block (engine/base/compress.h), in this order:
//     magic "reRS" (4 bytes) | header (633) | command log length (4) | command log (absent when 0)
//     | map data length (4) | map data
// The program's own form (magic "vqRS") is the classic form followed by the extension block of
// port_replay_extension.h: games of the program's own rules and extended games (a map over 256 tiles a
// side, slots beyond 8) keep it, and their replays are checked by state hash as they play.
//
// A replay is untrusted input: every block is checked (its size against the bytes the file still holds,
// its checksum), a broken one is refused with a short lower-case phrase logged as "refused: ..." in
// "vantrell_replay.log", and nothing of the running program changes before the whole file has been read.
// Replays are written to a temporary name and renamed over the old file only once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/net/replay_header.h"

struct PortLogChannel;

inline constexpr uint32_t kReplayMagicClassic = 0x53526572;  // "reRS" read as a little-endian word
inline constexpr uint32_t kReplayMagicOwn     = 0x53527176;  // "vqRS"
// read_replay_info reads map data up to this size; a larger block is skipped.
inline constexpr uint32_t kReplayInfoMapLimit = 0x3FFFFFF;
// The replay name buffer: a name of at most 27 characters.
inline constexpr size_t kReplayNameRoom = 28;

// Header byte 70, GameSettings byte 50, is written as 1: a header holding 0 there is no replay's.
inline constexpr size_t kReplayMarkOffset = 70;

// What a replay says without being played.
struct PortReplayInfo {
    ReplayHeader header{};
    bool         own = false;  // the magic is the own form's
    std::string  text;         // a refusal, when the file cannot be played
    // The own form's extension block: the records of slots 12 and up, the mod race of each slot, the rules
    // record's fields and the count of state checkpoints.
    std::vector<uint8_t> slots;
    std::vector<uint8_t> races;
    bool                 has_rules_record = false;
    std::string          rules_name;
    std::string          build_name;
    std::string          mod_id;
    std::string          mod_dependencies;
    uint32_t             revision    = 0;
    uint32_t             rules_flags = 0;
    uint32_t             sync_count  = 0;
};

/*
==========
save_replay

Writes the recorded game as "maps\replays\<name>.rep" in the data folder. 1 on success, 0 on failure (the
old file stays as it was), -1 when the existing file cannot be replaced: the user has then been told.
==========
*/
int save_replay(const char* name, bool overwrite);

/*
==========
prepare_replay_header_for_watch

A header copy made into one whose game plays again by itself: when the copy is longer than 592 bytes (it
holds slot 11) and the local slot is at most 11, the frame count becomes `frames` and the local player's
slot a computer (network id -1, type 1). Such a replay carries no commands.
==========
*/
void prepare_replay_header_for_watch(uint8_t* header, size_t length, uint32_t frames);

/*
==========
make_replay_feed_parts

The parts of the running game's replay, for a match watched while it runs: the header as save_replay
prepares it, the magic of the game's form and its map's scenario (freed with free_replay_feed_block). A
game of the own form writes its extension block, as it stands now, to extension_path. 1, or 0 when the map's
scenario or the extension file cannot be had (nothing is then left to free).
==========
*/
int  make_replay_feed_parts(ReplayHeader* header, uint8_t** map, uint32_t* map_length, uint32_t* magic,
                            const char* extension_path);
void free_replay_feed_block(uint8_t* block);

/*
==========
load_replay

Reads a replay into the engine for playback: the header, the command stream, the map's scenario. 1, or 0
when it is refused (logged; the engine's header and stream are left as they were). needs_expansion, when
given, receives 1 whenever the header's expansion flag is set.
==========
*/
int load_replay(const char* path, int* needs_expansion);

// The last refusal of load_replay, empty after a load that succeeded.
const std::string& last_replay_refusal();

/*
==========
read_replay_info

Reads what a replay list shows without touching the engine; map, when given, receives the map data. True
when the file's blocks could be read; a refusal is reported in the info's text, not in the result.
==========
*/
bool read_replay_info(const char* path, PortReplayInfo& info, std::vector<uint8_t>* map);

/*
==========
write_replay_from_parts

Writes a replay from parts held by the caller; the extension bytes follow plain when their length is not
0. 1, or 0 on any failure, which leaves no file of that name changed.
==========
*/
int write_replay_from_parts(const char* path, uint32_t magic, const ReplayHeader& header, const uint8_t* log,
                            uint32_t log_length, const uint8_t* map, uint32_t map_length,
                            const uint8_t* extension, uint32_t extension_length);

/*
==========
copy_replay_with_frame_count

Copies a replay, replacing only the frame count of its header: every byte after the header block stays as
it was. False on any failure, which leaves the destination as it was.
==========
*/
bool copy_replay_with_frame_count(const char* source, const char* destination, uint32_t frames);

// --- the engine-wide header of the running game ------------------------------------------------------------
// (the record itself, its log, and what the game and the network layer read and write of it, are
// engine/net/replay_header.h's)
uint8_t  replay_game_speed();
uint16_t replay_campaign_mission();
uint8_t  replay_settings_byte37();
// fill_replay_header: the game's settings, its 12 slot records and the colour order, after its set-up.
void fill_replay_header(const GameSettings* settings, const PlayerSlot* slots, const uint32_t* colours);
const ReplayHeader& current_replay_header();

// free_replay_map_data: drops the scenario read with the last replay; 1 when there was one.
int free_replay_map_data();

// replay_folder_base: the data folder without its trailing separator.
void replay_folder_base(char* buffer, size_t size);

// The own form: a game of the program's own rules or an extended game needs it. decide_own_replay runs at
// every game's end and is_own_replay gives its answer; own_rules_or_extended asks about the running game.
void decide_own_replay();
bool is_own_replay();
bool own_rules_or_extended();

// last_replay_written: whether the last game's end wrote its replay (a recording run copies it only then).
bool last_replay_written();
// save_game_replay: the end of a game that ran: its replay saved as "LastReplay", with overwrite.
void save_game_replay();
