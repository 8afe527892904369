// The WebM (Matroska) reader and the description of a video file that both container readers fill.
//
// A video file is held whole in memory by the player; the readers only list where things are in it: the
// first playable video track with every frame's offset, size, time and key flag, the alpha data that VP8 and
// VP9 videos carry beside their frames, and the first playable sound track with its packets. Nothing is
// decoded or copied here except the codec privates.
//
// Parsing goes through libwebm's callback parser, fed from memory by `WebmReader`; the BlockAdditions of a
// BlockGroup (where the alpha data lives) are read by our own small EBML walk, so that a frame's alpha is
// an offset into the file like the frame itself. Every byte read is untrusted: sizes and offsets are checked
// against the file in 64 bits, and time conversions against overflow.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <webm/reader.h>

enum VideoCodec : uint32_t {
    kVideoCodecNone = 0,
    kVideoCodecVp8  = 1,
    kVideoCodecVp9  = 2,
    kVideoCodecAv1  = 3,
    kVideoCodecH264 = 4,
    kVideoCodecH265 = 5,
};

enum SoundCodec : uint32_t {
    kSoundCodecNone   = 0,
    kSoundCodecVorbis = 1,
    kSoundCodecOpus   = 2,
    kSoundCodecAac    = 3,
};

struct VideoFrameEntry {
    uint64_t offset       = 0;  // from the file's first byte
    uint32_t size         = 0;
    int64_t  time         = 0;  // nanoseconds
    bool     key          = false;
    uint64_t alpha_offset = 0;
    uint32_t alpha_size   = 0;  // 0: no alpha data
};

struct SoundPacketEntry {
    uint64_t offset = 0;
    uint32_t size   = 0;
};

// What a container reader finds in a video file.
struct VideoTrackInfo {
    VideoCodec           video_codec = kVideoCodecNone;
    int32_t              width       = 0;  // the track's declared picture size
    int32_t              height      = 0;
    std::vector<uint8_t> video_codec_private;  // WebM's CodecPrivate, or MP4's av1C / avcC / hvcC payload
    std::vector<VideoFrameEntry> frames;       // in container (decode) order
    int64_t                      default_frame_duration = 0;  // nanoseconds; 0 when the container gives none
    SoundCodec                   sound_codec            = kSoundCodecNone;
    std::vector<uint8_t> sound_codec_private;  // Vorbis' three laced headers, "OpusHead", or AAC's config
    int32_t              sample_rate = 0;      // as the container states them
    int32_t              channels    = 0;
    std::vector<SoundPacketEntry> sound_packets;  // in container order
    int64_t sound_start_skip = 0;                 // nanoseconds: CodecDelay or the first edit (AAC only)
};

// The parser's reader over the caller's bytes, for one parse; it owns nothing.
class WebmReader : public webm::Reader {
public:
    WebmReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    ~WebmReader() override = default;

    webm::Status  Read(std::size_t num_to_read, std::uint8_t* buffer,
                       std::uint64_t* num_actually_read) override;
    webm::Status  Skip(std::uint64_t num_to_skip, std::uint64_t* num_actually_skipped) override;
    std::uint64_t Position() const override { return position_; }

private:
    const uint8_t* data_;
    uint64_t       size_;
    uint64_t       position_ = 0;
};

// The codec of a Matroska codec id, compared as whole strings ("V_VP8" ... "V_MPEGH/ISO/HEVC"); none for
// any other.
VideoCodec webm_video_codec(std::string_view codec_id);
// "A_VORBIS", "A_OPUS" whole; any id beginning "A_AAC" (the profile-suffixed ones too); none otherwise.
SoundCodec webm_sound_codec(std::string_view codec_id);

// webm_reader_open
// True when the file is a Matroska file with a playable video track and at least one frame of it inside
// the file; `info` is filled. On false it may hold partial values.
bool webm_reader_open(const uint8_t* data, uint64_t length, VideoTrackInfo& info);

// webm_read_block_additions
// Reads the elements of a BlockGroup that follow its Block, from `start` up to `end` (the group's end, at
// most the file's length), and gives the frame the body of the first BlockMore with BlockAddID 1 and a
// non-empty BlockAdditional as its alpha data. Anything malformed only leaves the frame without alpha.
void webm_read_block_additions(const uint8_t* data, uint64_t end, uint64_t start, VideoFrameEntry& frame);
