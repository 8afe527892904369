/*
 * Walks a Matroska file held in memory and lists where its video frames, sound packets and alpha
 * data lie, as offsets from the first byte. webm_reader_open feeds a WebmReader to the libwebm
 * parser, which calls back into TrackCollector as elements go by. Tracks must be seen before
 * blocks, because blocks are matched against the chosen track numbers. Sound packets are listed as
 * soon as they are met, while video frames wait in a pending block until its end settles their key
 * flags. Alpha data is found by a separate EBML walk over the bytes that follow a Block in its
 * group.
 */
#include "port/video/port_webm.h"

#include <webm/callback.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kEbmlMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};

// One EBML element header as the BlockAdditions walk reads it.
struct EbmlElement {
    uint32_t id        = 0;
    uint64_t body      = 0;  // offset of the body
    uint64_t body_size = 0;
};

// Reads the element header at `at`, its body inside [at, end). False for an ID or size that cannot be read,
// an unknown size (all value bits set: the walk cannot know where the element ends) or a body past `end`.
bool read_ebml_element(const uint8_t* data, uint64_t at, uint64_t end, EbmlElement& element) {
    // The walkers' loops end here: once `at` reaches `end` there is no further sibling to read.
    if (at >= end) {
        return false;
    }
    const uint8_t first = data[at];
    // A first byte under 0x10 would mean an ID longer than four bytes, which does not fit the
    // 32-bit id.
    if (first < 0x10) {
        return false;
    }
    // The leading one bit gives the ID's length: 0xA6 stands alone, while 0x75 starts a two-byte
    // ID such as 0x75A1. The marker bits stay in the id, so it compares directly with the
    // constants below.
    const int id_length = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : 4;
    if (end - at < static_cast<uint64_t>(id_length)) {
        return false;
    }
    uint32_t id = 0;
    for (int i = 0; i < id_length; ++i) {
        id = (id << 8) | data[at + i];
    }
    at += id_length;
    // A zero byte has no length marker. Refusing it here also guarantees that the loop below meets
    // a set bit within eight steps.
    if (at >= end || data[at] == 0) {
        return false;
    }
    const uint8_t lead        = data[at];
    int           size_length = 1;
    while (!(lead & (0x80 >> (size_length - 1)))) {
        ++size_length;
    }
    if (end - at < static_cast<uint64_t>(size_length)) {
        return false;
    }
    // The marker bit is masked off the first byte and the rest is appended big-endian. For 0x40
    // 0x02 the length is 2, the mask 0x3F leaves 0, and the second byte makes the size 2. A lone
    // 0xFF leaves 0x7F, all value bits set, which means unknown.
    uint64_t size     = lead & (0xFF >> size_length);
    bool     all_ones = size == (0xFFu >> size_length);
    for (int i = 1; i < size_length; ++i) {
        size     = (size << 8) | data[at + i];
        all_ones = all_ones && data[at + i] == 0xFF;
    }
    at += size_length;
    // `at` is at most `end` here, so the subtraction cannot wrap, whereas at + size could with a
    // huge size.
    if (all_ones || size > end - at) {
        return false;
    }
    // The caller's element is written only on success, and callers step to the next sibling with
    // body + body_size.
    element = EbmlElement{id, at, size};
    return true;
}

// Full IDs with their marker bits, as read_ebml_element returns them.
constexpr uint32_t kBlockDuration     = 0x9B;
constexpr uint32_t kCodecState        = 0xA4;
constexpr uint32_t kReferencePriority = 0xFA;
constexpr uint32_t kReferenceBlock    = 0xFB;
constexpr uint32_t kDiscardPadding    = 0x75A2;
constexpr uint32_t kBlockAdditions    = 0x75A1;
constexpr uint32_t kBlockMore         = 0xA6;
constexpr uint32_t kBlockAddId        = 0xEE;
constexpr uint32_t kBlockAdditional   = 0xA5;

