// The game command: one player action of the lock-step command stream, an opcode byte and a payload whose
// length is fixed, counted (byte 1 is a count of unit ids) or ended by a NUL (the names of save and load).
//
// Commands are never framed one by one: turns, the recorded stream and the executor's buffers are plain
// concatenations, and a reader finds each command's end from its opcode alone. That makes every length rule
// part of the protocol: a reader that measures one command differently from the writer reads every later
// command of the buffer out of step. Bytes from a peer or a replay are untrusted, so nothing here reads past
// what the caller says is left.
#pragma once

#include <cstddef>
#include <cstdint>

// The opcodes the stream's code names.
enum : uint8_t {
    kCmdKeepAlive      = 0x05,
    kCmdSaveGame       = 0x06,
    kCmdLoadGame       = 0x07,
    kCmdRestart        = 0x08,
    kCmdSelect         = 0x09,
    kCmdSelectAdd      = 0x0A,
    kCmdSelectRemove   = 0x0B,
    kCmdBuild          = 0x0C,
    kCmdSharedVision   = 0x0D,
    kCmdAlliance       = 0x0E,
    kCmdGameSpeed      = 0x0F,
    kCmdPause          = 0x10,
    kCmdResume         = 0x11,
    kCmdCheatFlags     = 0x12,
    kCmdHotkey         = 0x13,
    kCmdRightClick     = 0x14,
    kCmdTargetedOrder  = 0x15,
    kCmdStateCheck     = 0x37,
    kCmdLatency        = 0x55,
    kCmdReplaySpeed    = 0x56,
    kCmdPlayerLeft     = 0x57,
    kCmdMinimapPing    = 0x58,
    kCmdChat           = 0x5C,
    kCmdWideSelect     = 0x89,
    kCmdWideSelectAdd  = 0x8A,
    kCmdWideSelectRem  = 0x8B,
    kCmdSelectChunk    = 0x8C,
    kCmdWideBuild      = 0x8D,
    kCmdWideRightClick = 0x94,
    kCmdWideTargeted   = 0x95,
    kCmdBigOrder       = 0x96,
    kCmdWideResearch   = 0x97,
    kCmdWideUpgrade    = 0x98,
    kCmdWideUnload     = 0xA9,
    // The program's own: the local view's scroll that a trigger's centring waits for has ended. The end
    // comes from local presentation; as a recorded command it ends the wait at the same frame on every
    // copy and in a replay at any speed.
    kCmdScrollEnded = 0xAA,
    // The program's own: one piece of a tool's act on a directly started game (a data push, a script
    // call), the act's text spread over as many pieces as it needs. Byte 1 is the piece's byte count, byte 2
    // its flags (kToolActFirst, kToolActLast). Recorded so that a replay does the act on its frame again.
    kCmdToolAct = 0xAB,
};

inline constexpr int     kToolActHeader     = 3;
inline constexpr int     kToolActPieceBytes = 240;
inline constexpr uint8_t kToolActFirst      = 0x01;
inline constexpr uint8_t kToolActLast       = 0x02;

// A named command: 5 bytes of header, then a name of at most 27 characters and its NUL.
inline constexpr int kCommandNameHeader = 5;
inline constexpr int kCommandNameBound  = 28;
// A chat command: opcode, sender seat, an 80-byte text field.
inline constexpr int kChatCommandLength = 82;
inline constexpr int kChatTextField     = 80;
// The largest command: 0x8C with 60 long ids.
inline constexpr int kLargestCommand = 243;

// How an opcode's length is found.
enum class CommandShape : uint8_t {
    none,     // not a command: it ends the buffer
    fixed,    // the table's length
    counted,  // a header and a count of ids in byte 1
    named,    // a header and a NUL-ended name
};

/*
==========
command_shape

The length rule of an opcode, every byte from 0x00 to 0xFF.
==========
*/
CommandShape command_shape(uint8_t opcode);

/*
==========
command_length

The whole length of the command that starts at the byte, or 0 or less when the byte is no command: -1 for
the table's non-commands below 0x76, 0 above. Reads byte 1 only for counted commands. The named commands
0x06 and 0x07 get their largest size, 33: a reader that must know their true length measures the name
(measure_command).
==========
*/
int command_length(const uint8_t* command);

/*
==========
measure_command

The exact length of the command at `at` with `left` bytes left, or 0 when it is malformed: no command, a
count or header that is not all there, a length beyond what is left, or a name without its NUL within its
bound or with a control character. Never reads at or past at + left.
==========
*/
int measure_command(const uint8_t* at, int left);

/*
==========
counted_string_length

The bytes of a NUL-ended text with its NUL when the NUL lies within the smaller of bound and room, else 0.
A byte 1..31 gives 0 unless allowed: allow_layout admits 9..13, 18..20 and 26, allow_other every other
control byte.
==========
*/
int counted_string_length(const char* text, int bound, int room, bool allow_layout, bool allow_other);

// The commands that still run from a live turn while a replay plays.
bool command_runs_while_replaying(uint8_t opcode);
// The twelve commands never written into the recorded stream, in the stream's order.
inline constexpr uint8_t kNeverRecordedCommands[12] = {0x37, 0x05, 0x06, 0x07, 0x08, 0x10,
                                                       0x11, 0x38, 0x39, 0x3A, 0x3B, 0x55};
bool                     command_is_recorded(uint8_t opcode);
// Which action counts a command enters. Two counts watch the command stream: the executor's log of every
// player's actions (the players' APM, recorded players' in a replay too) and the local player's overlay
// ring of the commands it queues. They differ only at the latency and replay-speed markers (0x55, 0x56),
// which a viewer or host sends but the overlay has always counted as the local player's doing. Neither
// counts the syncs, save, load and restart, pause and resume, the state check, the lobby's messages, chat,
// a tool's acts (0xAB, no player's doing) or the continuation chunks of a large selection (0x8C with bit
// 0x40 of its third byte).
inline constexpr uint8_t kCountsInPlayerLog = 0x1;
inline constexpr uint8_t kCountsInOverlay   = 0x2;
uint8_t                  action_count_mask(const uint8_t* command, size_t length);

// The two sync commands, one of which every turn holds exactly once.
inline bool is_sync_command(uint8_t opcode) {
    return opcode == kCmdKeepAlive || opcode == kCmdStateCheck;
}
