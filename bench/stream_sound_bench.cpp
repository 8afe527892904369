// The stream seat's sound tap on the audio thread: one mixer block of 441 stereo frames at 44,100 Hz
// (10 ms) resampled to 48 kHz, with a 20 ms Opus packet encoded every second block, beside libopus alone
// encoding the same sound already at 48 kHz, a packet every second block as well. The target: under 50 µs a
// block in a Release build, so that the mixer's lock is never held long enough for the audio thread to wait.
#include <benchmark/benchmark.h>

#include <opus/opus.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/bench_reference.h"
#include "port/seat/port_stream_sound.h"

namespace {

class DiscardingSink final : public StreamAudioSink {
public:
    bool audio_open() override { return true; }
    void push_audio(const uint8_t* data, size_t size, uint64_t) override {
        benchmark::DoNotOptimize(data);
        bytes += size;
    }
    size_t bytes = 0;
};

// A chord at `rate`, as a game's mixed sound is: a few tones and some noise, interleaved stereo.
std::vector<float> chord(int32_t frames, int32_t rate) {
    std::vector<float> out(size_t(frames) * 2);
    uint32_t           noise = 12345;
    for (int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        noise          = noise * 1103515245u + 12345u;
        const float n  = static_cast<float>((noise >> 16) & 0x7FFF) / 32768.0f - 0.5f;
        const float v  = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                                           0.2 * std::sin(2 * std::numbers::pi * 660 * t) +
                                           0.1 * std::sin(2 * std::numbers::pi * 1870 * t)) +
                        0.05f * n;
        out[size_t(i) * 2]     = v;
        out[size_t(i) * 2 + 1] = 0.8f * v;
    }
    return out;
}

void BM_StreamAudioTap(benchmark::State& state) {
    constexpr int32_t  kBlock = 441, kBlocks = 100;
    std::vector<float> mixed  = chord(kBlock * kBlocks, 44100);
    std::vector<float> direct = chord(48000, 48000);
    DiscardingSink     sink;
    stream_audio_reset();
    set_stream_audio_sink(&sink);
    int          error     = 0;
    OpusEncoder* reference = opus_encoder_create(48000, 2, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
    opus_encoder_ctl(reference, OPUS_SET_BITRATE(96000));
    unsigned char            packet[1500];
    bench_support::PairTimes times;
    int64_t                  n = 0, made = 0, packets = 0;
    for (auto _ : state) {
        const float* block = mixed.data() + size_t(n % kBlocks) * kBlock * 2;
        bench_support::time_pair(
            state, times, [&] { stream_audio_tap(block, kBlock, 44100); },
            [&] {
                // The same 10 ms at 48 kHz: 480 frames; a packet of 960 each time they fill one.
                made += 480;
                if (made >= 960) {
                    made -= 960;
                    const size_t at = size_t(packets % 50) * 960 * 2;
                    benchmark::DoNotOptimize(
                        opus_encode_float(reference, direct.data() + at, 960, packet, 1500));
                    ++packets;
                }
            });
        ++n;
    }
    opus_encoder_destroy(reference);
    set_stream_audio_sink(nullptr);
    stream_audio_reset();
    bench_support::report_time(state, times, "opus_alone");
    state.counters["bytes_sent"] = static_cast<double>(sink.bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamAudioTap)->Unit(benchmark::kMicrosecond);

}  // namespace
