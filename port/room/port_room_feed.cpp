/*
 * Collects the game records that devices send in blocks and passes one of them on to the watchers
 * of the match. Incoming blocks are sorted by kind and kept per device in the match's feeds; a
 * repeated pass then compares the watchers' state records with the players', picks one feed as the
 * source and sends each watcher the bytes it still lacks. The source and each watcher's progress
 * are kept in the match, so a pass goes on where the last one stopped. Sending can make a device
 * leave and take the match with it, so the match is looked up again between watchers. When the
 * feeds are over and the watchers have their end, the match's feed is closed and its replay
 * written once.
 */
#include "port/room/port_room_feed.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "port/base/port_lan_logs.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_seat_feed.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_documents.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_replays.h"

namespace {

// The milliseconds of one game frame at the match's speed number, slowest first.
constexpr uint32_t kFrameMs[] = {167, 111, 83, 67, 56, 48, 42};

// The text belongs to the device and is good only while that device exists, so it is used at once,
// in a log line.
const char* name_of(uint32_t device) {
    const PortRoomDevice* d = room_device(device);
    return d != nullptr ? d->name.c_str() : "?";
}

// Sends one block as it is; a device that stopped reading is let go instead of being buffered for.
void send_block(PortRoomDevice& device, const std::vector<uint8_t>& block) {
    if (device.gone || device.web) {
        return;
    }
    // Tested before the block is queued, so the block itself is not counted. The device leaves the
    // room altogether here, which callers must expect of any send.
    if (net_unsent_bytes(device.connection) > kRoomFeedUnsentMost) {
        room_device_leaves(device, "it fell too far behind");
        return;
    }
    net_send_frame(device.connection, kRoomFeedFrame, block);
}

void take_beginning(PortRoomMatch& match, uint32_t device, PortRoomFeed& feed, PortLanReader& r) {
    // The first good beginning stays. A later one is ignored, since the commands already held
    // belong to the first.
    if (!feed.beginning.empty()) {
        return;
    }
    // Kept byte for byte, because watchers get it unchanged behind a head of their own.
    std::vector<uint8_t> rest = r.bytes(r.left());
    if (!check_feed_beginning(rest)) {
        log_printf(kRoomLog, "match %u: %s's feed began malformed, and is not kept", match.number,
                   name_of(device));
        return;
    }
    feed.beginning = std::move(rest);
    // The first device with a valid beginning becomes the source; pick_feed_source moves on only
    // when that feed is no longer alive.
    if (match.feed_source == 0) {
        match.feed_source = device;
    }
    log_printf(kRoomLog, "match %u: %s's feed began", match.number, name_of(device));
}

// The seats' records are the same bytes while the seats agree: only the block's new bytes are compared, and
// the first difference settles it for the match.
void compare_records(PortRoomMatch& match, uint32_t device, uint32_t offset) {
    const std::vector<uint8_t>& mine = match.feeds[device].commands;
    for (const auto& [other_device, other] : match.feeds) {
        if (other_device == device || match.records_differ) {
            continue;
        }
        // Both records are compared as far as both reach. If this feed grew from 100 to 150 bytes
        // and another holds 120, bytes 100 to 119 are compared now; the rest follows when the
        // other's next block arrives, with offset 120.
        const size_t until = std::min(mine.size(), other.commands.size());
        for (size_t i = offset; i < until; ++i) {
            if (mine[i] != other.commands[i]) {
                match.records_differ = true;
                log_printf(kRoomLog, "match %u: the seats' records differ after byte %u", match.number,
                           offset);
                return;
            }
        }
    }
}

void take_commands(PortRoomMatch& match, uint32_t device, PortRoomFeed& feed, PortLanReader& r) {
    const uint32_t offset = r.u32();
    const uint32_t frame  = r.u32();
    const uint32_t length = r.u32();
    // Blocks have to follow each other without a gap or a repeat. With 300 bytes held, only offset
    // 300 is taken, and 40 new bytes make 340 the next one expected. The length is checked against
    // what is left before anything is read.
    if (r.overflow() || feed.beginning.empty() || offset != feed.commands.size() || length > r.left()) {
        log_printf(kRoomLog, "match %u: %s's feed at %u, where %u were expected", match.number,
                   name_of(device), offset, static_cast<uint32_t>(feed.commands.size()));
        return;
    }
    const std::vector<uint8_t> bytes = r.bytes(length);
    feed.commands.insert(feed.commands.end(), bytes.begin(), bytes.end());
    // The frame never goes back. A block with no command bytes can still move it forward, as
    // frames pass in which nobody gives a command.
    feed.frame_reached = std::max(feed.frame_reached, frame);
    if (!match.records_differ) {
        compare_records(match, device, offset);
    }
}

void take_end(PortRoomMatch& match, uint32_t device, PortRoomFeed& feed, PortLanReader& r) {
    feed.end_frame = r.u32();
    r.u32();  // the sender's byte total: the commands taken are what counts
    // Kept with the feed only: the end block sent to watchers carries just a frame and a byte
    // total.
    feed.end   = r.bytes(r.left());
    // From now on the feed no longer counts as alive, which lets the watchers' feed come to its
    // end.
    feed.ended = true;
    log_printf(kRoomLog, "match %u: %s's feed ended at frame %u, %u bytes", match.number, name_of(device),
               feed.end_frame, static_cast<uint32_t>(feed.commands.size()));
}

// Hands the block on unchanged to the admin devices that are not pages, whichever match it belongs
// to; the match number is still at its front.
void pass_picture(const std::vector<uint8_t>& block) {
    for (auto& [number, device] : the_room().devices) {
        if (device.admin && !device.gone && !device.web) {
            send_block(device, block);
        }
    }
}

void pass_fight(PortRoomMatch& match, const std::vector<uint8_t>& block) {
    PortLanReader r(block);
    // Skips the kind, the match number and twelve more bytes that are not needed here; the value
    // follows at byte 17.
    r.bytes(17);
    const uint32_t heat = r.u32();
    if (r.overflow()) {
        return;
    }
    match.last_fighting  = room_now_ms();
    // The value arrives in hundredths: 250 becomes 2.5.
    match.fighting_score = static_cast<float>(heat) / 100.0f;
    for (const uint32_t watcher : match.watchers) {
        PortRoomDevice* device = room_device(watcher);
        // Only watchers with a progress entry get the block, as the entry is made when they are
        // sent the match's beginning. The room's own copy is passed over.
        if (device != nullptr && !device->gone && !device->host_copy &&
            match.watcher_progress.count(watcher) != 0) {
            send_block(*device, block);
        }
    }
}

}  // namespace

