// Video: the YUV to RGBA conversion of a 1080p picture on 1 and 8 stripes beside libswscale's, and 1080p
// VP9 and H.264 through the player (decode and conversion) beside libavcodec decoding the same packets
// alone. Compare each pair's items per second: the player's against the bare decoder shows what the
// player adds on top of decoding.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/video/port_mp4.h"
#include "port/video/port_sysdecoders.h"
#include "port/video/port_webmplayer.h"
#include "port/video/port_yuv.h"

namespace {

// kFrames sets both the length of the encoded clip and the number of frames the player loop asks
// for. The encoder command in video() spells out 1920x1080 itself, so a new size has to be changed
// there too.
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 30;

struct Planes {
    std::vector<uint8_t> y, u, v;
    // Points into the three vectors above, so a copied Planes would still refer to the buffers of
    // the one it was copied from.
    YuvPicture           picture;
};

// Built once and shared, so both converters read the same pixels; the fixed seed gives the same
// noise in each run.
const Planes& noise_planes() {
    static const Planes planes = [] {
        Planes       p;
        std::mt19937 gen(1);
        p.y.resize(kWidth * kHeight);
        // 4:2:0 chroma is halved in both directions: 2,073,600 luma bytes go with 518,400 for each
        // chroma plane.
        p.u.resize(kWidth * kHeight / 4);
        p.v.resize(kWidth * kHeight / 4);
        for (auto* plane : {&p.y, &p.u, &p.v}) {
            for (auto& b : *plane) {
                b = static_cast<uint8_t>(gen());
            }
        }
        p.picture = YuvPicture{p.y.data(), p.u.data(),      p.v.data(), kWidth, kWidth / 2, kWidth / 2,
                               kWidth,     kHeight,         1,          1,      8,          false,
                               false,      kYuvMatrixBt709, false};
        // The pointers in picture survive this return, since moving a vector keeps its heap
        // buffer.
        return p;
    }();
    return planes;
}

void BM_YuvToRgba1080p(benchmark::State& state) {
    const Planes&        p = noise_planes();
    std::vector<uint8_t> out(kWidth * kHeight * 4);
    const int32_t        stripes = static_cast<int32_t>(state.range(0));
    // The threading setup outlives this benchmark, so it is saved here and put back after the loop
    // for whatever converts next.
    const RgbaThreading  saved   = rgba_threading();
    rgba_set_threading({[stripes] { return stripes; }, nullptr});
    for (auto _ : state) {
        picture_to_rgba(p.picture, out.data(), kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(out.data());
    }
    rgba_set_threading(saved);
    state.SetItemsProcessed(state.iterations());
}
// Wall time, because the main thread's CPU time would miss work done on other threads.
BENCHMARK(BM_YuvToRgba1080p)->Arg(1)->Arg(8)->UseRealTime();

// The reference: libswscale's YUV 4:2:0 to RGBA at the same size, one thread.
void BM_SwscaleYuvToRgba1080p(benchmark::State& state) {
    const Planes& p   = noise_planes();
    // Source and target sizes are equal, so the call converts without scaling.
    SwsContext*   sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                       SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(kWidth * kHeight * 4);
    const uint8_t*       src[3]        = {p.y.data(), p.u.data(), p.v.data()};
    const int            src_stride[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t*             dst[1]        = {out.data()};
    const int            dst_stride[1] = {kWidth * 4};
    for (auto _ : state) {
        sws_scale(sws, src, src_stride, 0, kHeight, dst, dst_stride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwscaleYuvToRgba1080p)->UseRealTime();

// 30 frames of ffmpeg's moving test picture at 1080p, encoded once per run.
const std::vector<uint8_t>& video(const std::string& args, const std::string& extension) {
    // Keyed by the encoder arguments alone, so one argument string must always go with the same
    // extension. References into a std::map survive later insertions, which lets callers keep the
    // returned one.
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto                                               found = cache.find(args);
    if (found != cache.end()) {
        return found->second;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "vantrell-video-bench.XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so folder then holds the real path.
    if (::mkdtemp(folder.data()) == nullptr) {
        // Stores an empty entry, so a later call with these arguments returns it without trying
        // again.
        return cache[args];
    }
    const std::string out = folder + "/video." + extension;
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 "
        "-frames:v " +
        std::to_string(kFrames) + " " + args + " '" + out + "' > /dev/null 2>&1";
    std::vector<uint8_t> bytes;
    // If ffmpeg fails, bytes stays empty and is cached like a result; callers notice only when
    // they try to open it.
    if (std::system(command.c_str()) == 0) {
        plat::read_file(out, bytes);
    }
    std::filesystem::remove_all(folder);
    return cache[args] = bytes;
}

// The key frame interval of 30 equals the clip's length. The fast presets shorten only the
// encoding, which is not timed.
const char* kVp9  = "-c:v libvpx-vp9 -b:v 4M -g 30 -deadline realtime -cpu-used 8 -row-mt 1";
const char* kH264 = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30";

// Each iteration plays the whole video once, frame after frame, into RGBA.
void player_fps(benchmark::State& state, const char* args, const char* extension) {
    const std::vector<uint8_t>& bytes  = video(args, extension);
    // The bytes belong to the cache in video(), which outlives the player.
    WebmPlayer*                 player = webm_player_open(bytes.data(), bytes.size());
    if (player == nullptr) {
        state.SkipWithError("the test video could not be made or opened (ffmpeg missing?)");
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        // Each pass asks for frame 0 again after frame 29, so going back to the start is part of
        // the measured time.
        for (int32_t n = 0; n < kFrames; ++n) {
            if (!webm_player_decode_rgba(player, n, rgba.data(), kWidth * 4)) {
                state.SkipWithError("a frame did not decode");
                break;
            }
        }
    }
    webm_player_close(player);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlayerVp9Frames1080p(benchmark::State& state) {
    player_fps(state, kVp9, "webm");
}
BENCHMARK(BM_PlayerVp9Frames1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlayerH264Frames1080p(benchmark::State& state) {
    player_fps(state, kH264, "mp4");
}
BENCHMARK(BM_PlayerH264Frames1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: libavcodec decoding the same packets (found by our readers; H.264 in the Annex B form the
// player sends) on as many threads as the player's decoder uses, without any conversion.
void bare_decoder_fps(benchmark::State& state, const char* args, const char* extension, AVCodecID id,
                      int threads) {
    const std::vector<uint8_t>& bytes = video(args, extension);
    VideoTrackInfo              info;
    if (!webm_reader_open(bytes.data(), bytes.size(), info)) {
        // Clears whatever the failed WebM attempt may have left before the MP4 reader fills the
        // same struct.
        info = {};
        if (!mp4_reader_open(bytes.data(), bytes.size(), info)) {
            state.SkipWithError("the test video could not be made or read (ffmpeg missing?)");
            return;
        }
    }
    NalConfig nal;
    if (id == AV_CODEC_ID_H264 && !read_nal_config(kVideoCodecH264, info.video_codec_private, nal)) {
        state.SkipWithError("no avcC");
        return;
    }
    // Packets are prepared before the loop, so neither the copying nor the Annex B rewriting is
    // timed.
    std::vector<std::vector<uint8_t>> packets;
    for (const VideoFrameEntry& f : info.frames) {
        std::vector<uint8_t> p(bytes.begin() + static_cast<std::ptrdiff_t>(f.offset),
                               bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size));
        if (id == AV_CODEC_ID_H264) {
            annexb_from_frame(nal, bytes.data() + f.offset, f.size, f.key, p);
        }
        // libavcodec may read past the end of a packet, so zeroed padding must follow the data;
        // the size sent below leaves it out.
        p.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packets.push_back(std::move(p));
    }
    const AVCodec*  codec   = avcodec_find_decoder(id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The thread count has to be set before avcodec_open2, which creates the threads.
    context->thread_count   = threads;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame*  frame  = av_frame_alloc();
    int64_t   got    = 0;
    for (auto _ : state) {
        for (auto& p : packets) {
            // The packet only borrows the vector's memory, so av_packet_free does not release it.
            packet->data = p.data();
            packet->size = static_cast<int>(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
            avcodec_send_packet(context, packet);
            // Takes out finished frames until the decoder wants more input; otherwise a later send
            // could be refused as full.
            while (avcodec_receive_frame(context, frame) >= 0) {
                ++got;
            }
        }
        // A null packet starts draining, which releases frames still held back for reordering or
        // by frame threads.
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) >= 0) {
            ++got;
        }
        // After draining, the decoder accepts no packets until it is flushed, so the next
        // iteration depends on this.
        avcodec_flush_buffers(context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // Counts frames that really came out, not packets sent.
    state.SetItemsProcessed(got);
}

void BM_LibavcodecVp9Frames1080p(benchmark::State& state) {
    bare_decoder_fps(state, kVp9, "webm", AV_CODEC_ID_VP9, 1);
}
BENCHMARK(BM_LibavcodecVp9Frames1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LibavcodecH264Frames1080p(benchmark::State& state) {
    // hardware_concurrency may return 0 when unknown, which becomes 1 thread; 4 stays 4 and 32
    // becomes 8.
    bare_decoder_fps(state, kH264, "mp4", AV_CODEC_ID_H264,
                     static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8)));
}
BENCHMARK(BM_LibavcodecH264Frames1080p)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