// Reads one BlockAdditions body; true when it gave the frame its alpha.
bool read_block_additions_body(const uint8_t* data, uint64_t at, uint64_t end, VideoFrameEntry& frame) {
    EbmlElement child;
    while (read_ebml_element(data, at, end, child)) {
        // Advancing before the checks lets every `continue` move on to the next sibling.
        at = child.body + child.body_size;
        if (child.id != kBlockMore || child.body_size == 0) {
            continue;
        }
        // An absent BlockAddID counts as 1, so a BlockMore holding nothing but a BlockAdditional
        // still supplies alpha.
        uint64_t       add_id          = 1;
        uint64_t       additional      = 0;
        uint64_t       additional_size = 0;
        uint64_t       inner           = child.body;
        const uint64_t more_end        = child.body + child.body_size;
        EbmlElement    part;
        while (read_ebml_element(data, inner, more_end, part)) {
            inner = part.body + part.body_size;
            // The id is a big-endian number of up to eight bytes: EE 81 01 has a one-byte body and
            // yields 1. The two children may come in either order, since they are judged together
            // after the loop.
            if (part.id == kBlockAddId && part.body_size <= 8) {
                add_id = 0;
                for (uint64_t i = 0; i < part.body_size; ++i) {
                    add_id = (add_id << 8) | data[part.body + i];
                }
            } else if (part.id == kBlockAdditional) {
                additional      = part.body;
                additional_size = part.body_size;
            }
        }
        // Alpha data must fit the frame entry's 32-bit size; a larger body cannot be alpha of a real frame.
        if (add_id == 1 && additional_size > 0 && additional_size <= UINT32_MAX) {
            // `data` is the file's first byte, so this offset is absolute, just like the frame's
            // own.
            frame.alpha_offset = additional;
            frame.alpha_size   = static_cast<uint32_t>(additional_size);
            return true;
        }
    }
    return false;
}

// The block being read: its frames wait here until the block (or its BlockGroup) ends, because a
// BlockGroup's key flag follows from its ReferenceBlocks, which come after the Block.
struct PendingBlock {
    bool                         in_group    = false;
    bool                         simple_key  = false;
    uint64_t                     track       = 0;
    int64_t                      time        = 0;
    // Counts the frames of the block met so far, including those that were not listed, so it
    // serves as the position within a lace.
    int32_t                      frame_index = 0;
    webm::Lacing                 lacing      = webm::Lacing::kNone;
    // Where the enclosing BlockGroup ends, which is the limit of the search for alpha data.
    uint64_t                     group_end   = 0;
    std::vector<VideoFrameEntry> video_frames;
};

// Gathers tracks and frames into the caller's info during one parse. It keeps a reference to info
// and a pointer to the file bytes, so both must outlive it. Track number 0 stands for "none" in
// both the chosen tracks and the pending block.
class TrackCollector : public webm::Callback {
public:
    TrackCollector(const uint8_t* data, uint64_t length, VideoTrackInfo& info)
        : data_(data), length_(length), info_(info) {}

    bool video_chosen() const { return video_track_ != 0; }
    bool time_overflowed() const { return time_overflow_; }