// Walks through the layout without keeping anything: one number, a header of an exact size, a map
// that must not be empty, and a third part that may be empty but must be there. Overflow is asked
// last, so it covers all the reads.
bool check_feed_beginning(const std::vector<uint8_t>& bytes) {
    PortLanReader r(bytes);
    r.u32();
    const std::vector<uint8_t> header = payload_get_blob(r);
    const std::vector<uint8_t> map    = payload_get_blob(r);
    payload_get_blob(r);
    return !r.overflow() && header.size() == kFeedHeaderBytes && !map.empty();
}

// Entry point for each block a device sends. Blocks for an unknown match, or for one whose feed is
// closed, are dropped before any entry is made.
void take_feed_block(uint32_t device, const std::vector<uint8_t>& block) {
    PortLanReader  r(block);
    const uint8_t  kind   = r.u8();
    const uint32_t number = r.u32();
    PortRoomMatch* match  = r.overflow() ? nullptr : room_match(number);
    if (match == nullptr || match->feed_finished) {
        return;
    }
    // This makes an entry for a sender seen for the first time. The kinds that do not belong to a
    // seat's record remove it again below, or a watcher would be counted among the feeds.
    PortRoomFeed& feed = match->feeds[device];
    // feed_source_alive uses this time to judge how long a device that left the match has been
    // silent.
    feed.last_block    = room_now_ms();
    switch (kind) {
        case kFeedBeginning:
            take_beginning(*match, device, feed, r);
            break;
        case kFeedCommands:
            take_commands(*match, device, feed, r);
            break;
        case kFeedEnd:
            take_end(*match, device, feed, r);
            break;
        case kFeedStateCheck: {
            // A watcher uploads no record of its own.
            match->feeds.erase(device);
            PortRoomHashRecord record = r.bytes(r.left());
            // The first four bytes are the frame, and they stay in the record. A shorter record is
            // dropped; a second one from the same device for the same frame replaces the first.
            if (record.size() >= 4) {
                uint32_t frame = 0;
                std::memcpy(&frame, record.data(), 4);
                match->watch_hashes[static_cast<int32_t>(frame)][device] = std::move(record);
            }
            break;
        }
        case kFeedPicture:
            // The feed reference is dead after this line, so only the block and the match are used
            // from here on.
            match->feeds.erase(device);
            pass_picture(block);
            break;
        case kFeedFight:
            match->feeds.erase(device);
            pass_fight(*match, block);
            break;
        default:
            break;
    }
}

