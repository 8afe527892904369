// The seat's stream at the width of a wide game view, 1136 x 480: the 8-bit frame to I420 through the
// palette's tables beside libswscale's PAL8 to YUV 4:2:0, and OpenH264 at 3000 kbit/s in real-time screen
// mode (four threads) beside libavcodec's libx264 at its fastest zero-latency setting, one picture each time,
// on a frame that scrolls and changes a box every picture as a game's view does. The targets: under 1 ms a
// conversion and under 12 ms a picture encoded, so that the seat keeps 30 pictures a second.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_reference.h"
#include "port/seat/port_stream_encoder.h"
#include "port/seat/port_stream_picture.h"

namespace {

constexpr int kWidth = 1136, kHeight = 480;

struct Source {
    std::vector<uint8_t> palette;  // 256 x red, green, blue, unused
    std::vector<uint8_t> tiles;    // a map twice the frame's width to scroll over
};

const Source& source() {
    static const Source s = [] {
        Source       s;
        std::mt19937 gen(7);
        s.palette.resize(1024);
        for (auto& b : s.palette) {
            b = static_cast<uint8_t>(gen());
        }
        // 32-pixel tiles of a few indexes each, as terrain is.
        s.tiles.resize(size_t(kWidth) * 2 * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth * 2; ++x) {
                const uint32_t tile                 = static_cast<uint32_t>((x / 32) * 131 + (y / 32) * 71);
                s.tiles[size_t(y) * kWidth * 2 + x] = static_cast<uint8_t>((tile + ((x ^ y) & 3)) & 255);
            }
        }
        return s;
    }();
    return s;
}

// Picture n of the game: the map scrolled by 4 pixels a picture and a unit's box moving over it.
void frame_at(int n, std::vector<uint8_t>& frame) {
    const Source& s = source();
    frame.resize(size_t(kWidth) * kHeight);
    const int scroll = (n * 4) % kWidth;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = s.tiles.data() + size_t(y) * kWidth * 2 + scroll;
        std::copy(row, row + kWidth, frame.data() + size_t(y) * kWidth);
    }
    const int bx = (n * 9) % (kWidth - 64), by = 200;
    for (int y = by; y < by + 48; ++y) {
        for (int x = bx; x < bx + 64; ++x) {
            frame[size_t(y) * kWidth + x] = static_cast<uint8_t>(200 + (x + n) % 16);
        }
    }
}

void BM_StreamConvert1136x480(benchmark::State& state) {
    const Source&        s = source();
    std::vector<uint8_t> frame;
    frame_at(3, frame);
    StreamColourTables tables;
    stream_make_colour_tables(s.palette.data(), &tables);
    StreamPicture picture;
    // libswscale reads the palette as 32-bit native words of blue, green, red, alpha.
    std::vector<uint32_t> words(256);
    for (int i = 0; i < 256; ++i) {
        words[i] = 0xFF000000u | uint32_t(s.palette[i * 4]) << 16 | uint32_t(s.palette[i * 4 + 1]) << 8 |
                   s.palette[i * 4 + 2];
    }
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_PAL8, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t>     out(size_t(kWidth) * kHeight * 3 / 2);
    const uint8_t*           src[2]        = {frame.data(), reinterpret_cast<const uint8_t*>(words.data())};
    const int                src_stride[2] = {kWidth, 0};
    uint8_t*                 dst[3]        = {out.data(), out.data() + kWidth * kHeight,
                                              out.data() + kWidth * kHeight + kWidth * kHeight / 4};
    const int                dst_stride[3] = {kWidth, kWidth / 2, kWidth / 2};
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] { stream_convert_frame(frame.data(), kWidth, kHeight, kWidth, tables, &picture); },
            [&] { sws_scale(sws, src, src_stride, 0, kHeight, dst, dst_stride); });
        benchmark::DoNotOptimize(picture.data.data());
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(sws);
    bench_support::report_speed(state, times, "swscale");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamConvert1136x480)->Unit(benchmark::kMicrosecond);

// libx264 through libavcodec, as fast and as low in delay as it goes, at the same bit rate.
struct X264 {
    AVCodecContext* context = nullptr;
    AVFrame*        frame   = nullptr;
    AVPacket*       packet  = nullptr;
    X264() {
        av_log_set_level(AV_LOG_ERROR);  // x264's summary at the end is no part of the figures
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) {
            return;
        }
        context               = avcodec_alloc_context3(codec);
        context->width        = kWidth;
        context->height       = kHeight;
        context->pix_fmt      = AV_PIX_FMT_YUV420P;
        context->time_base    = {1, 30};
        context->bit_rate     = 3'000'000;
        context->thread_count = 4;
        context->max_b_frames = 0;
        av_opt_set(context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(context->priv_data, "tune", "zerolatency", 0);
        if (avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return;
        }
        frame         = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width  = kWidth;
        frame->height = kHeight;
        packet        = av_packet_alloc();
    }
    ~X264() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    size_t encode(StreamPicture& picture, int64_t n) {
        frame->data[0]     = picture.data.data();
        frame->data[1]     = picture.data.data() + kWidth * kHeight;
        frame->data[2]     = frame->data[1] + kWidth * kHeight / 4;
        frame->linesize[0] = kWidth;
        frame->linesize[1] = kWidth / 2;
        frame->linesize[2] = kWidth / 2;
        frame->pts         = n;
        size_t bytes       = 0;
        if (avcodec_send_frame(context, frame) == 0) {
            while (avcodec_receive_packet(context, packet) == 0) {
                bytes += static_cast<size_t>(packet->size);
                av_packet_unref(packet);
            }
        }
        return bytes;
    }
};

void BM_OpenH264Encode1136x480(benchmark::State& state) {
    const Source&            s       = source();
    std::unique_ptr<Encoder> encoder = make_soft_encoder(kWidth, kHeight, 3000);
    X264                     reference;
    if (encoder == nullptr || reference.context == nullptr) {
        state.SkipWithError("OpenH264 or libx264 could not be opened");
        return;
    }
    StreamColourTables tables;
    stream_make_colour_tables(s.palette.data(), &tables);
    // The pictures are made ahead, so that only encoding is timed.
    constexpr int              kPictures = 120;
    std::vector<StreamPicture> pictures(kPictures);
    std::vector<uint8_t>       frame;
    for (int n = 0; n < kPictures; ++n) {
        frame_at(n, frame);
        stream_convert_frame(frame.data(), kWidth, kHeight, kWidth, tables, &pictures[n]);
        pictures[n].time = n / 30.0;
    }
    std::vector<uint8_t>     out;
    bench_support::PairTimes times;
    int64_t                  n = 0, bytes = 0;
    for (auto _ : state) {
        StreamPicture& picture = pictures[n % kPictures];
        bench_support::time_pair(
            state, times, [&] { encoder->encode(picture, n == 0, out); },
            [&] { benchmark::DoNotOptimize(reference.encode(picture, n)); });
        bytes += static_cast<int64_t>(out.size());
        ++n;
    }
    bench_support::report_time(state, times, "libx264");
    state.counters["kbit_per_s_at_30"] =
        benchmark::Counter(double(bytes) * 8 * 30 / 1000 / double(n > 0 ? n : 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenH264Encode1136x480)->Unit(benchmark::kMillisecond)->Iterations(240)->UseRealTime();

}  // namespace
