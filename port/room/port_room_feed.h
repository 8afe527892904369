// The watchers' feed in the room: every copy that plays a room match uploads its record of the match in
// feed blocks (link frame 34); the room keeps one feed per uploading device, compares the seats' records,
// chooses one of them and passes it on to the match's watchers, each with its delay. Watchers send the state
// hashes they reach, which are held against the ones the players agreed on; the host copy's pictures go to
// the consoles and its fights to the watchers. Everything here is the room loop's thread's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PortRoomMatch;

// One device's record of a match as it came up.
struct PortRoomFeed {
    std::vector<uint8_t> beginning;  // magic, header, map and extension blobs; empty until a valid one came
    std::vector<uint8_t> commands;
    uint32_t             frame_reached = 0;
    uint32_t             end_frame     = 0;
    bool                 ended         = false;
    std::vector<uint8_t> end;  // magic, final header and extension blobs
    uint64_t             last_block = 0;
};

// What a watcher has been sent of the chosen feed, and how its link keeps up.
struct PortFeedProgress {
    uint32_t sent       = 0;
    uint32_t sent_frame = 0;
    bool     end_sent   = false;
    // The link's unsent bytes after the room's last pass, and when they last went down (or nothing was held
    // back for it).
    size_t   unsent_seen = 0;
    uint64_t drained_at  = 0;
};

// A feed that stopped hearing from a device in another match for this long no longer counts as alive.
inline constexpr uint64_t kRoomFeedSilentMs = 15000;
// A watcher's hash the players never agreed on is given up this many frames behind their newest.
inline constexpr int32_t kRoomWatchHashFrames = 2400;
// A device with more than this unsent on its link stopped reading: it is let go, not buffered for.
inline constexpr size_t kRoomFeedUnsentMost = 64u << 20;
// A watcher that lacks much (one that came late to a long match) is sent it a part at a time, each part
// whole frames and at most this long: far below a link frame's 64 MiB, so that no part is ever refused, and
// small enough that one pass copies little; large enough that a LAN link is kept busy between passes.
inline constexpr size_t kRoomFeedPartBytes = 4u << 20;
// Blocks of commands go to a watcher only while its link holds less than this unsent, so that the room's own
// backlog never comes near kRoomFeedUnsentMost and a watcher that reads is never let go for it.
inline constexpr size_t kRoomFeedBacklogMost = 16u << 20;
// A watcher for which the room holds back bytes while its link takes none of what is queued for this long
// has stopped reading: it is let go, and the match's end waits for it no longer. Generous, as a watching
// copy reads nothing while it loads the watched game.
inline constexpr uint64_t kRoomFeedStalledMs = 60000;

// take_feed_block: one feed block (link frame 34) from a device.
void take_feed_block(uint32_t device, const std::vector<uint8_t>& block);
// room_feed_watchers: the feed's part of the match's tick, every pass. Once every feed finished, each
// watcher gets the end after its last part; the match's feed finishes, and its replay is written, once every
// watcher still there has had its end.
void room_feed_watchers(uint32_t match);
// Where the next part of a stream of frame blocks that starts at `from` ends: the whole rest when it is at
// most `most` bytes, else after the last whole frame (every block of it) that fits in `most` bytes, so that
// a watcher never holds part of a frame; `from + most` when no whole frame fits or the bytes do not read as
// blocks.
size_t feed_part_end(const std::vector<uint8_t>& commands, size_t from, size_t most);

// A beginning's body after the match number: magic, then header (633 bytes), map (not empty) and extension
// blobs, all whole.
bool check_feed_beginning(const std::vector<uint8_t>& bytes);
void check_watch_hashes(PortRoomMatch& match);
// The feed the watchers get (the match's feed source set to its device), or null for none.
PortRoomFeed* pick_feed_source(PortRoomMatch& match);
bool          feed_source_alive(const PortRoomMatch& match, uint32_t device, const PortRoomFeed& feed);
