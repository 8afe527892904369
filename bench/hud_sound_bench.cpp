// A design sound's resampling to the mixer's 44,100 Hz stereo beside FFmpeg's libswresample on the same
// samples: ten seconds of a mono 22,050 Hz sound, as a design's longest cues might be.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "bench/bench_reference.h"
#include "port/hud/port_hud_sound.h"

namespace {

using bench_support::PairTimes;

constexpr int32_t kRate    = 22050;
constexpr int64_t kSeconds = 10;

std::vector<float> ten_second_tone() {
    std::vector<float> samples(static_cast<size_t>(kRate * kSeconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.25f * static_cast<float>(std::sin(static_cast<double>(i) * 0.031));
    }
    return samples;
}

// libswresample set up once, as a caller that converts many sounds of one form would.
struct Resampler {
    Resampler() {
        AVChannelLayout mono   = AV_CHANNEL_LAYOUT_MONO;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLT, kHudSoundRate, &mono, AV_SAMPLE_FMT_FLT,
                            kRate, 0, nullptr);
        swr_init(context);
    }
    ~Resampler() { swr_free(&context); }
    Resampler(const Resampler&)            = delete;
    Resampler& operator=(const Resampler&) = delete;

    std::vector<float> convert(const std::vector<float>& in) {
        const int          room = static_cast<int>(swr_get_out_samples(context, static_cast<int>(in.size())));
        std::vector<float> out(static_cast<size_t>(room) * 2);
        uint8_t*           out_planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const uint8_t*     in_planes[1]  = {reinterpret_cast<const uint8_t*>(in.data())};
        int made = swr_convert(context, out_planes, room, in_planes, static_cast<int>(in.size()));
        // The filter's delay stays inside until it is drained; a whole sound wants it out.
        uint8_t* rest[1] = {reinterpret_cast<uint8_t*>(out.data() + static_cast<size_t>(made) * 2)};
        made += swr_convert(context, rest, room - made, nullptr, 0);
        out.resize(static_cast<size_t>(made) * 2);
        return out;
    }

    SwrContext* context = nullptr;
};

void BM_HudSoundResampleVsSwresample(benchmark::State& state) {
    const std::vector<float> tone = ten_second_tone();
    Resampler                reference;
    PairTimes                times;
    size_t                   frames = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::vector<float> out = resample_hud_sound(tone.data(), tone.size(), 1, kRate);
                frames                 = out.size() / 2;
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                std::vector<float> out = reference.convert(tone);
                benchmark::DoNotOptimize(out.data());
            });
    }
    state.counters["frames"] = static_cast<double>(frames);
    bench_support::report_speed(state, times, "swresample");
}
BENCHMARK(BM_HudSoundResampleVsSwresample)->Unit(benchmark::kMillisecond);

}  // namespace
