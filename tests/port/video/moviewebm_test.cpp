// Video files in the movie object: the palette steps on pictures made here, and whole videos (encoded by
// ffmpeg from solid colours) played as 8-bit and overlay movies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "port/sound/port_dsound.h"
#include "port/video/port_moviewebm.h"
#include "port/video/port_smacker.h"
#include "port/video/port_smkmovie.h"
#include "tests/port/video/test_videos.h"

namespace {

// Constant quality keeps the solid colours close to their source values, and the realtime settings
// keep the encoding short.
const char* kVp9 = "-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8";

// Closes the movie at the end of its scope, also when an ASSERT leaves the test early.
struct MovieCloser {
    void operator()(SmackerMovie* m) const { smacker_close(m); }
};
using MoviePtr = std::unique_ptr<SmackerMovie, MovieCloser>;

// Four bytes a pixel in the order red, green, blue, alpha; the steps under test take the same
// layout.
std::vector<uint8_t> solid(uint32_t pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < pixels; ++i) {
        out.insert(out.end(), {r, g, b, a});
    }
    return out;
}

TEST(MovieWebmSteps, MedianCutMappingAndAlpha) {
    // One colour: black, that colour through 5 bits and back at entry 1, black to 254, white at 255.
    const std::vector<uint8_t> one = solid(64, 200, 100, 50, 255);
    // Each channel keeps its upper 5 bits and is spread back over 0 to 255, rounding down: 100
    // becomes 12 and then 98, 50 becomes 6 and then 49.
    uint8_t                    palette[768];
    movie_median_cut(one.data(), 64, palette);
    EXPECT_EQ(palette[3], 205);  // 200 >> 3 = 25, 25 × 255 / 31
    EXPECT_EQ(palette[4], 98);
    EXPECT_EQ(palette[5], 49);
    for (int e : {0, 2, 100, 254}) {
        EXPECT_EQ(palette[e * 3] + palette[e * 3 + 1] + palette[e * 3 + 2], 0) << e;
    }
    // The AND of the three bytes is 255 only if each of them is 255.
    EXPECT_EQ(palette[765] & palette[766] & palette[767], 255);

    std::vector<uint8_t> map;
    movie_build_colour_map(palette, 0, 255, map);
    // The fill is neither 0 nor 1, so a pixel the mapping skipped would show.
    std::vector<uint8_t> out(64, 0xAA);
    EXPECT_EQ(movie_map_frame(one.data(), 64, map, palette, out.data()), 30u);  // 5² + 2² + 1² a pixel
    EXPECT_EQ(out, std::vector<uint8_t>(64, 1));

    // Fully transparent pixels are entry 0; a translucent one is its colour scaled by its coverage.
    const std::vector<uint8_t> clear = solid(16, 200, 100, 50, 0);
    EXPECT_EQ(movie_map_frame(clear.data(), 16, map, palette, out.data()), 0u);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 16, 0), 16);
    uint8_t grey[768] = {};
    for (int e = 0; e < 256; ++e) {
        grey[e * 3] = grey[e * 3 + 1] = grey[e * 3 + 2] = static_cast<uint8_t>(e);
    }
    movie_build_colour_map(grey, 0, 255, map);
    const std::vector<uint8_t> half = solid(1, 200, 200, 200, 128);
    movie_map_frame(half.data(), 1, map, grey, out.data());
    // 200 × 128 / 255 is 100. The map has 5 bits a channel, so one cell spans 8 levels, and the
    // entry found may be off by that much.
    EXPECT_NEAR(out[0], 200 * 128 / 255, 8) << "not black";

    // The map keeps to its range and takes the lowest entry on ties.
    uint8_t twice[768] = {};
    // Entries 20 and 21 are the same pure red and the rest are black. The map's index has red in
    // its top 5 bits, so 31 << 10 is full red, and the tie goes to 20. Black gives 14 and not 0,
    // since the search begins at the start of the range.
    twice[20 * 3] = twice[21 * 3] = 255;
    movie_build_colour_map(twice, 14, 247, map);
    EXPECT_EQ(map[31 << 10], 20);
    EXPECT_EQ(map[0], 14);

    // Two colours in equal amounts split into two boxes.
    std::vector<uint8_t>       two  = solid(8, 255, 0, 0, 255);
    const std::vector<uint8_t> blue = solid(8, 0, 0, 255, 255);
    two.insert(two.end(), blue.begin(), blue.end());
    movie_median_cut(two.data(), 16, palette);
    // The sum over entries 1 and 2 is 510 whichever of red and blue comes first, so the test does
    // not depend on the order of the boxes.
    EXPECT_EQ(palette[3] + palette[4] + palette[5] + palette[6] + palette[7] + palette[8], 255 + 255);
}

