// The match feed a playing copy uploads to its room: the record of the match cut into blocks (link frame
// 34 on the seat's connection) so that the room can pass it on to watchers and keep the match's replay.
// Every block starts with its kind byte and the match number; numbers are little endian and a blob is a
// 32-bit length followed by that many bytes.
//
//   1 beginning: magic; blob header (633 bytes); blob map data; blob extension (empty for the classic form)
//   2 commands:  offset (command bytes sent before); frame the stream was cut at; length; the bytes
//   3 end:       end frame; command bytes sent; magic; blob final header; blob extension
//
// The command bytes are the replay's command body exactly, and are only ever sent as whole frame blocks,
// so a receiver that holds a block holds every command of the frames before its frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/lan/port_lan_bytes.h"

inline constexpr uint8_t kFeedBeginning = 1;
inline constexpr uint8_t kFeedCommands  = 2;
inline constexpr uint8_t kFeedEnd       = 3;
// The side blocks: a watcher's state check, the host copy's picture of an army and a fight it saw.
inline constexpr uint8_t  kFeedStateCheck     = 4;
inline constexpr uint8_t  kFeedPicture        = 5;
inline constexpr uint8_t  kFeedFight          = 6;
inline constexpr size_t   kFeedHeaderBytes    = 633;
inline constexpr uint32_t kFeedMagicOwn       = 0x53527176;  // "vqRS"
inline constexpr uint32_t kFeedMagicClassic   = 0x53526572;  // "reRS"
inline constexpr uint32_t kFeedCommandsEvery  = 8;           // frames between two commands blocks
inline constexpr size_t   kFeedFrameBlockHead = 5;           // frame number and size byte

void        payload_put_blob(PortLanWriter& w, const uint8_t* bytes, size_t n);
inline void payload_put_blob(PortLanWriter& w, const std::vector<uint8_t>& bytes) {
    payload_put_blob(w, bytes.data(), bytes.size());
}
// A blob cut short by the end of the payload sets the reader's overflow mark and yields nothing.
std::vector<uint8_t> payload_get_blob(PortLanReader& r);

// The recorder's stream as it stands: every byte held, the offset of the frame block it still fills (-1 for
// none) and that block's frame.
struct PortFeedStream {
    const uint8_t* bytes       = nullptr;
    uint32_t       held        = 0;
    int32_t        open_offset = -1;
    uint32_t       open_frame  = 0;
};

// The parts of the running game's replay as the replay writer makes them.
struct PortFeedParts {
    uint32_t             magic = 0;
    std::vector<uint8_t> header;
    std::vector<uint8_t> map;
    std::vector<uint8_t> extension;
};

// The running game as the upload reads it: the program gives its recorder and replay writer, tests a
// scripted record.
class PortFeedRecord {
public:
    virtual ~PortFeedRecord()               = default;
    virtual PortFeedStream command_stream() = 0;
    // False when the replay writer cannot make them; the map only when asked.
    virtual bool     replay_parts(bool with_map, PortFeedParts& out) = 0;
    virtual uint32_t replay_frame_count()                            = 0;
    virtual uint32_t game_frame()                                    = 0;
};

// One record's upload: the match it belongs to and how far it went.
struct PortFeedUpload {
    uint32_t match      = 0;
    bool     started    = false;
    bool     finished   = false;
    uint32_t sent       = 0;
    uint32_t last_frame = 0;
};

// feed_upload_step: every game frame of a room match. The first frame of a match sends the beginning; from
// then on a commands block goes whenever the frame is more than 7 past the last one sent.
void feed_upload_step(PortFeedUpload& upload, uint32_t match, uint32_t frame, PortFeedRecord& record);
// feed_upload_commands: one commands block up to the target frame; the final one also takes the recorder's
// open block when it holds commands.
void feed_upload_commands(PortFeedUpload& upload, uint32_t target, bool final, PortFeedRecord& record);
// feed_upload_end: once when the match's game ended: the last commands, then the end with the final header.
void feed_upload_end(PortFeedUpload& upload, PortFeedRecord& record);
// feed_append_beginning: magic, header blob, map blob (when asked) and extension blob; false when the replay
// writer could not give them.
bool feed_append_beginning(PortLanWriter& w, bool with_map, PortFeedRecord& record);
