// The recorded command stream: every command the executor runs, with the network id of its sender, in one
// growing byte stream grouped by game frame. It is the body of a replay and the input of replay playback,
// which feeds the recorded commands back through the same executor at the frames they ran: the simulation
// being deterministic, that reproduces the game.
//
// The stream is a sequence of frame blocks, little-endian:
//     4 bytes  the frame number (the game frame counter when the commands ran)
//     1 byte   the payload length, 0..254
//     payload  commands, each one byte of network id followed by the command's bytes
// One frame may spread over consecutive blocks with the same frame number; frame numbers never decrease.
//
// A stream read back comes from a file and is untrusted: every block is checked against its own payload
// (a command must end inside its block), every command is measured before it is copied, and a stream that
// breaks any rule ends playback at that point: what stood before it has run, the replay runs on without
// commands until its frame count ends it, and the damage is logged once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// A block holds at most this many payload bytes; a frame with more spreads over several blocks.
inline constexpr int kRecordBlockPayloadMax = 254;
// The recorder's first room; it grows in steps of kRecorderGrowth and keeps kRecorderSlack bytes free, so
// that one command (at most 255 bytes with its sender) never needs a second growth.
inline constexpr int kRecorderStartCapacity = 50000;
inline constexpr int kRecorderGrowth        = 10000;
inline constexpr int kRecorderSlack         = 512;
// The recorded stream never grows beyond this many bytes.
inline constexpr int kRecorderMaxBytes = 0x10000000;
// A group of one frame holds at most this many commands.
inline constexpr int kMaxGroupCommands = 512;

/*
==========
start_command_recording

Drops any earlier stream and starts a new, empty one with recording on: called when a game is set up and by
the replay reader before it reads a stream in.
==========
*/
void start_command_recording();

// start_command_playback: recording off, reading on from the stream's start; stop_command_playback: reading
// off. Playback's read-ahead group is dropped by both.
void start_command_playback();
void stop_command_playback();
bool command_recording_on();
bool command_playback_on();

/*
==========
reset_replay_playback

Forgets the group the playback read ahead: its frame becomes -1 and it holds no command. The next frame
played reads on from where the stream stands, so the forgotten group's commands never run. The game start
calls it before a replay plays; a copy that takes a replay's seat over calls it so that no recorded command
still waiting runs in the live game.
==========
*/
void reset_replay_playback();

/*
==========
record_command

Called by the executor after every command it ran: appends it for the acting network id.
==========
*/
void record_command(const uint8_t* command, int length);

/*
==========
record_game_end

Called when a game being recorded ends at `last_frame`: closes the stream with the local player's
departure at that frame, unless a group already stands there. The classic reader never plays a stream's
last group (the classic game always ends its stream with the player leaving), and a replay stops before its
last frame's group anyway, so the departure is never played, while the last commands the player gave are.
==========
*/
void record_game_end(uint32_t last_frame);

/*
==========
recorder_append

Appends one command of `player` in the current frame's block. Nothing while recording is off and for the
commands that are never recorded; a command too long for a block, or one for which no room can be made,
is dropped and logged: a command and its sender must fit one block's payload.
==========
*/
void recorder_append(int player, const uint8_t* command, int length);

/*
==========
write_recorded_commands / read_recorded_commands

The stream's stored form: a compressed block of 4 bytes with the stream's length, then, when that is not
0, one compressed block of the stream. Writing closes the open block first. Both return 1, or 0 on a
failing write or read; a failed read leaves an empty stream.
==========
*/
int write_recorded_commands(FILE* file);
int read_recorded_commands(FILE* file);

/*
==========
check_recorded_stream / read_saved_recorded_commands / adopt_recorded_commands

A saved game's recorded commands are checked whole before the restored game takes them: every block inside
the stream, every command measured inside its block, frame numbers that never go back and none after the
saved game's frame. check_recorded_stream gives null for a sound stream, else what is wrong.
read_saved_recorded_commands reads the stored form into `out` and checks it: 1, or 0 with the reason in
`why` (`out` untouched). adopt_recorded_commands puts the checked stream in front of a new recording that
holds nothing yet, recording going on behind it: 1, or 0 when there is no such recording.
==========
*/
const char* check_recorded_stream(const uint8_t* stream, size_t used, int32_t last_frame);
int read_saved_recorded_commands(FILE* file, int32_t last_frame, std::vector<uint8_t>* out, const char** why);
int adopt_recorded_commands(const std::vector<uint8_t>& stream);