// Settles the watchers' state records against those the players agreed on. Records can arrive
// before the players' agreement, so those without a counterpart wait for a later pass.
void check_watch_hashes(PortRoomMatch& match) {
    const int32_t newest = match.agreed_hashes.empty() ? 0 : match.agreed_hashes.rbegin()->first;
    for (auto it = match.watch_hashes.begin(); it != match.watch_hashes.end();) {
        const int32_t frame  = it->first;
        const auto    agreed = match.agreed_hashes.find(frame);
        if (agreed == match.agreed_hashes.end()) {
            // A record waits while nothing is agreed yet, or until the newest agreed frame is more
            // than kRoomWatchHashFrames past it; then it is dropped, which keeps the map from
            // growing. The 64-bit sum cannot overflow for a large frame number.
            const bool waits = match.agreed_hashes.empty() || int64_t{frame} + kRoomWatchHashFrames >= newest;
            it               = waits ? std::next(it) : match.watch_hashes.erase(it);
            continue;
        }
        for (const auto& [device, record] : it->second) {
            const PortRoomDevice* d        = room_device(device);
            const bool            host     = d != nullptr && d->host_copy;
            // The references choose which pair of counters is raised, so the room's own copy does
            // not mix with the other watchers.
            uint32_t&             agreed_n = host ? match.copy_agreed : match.watch_agreed;
            uint32_t&             differ_n = host ? match.copy_differed : match.watch_differed;
            if (record == agreed->second) {
                ++agreed_n;
                continue;
            }
            ++differ_n;
            auto& reported = match.reported_out_of_step;
            // Each device is logged once per match, although its differing records go on being
            // counted.
            if (std::find(reported.begin(), reported.end(), device) == reported.end()) {
                reported.push_back(device);
                log_printf(kRoomLog,
                           "match %u: %s, watching, is out of step with the players at frame %d: %s",
                           match.number, d != nullptr ? d->name.c_str() : "?", frame,
                           describe_hash_difference(agreed->second, record).c_str());
            }
        }
        // A compared frame is removed so that the next pass does not count it again.
        it = match.watch_hashes.erase(it);
    }
}

// Tells whether more may still come from a feed. An ended feed or a device that has gone is out at
// once; one still in the match counts however long it is silent; one that left the match counts
// until kRoomFeedSilentMs after its last block.
bool feed_source_alive(const PortRoomMatch& match, uint32_t device, const PortRoomFeed& feed) {
    const PortRoomDevice* d = room_device(device);
    if (feed.ended || d == nullptr || d->gone) {
        return false;
    }
    return d->match == match.number || room_now_ms() - feed.last_block < kRoomFeedSilentMs;
}

