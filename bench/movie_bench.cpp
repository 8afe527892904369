// Movies: frames a second of a 640 × 480 Smacker movie decoded into an 8-bit buffer, beside libavcodec's
// Smacker decoder on the same frames; and of the video interface's doubled, smoothed 320 × 240 path onto a
// 640 × 480 screen (decode, blend table lookups and the doubled rows), which has no outside counterpart.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

constexpr uint32_t kFrames = 24;

// Written once, on the first call. The reference stays valid until the program ends, so a movie
// opened on these bytes may go on reading them.
const std::vector<uint8_t>& movie_640() {
    static const std::vector<uint8_t> bytes =
        fixture::write_smacker(fixture::demo_smacker_shape(640, 480, kFrames, false, 3));
    return bytes;
}

uint32_t le32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift, as a value of 128 or more would not
    // fit a signed int there. The bytes 80 02 00 00 (hex) give 640.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// libavcodec's decoder over the same file: the four tree sizes and the trees as extradata, and each frame's
// picture data behind a flag byte and the frame's palette, as its reader hands packets over.
struct Reference {
    AVCodecContext*                   context = nullptr;
    AVFrame*                          frame   = nullptr;
    AVPacket*                         packet  = nullptr;
    std::vector<std::vector<uint8_t>> packets;

    explicit Reference(const std::vector<uint8_t>& file) {
        // The header's little-endian fields: width at byte 4, height at 8, the number of frames at
        // 12 and the packed size of the trees at 52.
        const uint32_t w = le32(&file[4]), h = le32(&file[8]), n = le32(&file[12]);
        const uint32_t tree  = le32(&file[52]);
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_SMACKVIDEO);
        // A build of libavcodec without this decoder leaves the context null, which the benchmark
        // takes as having no reference.
        if (codec == nullptr) {
            return;
        }
        context                 = avcodec_alloc_context3(codec);
        context->width          = static_cast<int>(w);
        context->height         = static_cast<int>(h);
        context->extradata_size = static_cast<int>(16 + tree);
        // The padding is zeroed and left out of extradata_size, as libavcodec may read a little
        // past the end. The context owns this block and frees it with itself, hence the library's
        // own allocator.
        context->extradata      = static_cast<uint8_t*>(av_mallocz(16 + tree + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, &file[56], 16);
        // The 104-byte header is followed by four bytes of size and one byte of type for each
        // frame, then by the trees: with 24 frames they start at 104 + 120 = 224.
        const size_t trees_at = 104 + size_t{n} * 5;
        std::memcpy(context->extradata + 16, &file[trees_at], tree);
        if (avcodec_open2(context, codec, nullptr) < 0) {
            // Freeing also sets the pointer to null, so a decoder that fails to open looks the
            // same to the caller as one that was not found.
            avcodec_free_context(&context);
            return;
        }
        frame  = av_frame_alloc();
        packet = av_packet_alloc();
        // The frames' picture parts: every frame here has a palette chunk or none and no sound.
        size_t  at           = trees_at + tree;
        // Kept across the frames, because a frame without a palette chunk still shows the colours
        // set before it.
        uint8_t palette[768] = {};
        for (uint32_t f = 0; f < n; ++f) {
            const uint32_t size  = le32(&file[104 + size_t{f} * 4]);
            const uint8_t  type  = file[104 + size_t{n} * 4 + f];
            size_t         video = at;
            if ((type & 1) != 0) {
                smacker_apply_palette(palette, &file[at], size);
                // The chunk's first byte is its length in units of four bytes, itself included: a
                // 9 moves the picture data 36 bytes on.
                video += size_t{file[at]} * 4;
            }
            // The 769 bytes in front of the picture data: one flag that says whether the palette
            // changed in this frame, then 256 colours of three bytes.
            std::vector<uint8_t> p(1 + 768);
            p[0] = (type & 1) != 0 ? 1 : 0;
            std::memcpy(p.data() + 1, palette, 768);
            p.insert(p.end(), file.begin() + static_cast<ptrdiff_t>(video),
                     file.begin() + static_cast<ptrdiff_t>(at + size));
            // Zeroed room for the decoder's reads past the end; decode() takes it off again when
            // it sets the packet's size.
            p.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE);
            packets.push_back(std::move(p));
            // The size covers the palette chunk as well as the picture, so it is added to the
            // frame's start and not to `video`.
            at += size;
        }
    }
    // The library's free functions accept null, so this also holds when the constructor returned
    // early.
    ~Reference() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    // Feeds one stored packet and expects one picture back; anything else, a call for more input
    // included, counts as failure. Needs an open context and f below the number of packets.
    bool decode(uint32_t f) {
        const std::vector<uint8_t>& p = packets[f];
        // The packet only borrows these bytes: it has no buffer of its own set, so freeing it
        // leaves the vector's memory alone.
        packet->data                  = const_cast<uint8_t*>(p.data());
        packet->size                  = static_cast<int>(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        if (avcodec_send_packet(context, packet) < 0) {
            return false;
        }
        return avcodec_receive_frame(context, frame) == 0;
    }
};