/*
==========
append_recorded_bytes

Appends bytes already in stream form (a watcher's feed of a game), keeping the open block. 1, or 0 without
a stream, for a negative count or when no room can be made.
==========
*/
int append_recorded_bytes(const uint8_t* bytes, int count);

/*
==========
set_room_match_watched / is_watching_room_match

The seat's watch of a live room match says when its playback has taken the match's feed and goes on taking
it; is_watching_room_match is true while that holds and the playback reads: such a stream grows as the match
goes on, so its last group is played and the replay cannot be sought.
==========
*/
void set_room_match_watched(bool watched);
bool is_watching_room_match();

/*
==========
get_recorded_stream

The stream's bytes and length (the open block included, its length byte as filled so far), the offset of
the open block's 5-byte header (-1 when none) and the open block's frame. With no stream or recording off:
null, -1, 0, and 0 is returned.
==========
*/
int get_recorded_stream(const uint8_t** bytes, int* open_block_offset, int* block_frame);

// One frame's commands read back from the stream: sender and length per command, the commands back to back.
struct RecordedGroup {
    int32_t              frame = -1;
    int32_t              count = 0;
    std::vector<uint8_t> players;
    std::vector<int32_t> lengths;
    std::vector<uint8_t> data;
};

// save_replay_frame_buffer / restore_replay_frame_buffer: the group the playback read ahead, which waits for
// its frame (a rewind puts it back with the read position that follows it).
RecordedGroup save_replay_frame_buffer();
void          restore_replay_frame_buffer(const RecordedGroup& group);

/*
==========
save_command_log_state / command_log_state_fits / restore_command_log_state

The recorder's positions, for rewinds: its recording and reading flags, the used length, the open block's
offset and frame, the read position and the last frame read, with the recorder's generation (raised by
every start_command_recording, 0 while none exists). A state fits the recorder only when it was taken from
the same one (same generation) and its used length lies within the buffer; only a fitting state is written
back, which cuts the recorded commands back to it and puts the read position back.
==========
*/
struct CommandLogState {
    bool     present     = false;
    uint32_t generation  = 0;
    int32_t  recording   = 0;
    int32_t  playback    = 0;
    int32_t  used        = 0;
    int32_t  open_block  = -1;
    int32_t  block_frame = -1;
    int32_t  read_at     = 0;
    int32_t  last_frame  = -1;
};
CommandLogState save_command_log_state();
bool            command_log_state_fits(const CommandLogState& state);
bool            restore_command_log_state(const CommandLogState& state);
uint32_t        command_log_generation();

/*
==========
read_next_recorded_frame

Reads the next group of equal frame numbers into `group` and returns its frame, or -1 at the stream's end,
with reading off or when the stream is malformed (then every later read gives -1 too). The last group of a
stream is returned only when the program's own rules apply, the game is extended or this copy watches a
room match, and only when it holds a command: a classic stream's last group is never played.
==========
*/
int32_t read_next_recorded_frame(RecordedGroup& group);

/*
==========
play_replay_frame

Called by the catch-up step once per simulation frame while a replay plays: runs the recorded commands of
the current frame, each as the player whose slot carries its recorded network id. A recorded id that
matches no slot drops its command. At the replay's frame count the playback pauses and the end-of-game
dialog opens.
==========
*/
void play_replay_frame();

/*
==========
replay_playback_paused / set_replay_paused

The replay's own pause of its playback: no frame of a paused replay runs. The game's pause pauses the
playback with it; the playback pauses by itself at the replay's frame count. Starting or stopping the
playback ends the pause.
==========
*/
bool replay_playback_paused();
void set_replay_paused(bool paused);

/*
==========
chat_cmd_replay

A "/replay " line typed in the chat box while a replay plays: the word after "/replay " (followed by the
line's end or a blank) picks an entry of the sub-command table, whose handler gets the rest of the line
and answers whether it handled it. This program offers no sub-command, so no line is handled and every one
goes on as chat. match_replay_chat_command does the matching over a given table.
==========
*/
struct ReplayChatCommand {
    const char* word;  // at most 15 characters
    bool (*handler)(const char* rest);
};
bool match_replay_chat_command(const char* text, const ReplayChatCommand* table, size_t count);
bool chat_cmd_replay(const char* text);
