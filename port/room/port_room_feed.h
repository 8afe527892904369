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

// What a watcher has been sent of the chosen feed.
struct PortFeedProgress {
    uint32_t sent       = 0;
    uint32_t sent_frame = 0;
};

// A feed that stopped hearing from a device in another match for this long no longer counts as alive.
inline constexpr uint64_t kRoomFeedSilentMs = 15000;
// A watcher's hash the players never agreed on is given up this many frames behind their newest.
inline constexpr int32_t kRoomWatchHashFrames = 2400;
// A device with more than this unsent on its link stopped reading: it is let go, not buffered for.
inline constexpr size_t kRoomFeedUnsentMost = 64u << 20;

// take_feed_block: one feed block (link frame 34) from a device.
void take_feed_block(uint32_t device, const std::vector<uint8_t>& block);
// room_feed_watchers: the feed's part of the match's tick, every pass.
void room_feed_watchers(uint32_t match);

// A beginning's body after the match number: magic, then header (633 bytes), map (not empty) and extension
// blobs, all whole.
bool check_feed_beginning(const std::vector<uint8_t>& bytes);
void check_watch_hashes(PortRoomMatch& match);
// The feed the watchers get (the match's feed source set to its device), or null for none.
PortRoomFeed* pick_feed_source(PortRoomMatch& match);
bool          feed_source_alive(const PortRoomMatch& match, uint32_t device, const PortRoomFeed& feed);