PortRoomFeed* pick_feed_source(PortRoomMatch& match) {
    // The present source is kept while it is alive, even if another feed is further on, so that
    // watchers are not moved back and forth.
    const auto held = match.feeds.find(match.feed_source);
    if (held != match.feeds.end() && !held->second.beginning.empty() &&
        feed_source_alive(match, held->first, held->second)) {
        return &held->second;
    }
    // A live feed first; then the one that went furthest into the game, as frames can pass with no
    // commands: once every feed has ended, the one whose player played on longest is the whole match.
    const auto reached = [](const PortRoomFeed& feed) {
        return feed.ended ? feed.end_frame : feed.frame_reached;
    };
    uint32_t      chosen      = 0;
    PortRoomFeed* taken       = nullptr;
    bool          taken_alive = false;
    for (auto& [device, feed] : match.feeds) {
        if (feed.beginning.empty()) {
            continue;
        }
        const bool alive = feed_source_alive(match, device, feed);
        // If one feed reached frame 500 and another 650, the second is further. At equal frames
        // the one with more command bytes wins.
        const bool further =
            taken != nullptr &&
            (reached(feed) > reached(*taken) ||
             (reached(feed) == reached(*taken) && feed.commands.size() > taken->commands.size()));
        // Being alive comes before being further: a dead feed never replaces a live one, and the
        // distance decides only between two of the same kind.
        if (taken == nullptr || (alive && !taken_alive) || (alive == taken_alive && further)) {
            chosen      = device;
            taken       = &feed;
            taken_alive = alive;
        }
    }
    if (chosen != match.feed_source && match.feed_source != 0 && taken != nullptr) {
        log_printf(kRoomLog, "match %u: the watchers' feed goes on from another seat's", match.number);
    }
    // With no usable beginning in any feed the old source number stays and null is returned.
    if (taken != nullptr) {
        match.feed_source = chosen;
    }
    return taken;
}

// Finds where the next part ends, at most the given number of bytes on and, if possible, between
// two frames. With a limit of 100 and blocks of 40 bytes for frames 7, 8 and 8, the third block
// would end at 120, so the cut is at 40, before frame 8 begins.
size_t feed_part_end(const std::vector<uint8_t>& commands, size_t from, size_t most) {
    const size_t total = commands.size();
    if (from >= total || total - from <= most) {
        return total;
    }
    const size_t limit = from + most;
    size_t       cut   = from;
    size_t       at    = from;
    uint32_t     last  = 0;
    while (at + kFeedFrameBlockHead <= total) {
        // A block's head is the frame number, lowest byte first, and one byte with the length of
        // the commands behind it.
        const uint32_t frame = uint32_t{commands[at]} | uint32_t{commands[at + 1]} << 8 |
                               uint32_t{commands[at + 2]} << 16 | uint32_t{commands[at + 3]} << 24;
        // A frame's commands may fill several blocks: only a change of frame ends a whole one.
        if (at > from && frame != last) {
            cut = at;
        }
        const size_t end = at + kFeedFrameBlockHead + commands[at + 4];
        if (end > limit) {
            break;
        }
        last = frame;
        at   = end;
    }
    // If one frame alone is larger than the part, the cut falls at the limit, even inside a block.
    // The watcher still does not play it early, as its frame is held back until the last part.
    return cut > from ? cut : limit;
}

namespace {

// The bytes of a commands block beyond its command bytes, and of a link frame's head.
constexpr size_t kCommandsBlockHead = 1 + 4 + 4 + 4 + 4;
constexpr size_t kLinkFrameHead     = 5;
constexpr size_t kEndBlockBytes     = 1 + 4 + 4 + 4;

// Whether a block of this many bytes keeps the watcher's link under the room's own backlog.
bool fits_backlog(const PortRoomDevice& device, size_t bytes) {
    return net_unsent_bytes(device.connection) + kLinkFrameHead + bytes <= kRoomFeedBacklogMost;
}

// One watcher's pass: what it lacks of the source, a part at a time while its link keeps up, then the end
// once every feed finished and it holds every byte. Blocks before the last carry the frame the watcher
// already had, as it plays towards a block's frame and must not before that frame's commands all came.
// Whether the room held bytes back for it.
bool feed_one_watcher(uint32_t number, PortRoomDevice& device, PortFeedProgress& sent,
                      const PortRoomFeed& source, bool all_finished) {
    const uint32_t total = static_cast<uint32_t>(source.commands.size());
    // The first test also covers a change to a source that holds fewer bytes than were sent:
    // nothing goes out until it has caught up. If only the frame moved on, an empty block carries
    // it.
    while (!device.gone && total >= sent.sent &&
           (total > sent.sent || source.frame_reached > sent.sent_frame)) {
        const size_t   end   = feed_part_end(source.commands, sent.sent, kRoomFeedPartBytes);
        // With three parts to send, the first two repeat the watcher's old frame and only the
        // third carries the frame the source has reached.
        const uint32_t frame = end == total ? source.frame_reached : sent.sent_frame;
        const size_t   bytes = end - sent.sent;
        if (!fits_backlog(device, kCommandsBlockHead + bytes)) {
            return true;
        }
        PortLanWriter w;
        w.u8(kFeedCommands).u32(number).u32(sent.sent).u32(frame).u32(static_cast<uint32_t>(bytes));
        w.bytes(std::vector<uint8_t>(source.commands.begin() + sent.sent, source.commands.begin() + end));
        send_block(device, w.data());
        sent.sent       = static_cast<uint32_t>(end);
        sent.sent_frame = frame;
    }
    if (all_finished && !sent.end_sent && !device.gone && sent.sent == total) {
        if (!fits_backlog(device, kEndBlockBytes)) {
            return true;
        }
        PortLanWriter w;
        // A source whose player vanished has no end of its own, so the last frame it reached
        // stands in.
        w.u8(kFeedEnd).u32(number).u32(source.ended ? source.end_frame : source.frame_reached).u32(total);
        send_block(device, w.data());
        sent.end_sent = true;
    }
    return false;
}

}  // namespace

