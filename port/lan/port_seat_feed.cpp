/*
 * Uploads a running match's replay to the room in blocks over the seat's link. A step per frame
 * opens the upload with the beginning and then cuts the recorder's growing command stream into
 * blocks; the end call flushes what is left and closes with the final header. The caller's
 * PortFeedUpload carries the progress between calls: sent is the offset the next block starts at,
 * last_frame the frame last reported. Once finished is set, the step and end calls send nothing
 * more until a step with another match number resets the state.
 */
#include "port/lan/port_seat_feed.h"

#include <algorithm>

#include "port/base/port_lan_logs.h"
#include "port/lan/port_seat.h"

void payload_put_blob(PortLanWriter& w, const uint8_t* bytes, size_t n) {
    w.u32(static_cast<uint32_t>(n));
    w.bytes(std::vector<uint8_t>(bytes, bytes + n));
}

std::vector<uint8_t> payload_get_blob(PortLanReader& r) {
    const uint32_t n = r.u32();
    // bytes() measures the length against what is left before it copies anything.
    return r.bytes(n);
}

// The parts are fetched before anything is written, so on false the writer is left as it was.
bool feed_append_beginning(PortLanWriter& w, bool with_map, PortFeedRecord& record) {
    PortFeedParts parts;
    if (!record.replay_parts(with_map, parts)) {
        return false;
    }
    w.u32(parts.magic);
    payload_put_blob(w, parts.header);
    if (with_map) {
        payload_put_blob(w, parts.map);
    }
    // The classic form has no extension block: its blob stays empty whatever the writer left behind.
    payload_put_blob(w, parts.magic == kFeedMagicOwn ? parts.extension : std::vector<uint8_t>{});
    return true;
}

void feed_upload_step(PortFeedUpload& upload, uint32_t match, uint32_t frame, PortFeedRecord& record) {
    if (match == 0) {
        return;
    }
    if (match != upload.match) {
        upload       = PortFeedUpload{};
        upload.match = match;
    }
    if (upload.finished) {
        return;
    }
    // The mark is set before the beginning is made, and a failure also sets finished, so a
    // beginning that cannot be made is tried once and not every frame.
    if (!upload.started) {
        upload.started = true;
        PortLanWriter w;
        w.u8(kFeedBeginning).u32(match);
        if (!feed_append_beginning(w, true, record)) {
            log_printf(kFeedLog, "match %u: its beginning could not be made", match);
            upload.finished = true;
            return;
        }
        seat_send_frame(kSeatFeedFrame, w.data());
        log_printf(kFeedLog, "match %u: sending its record from frame %u", match, frame);
    }
    // With last_frame 16, frame 23 sends nothing and frame 24 sends a block.
    if (frame - upload.last_frame >= kFeedCommandsEvery) {
        feed_upload_commands(upload, frame, false, record);
    }
}

void feed_upload_commands(PortFeedUpload& upload, uint32_t target, bool final, PortFeedRecord& record) {
    const PortFeedStream stream = record.command_stream();
    uint32_t             end    = stream.held;
    bool                 whole  = stream.open_offset < 0;
    if (stream.open_offset >= 0) {
        const uint32_t open     = static_cast<uint32_t>(stream.open_offset);
        // An open block at offset 100 with 105 bytes held is only its head, so the cut falls at
        // 100; with 117 held it has 12 command bytes and may go.
        const bool     commands = stream.held != open + kFeedFrameBlockHead;
        // A frame still being filled goes only once it can take no more commands: the frame is behind the
        // target, or the game ended. An empty one never goes: the frame may yet get commands.
        whole = commands && (final || stream.open_frame < target);
        end   = whole ? stream.held : open;
    }
    if (end < upload.sent) {
        log_printf(kFeedLog, "the record is shorter than was sent (%u of %u)", end, upload.sent);
        upload.finished = true;
        return;
    }
    // The bytes are copied, so filling in the size below leaves the recorder's own buffer alone.
    std::vector<uint8_t> bytes(stream.bytes + upload.sent, stream.bytes + end);
    if (whole && stream.open_offset >= 0) {
        // The size byte follows the 4-byte frame number. For the block at 100 with 117 held it is
        // byte 104 and gets 12. The test keeps the index from wrapping when that byte lies before
        // this upload's first.
        const uint32_t size_at = static_cast<uint32_t>(stream.open_offset) + 4;
        if (size_at >= upload.sent) {
            bytes[size_at - upload.sent] = static_cast<uint8_t>(
                stream.held - static_cast<uint32_t>(stream.open_offset) - kFeedFrameBlockHead);
        }
    }
    // A block goes even with no new bytes, since its target frame still tells watchers how far the
    // record is complete.
    PortLanWriter w;
    w.u8(kFeedCommands)
        .u32(upload.match)
        .u32(upload.sent)
        .u32(target)
        .u32(static_cast<uint32_t>(bytes.size()));
    w.bytes(bytes);
    seat_send_frame(kSeatFeedFrame, w.data());
    upload.sent       = end;
    upload.last_frame = target;
}

void feed_upload_end(PortFeedUpload& upload, PortFeedRecord& record) {
    if (!upload.started || upload.finished) {
        return;
    }
    const uint32_t counted = record.replay_frame_count();
    // If 96 was last sent, a replay count of 90 is passed over for the game's frame; should that
    // be 95, the end frame is still 96.
    const uint32_t frame   = counted > 0 && counted >= upload.last_frame ? counted : record.game_frame();
    // The end frame never falls below what the watchers were already told they hold.
    const uint32_t end_frame = std::max(frame, upload.last_frame);
    feed_upload_commands(upload, end_frame, true, record);
    if (upload.finished) {
        return;
    }
    PortLanWriter w;
    // The byte count is read after the last commands block, which moved it on.
    w.u8(kFeedEnd).u32(upload.match).u32(end_frame).u32(upload.sent);
    if (!feed_append_beginning(w, false, record)) {
        log_printf(kFeedLog, "match %u: its end's header could not be made", upload.match);
    }
    seat_send_frame(kSeatFeedFrame, w.data());
    upload.finished = true;
    log_printf(kFeedLog, "match %u: its record sent to frame %u, %u bytes", upload.match, end_frame,
               upload.sent);
}
