/*
 * Tests the video player from encoded bytes to pictures and sound. Test videos are encoded with a
 * known colour per frame, so a decoded picture tells which frame it really is; planes and sound
 * are also compared with ffmpeg's output for the same file. Further tests count decoded frames and
 * restarts, call the helpers for stereo folding, frame times and Ogg pages directly, and read the
 * log for the messages about what cannot play. In the tests the encoded bytes are declared before
 * the player that uses them and so outlive it.
 */
#include "port/video/port_webmplayer.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/base/port_log.h"
#include "port/video/port_mp4.h"
#include "port/video/port_sysdecoders.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_ebml.h"

namespace {

using test_videos::recipe;
using test_videos::Recipe;

// Lets std::unique_ptr close the player however a test ends, including an early return from a
// failed ASSERT.
struct PlayerCloser {
    void operator()(WebmPlayer* p) const { webm_player_close(p); }
};
using PlayerPtr = std::unique_ptr<WebmPlayer, PlayerCloser>;

// Gives a null pointer when the player refuses the bytes, so callers check the result before using
// it. Only a pointer and a length are handed over: keep the vector alive and unchanged as long as
// the player.
PlayerPtr open_player(const std::vector<uint8_t>& bytes) {
    return PlayerPtr(webm_player_open(bytes.data(), bytes.size()));
}

// The option -g 4 allows at most four frames from one key frame to the next, so even a 12-frame
// video has key frames to restart from. -auto-alt-ref 0 keeps the encoder from adding hidden
// reference frames.
const char* kVp8  = "-c:v libvpx -b:v 2M -g 4 -auto-alt-ref 0 -deadline realtime -cpu-used 8";
const char* kVp9  = "-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8";
const char* kVp9A = "-c:v libvpx-vp9 -pix_fmt yuva420p -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8";
// Profile 2 is the VP9 profile for 4:2:0 pictures with more than 8 bits a sample.
const char* kVp910 =
    "-c:v libvpx-vp9 -pix_fmt yuv420p10le -profile:v 2 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8";
const char* kAv1 = "-c:v libaom-av1 -pix_fmt yuv420p -usage realtime -cpu-used 8 -crf 30 -g 4";
// Three B-frames in a fixed pattern make the stored order differ from the display order, which the
// player has to undo. With both key frame limits at 6 and scene cut detection off, the sudden
// colour changes add no key frames of their own.
const char* kH264 =
    "-c:v libx264 -pix_fmt yuv420p -preset veryfast -x264-params "
    "bframes=3:b-adapt=0:keyint=6:min-keyint=6:scenecut=0";
const char* kH265 =
    "-c:v libx265 -pix_fmt yuv420p -preset ultrafast -x265-params "
    "bframes=3:b-adapt=0:keyint=6:min-keyint=6:scenecut=0:log-level=error";

// The name is more than a label for failure messages: expect_frame_colour looks for "grey" in it
// and then compares brightness instead of colour. Renaming such a case changes what is checked.
struct CodecCase {
    const char* name;
    Recipe      recipe;
    VideoCodec  codec;
};

// After the encoder options, a recipe takes the file extension, whether there is alpha, and
// whether mkvmerge rewraps the result. The H.264 and H.265 cases in Matroska are therefore encoded
// as MP4 first. A new codec or container is best added here, since one test runs the whole list.
std::vector<CodecCase> codec_cases() {
    return {
        {"VP8", recipe(kVp8), kVideoCodecVp8},
        {"VP9", recipe(kVp9), kVideoCodecVp9},
        {"VP9 with alpha", recipe(kVp9A, "webm", true), kVideoCodecVp9},
        {"VP9 remuxed by mkvmerge", recipe(kVp9, "webm", false, true), kVideoCodecVp9},
        {"AV1", recipe(kAv1, "mkv"), kVideoCodecAv1},
        {"AV1 in MP4", recipe(kAv1, "mp4"), kVideoCodecAv1},
        {"H.264 with B-frames", recipe(kH264, "mp4"), kVideoCodecH264},
        {"H.264 with +faststart", recipe(std::string(kH264) + " -movflags +faststart", "mp4"),
         kVideoCodecH264},
        {"H.264 in Matroska", recipe(kH264, "mp4", false, true), kVideoCodecH264},
        {"H.265", recipe(kH265, "mp4"), kVideoCodecH265},
        {"H.265 in QuickTime", recipe(std::string(kH265) + " -tag:v hvc1", "mov"), kVideoCodecH265},
        {"H.265 in Matroska", recipe(kH265, "mp4", false, true), kVideoCodecH265},
        // Pictures of other layouts, as encoders make them from RGB input unless told otherwise.
        {"H.264 4:4:4", recipe("-c:v libx264 -pix_fmt yuv444p -g 4", "mkv"), kVideoCodecH264},
        {"H.264 4:2:2 10-bit", recipe("-c:v libx264 -pix_fmt yuv422p10le -g 4", "mkv"), kVideoCodecH264},
        {"H.265 planar RGB", recipe("-c:v libx265 -pix_fmt gbrp -x265-params log-level=error", "mp4"),
         kVideoCodecH265},
        {"H.264 grey", recipe("-c:v libx264 -pix_fmt gray -g 4", "mkv"), kVideoCodecH264},
        {"AV1 planar RGB", recipe("-c:v libaom-av1 -usage realtime -cpu-used 8 -g 4", "webm"),
         kVideoCodecAv1},
    };
}

// Frame n of a test video, as the player decodes it, must be colour n (and carry alpha n when it has alpha).
void expect_frame_colour(WebmPlayer* player, int n, bool alpha, const char* name) {
    // The buffer starts as zeros, so the opaque alpha of 255 expected below must have been written
    // by the player.
    std::vector<uint8_t> rgba(64 * 64 * 4, 0);
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with its next frame.
    ASSERT_TRUE(webm_player_decode_rgba(player, n, rgba.data(), 64 * 4)) << name << " frame " << n;
    // The pixel in row 32, column 32, at byte (32 * 64 + 32) * 4 = 8320. The middle of the picture
    // is well away from its edges.
    const uint8_t* centre = rgba.data() + (32 * 64 + 32) * 4;
    if (std::string(name).find("grey") != std::string::npos) {
        // A grey picture keeps only the colour's luma.
        const auto& c    = test_videos::kColours[n % test_videos::kColourCount];
        // The usual 0.299, 0.587 and 0.114 weights in whole numbers: pure red, 255, gives 299 *
        // 255 / 1000 = 76. The wide tolerance below leaves room for lossy coding and range
        // conversion.
        const int   luma = (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
        EXPECT_EQ(centre[0], centre[1]) << name << " frame " << n;
        EXPECT_EQ(centre[1], centre[2]) << name << " frame " << n;
        EXPECT_NEAR(centre[0], luma, 24) << name << " frame " << n;
        return;
    }
    int distance = 0;
    // The colours repeat after kColourCount frames, hence the remainder. The nearest colour alone
    // would accept a badly faded picture, so the distance has a limit as well.
    EXPECT_EQ(test_videos::nearest_colour(centre[0], centre[1], centre[2], &distance),
              n % test_videos::kColourCount)
        << name << " frame " << n;
    EXPECT_LT(distance, 30 * 30) << name << " frame " << n;
    if (alpha) {
        // Alpha is lossily coded too, so it may be off by a little.
        EXPECT_NEAR(centre[3], test_videos::alpha_of_frame(n), 8) << name << " frame " << n;
    } else {
        EXPECT_EQ(centre[3], 255) << name << " frame " << n;
    }
}

// The main test over the codec list: what the probe and the player report about a file, then its
// frames in order, out of order and out of range.
TEST(WebmPlayer, FrameNShowsColourNForEachCodec) {
    for (const CodecCase& c : codec_cases()) {
        const std::vector<uint8_t> bytes = test_videos::encode(c.recipe);
        ASSERT_FALSE(bytes.empty()) << c.name;
        PlayerPtr player = open_player(bytes);
        ASSERT_NE(player, nullptr) << c.name;
        VideoProbeInfo probe;
        ASSERT_TRUE(video_probe(bytes.data(), bytes.size(), probe)) << c.name;
        // The probe reads the bytes on its own, apart from the opened player, so the two have to
        // agree about the same file.
        EXPECT_EQ(probe.video_codec, video_codec_name(c.codec)) << c.name;
        EXPECT_EQ(probe.frame_count, 12) << c.name;
        EXPECT_EQ(webm_player_width(player.get()), 64) << c.name;
        EXPECT_EQ(webm_player_height(player.get()), 64) << c.name;
        EXPECT_EQ(webm_player_frame_count(player.get()), 12) << c.name;
        // The unit is 10 microseconds: 40 ms per frame is 4000.
        EXPECT_EQ(webm_player_frame_time(player.get()), 4000u) << c.name;  // 25 frames a second
        EXPECT_TRUE(webm_player_is_key_frame(player.get(), 0)) << c.name;
        // Frame 12 is one past the end; the answer is no, without reading past the frame list.
        EXPECT_FALSE(webm_player_is_key_frame(player.get(), 12)) << c.name;
        for (int n = 0; n < 12; ++n) {
            expect_frame_colour(player.get(), n, c.recipe.alpha, c.name);
        }
        // Backwards and forwards again: every answer is still the frame asked for.
        for (int n : {7, 3, 11, 0, 0, 5, 4, 10}) {
            expect_frame_colour(player.get(), n, c.recipe.alpha, c.name);
        }
        std::vector<uint8_t> rgba(64 * 64 * 4);
        // Out-of-range numbers on both sides are refused. 256 is the row length in bytes, 64
        // pixels of 4 bytes.
        EXPECT_FALSE(webm_player_decode_rgba(player.get(), 12, rgba.data(), 256)) << c.name;
        EXPECT_FALSE(webm_player_decode_rgba(player.get(), -1, rgba.data(), 256)) << c.name;
        expect_frame_colour(player.get(), 2, c.recipe.alpha, c.name);  // still usable after a refusal
    }
}

// Counts the work behind each request through the player's statistics. The picture would be right
// even if the player started over each time, so only the counters can show needless decoding.
TEST(WebmPlayer, RequestsDecodeOnlyWhatTheyNeed) {
    // Key frames every 4 frames: 0, 4, 8.
    for (const char* args : {kVp9, kAv1}) {
        const std::vector<uint8_t> bytes  = test_videos::encode(recipe(args));
        PlayerPtr                  player = open_player(bytes);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(webm_player_is_key_frame(player.get(), 4));
        ASSERT_FALSE(webm_player_is_key_frame(player.get(), 5));
        struct Step {
            int      n;
            uint32_t decoded;   // frames decoded by this request
            uint32_t restarts;  // restarts so far
        };
        // The first request for 5 decodes frames 0 to 5, six in all, and a repeat costs nothing.
        // Going back to 2 restarts at key frame 0 and decodes three. Going on to 9 decodes 3 to 9,
        // seven frames, without jumping ahead to key frame 8. Going back to 7 restarts at key
        // frame 4 and decodes 4 to 7. The steps share one player, so their order matters.
        const Step steps[] = {{5, 6, 0}, {5, 0, 0}, {6, 1, 0}, {2, 3, 1}, {9, 7, 1}, {7, 4, 2}, {7, 0, 2}};
        for (const Step& s : steps) {
            // frames_decoded is a running total, so its value before the request is subtracted;
            // the restarts column is itself a running total.
            const uint32_t before = webm_player_stats(player.get()).frames_decoded;
            expect_frame_colour(player.get(), s.n, false, args);
            const WebmPlayerStats after = webm_player_stats(player.get());
            EXPECT_EQ(after.frames_decoded - before, s.decoded) << args << " frame " << s.n;
            EXPECT_EQ(after.restarts, s.restarts) << args << " frame " << s.n;
        }
    }
}

// Here the counters are compared with earlier readings and not with fixed numbers: with B-frames a
// decoder has to take in later frames before it can give out an earlier one. Repeating 5 must
// decode nothing, and going on to 6 must not restart, although 6 is a key frame.
TEST(WebmPlayer, H264RequestsRestartOnlyWhenGoingBack) {
    const std::vector<uint8_t> bytes  = test_videos::encode(recipe(kH264, "mp4"));
    PlayerPtr                  player = open_player(bytes);
    ASSERT_NE(player, nullptr);
    expect_frame_colour(player.get(), 5, false, "H.264");
    const WebmPlayerStats first = webm_player_stats(player.get());
    expect_frame_colour(player.get(), 5, false, "H.264");
    EXPECT_EQ(webm_player_stats(player.get()).frames_decoded, first.frames_decoded);
    expect_frame_colour(player.get(), 6, false, "H.264");
    EXPECT_EQ(webm_player_stats(player.get()).restarts, first.restarts);
    expect_frame_colour(player.get(), 2, false, "H.264");
    EXPECT_EQ(webm_player_stats(player.get()).restarts, first.restarts + 1);
}

// Our planes must equal, byte for byte, what ffmpeg decodes from the same file.
TEST(WebmPlayer, PlanesEqualFfmpegsRawVideo) {
    // pix_fmt is what ffmpeg is asked to write. It has to be the format the video was coded in, or
    // ffmpeg would convert the samples and an exact comparison would fail.
    struct Case {
        const char* name;
        Recipe      recipe;
        const char* pix_fmt;
        int         sample_bytes;
    };
    const Case cases[] = {
        {"VP9", recipe(kVp9), "yuv420p", 1},           {"VP9 10-bit", recipe(kVp910), "yuv420p10le", 2},
        {"AV1", recipe(kAv1, "mkv"), "yuv420p", 1},    {"H.264", recipe(kH264, "mp4"), "yuv420p", 1},
        {"H.265", recipe(kH265, "mp4"), "yuv420p", 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = test_videos::encode(c.recipe);
        test_support::TempFolder   tmp;
        const std::string          in = tmp / "in.video";
        ASSERT_TRUE(plat::write_file_atomic(in, bytes.data(), bytes.size()));
        // With -vsync passthrough ffmpeg neither repeats nor drops frames to even out the timing,
        // so its output has one picture for each stored frame.
        const std::vector<uint8_t> raw =
            test_support::command_output("ffmpeg -hide_banner -loglevel error -nostdin -i '" + in +
                                         "' -vsync passthrough -f rawvideo -pix_fmt " + c.pix_fmt + " -");
        // For 8 bits that is 4096 bytes of luma and 1024 for each chroma plane, 6144 a frame; with
        // 10 bits each sample takes two bytes and the numbers double.
        const size_t luma = 64 * 64 * c.sample_bytes, chroma = 32 * 32 * c.sample_bytes,
                     frame = luma + 2 * chroma;
        ASSERT_EQ(raw.size(), frame * 12) << c.name;
        PlayerPtr player = open_player(bytes);
        ASSERT_NE(player, nullptr) << c.name;
        for (int n = 0; n < 12; ++n) {
            YuvPicture picture;
            ASSERT_TRUE(webm_player_decode_yuv(player.get(), n, picture)) << c.name << " frame " << n;
            EXPECT_EQ(picture.width, 64);
            EXPECT_EQ(picture.height, 64);
            EXPECT_EQ(picture.bit_depth, c.sample_bytes == 1 ? 8 : 10) << c.name;
            EXPECT_EQ(picture.alpha_plane, nullptr);
            const uint8_t* want = raw.data() + frame * n;
            bool           same = true;
            // Rows are compared one by one because the player's rows may be padded to a longer
            // stride, while ffmpeg's follow each other without gaps. The loop stops at the first
            // difference.
            for (int row = 0; row < 64 && same; ++row) {
                same = std::memcmp(picture.y_plane + row * picture.y_stride, want + row * 64 * c.sample_bytes,
                                   64 * c.sample_bytes) == 0;
            }
            // The chroma planes have half the width and height. In ffmpeg's output U follows the
            // luma and V follows U.
            for (int row = 0; row < 32 && same; ++row) {
                same =
                    std::memcmp(picture.u_plane + row * picture.u_stride,
                                want + luma + row * 32 * c.sample_bytes, 32 * c.sample_bytes) == 0 &&
                    std::memcmp(picture.v_plane + row * picture.v_stride,
                                want + luma + chroma + row * 32 * c.sample_bytes, 32 * c.sample_bytes) == 0;
            }
            EXPECT_TRUE(same) << c.name << " frame " << n;
        }
    }
}

// Joins pairs of bytes into 16-bit samples; a single byte left at the end is ignored. ffmpeg is
// asked for s16le, so this expects a little-endian machine. Copying avoids reading the bytes
// through a pointer that may not be aligned.
std::vector<int16_t> as_samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// The player's sound against ffmpeg's decoding of the same track (libopus for Opus; its own AAC decoder).
TEST(WebmPlayer, SoundMatchesFfmpegFromTheFirstSample) {
    struct Case {
        const char* name;
        Recipe      recipe;
        // Placed before -i in the command, so it selects the decoder and not an encoder. Left
        // empty, ffmpeg picks its own.
        const char* decoder;  // ffmpeg's decoder option
        int         rate;
    };
    const std::string sine    = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1";
    const Case        cases[] = {
               {"Opus", recipe(kVp9, "webm", false, false, sine, "-c:a libopus -b:a 96k -ac 2"), "-c:a libopus",
                48000},
               // mkvmerge laces the sound packets (Xiph, EBML or fixed lacing, whichever is smallest).
               {"Opus remuxed by mkvmerge", recipe(kVp9, "webm", false, true, sine, "-c:a libopus -b:a 96k -ac 2"),
                "-c:a libopus", 48000},
               {"AAC in MP4", recipe(kH264, "mp4", false, false, sine, "-c:a aac -b:a 128k -ac 2"), "", 48000},
               {"AAC in QuickTime", recipe(kH264, "mov", false, false, sine, "-c:a aac -b:a 128k -ac 2"), "", 48000},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = test_videos::encode(c.recipe);
        test_support::TempFolder   tmp;
        const std::string          in = tmp / "in.video";
        ASSERT_TRUE(plat::write_file_atomic(in, bytes.data(), bytes.size()));
        const std::vector<int16_t> want = as_samples(
            test_support::command_output(std::string("ffmpeg -hide_banner -loglevel error -nostdin ") +
                                         c.decoder + " -i '" + in + "' -vn -f s16le -ac 2 -"));
        PlayerPtr player = open_player(bytes);
        ASSERT_NE(player, nullptr) << c.name;
        uint64_t       frames = 0;
        int32_t        rate = 0, channels = 0;
        // Samples are interleaved and frames counts left/right pairs, so the buffer holds frames *
        // 2 values.
        const int16_t* sound = webm_player_sound(player.get(), frames, rate, channels);
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_EQ(rate, c.rate) << c.name;
        EXPECT_EQ(channels, 2) << c.name;
        // 0.48 s of stereo at 48 kHz is about 46000 samples. The check catches an ffmpeg run that
        // gave nothing, and together with the next one it keeps the subtraction of 4096 below from
        // going under zero.
        ASSERT_GT(want.size(), 20000u) << c.name;
        // ffmpeg may trim the encoder's padding at the end; the start must agree sample for sample, which
        // it only does when the pre-skip or the edit list's priming samples were dropped.
        ASSERT_GE(frames * 2 + 4096, want.size()) << c.name;
        // Leaves out the last 4096 samples, 2048 for each channel, where the two may end
        // differently.
        const size_t compare = std::min<size_t>(want.size(), frames * 2) - 4096;
        size_t       differ  = 0;
        for (size_t i = 0; i < compare; ++i) {
            // A difference of 1 is rounding in the conversion to 16 bits. A start shifted by even
            // a few samples would make much of the sine differ by more.
            differ += std::abs(sound[i] - want[i]) > 1;
        }
        EXPECT_EQ(differ, 0u) << c.name;
    }
}

// At 44100 Hz, unlike the other sound tests, so a rate fixed at 48000 would be noticed.
TEST(WebmPlayer, VorbisSoundDecodesThroughARebuiltOggStream) {
    const std::vector<uint8_t> bytes = test_videos::encode(
        {kVp9, "webm", 12, 64, 64, false, "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1",
         "-c:a libvorbis -ac 2"});
    PlayerPtr player = open_player(bytes);
    ASSERT_NE(player, nullptr);
    uint64_t       frames = 0;
    int32_t        rate = 0, channels = 0;
    const int16_t* sound = webm_player_sound(player.get(), frames, rate, channels);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    // 12 frames at 25 a second: 0.48 s of sound, give or take a Vorbis block.
    EXPECT_NEAR(static_cast<double>(frames), 0.48 * 44100, 2048);
    // Sound of the right length could still be silence, so its root mean square over both channels
    // has to be clearly above zero.
    double energy = 0;
    for (uint64_t i = 0; i < frames * 2; ++i) {
        energy += static_cast<double>(sound[i]) * sound[i];
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(frames * 2)), 1000.0);  // the sine, not silence
}

// 5.1 Opus with a tone in one channel at a time: the fold sends it where its place says.
TEST(WebmPlayer, SixOpusChannelsFoldToTwo) {
    // left and right are the expected amplitudes relative to the input tone. The fold halves its
    // sums, so a front or back channel arrives at 0.5 on its own side. The centre goes to both
    // sides at about 0.707 before halving, which gives 0.354, and the LFE channel is dropped.
    struct Case {
        int    channel;  // in ffmpeg's 5.1 order: FL FR FC LFE BL BR
        double left, right;
    };
    const Case cases[] = {{0, 0.5, 0}, {1, 0, 0.5}, {2, 0.354, 0.354}, {3, 0, 0}, {4, 0.5, 0}, {5, 0, 0.5}};
    for (const Case& c : cases) {
        test_support::TempFolder tmp;
        std::vector<int16_t>     pcm(48000 * 6, 0);
        for (int i = 0; i < 48000; ++i) {
            // One second of six interleaved channels with five left silent. The LFE gets 60 Hz
            // because an encoder may filter 440 Hz out of that channel, and then its silence in
            // the result would prove nothing about the fold.
            pcm[i * 6 + c.channel] =
                static_cast<int16_t>(16000 * std::sin(2 * M_PI * (c.channel == 3 ? 60 : 440) * i / 48000.0));
        }
        const std::string pcm_path = tmp / "tone.raw";
        ASSERT_TRUE(plat::write_file_atomic(pcm_path, pcm.data(), pcm.size() * 2));
        // Mapping family 1 is Opus's surround layout, which stores the channels in Vorbis order
        // and not in ffmpeg's. The expected sides are right only if the player folds by the stored
        // order.
        const Recipe r =
            recipe(kVp9, "webm", false, false, "-f s16le -ar 48000 -ch_layout 5.1 -i '" + pcm_path + "'",
                   "-c:a libopus -b:a 256k -mapping_family 1");
        const std::vector<uint8_t> bytes  = test_videos::encode(r);
        PlayerPtr                  player = open_player(bytes);
        ASSERT_NE(player, nullptr);
        uint64_t       frames = 0;
        int32_t        rate = 0, channels = 0;
        const int16_t* sound = webm_player_sound(player.get(), frames, rate, channels);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(channels, 2);
        // Squares are summed per side, so the root of their mean can be compared with that of a
        // sine. For amplitude 16000 that is about 11314, and a factor of 0.5 means about 5657.
        double left = 0, right = 0;
        for (uint64_t i = 0; i < frames; ++i) {
            left += static_cast<double>(sound[2 * i]) * sound[2 * i];
            right += static_cast<double>(sound[2 * i + 1]) * sound[2 * i + 1];
        }
        // Amplitude relative to the tone's (RMS of a sine is amplitude / sqrt 2).
        const double scale = 16000 / std::sqrt(2.0);
        EXPECT_NEAR(std::sqrt(left / frames) / scale, c.left, 0.08) << "channel " << c.channel;
        EXPECT_NEAR(std::sqrt(right / frames) / scale, c.right, 0.08) << "channel " << c.channel;
    }
}

// Calls the fold directly with one sample per channel, so the exact arithmetic can be checked
// without a lossy codec in between.
TEST(WebmPlayer, FoldMaps) {
    struct Case {
        SoundCodec           codec;
        int32_t              channels;
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    };
    // First row: 512 * 181 / 256 = 362, so left is (1000 + 362) / 2 = 681 and right (-1000 + 362)
    // / 2 = -319. In both six-channel rows left is (100 + 10) / 2 = 55 and right (200 + 20) / 2 =
    // 110, although the codecs order their channels differently; the 30000 would show at once if
    // the LFE were mixed in. Nine channels give 25 / 2 = 12 and 20 / 2 = 10. Two channels pass
    // through without halving.
    const Case cases[] = {
        // Vorbis order L C R: centre at 181/256 into both, then halved.
        {kSoundCodecOpus, 3, {1000, 512, -1000}, {(1000 + 362) / 2, (-1000 + 362) / 2}},
        // AAC order L R C LFE BL BR: the LFE is dropped.
        {kSoundCodecAac, 6, {100, 200, 0, 30000, 10, 20}, {55, 110}},
        {kSoundCodecVorbis, 6, {100, 0, 200, 10, 20, 30000}, {55, 110}},
        // More than 8 channels: even channels left, odd right.
        {kSoundCodecOpus, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {(1 + 3 + 5 + 7 + 9) / 2, (2 + 4 + 6 + 8) / 2}},
        // Sums past 16 bits are clamped after halving, not wrapped.
        {kSoundCodecOpus, 4, {32767, -32768, 32767, -32768}, {32767, -32768}},
        {kSoundCodecOpus, 2, {5, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        // The fold changes both the samples and the channel count in place, so it works on copies
        // of the constant case.
        std::vector<int16_t> samples  = c.in;
        int32_t              channels = c.channels;
        fold_to_stereo(samples, channels, c.codec);
        EXPECT_EQ(samples, c.out) << c.channels;
        EXPECT_EQ(channels, 2);
    }
}

// The frame time comes from the frames' times when they are spread out, otherwise from the track's
// default duration in nanoseconds, otherwise from a fixed 6666. Results are in units of 10
// microseconds.
TEST(WebmPlayer, FrameTimes) {
    auto frames_at = [](std::vector<int64_t> ms) {
        std::vector<VideoFrameEntry> f;
        for (int64_t t : ms) {
            VideoFrameEntry e;
            // Milliseconds to the nanoseconds that frame entries hold.
            e.time = t * 1000000;
            f.push_back(e);
        }
        return f;
    };
    EXPECT_EQ(webm_player_frame_time_of(frames_at({0}), 0), 6666u);
    // 33366666 ns / 10000 = 3336.67, cut down to 3336.
    EXPECT_EQ(webm_player_frame_time_of(frames_at({0}), 33366666), 3336u);
    EXPECT_EQ(webm_player_frame_time_of(frames_at({0, 40, 80}), 0), 4000u);
    // The times need not be sorted, as with B-frames, and they take precedence over the default
    // duration of 1 ns.
    EXPECT_EQ(webm_player_frame_time_of(frames_at({80, 0, 40}), 1), 4000u);
    // Equal times have no spread to measure, so the fixed value is used as it is for a single
    // frame.
    EXPECT_EQ(webm_player_frame_time_of(frames_at({5, 5, 5}), 0), 6666u);
    // A default duration below 10 microseconds would give 0, which callers divide by: at least 1.
    EXPECT_EQ(webm_player_frame_time_of(frames_at({0}), 5000), 1u);
    std::vector<VideoFrameEntry> wide(2);
    // The distance between these two does not fit in a signed 64-bit number, and in 10-microsecond
    // units it is still too large for the 32-bit result. The answer is the largest value, not a
    // wrapped one.
    wide[0].time = INT64_MIN;
    wide[1].time = INT64_MAX;
    EXPECT_EQ(webm_player_frame_time_of(wide, 0), UINT32_MAX);
}

// Writes pages with the player's own Ogg writer and reads them back with libogg. The flags mark
// the first and the last page of the stream, and the last argument is the page number.
TEST(WebmPlayer, OggPagesCheckOut) {
    std::vector<uint8_t> packet(1000);
    for (size_t i = 0; i < packet.size(); ++i) {
        packet[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> stream;
    ASSERT_TRUE(ogg_write_page(stream, packet.data(), packet.size(), true, false, 0));
    ASSERT_TRUE(ogg_write_page(stream, packet.data(), 255, false, true, 1));
    // A page has room for 255 lacing values. 65025 is 255 * 255, which needs 255 full values and a
    // closing 0, 256 in all; 65024 bytes would be the most that fits.
    std::vector<uint8_t> huge(65025);
    EXPECT_FALSE(ogg_write_page(stream, huge.data(), huge.size(), false, false, 2));
    // libogg checks the capture pattern, the lacing and the CRC of every page.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(stream.size()));
    std::memcpy(buffer, stream.data(), stream.size());
    ogg_sync_wrote(&sync, static_cast<long>(stream.size()));
    ogg_page page;
    // 1 means that a whole page was found at once. Bytes skipped in search of a page would give
    // -1.
    ASSERT_EQ(ogg_sync_pageout(&sync, &page), 1);
    EXPECT_TRUE(ogg_page_bos(&page));
    EXPECT_EQ(ogg_page_serialno(&page), 0x564E5452);
    EXPECT_EQ(page.body_len, 1000);
    EXPECT_EQ(std::memcmp(page.body, packet.data(), 1000), 0);
    // The same page variable is filled again, so the checks of the first page have to come before
    // this call.
    ASSERT_EQ(ogg_sync_pageout(&sync, &page), 1);
    EXPECT_TRUE(ogg_page_eos(&page));
    EXPECT_EQ(ogg_page_pageno(&page), 1);
    EXPECT_EQ(page.header[26], 2);  // 255 bytes take two lacing values: 255 and 0
    // 0 means that libogg wants more data: there is no third page, as the oversized packet was
    // refused.
    EXPECT_EQ(ogg_sync_pageout(&sync, &page), 0);
    ogg_sync_clear(&sync);
}

// The player's messages, written to a log file of the test's own folder.
class PlayerMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // The function passed in places a log by its name in the test's folder, which keeps the
        // messages apart from those of other tests.
        files_ = std::make_unique<PortLogFiles>(
            [this](std::string_view name) { return tmp_ / std::string(name); });
        webm_player_set_log_files(files_.get());
    }
    // The player was given a plain pointer to files_, so it is taken back before the fixture
    // destroys that object.
    void        TearDown() override { webm_player_set_log_files(nullptr); }
    // The result of the read is not checked: with no log written the text is empty, which is what
    // a test expecting no message compares with.
    std::string log_text() {
        std::vector<uint8_t> bytes;
        plat::read_file(tmp_ / "vantrell_video.log", bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    // Members are destroyed in reverse order, so the log files go before the folder they are in.
    // Keep tmp_ declared first.
    test_support::TempFolder      tmp_;
    std::unique_ptr<PortLogFiles> files_;
};

// Data that is not recognised as a video is turned down without a message. A video that is
// recognised but cannot be played leaves one line in the log that gives the reason.
TEST_F(PlayerMessages, FilesThatCannotPlay) {
    const std::vector<uint8_t> good = test_videos::encode(recipe(kVp9));
    EXPECT_EQ(webm_player_open(good.data(), 15), nullptr);
    const std::vector<uint8_t> garbage(16, 0x42);
    EXPECT_EQ(webm_player_open(garbage.data(), garbage.size()), nullptr);
    VideoProbeInfo probe;
    EXPECT_FALSE(video_probe(garbage.data(), garbage.size(), probe));
    EXPECT_EQ(log_text(), "");

    fixture::MatroskaTrack wide;
    wide.codec_id = "V_VP9";
    // One more than the widest picture the player accepts, 8192.
    wide.width    = 8193;
    wide.height   = 100;
    fixture::MatroskaBlock frame;
    // The frame's content does not matter, but there has to be one: the reader refuses a video
    // track without frames before its size is looked at.
    frame.frames                        = {std::vector<uint8_t>(10, 0)};
    const std::vector<uint8_t> too_wide = fixture::write_matroska({wide}, {{0, {frame}}});
    EXPECT_EQ(webm_player_open(too_wide.data(), too_wide.size()), nullptr);
    ASSERT_TRUE(video_probe(too_wide.data(), too_wide.size(), probe));  // a probe reads, it does not judge
    EXPECT_EQ(probe.width, 8193);

    fixture::MatroskaTrack hevc       = wide;
    hevc.codec_id                     = "V_MPEGH/ISO/HEVC";
    // Back to an allowed width, so the parameter sets are the one reason left to refuse the file.
    hevc.width                        = 64;
    hevc.codec_private                = std::vector<uint8_t>(30, 0);
    hevc.codec_private[22]            = 1;  // one array whose NAL count runs past the record
    // The count is a big-endian 16-bit number in bytes 24 and 25, so a 5 in the first of them
    // means 1280 units, with four bytes of the record left.
    hevc.codec_private[24]            = 5;
    const std::vector<uint8_t> broken = fixture::write_matroska({hevc}, {{0, {frame}}});
    EXPECT_EQ(webm_player_open(broken.data(), broken.size()), nullptr);

    // The whole log is compared, so this also shows that the probe and the garbage above added
    // nothing.
    EXPECT_EQ(log_text(),
              "video: a VP9 video of 8193 x 100 is not played\n"
              "video: a H.265 video is not played: its parameter sets are not readable\n");
}

// The frames of a video, rewrapped in a Matroska file that declares another picture size.
std::vector<uint8_t> rewrap(const std::vector<uint8_t>& video, const std::string& codec_id, int width,
                            int height) {
    // Tries the WebM reader first and then the MP4 reader, with info emptied in between so that
    // nothing from the failed attempt remains. If neither can read the video the test fails, but a
    // file without frames is still returned.
    VideoTrackInfo info;
    if (!webm_reader_open(video.data(), video.size(), info)) {
        info = {};
        EXPECT_TRUE(mp4_reader_open(video.data(), video.size(), info));
    }
    fixture::MatroskaTrack v;
    v.codec_id      = codec_id;
    v.width         = static_cast<uint64_t>(width);
    v.height        = static_cast<uint64_t>(height);
    v.codec_private = info.video_codec_private;
    fixture::MatroskaCluster cluster;
    for (size_t i = 0; i < info.frames.size(); ++i) {
        fixture::MatroskaBlock b;
        // Frames get new times 40 ms apart in list order, and the old times are dropped. That
        // suits videos stored in display order; frames reordered for B-frames would be numbered
        // wrongly. The 16-bit time allows up to 820 frames (819 * 40 = 32760).
        b.timecode = static_cast<int16_t>(40 * i);
        b.key      = info.frames[i].key;
        // The frame is copied out of the source file, so video may be a temporary, as it is in one
        // of the calls below.
        b.frames   = {std::vector<uint8_t>(
            video.begin() + static_cast<std::ptrdiff_t>(info.frames[i].offset),
            video.begin() + static_cast<std::ptrdiff_t>(info.frames[i].offset + info.frames[i].size))};
        cluster.blocks.push_back(b);
    }
    return fixture::write_matroska({v}, {cluster});
}

// A file that declares a small picture but codes one wider than 8192: every decoder refuses the picture.
TEST(WebmPlayer, PicturesWiderThan8192AreRefused) {
    struct Case {
        const char* codec_id;
        const char* args;
        const char* extension;
    };
    const Case cases[] = {{"V_VP9", kVp9, "webm"},
                          {"V_VP8", kVp8, "webm"},
                          {"V_AV1", kAv1, "mkv"},
                          {"V_MPEG4/ISO/AVC", "-c:v libx264 -pix_fmt yuv420p -preset ultrafast", "mp4"}};
    for (const Case& c : cases) {
        Recipe r                        = recipe(c.args, c.extension);
        // Just above 8192. The low height and the two frames keep the encoding quick.
        r.width                         = 8200;
        r.height                        = 16;
        r.frames                        = 2;
        const std::vector<uint8_t> wide = test_videos::encode(r);
        ASSERT_FALSE(wide.empty()) << c.codec_id;
        const std::vector<uint8_t> file   = rewrap(wide, c.codec_id, 64, 16);
        PlayerPtr                  player = open_player(file);
        // The file has to open, since it declares 64 x 16; the refusal is expected from decoding.
        ASSERT_NE(player, nullptr) << c.codec_id;
        YuvPicture picture;
        EXPECT_FALSE(webm_player_decode_yuv(player.get(), 0, picture)) << c.codec_id;
        // The second frame depends on a refused one and must fail as well, without a leftover
        // picture being returned.
        EXPECT_FALSE(webm_player_decode_yuv(player.get(), 1, picture)) << c.codec_id;
    }
    // The same frames at a size within the limit decode (the rewrapping itself is sound).
    const std::vector<uint8_t> small  = rewrap(test_videos::encode(recipe(kVp9)), "V_VP9", 64, 64);
    PlayerPtr                  player = open_player(small);
    ASSERT_NE(player, nullptr);
    expect_frame_colour(player.get(), 3, false, "rewrapped");
}

// A sound track without a usable decoder must not cost the video: the player opens, gives no sound
// and says why in the log.
TEST_F(PlayerMessages, AacThatCannotDecodePlaysSilent) {
    // An AAC track whose AudioSpecificConfig names sampling-frequency index 13.
    const std::vector<uint8_t> video = test_videos::encode(recipe(kVp9));
    VideoTrackInfo             info;
    ASSERT_TRUE(webm_reader_open(video.data(), video.size(), info));
    fixture::MatroskaTrack v;
    v.codec_id = "V_VP9";
    v.width    = 64;
    v.height   = 64;
    fixture::MatroskaTrack a;
    a.number        = 2;
    a.type          = 2;
    a.codec_id      = "A_AAC/MPEG4/LC";
    a.sample_rate   = 48000;
    a.channels      = 2;
    // In bits this is 00010 1101 0010 000: object type 2, frequency index 13 and two channels.
    // Index 13 is reserved and stands for no sampling rate, so a decoder cannot be set up from it.
    a.codec_private = {0x16, 0x90};
    fixture::MatroskaCluster cluster;
    for (size_t i = 0; i < info.frames.size(); ++i) {
        fixture::MatroskaBlock b;
        b.timecode = static_cast<int16_t>(40 * i);
        b.key      = info.frames[i].key;
        b.frames   = {std::vector<uint8_t>(
            video.begin() + static_cast<std::ptrdiff_t>(info.frames[i].offset),
            video.begin() + static_cast<std::ptrdiff_t>(info.frames[i].offset + info.frames[i].size))};
        cluster.blocks.push_back(b);
        fixture::MatroskaBlock s;
        // The number ties the block to the sound track declared above as number 2.
        s.track  = 2;
        s.frames = {std::vector<uint8_t>(20, 0x21)};
        cluster.blocks.push_back(s);
    }
    const std::vector<uint8_t> file   = fixture::write_matroska({v, a}, {cluster});
    PlayerPtr                  player = open_player(file);
    ASSERT_NE(player, nullptr);
    uint64_t frames = 0;
    int32_t  rate = 0, channels = 0;
    EXPECT_EQ(webm_player_sound(player.get(), frames, rate, channels), nullptr);
    EXPECT_EQ(channels, 0);
    // Frames still decode after the sound has been refused.
    expect_frame_colour(player.get(), 3, false, "silent");
    // The hint is taken from the same function the player uses, so the expected text follows
    // whatever it names on this system.
    EXPECT_EQ(log_text(), "video: its AAC sound is not played: no decoder for it here; it needs " +
                              mf_sound_package_hint() + "\n");
}

// The list ends with a null pointer. Comparing vectors checks the order of the extensions as well
// as their presence.
TEST(WebmPlayer, ExtensionsAndNames) {
    const char* const*       e = video_alternative_extensions();
    std::vector<std::string> names;
    for (; *e != nullptr; ++e) {
        names.push_back(*e);
    }
    EXPECT_EQ(names, (std::vector<std::string>{".webm", ".mkv", ".mp4", ".m4v", ".mov"}));
    // A value outside the enumeration still gives a printable name. For sound, having no codec
    // gives an empty string instead of "none".
    EXPECT_STREQ(video_codec_name(static_cast<VideoCodec>(9)), "none");
    EXPECT_STREQ(sound_codec_name(kSoundCodecNone), "");
    EXPECT_STREQ(sound_codec_name(kSoundCodecAac), "AAC");
    // Closing a null player has to do nothing, as with free.
    webm_player_close(nullptr);
}

}  // namespace
