// H.264 and H.265 pictures and AAC sound, decoded by FFmpeg's libavcodec (with libswresample for the sound).
//
// The player sees one shape whatever decodes underneath: frames go in in decode order, each with its
// presentation index, pictures come out with that index once the decoder has reordered them, and the
// decoder can be drained at the end and flushed before a restart at a key frame. Frames reach the decoder
// as Annex B byte streams: the container's length-prefixed NAL units are rewritten with start codes, and
// every key frame is preceded by the parameter sets of the codec private (or of the first key frame), so
// that decoding can start at any key frame without extra data.
//
// Pictures come out in the decoder's own pixel format (8- to 16-bit 4:2:0, 4:2:2, 4:4:4, grey, NV12, P010,
// planar RGB)
// and are described as they are, never converted here. Pictures larger than 8192 on a side are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/video/port_webm.h"

// The NAL length size and the parameter sets of an H.264 or H.265 stream.
struct NalConfig {
    VideoCodec                        codec = kVideoCodecNone;  // kVideoCodecH264 or kVideoCodecH265
    int32_t                           nal_length_size = 4;      // 1 to 4
    std::vector<std::vector<uint8_t>> parameter_sets;           // in the order they are sent
};

// A decoded picture as the decoder holds it; valid until the next receive, flush or close.
struct MfPicture {
    const uint8_t* y       = nullptr;
    const uint8_t* u       = nullptr;  // null for grey pictures
    const uint8_t* v       = nullptr;
    int64_t        y_pitch = 0, u_pitch = 0, v_pitch = 0;
    int32_t        width = 0, height = 0;  // the display size
    int32_t        chroma_x_shift = 1, chroma_y_shift = 1;
    int32_t        bit_depth          = 8;  // as YuvPicture counts it: P010 is 16
    bool           interleaved_chroma = false;
    bool           monochrome         = false;
    int32_t        matrix_code = 0;  // 0 unknown, 1 BT.601, 2 BT.709, 3 BT.2020, 4 identity (planar RGB)
    int32_t        range_code  = 0;  // 0 unknown, 1 limited, 2 full
    int32_t        presentation_index = 0;
};

inline constexpr int32_t kMfMaxPictureSide = 8192;

struct MfVideoDecoder;

// mf_ready: true when the decoders can be used on this thread.
bool mf_ready();

// The parameter sets of an avcC (H.264) or hvcC (H.265) record. False when the record is malformed.
bool read_nal_config(VideoCodec codec, const std::vector<uint8_t>& record, NalConfig& config);

// read_parameter_sets
// Reads `count` sets, each a 16-bit big-endian length and its bytes, from `position` on, appending each and
// moving the position; false as soon as a length or a set runs past the record.
bool read_parameter_sets(const uint8_t* record, uint64_t length, uint64_t& position, uint32_t count,
                         NalConfig& config);

// scan_parameter_sets: appends the parameter sets found in a length-prefixed frame (video, then sequence,
// then picture parameter sets, each group in frame order).
void scan_parameter_sets(NalConfig& config, const uint8_t* frame, uint64_t length);

// annexb_from_frame
// The Annex B form of a length-prefixed frame: on a key frame the config's parameter sets first, then each
// NAL unit after a 4-byte start code. A unit whose length runs past the frame ends the walk.
void annexb_from_frame(const NalConfig& config, const uint8_t* frame, uint64_t length, bool key,
                       std::vector<uint8_t>& out);

// mf_open_video_decoder: a decoder for the config's codec, or null.
MfVideoDecoder* mf_open_video_decoder(const NalConfig& config, int32_t width, int32_t height);

// mf_send_frame
// True when the frame went to the decoder or was kept pending because the decoder was full; false when it
// could not be given or a frame is already pending.
bool mf_send_frame(MfVideoDecoder* decoder, const uint8_t* frame, uint64_t length, bool key,
                   int32_t presentation_index);

// mf_receive_picture: true with a picture; false when the decoder has none now (feed it) or failed.
bool mf_receive_picture(MfVideoDecoder* decoder, MfPicture& out);

// mf_drain_video: no more input comes; the decoder hands out what it still holds.
void mf_drain_video(MfVideoDecoder* decoder);

// mf_flush_video: drops the held picture, the pending frame and everything inside the decoder.
void mf_flush_video(MfVideoDecoder* decoder);

// mf_close_video_decoder: frees everything; null is accepted.
void mf_close_video_decoder(MfVideoDecoder* decoder);

// mf_decode_aac
// Decodes a whole AAC track (raw access units, `config` its AudioSpecificConfig) to interleaved 16-bit
// samples appended to `samples`, in the decoder's channel order (front left, front right, centre, LFE,
// back, side). At most `max_samples` samples are appended (0: no limit), so a track of tiny packets cannot
// decode to an unbounded buffer. True when any sample came out.
bool mf_decode_aac(const std::vector<uint8_t>& config, const uint8_t* file, uint64_t file_length,
                   const std::vector<SoundPacketEntry>& packets, std::vector<int16_t>& samples, int32_t& rate,
                   int32_t& channels, uint64_t max_samples = 0);

// The package a user needs for a codec's decoder, and for AAC sound.
std::string mf_video_package_hint(VideoCodec codec);
std::string mf_sound_package_hint();