void BM_Smacker640x480(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = movie_640();
    SmackerMovie*               m     = smacker_open_memory(bytes.data(), bytes.size(), 0);
    std::vector<uint8_t>        target(640 * 480);
    // Set once before the loop: every frame is decoded into this same buffer, with 640 bytes to a
    // row.
    smacker_to_buffer(m, 0, 0, 640, target.data());
    Reference                ref(bytes);
    bench_support::PairTimes times;
    // Once false it stays false: after the first failure the reference is no longer called, and
    // the label replaces the comparison at the end.
    bool                     reference_ok = ref.context != nullptr;
    uint32_t                 f            = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                smacker_do_frame(m);
                smacker_next_frame(m);
                benchmark::DoNotOptimize(target.data());
            },
            [&] {
                if (reference_ok) {
                    reference_ok = ref.decode(f);
                }
                // The reference goes back to packet 0 after packet 23, since the library may ask
                // for more rounds than the movie has frames.
                f = (f + 1) % kFrames;
            });
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (reference_ok) {
        bench_support::report_speed(state, times, "libavcodec");
    } else {
        state.SetLabel("libavcodec's Smacker decoder did not take the frames");
    }
    smacker_close(m);
}
BENCHMARK(BM_Smacker640x480)->Unit(benchmark::kMillisecond);

// The doubled and smoothed path: a 320 × 240 movie doubled to 640 × 480 with the in-between rows and
// columns blended.
void BM_DoubledSmoothed320x240(benchmark::State& state) {
    static const std::vector<uint8_t> bytes =
        fixture::write_smacker(fixture::demo_smacker_shape(320, 240, kFrames, false, 5));
    // The playback below takes a file handle and not a block of memory, so the movie has to be on
    // disk first.
    const std::string    path = plat::join_path(plat::temp_folder(), "vantrell_bench_doubled.smk");
    std::vector<uint8_t> screen(640 * 480);
    const CBitmap        saved = screen_bitmap;
    set_screen_size(640, 480);
    set_screen_buffer(screen.data());
    // An empty sink takes the movie's palette changes, so they reach no real display.
    set_palette_sink([](const PaletteEntry*, int, int) {});
    if (!plat::write_file_atomic(path, bytes.data(), bytes.size())) {
        state.SkipWithError("cannot write the movie to the temporary folder");
        return;
    }
    plat::SysFile* file = plat::open_file_for_reading(path);
    VideoHandle*   h    = nullptr;
    kovel_video_play_begin(file, nullptr, nullptr, nullptr, nullptr,
                           kVideoScreen | kVideoFileHandle | kVideoLoop | kVideoDouble | kVideoBothRows |
                               kVideoSmooth | kVideoNoSound,
                           &h);
    for (auto _ : state) {
        kovel_video_play_continue(h, 1, nullptr);
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // The playback ends before the file it reads is closed, and the file is closed before it is
    // removed.
    kovel_video_play_end(h);
    plat::close_file(file);
    plat::remove_file(path);
    set_palette_sink(nullptr);
    // Put back before `screen` goes out of scope, so that the shared bitmap does not keep pointing
    // at its memory.
    screen_bitmap = saved;
}
BENCHMARK(BM_DoubledSmoothed320x240)->Unit(benchmark::kMillisecond);

}  // namespace
