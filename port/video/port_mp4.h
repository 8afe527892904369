// The MP4 (ISO base media) and QuickTime reader: the same description of a video file as the WebM reader
// gives, from the boxes of the first video trak and the first Opus or AAC trak.
//
// Every multi-byte field is big-endian, and every size is checked against its parent box before anything
// is read, in 64 bits: a lying size ends the walk of its level instead of reading past it. Sample tables are
// bounded by what they describe (chunks, samples), so a small crafted box cannot make the reader loop or
// allocate without end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "port/video/port_webm.h"

struct Mp4Sample {
    uint64_t offset = 0;
    uint32_t size   = 0;
    int64_t  time   = 0;  // time-scale units: decode time plus composition offset
    bool     key    = false;
};

// What one trak gives.
struct Mp4Track {
    uint32_t               handler_type = 0;  // the four characters, high byte first
    uint32_t               time_scale   = 0;  // units per second
    VideoCodec             video_codec  = kVideoCodecNone;
    SoundCodec             sound_codec  = kSoundCodecNone;
    int32_t                width = 0, height = 0;
    int32_t                sample_rate = 0, channels = 0;
    std::vector<uint8_t>   codec_private;
    int64_t                media_start = 0;  // time-scale units; 0 without an edit list
    std::vector<Mp4Sample> samples;
};

// A box's payload, as an offset and length inside the bytes it was found in.
struct Mp4Payload {
    const uint8_t* data   = nullptr;
    uint64_t       length = 0;
};

// Sample counts above this with one fixed size are refused: no video has them, and each costs a record.
inline constexpr uint64_t kMp4MaxFixedSizeSamples = 16777216;

// mp4_reader_open
// True when the file holds a video track with at least one sample inside the file; `info` is filled.
bool mp4_reader_open(const uint8_t* data, uint64_t length, VideoTrackInfo& info);

// mp4_find_box
// The payload of the first box of `type` among the boxes that start at `start` in the payload; none when
// absent or when a box before it is malformed.
std::optional<Mp4Payload> mp4_find_box(const uint8_t* payload, uint64_t payload_length, uint32_t type,
                                       uint64_t start = 0);

// The steps of reading a trak, each on one box's payload. `file` is the whole file, for the sample offsets.
bool mp4_read_track(const Mp4Payload& trak, Mp4Track& track);
bool mp4_read_stsd(const Mp4Payload& stsd, Mp4Track& track);
bool mp4_read_sample_entry(uint32_t type, const Mp4Payload& entry, Mp4Track& track);
// The AudioSpecificConfig inside an esds payload, or empty.
std::vector<uint8_t> mp4_read_esds(const Mp4Payload& esds);
// The 19-or-more-byte OpusHead that a dOps payload stands for; empty when it is shorter than 11 bytes.
std::vector<uint8_t> mp4_build_opus_head(const Mp4Payload& dops);
bool                 mp4_read_sample_table(const Mp4Payload& stbl, Mp4Track& track);

// The four characters of a box type as its 32-bit value, high byte first.
constexpr uint32_t mp4_fourcc(const char (&text)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint8_t>(text[3]);
}
