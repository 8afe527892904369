#include "port/seat/port_stream_sound.h"

#include <opus/opus.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "port/seat/port_stream_peer.h"

namespace {

constexpr size_t kPacketFloats = size_t(kStreamAudioPacket) * 2;
// Room for the blocks the mixer hands over (a few thousand frames at most) beside a packet's worth: the
// audio thread never grows it in the steady state.
constexpr size_t kWaitingReserved = 32768;

// The current peer's audio track. It shares the video's transport (one bundle), so it is open while the
// video is.
class PeerAudioSink final : public StreamAudioSink {
public:
    bool audio_open() override { return stream_audio_open(); }
    void push_audio(const uint8_t* data, size_t size, uint64_t samples_sent) override {
        stream_push_audio(data, size, samples_sent);
    }
};
PeerAudioSink                 peer_sink;
std::atomic<StreamAudioSink*> sink{nullptr};

struct Tap {
    OpusEncoder*       encoder  = nullptr;
    double             position = 0;  // in input frames, from the start of the next block
    float              last[2]  = {0, 0};
    std::vector<float> waiting;
    uint64_t           samples_sent = 0;
    unsigned char      packet[kStreamAudioLongest];
};
Tap tap;

StreamAudioSink& current_sink() {
    StreamAudioSink* s = sink.load();
    return s != nullptr ? *s : peer_sink;
}

bool make_encoder() {
    if (tap.encoder != nullptr) {
        return true;
    }
    int error   = OPUS_OK;
    tap.encoder = opus_encoder_create(kStreamAudioRate, 2, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
    if (tap.encoder == nullptr || error != OPUS_OK) {
        tap.encoder = nullptr;
        return false;
    }
    opus_encoder_ctl(tap.encoder, OPUS_SET_BITRATE(kStreamAudioBitRate));
    tap.waiting.reserve(kWaitingReserved);
    return true;
}

void resample(const float* samples, int32_t frames, int32_t rate) {
    const double step = static_cast<double>(rate) / kStreamAudioRate;
    double       p    = tap.position;
    while (p < frames - 1) {
        const int32_t i = static_cast<int32_t>(p);  // toward zero
        float         l = 0, r = 0;
        if (p < 0) {
            // Between the last frame of the block before and this one's first.
            const float w = static_cast<float>(p + 1);
            l             = tap.last[0] + (samples[0] - tap.last[0]) * w;
            r             = tap.last[1] + (samples[1] - tap.last[1]) * w;
        } else {
            const float  w = static_cast<float>(p - i);
            const float* a = samples + size_t(i) * 2;
            l              = a[0] + (a[2] - a[0]) * w;
            r              = a[1] + (a[3] - a[1]) * w;
        }
        tap.waiting.push_back(l);
        tap.waiting.push_back(r);
        p += step;
    }
    tap.position = p - frames;
    tap.last[0]  = samples[size_t(frames - 1) * 2];
    tap.last[1]  = samples[size_t(frames - 1) * 2 + 1];
}

}  // namespace

void stream_audio_tap(const float* samples, int32_t frames, int32_t rate) {
    // A rate of 0 would never move the resampler on, on the audio thread: such a block is no sound.
    if (samples == nullptr || frames <= 0 || rate <= 0 || rate > kStreamAudioMostRate) {
        return;
    }
    StreamAudioSink& out = current_sink();
    if (!out.audio_open()) {
        return;
    }
    if (!make_encoder()) {
        return;
    }
    resample(samples, frames, rate);
    size_t from = 0;
    while (tap.waiting.size() - from >= kPacketFloats) {
        const opus_int32 size = opus_encode_float(tap.encoder, tap.waiting.data() + from, kStreamAudioPacket,
                                                  tap.packet, static_cast<opus_int32>(sizeof tap.packet));
        from += kPacketFloats;
        if (size <= 0) {
            continue;  // no packet: these samples are skipped and the time stays
        }
        out.push_audio(tap.packet, static_cast<size_t>(size), tap.samples_sent);
        tap.samples_sent += kStreamAudioPacket;
    }
    if (from > 0) {
        const size_t left = tap.waiting.size() - from;
        std::memmove(tap.waiting.data(), tap.waiting.data() + from, left * sizeof(float));
        tap.waiting.resize(left);
    }
}

void set_stream_audio_sink(StreamAudioSink* s) {
    sink = s;
}

StreamAudioFigures stream_audio_figures() {
    return {tap.samples_sent, tap.waiting.size()};
}

void stream_audio_reset() {
    sink             = nullptr;
    tap.position     = 0;
    tap.last[0]      = 0;
    tap.last[1]      = 0;
    tap.samples_sent = 0;
    tap.waiting.clear();
    if (tap.encoder != nullptr) {
        opus_encoder_ctl(tap.encoder, OPUS_RESET_STATE);
    }
}