uint8_t black_palette_source_calls = 0;
// The test colours repeat through all 256 entries, so they also occur between 14 and 247, the part
// of a game palette that frames are mapped onto.
void    fixed_palette(uint8_t* out) {
       ++black_palette_source_calls;
       for (int e = 0; e < 256; ++e) {
           const auto& c  = test_videos::kColours[static_cast<size_t>(e % test_videos::kColourCount)];
           out[e * 3]     = static_cast<uint8_t>(c[0]);
           out[e * 3 + 1] = static_cast<uint8_t>(c[1]);
           out[e * 3 + 2] = static_cast<uint8_t>(c[2]);
    }
}

TEST(MovieWebm, AVideoPlaysAsAn8BitMovieWithItsOwnPaletteOrTheGames) {
    const std::vector<uint8_t> bytes = test_videos::encode(test_videos::recipe(kVp9));
    ASSERT_FALSE(bytes.empty());
    for (const bool own : {true, false}) {
        // A null palette source makes the movie build palettes from its own frames; a function
        // supplies the game's palette instead.
        MoviePtr m(movie_from_webm_8bit(bytes.data(), bytes.size(), 0, own ? nullptr : &fixed_palette));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(movie_is_video_file(m.get()));
        EXPECT_EQ(smacker_width(m.get()), 64u);
        EXPECT_EQ(movie_frame_count(m.get()), 12u);
        EXPECT_EQ(movie_frame_duration(m.get()), 4000u);
        std::vector<uint8_t> target(64 * 64, 0);
        smacker_to_buffer(m.get(), 0, 0, 64, target.data());
        for (int n = 0; n < 12; ++n) {
            smacker_do_frame(m.get());
            // The centre pixel is an index, so it is looked up in the movie's current palette
            // before comparing. Frame n shows test colour n, which also proves that no frame is
            // skipped or repeated.
            const uint8_t* p = smacker_palette(m.get()) + target[64 * 32 + 32] * 3;
            EXPECT_EQ(test_videos::nearest_colour(p[0], p[1], p[2]), n) << (own ? "own " : "game's ") << n;
            if (!own) {
                EXPECT_GE(target[64 * 32 + 32], 14);
                EXPECT_LE(target[64 * 32 + 32], 247);
            }
            uint32_t r[4];
            // A decoded frame reports one changed rectangle, the whole picture, and the second
            // call says there are no more.
            ASSERT_TRUE(smacker_next_rect(m.get(), 0, r));
            EXPECT_EQ(std::vector<uint32_t>(r, r + 4), (std::vector<uint32_t>{0, 0, 64, 64}));
            EXPECT_FALSE(smacker_next_rect(m.get(), 0, r));
            smacker_next_frame(m.get());
        }
        if (!own) {
            EXPECT_EQ(movie_colour_map_builds(m.get()), 1u) << "the same game palette is mapped onto once";
        } else {
            EXPECT_GE(movie_colour_map_builds(m.get()), 12u) << "every scene change makes a palette";
        }
    }
}

// Reports the audio output as opened without touching a device, so the sound track can be fed on a
// machine that has none.
bool open_nothing() {
    return true;
}

TEST(MovieWebm, OverlayFramesAndAFoldedSoundTrack) {
    const std::vector<uint8_t> bytes = test_videos::encode(test_videos::recipe(
        kVp9, "webm", false, false, "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1",
        "-c:a libopus -b:a 96k -ac 6"));
    ASSERT_FALSE(bytes.empty());
    set_audio_output_opener(&open_nothing);
    {
        MoviePtr m(movie_from_webm_overlay(bytes.data(), bytes.size(), kSmkOpenTrack0));
        ASSERT_NE(m, nullptr);
        const YuvPicture* frame = movie_overlay_frame(m.get());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, 64);
        ASSERT_EQ(movie_clock_track(m.get()), 0);
        EXPECT_TRUE(movie_track(m.get(), 0)->stereo) << "six channels arrive folded to two";
        EXPECT_EQ(movie_track(m.get(), 0)->rate, 48000u);
        // 48 samples a millisecond for 40 ms make 1920, each of 2 channels × 2 bytes. The inner
        // scope closes the movie before the opener is taken away.
        smacker_do_frame(m.get());
        // 40 ms of 48 kHz stereo 16-bit sound went to the track.
        EXPECT_EQ(movie_track(m.get(), 0)->total_fed, 1920u * 4);
    }
    set_audio_output_opener(nullptr);
}

TEST(MovieWebm, BytesThatAreNoVideoMakeNoMovie) {
    const uint8_t junk[64] = {1, 2, 3};
    EXPECT_EQ(movie_from_webm_8bit(junk, sizeof junk, 0, nullptr), nullptr);
    // The pointer is valid but the length is 0, so the bytes behind it must not count.
    EXPECT_EQ(movie_from_webm_overlay(junk, 0, 0), nullptr);
}

}  // namespace
