// A stream seat's sound: the mixer hands every mixed block to this tap on the audio thread, inside its own
// lock; the tap resamples it to 48 kHz by linear interpolation, cuts 20 ms packets of 960 stereo frames,
// encodes them with Opus (restricted low delay, 96 kbit/s) and gives each to the audio sink (the current
// peer's audio track) stamped with the 48 kHz frames sent before it. The encoder and the resampler live for
// the process, so the stamps run on across peers; while no audio track is open the blocks are dropped and
// nothing advances.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kStreamAudioRate    = 48000;
inline constexpr int32_t kStreamAudioPacket  = 960;  // stereo frames, 20 ms
inline constexpr size_t  kStreamAudioLongest = 1500;
inline constexpr int32_t kStreamAudioBitRate = 96000;
// A block's rate beyond this is no mixer's: the tap drops it.
inline constexpr int32_t kStreamAudioMostRate = 384000;

// Where the packets go: the peer's audio track in the program. Both calls come from the audio thread.
class StreamAudioSink {
public:
    virtual ~StreamAudioSink() = default;
    virtual bool audio_open()  = 0;
    // One Opus packet, stamped with the 48 kHz stereo frames sent before it.
    virtual void push_audio(const uint8_t* data, size_t size, uint64_t samples_sent) = 0;
};

// stream_audio_tap: one mixed block of `frames` interleaved stereo frames at `rate`, as set_audio_tap takes.
void stream_audio_tap(const float* samples, int32_t frames, int32_t rate);

// The sink the tap sends to; none gives back the peer's. Set while no block is being tapped.
void set_stream_audio_sink(StreamAudioSink* sink);

// What the tap has done: frames that went into packets, and the 48 kHz floats waiting for the next one.
struct StreamAudioFigures {
    uint64_t samples_sent   = 0;
    size_t   waiting_floats = 0;
};
StreamAudioFigures stream_audio_figures();

// Tests start the tap again from its first state, sending to the peer (the encoder is kept, its state
// reset).
void stream_audio_reset();