    // BlockAdditions are read by our own walk, which only costs a frame its alpha when they are broken;
    // left to the parser, a broken one would end the whole file there.
    // A value whose declared size runs past the end of the file is damaged: the parser would reserve that
    // much memory for a string or binary value before finding the bytes missing. Containers and blocks may
    // run past the end of a cut file, whose whole frames before the cut still play.
    static bool may_run_past_the_end(webm::Id id) {
        switch (id) {
            case webm::Id::kEbml:
            case webm::Id::kSegment:
            case webm::Id::kSeekHead:
            case webm::Id::kInfo:
            case webm::Id::kTracks:
            case webm::Id::kTrackEntry:
            case webm::Id::kVideo:
            case webm::Id::kAudio:
            case webm::Id::kCluster:
            case webm::Id::kBlockGroup:
            case webm::Id::kBlock:
            case webm::Id::kSimpleBlock:
            case webm::Id::kBlockAdditions:
            case webm::Id::kBlockMore:
            case webm::Id::kCues:
            case webm::Id::kChapters:
            case webm::Id::kTags:
            case webm::Id::kVoid:
                return true;
            default:
                return false;
        }
    }

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override {
        // The header is compared with what remains after the position, then the body with what
        // remains after the header, so no sum can wrap. In a 1000-byte file, an element at 990
        // with a 2-byte header has 8 bytes left, and a size of 9 is refused. The error status ends
        // the parse, but what was collected earlier stays in info.
        if (!may_run_past_the_end(metadata.id) && metadata.size != webm::kUnknownElementSize &&
            metadata.header_size != webm::kUnknownHeaderSize &&
            (metadata.position > length_ || metadata.header_size > length_ - metadata.position ||
             metadata.size > length_ - metadata.position - metadata.header_size)) {
            return webm::Status(webm::Status::kInvalidElementSize);
        }
        *action = metadata.id == webm::Id::kBlockAdditions ? webm::Action::kSkip : webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        // A missing, zero or too large scale leaves the default of 1000000 nanoseconds per tick,
        // which is one millisecond.
        if (info.timecode_scale.is_present() && info.timecode_scale.value() > 0 &&
            info.timecode_scale.value() <= INT64_MAX) {
            timecode_scale_ = static_cast<int64_t>(info.timecode_scale.value());
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& track) override {
        // Without a number no block could be matched to the track, and without a codec id no
        // decoder could be picked, so the entry is passed over and parsing goes on.
        if (!track.codec_id.is_present() || !track.track_number.is_present()) {
            return webm::Status(webm::Status::kOkCompleted);
        }
        const std::string& id   = track.codec_id.value();
        const auto         type = track.track_type.value();
        // The first track with a known codec wins. One with an unknown codec leaves video_track_
        // at 0, so a later track can still be chosen; sound follows the same rule.
        if (type == webm::TrackType::kVideo && video_track_ == 0 && webm_video_codec(id) != kVideoCodecNone) {
            video_track_      = track.track_number.value();
            info_.video_codec = webm_video_codec(id);
            if (track.video.is_present()) {
                info_.width  = clamp_int32(track.video.value().pixel_width.value());
                info_.height = clamp_int32(track.video.value().pixel_height.value());
            }
            // A duration that does not fit a signed 64-bit value is stored as 0, the same as none
            // given.
            info_.default_frame_duration = track.default_duration.value() <= INT64_MAX
                                               ? static_cast<int64_t>(track.default_duration.value())
                                               : 0;
            info_.video_codec_private    = track.codec_private.value();
        } else if (type == webm::TrackType::kAudio && sound_track_ == 0 &&
                   webm_sound_codec(id) != kSoundCodecNone) {
            sound_track_      = track.track_number.value();
            info_.sound_codec = webm_sound_codec(id);
            if (track.audio.is_present()) {
                const double rate = track.audio.value().sampling_frequency.value();
                // Converting a NaN or an out-of-range double to an integer is undefined, so those
                // become 0; fractions are cut, so 44100.5 gives 44100.
                info_.sample_rate =
                    std::isfinite(rate) && rate >= 0 && rate < 2147483647.0 ? static_cast<int32_t>(rate) : 0;
                info_.channels = clamp_int32(track.audio.value().channels.value());
            }
            info_.sound_start_skip =
                track.codec_delay.value() <= INT64_MAX ? static_cast<int64_t>(track.codec_delay.value()) : 0;
            info_.sound_codec_private = track.codec_private.value();
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override {
        *action           = webm::Action::kRead;
        // Blocks carry only times relative to their cluster, so start_block needs this value for
        // each block that follows.
        cluster_timecode_ = cluster.timecode.value();
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override {
        start_block(block, false);
        // Must come after start_block, which replaces the whole pending block and would wipe the
        // flag.
        pending_.simple_key = block.is_key_frame;
        *action             = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override {
        finish_block(pending_.simple_key, false);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupBegin(const webm::ElementMetadata& metadata, webm::Action* action) override {
        // With an unknown size the end of the file serves as the limit; the alpha walk then stops
        // at the first element that does not belong in a group.
        group_end_ =
            metadata.size == webm::kUnknownElementSize || metadata.header_size == webm::kUnknownHeaderSize
                ? length_
                : metadata.position + metadata.header_size + metadata.size;
        // A sum that wrapped around lands before the group's start, and a cut file can put the end
        // beyond its last byte; both fall back to the file's length.
        if (group_end_ > length_ || group_end_ < metadata.position) {
            group_end_ = length_;
        }
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                              webm::Action* action) override {
        start_block(block, true);
        // Set after start_block for the same reason as the simple block's key flag. There is no
        // handler for the end of a Block, since the frames are finished in OnBlockGroupEnd.
        pending_.group_end = group_end_;
        *action            = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override {
        // A Block without ReferenceBlocks depends on no other frame: it is a key frame.
        finish_block(group.references.empty(), true);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                         std::uint64_t* bytes_remaining) override {
        uint64_t position = metadata.position;
        if (pending_.lacing == webm::Lacing::kFixed && !fixed_lace_position(metadata, position)) {
            // This value is larger than the file's length, so the frame fails the check below and
            // is not listed, though it is still counted and skipped.
            position = UINT64_MAX;
        }
        const bool inside = position <= length_ && metadata.size <= length_ - metadata.position &&
                            metadata.size <= UINT32_MAX;
        // The pending track is 0 for blocks of other tracks and for those whose time overflowed,
        // so their frames leave no entry.
        if (inside && pending_.track != 0) {
            if (pending_.track == sound_track_) {
                // Packets need neither a time nor a key flag, so they go straight to the list and
                // nothing is left to do for them when the block ends.
                info_.sound_packets.push_back({position, static_cast<uint32_t>(metadata.size)});
            } else if (pending_.track == video_track_) {
                VideoFrameEntry frame;
                frame.offset = position;
                frame.size   = static_cast<uint32_t>(metadata.size);
                frame.time   = pending_.time;
                frame.key = pending_.frame_index == 0;  // only the first of a laced block; ANDed at the end
                pending_.video_frames.push_back(frame);
            }
        }
        // Counts unlisted frames too, because fixed_lace_position multiplies by this index and
        // finish_block uses it to recognise a lone frame.
        ++pending_.frame_index;
        // The frame's bytes are stepped over, not read, since only its place is recorded; the
        // parser still needs the reader moved past them.
        return skip_frame(reader, bytes_remaining);
    }

private:
    // Caps instead of wrapping, so a declared width of 3000000000 becomes 2147483647 and not a
    // negative number.
    static int32_t clamp_int32(uint64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

    // The parser places the frames of a fixed-laced block one byte early (it leaves out the lace count);
    // their place follows from the block's own header: track number, 2 bytes of time, flags, lace count.
    bool fixed_lace_position(const webm::FrameMetadata& metadata, uint64_t& position) const {
        const webm::ElementMetadata& block = metadata.parent_element;
        if (block.header_size == webm::kUnknownHeaderSize || block.position > length_ ||
            block.header_size > length_ - block.position) {
            return false;
        }
        const uint64_t body = block.position + block.header_size;
        // As in read_ebml_element, a zero byte has no length marker and would keep the loop below
        // from ending properly.
        if (body >= length_ || data_[body] == 0) {
            return false;
        }
        int track_length = 1;
        while (!(data_[body] & (0x80 >> (track_length - 1)))) {
            ++track_length;
        }
        // The 4 covers two time bytes, the flags and the lace count. With the body at 100, a
        // one-byte track number and frames of 50 bytes, frame 0 starts at 105 and frame 2 at 205.
        // This works only because all frames of a fixed lace have the same size.
        position = body + track_length + 4 + metadata.size * static_cast<uint64_t>(pending_.frame_index);
        return true;
    }

    static webm::Status skip_frame(webm::Reader* reader, std::uint64_t* bytes_remaining) {
        // A partial skip is not an error, so the loop asks again for the rest. With 100 bytes
        // wanted and 40 left, the first call skips 40 and the second returns end of file, which is
        // passed on and stops the parse.
        while (*bytes_remaining > 0) {
            uint64_t           skipped = 0;
            const webm::Status status  = reader->Skip(*bytes_remaining, &skipped);
            *bytes_remaining -= skipped;
            if (status.code != webm::Status::kOkCompleted && status.code != webm::Status::kOkPartial) {
                return status;
            }
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    void start_block(const webm::Block& block, bool in_group) {
        // Starting from a fresh record drops whatever an unfinished block left behind; its track
        // stays 0 until the time has been worked out.
        pending_          = PendingBlock{};
        pending_.in_group = in_group;
        if (block.track_number != video_track_ && block.track_number != sound_track_) {
            return;
        }
        // Block time = (cluster time + the block's relative time) × the timecode scale, checked in 64 bits.
        int64_t ticks = 0;
        int64_t time  = 0;
        // With the default scale, a cluster at 5000 and a block at -20 give 4980 ticks and
        // 4980000000 nanoseconds. The range test comes first because the cluster time is unsigned
        // and is cast to signed for the addition.
        if (cluster_timecode_ > INT64_MAX ||
            __builtin_add_overflow(static_cast<int64_t>(cluster_timecode_),
                                   static_cast<int64_t>(block.timecode), &ticks) ||
            __builtin_mul_overflow(ticks, timecode_scale_, &time)) {
            // The flag is never cleared, so a single overflow on either chosen track makes
            // webm_reader_open return false for the whole file.
            time_overflow_ = true;
            return;
        }
        pending_.track  = block.track_number;
        pending_.time   = time;
        pending_.lacing = block.lacing;
    }

    void finish_block(bool key, bool in_group) {
        // The in_group match keeps the end of one kind of block from finishing frames that began
        // in the other kind.
        if (pending_.track == video_track_ && pending_.in_group == in_group) {
            // Alpha is looked up only for a block of exactly one frame, since a group's additions
            // could not be assigned to one frame of a lace.
            const bool single = pending_.frame_index == 1 && pending_.video_frames.size() == 1;
            for (VideoFrameEntry& frame : pending_.video_frames) {
                // OnFrame marked only the first frame, so a key block with three laced frames ends
                // up as true, false, false, and a block that is not key as all false.
                frame.key = frame.key && key;
                if (in_group && single) {
                    // The search starts right behind the frame, which for a block without lacing
                    // is where the next element of the group begins.
                    webm_read_block_additions(data_, pending_.group_end, frame.offset + frame.size, frame);
                }
                // Blocks finish in file order, so the list keeps the container's decode order;
                // nothing is sorted by time.
                info_.frames.push_back(frame);
            }
        }
        // Clearing the record means that a second end event without a new block adds no frame
        // twice.
        pending_ = PendingBlock{};
    }

    const uint8_t*  data_;
    uint64_t        length_;
    VideoTrackInfo& info_;
    uint64_t        video_track_      = 0;
    uint64_t        sound_track_      = 0;
    // Nanoseconds per tick, used as it stands when the file's Info gives no usable value.
    int64_t         timecode_scale_   = 1000000;
    uint64_t        cluster_timecode_ = 0;
    uint64_t        group_end_        = 0;
    bool            time_overflow_    = false;
    PendingBlock    pending_;
};

}  // namespace

// Copies what is left when less than the request remains and reports it as partial; only a call
// made at the end returns kEndOfFile. With 10 bytes left and 16 asked for, it copies 10, and the
// next call reports the end.
webm::Status WebmReader::Read(std::size_t num_to_read, std::uint8_t* buffer,
                              std::uint64_t* num_actually_read) {
    *num_actually_read = 0;
    if (position_ >= size_) {
        return webm::Status(webm::Status::kEndOfFile);
    }
    // Comparing with the remaining bytes avoids position_ + num_to_read, which could wrap for a
    // huge request.
    const uint64_t n = num_to_read < size_ - position_ ? num_to_read : size_ - position_;
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    *num_actually_read = n;
    return webm::Status(n == num_to_read ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

// Follows the same partial and end-of-file rules as Read, which skip_frame relies on to finish its
// loop.
webm::Status WebmReader::Skip(std::uint64_t num_to_skip, std::uint64_t* num_actually_skipped) {
    *num_actually_skipped = 0;
    if (position_ >= size_) {
        return webm::Status(webm::Status::kEndOfFile);
    }
    const uint64_t n = num_to_skip < size_ - position_ ? num_to_skip : size_ - position_;
    position_ += n;
    *num_actually_skipped = n;
    return webm::Status(n == num_to_skip ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

VideoCodec webm_video_codec(std::string_view codec_id) {
    if (codec_id == "V_VP8") {
        return kVideoCodecVp8;
    }
    if (codec_id == "V_VP9") {
        return kVideoCodecVp9;
    }
    if (codec_id == "V_AV1") {
        return kVideoCodecAv1;
    }
    if (codec_id == "V_MPEG4/ISO/AVC") {
        return kVideoCodecH264;
    }
    if (codec_id == "V_MPEGH/ISO/HEVC") {
        return kVideoCodecH265;
    }
    // None makes OnTrackEntry pass over the track and keep looking for a playable one.
    return kVideoCodecNone;
}

SoundCodec webm_sound_codec(std::string_view codec_id) {
    if (codec_id == "A_VORBIS") {
        return kSoundCodecVorbis;
    }
    if (codec_id == "A_OPUS") {
        return kSoundCodecOpus;
    }
    if (codec_id.starts_with("A_AAC")) {
        return kSoundCodecAac;
    }
    return kSoundCodecNone;
}

void webm_read_block_additions(const uint8_t* data, uint64_t end, uint64_t start, VideoFrameEntry& frame) {
    uint64_t    at = start;
    EbmlElement element;
    while (read_ebml_element(data, at, end, element)) {
        // Moves past the element first, so `at` is also the end of its body when that body is
        // handed on below.
        at = element.body + element.body_size;
        switch (element.id) {
            // These may stand between the Block and its BlockAdditions, so they are stepped over.
            case kBlockDuration:
            case kCodecState:
            case kReferencePriority:
            case kReferenceBlock:
            case kDiscardPadding:
                break;
            case kBlockAdditions:
                // Additions without usable alpha do not end the search, as a later BlockAdditions
                // in the same group may still have it.
                if (read_block_additions_body(data, element.body, at, frame)) {
                    return;
                }
                break;
            default:
                return;  // the next block's or cluster's element
        }
    }
}

bool webm_reader_open(const uint8_t* data, uint64_t length, VideoTrackInfo& info) {
    // The length test must precede the comparison, which reads four bytes.
    if (data == nullptr || length < 4 || std::memcmp(data, kEbmlMagic, 4) != 0) {
        return false;
    }
    // The reader starts at the file's first byte, so the positions the parser reports are offsets
    // into the same data the collector checks. Frames and packets are appended to info without
    // clearing it first, so the caller should pass a fresh one.
    WebmReader       reader(data, length);
    TrackCollector   collector(data, length, info);
    webm::WebmParser parser;
    // A parse error or a file cut short ends the walk; what was gathered before it still plays, as every
    // frame listed lies whole inside the file.
    parser.Feed(&collector, &reader);
    // A file with sound alone is refused, and so is one whose video track was declared but yielded
    // no frame.
    return collector.video_chosen() && !collector.time_overflowed() && !info.frames.empty();
}