void room_feed_watchers(uint32_t number) {
    PortRoomMatch* match = room_match(number);
    if (match == nullptr) {
        return;
    }
    // Done before the feed is looked at, so that late records are still compared after the feed
    // has been closed.
    check_watch_hashes(*match);
    if (match->feeds.empty() || match->feed_finished) {
        return;
    }
    PortRoomFeed* source = pick_feed_source(*match);
    if (source == nullptr) {
        return;
    }
    // One live feed is enough to hold back the end, even if it is not the source.
    bool all_finished = true;
    for (const auto& [device, feed] : match->feeds) {
        all_finished = all_finished && !feed_source_alive(*match, device, feed);
    }
    // The clamp keeps the index inside the table: speed 6 gives 42 milliseconds, and 9 would give
    // the same.
    const uint32_t frame_ms  = kFrameMs[std::clamp(match->speed_n, 0, 6)];
    const uint64_t now       = room_now_ms();
    bool           every_end = true;
    // Goes through a copy, because a device that leaves during the loop can change the match's own
    // list.
    for (const uint32_t watcher : std::vector<uint32_t>(match->watchers)) {
        // A watcher let go on an earlier turn may have taken the match with it.
        match = room_match(number);
        if (match == nullptr) {
            return;
        }
        PortRoomDevice* device = room_device(watcher);
        if (device == nullptr || device->gone || device->web) {
            continue;
        }
        auto progress = match->watcher_progress.find(watcher);
        if (progress == match->watcher_progress.end()) {
            PortLanWriter w;
            w.u8(kFeedBeginning).u32(number);
            // The room's own copy plays without the delay set for watchers.
            w.u32(device->host_copy ? 0 : static_cast<uint32_t>(room_watch_delay(the_room().settings)));
            w.u32(frame_ms).bytes(source->beginning);
            send_block(*device, w.data());
            PortFeedProgress fresh;
            fresh.drained_at = now;
            progress         = match->watcher_progress.emplace(watcher, fresh).first;
        }
        PortFeedProgress& sent   = progress->second;
        const size_t      before = device->gone ? 0 : net_unsent_bytes(device->connection);
        // Fewer unsent bytes than after the last pass means the link is still moving, so the time
        // for a stalled one starts afresh.
        if (before < sent.unsent_seen) {
            sent.drained_at = now;
        }
        const bool held  = feed_one_watcher(number, *device, sent, *source, all_finished);
        sent.unsent_seen = device->gone ? 0 : net_unsent_bytes(device->connection);
        if (!held) {
            sent.drained_at = now;
        } else if (now >= sent.drained_at && now - sent.drained_at >= kRoomFeedStalledMs) {
            room_device_leaves(*device, "it fell too far behind");
        }
        // Watchers that have gone do not hold up the end. With no watchers at all this stays true,
        // and the match closes as soon as its feeds are over.
        every_end = every_end && (device->gone || sent.end_sent);
    }
    match = room_match(number);
    if (match != nullptr && all_finished && every_end) {
        // Set before the replay is written; it stops further blocks and further passes, so the
        // replay is written only once.
        match->feed_finished = true;
        if (const auto chosen = match->feeds.find(match->feed_source); chosen != match->feeds.end()) {
            write_room_replay(*match, chosen->second);
        }
    }
}
