// The video player: a whole WebM, Matroska, MP4 or QuickTime file held in memory, played frame by frame.
//
// It is a random-access frame source, not a clock: the caller asks for frame n (in presentation order)
// whenever it wants to show it, and the player decodes up to that frame, restarting from the nearest key
// frame when asked to go back. Asking for the frame just decoded costs nothing; asking for a later one
// decodes every frame in between, never skipping one. The whole sound track is decoded once, at open, into
// one buffer of interleaved 16-bit samples (folded to stereo when it has more channels).
//
// VP8 and VP9 decode with libvpx (a second decoder for the alpha data beside the frames), AV1 with dav1d,
// H.264 and H.265 through libavcodec; Vorbis with libvorbis, Opus with libopus, AAC through libavcodec.
// Everything in the file is untrusted: pictures above 8192 on a side are refused by every decoder, time
// conversions are checked, and the decoded sound is capped near the video's length.
//
// Messages go to the log channel "vantrell_video.log", each beginning "video: ". A player is used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/video/port_webm.h"
#include "port/video/port_yuv.h"

class PortLogFiles;
struct WebmPlayer;

// What video_probe reads without opening a decoder.
struct VideoProbeInfo {
    std::string video_codec;  // "VP8", "VP9", "AV1", "H.264", "H.265" or "none"
    std::string sound_codec;  // "Vorbis", "Opus", "AAC", or empty when none
    int32_t     width       = 0;
    int32_t     height      = 0;
    int32_t     frame_count = 0;
};

inline constexpr int32_t  kVideoMaxSide           = 8192;
inline constexpr int64_t  kVideoDefaultFrameNs    = 66666666;  // 15 frames a second
inline constexpr uint64_t kVideoSoundSlackSeconds = 5;         // sound kept past the last frame
inline constexpr uint64_t kVideoMaxSoundSamples   = 1ull << 28;

// webm_player_open: a new player over a copy of the bytes, with its decoder open and its sound decoded; null
// when no reader takes the file (no message) or it cannot be played (a message says why).
WebmPlayer* webm_player_open(const uint8_t* data, uint64_t length);
// webm_player_close: closes every decoder and frees the player; null is accepted.
void webm_player_close(WebmPlayer* player);

int32_t webm_player_width(const WebmPlayer* player);
int32_t webm_player_height(const WebmPlayer* player);
int32_t webm_player_frame_count(const WebmPlayer* player);
// Units of 10 microseconds; frame n shows at n times it. At least 1.
uint32_t webm_player_frame_time(const WebmPlayer* player);

// webm_player_decode_rgba
// Decodes frame n into rows of 4 bytes a pixel (R, G, B, A), at most the declared width and height; false
// when frame n cannot be had. Callers pass width × height × 4 bytes and a stride of width × 4.
bool webm_player_decode_rgba(WebmPlayer* player, int32_t n, uint8_t* destination, int64_t stride);

// webm_player_decode_yuv
// Decodes frame n and hands out its planes (no alpha), each side the smaller of the declared size and the
// picture's. Valid until the next call on the player.
bool webm_player_decode_yuv(WebmPlayer* player, int32_t n, YuvPicture& out);

// webm_player_is_key_frame: whether frame n (in presentation order) is a key frame; false out of range.
bool webm_player_is_key_frame(const WebmPlayer* player, int32_t n);

// webm_player_sound: the first sample of the decoded sound, or null when there is none; frames, rate and
// channels of it.
const int16_t* webm_player_sound(const WebmPlayer* player, uint64_t& frames, int32_t& rate,
                                 int32_t& channels);

// video_probe: reads the file as webm_player_open does, without decoding; true when a reader took it.
bool video_probe(const uint8_t* data, uint64_t length, VideoProbeInfo& out);

// ".webm", ".mkv", ".mp4", ".m4v", ".mov", then null: the names tried in place of ".smk".
const char* const* video_alternative_extensions();

// The names of the codecs in messages and probes.
const char* video_codec_name(VideoCodec codec);
const char* sound_codec_name(SoundCodec codec);

// --- the steps, for tests -------------------------------------------------------------------------------

// The frame time in 10-microsecond units from the frames' times and the default duration; at least 1.
uint32_t webm_player_frame_time_of(const std::vector<VideoFrameEntry>& frames, int64_t default_duration);

// Folds interleaved sound of more than 2 channels to stereo with the map of its codec's channel order
// (Vorbis and Opus, or AAC); mono and stereo are left as they are.
// The places of a codec's channels when 3 to 8 are folded to stereo (the sound's channel_fold_map in the
// codec's order).
const char* fold_map(SoundCodec codec, int32_t channels);
void        fold_to_stereo(std::vector<int16_t>& samples, int32_t& channels, SoundCodec codec);

// ogg_write_page: appends one Ogg page holding one whole packet; a packet of 65025 bytes or more is not
// written (false).
bool ogg_write_page(std::vector<uint8_t>& out, const uint8_t* packet, uint64_t length, bool first, bool last,
                    uint32_t sequence);

// The whole Vorbis or Opus track, decoded; false when its header is wrong or nothing decodes. At most
// `max_frames` sample frames are kept.
bool decode_vorbis_sound(const VideoTrackInfo& track, const uint8_t* file, uint64_t length,
                         std::vector<int16_t>& samples, int32_t& rate, int32_t& channels,
                         uint64_t max_frames);
bool decode_opus_sound(const VideoTrackInfo& track, const uint8_t* file, uint64_t length,
                       std::vector<int16_t>& samples, int32_t& rate, int32_t& channels, uint64_t max_frames);

// What decoding has cost so far: frames given to the decoder since the open, and restarts at a key frame
// (the first open's decoder counts as none).
struct WebmPlayerStats {
    uint32_t decode_position = 0;
    uint32_t frames_decoded  = 0;
    uint32_t restarts        = 0;
};
WebmPlayerStats webm_player_stats(const WebmPlayer* player);

// Where the player's messages go: the program's log files unless a test gives its own (null restores).
void webm_player_set_log_files(PortLogFiles* files);
