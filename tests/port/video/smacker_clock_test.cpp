// The frame clock of a movie: on the millisecond clock without sound, on the played sound with it, driven
// here by an injected clock and by mixing the emulated device's output by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "port/sound/port_dsound.h"
#include "port/video/port_smacker.h"
#include "port/video/port_smkmovie.h"
#include "tests/support/movie_stage.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

struct MovieCloser {
    void operator()(SmackerMovie* m) const { smacker_close(m); }
};
using MoviePtr = std::unique_ptr<SmackerMovie, MovieCloser>;

class MovieClock : public ::testing::Test {
protected:
    void TearDown() override { smacker_sound_use_device(nullptr); }
    void play(uint32_t ms) { stage.play(ms); }

    test_support::MovieStage stage;
    uint64_t&                g_now = test_support::MovieStage::now;
};

std::vector<uint8_t> silent_movie(int32_t rate, uint32_t frames) {
    fixture::SmackerShape s = fixture::demo_smacker_shape(16, 16, frames, false, 1);
    s.frame_rate            = rate;
    return fixture::write_smacker(s);
}

// 16-bit stereo at 22,050 Hz, 100 ms a frame; frame 0 carries `lead_ms` of sound ahead, as movies do.
std::vector<uint8_t> sounded_movie(uint32_t frames, uint32_t lead_ms) {
    fixture::SmackerShape s = fixture::demo_smacker_shape(16, 16, frames, false, 1);
    s.frame_rate            = 100;
    s.tracks[0]             = {22050, true, true, true};
    for (uint32_t f = 0; f < frames; ++f) {
        const uint32_t samples = 2205 + (f == 0 ? 22050 * lead_ms / 1000 : 0);
        for (uint32_t i = 0; i < samples; ++i) {
            const auto v = static_cast<uint16_t>(i * 97);
            for (int c = 0; c < 2; ++c) {
                s.frames[f].sound[0].push_back(static_cast<uint8_t>(v));
                s.frames[f].sound[0].push_back(static_cast<uint8_t>(v >> 8));
            }
        }
    }
    return fixture::write_smacker(s);
}

TEST_F(MovieClock, WithoutSoundFramesFollowTheMillisecondClock) {
    // No frame timing: the first ask waits, every later one does not.
    std::vector<uint8_t> zero = silent_movie(0, 3);
    MoviePtr             m(smacker_open_memory(zero.data(), zero.size(), kSmkOpenAllTracks));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie_clock_track(m.get()), -1);
    EXPECT_TRUE(smacker_wait(m.get()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(smacker_wait(m.get()));
        smacker_do_frame(m.get());
        smacker_next_frame(m.get());
    }

    // 100 ms a frame: due 100 ms after the first ask, then every 100 ms; more than two frames behind, the
    // clock starts again from now rather than rushing through the missed frames.
    std::vector<uint8_t> timed = silent_movie(100, 8);
    MoviePtr             t(smacker_open_memory(timed.data(), timed.size(), 0));
    ASSERT_NE(t, nullptr);
    struct Step {
        uint64_t now;
        bool     waits;
        bool     next;  // move to the next frame after asking
    };
    const Step steps[] = {
        {1000, true, false}, {1099, true, false}, {1100, false, false},
        {1100, false, true},  // the frame stays due until the movie moves on
        {1150, true, false}, {1200, false, true}, {1250, true, false},
        {1550, false, true},  // 250 ms late: more than two frames, so the next is due at 1650
        {1600, true, false}, {1650, false, true}, {1700, true, false},
    };
    for (const Step& s : steps) {
        g_now = s.now;
        EXPECT_EQ(smacker_wait(t.get()), s.waits) << "at " << s.now;
        if (s.next) {
            smacker_do_frame(t.get());
            smacker_next_frame(t.get());
        }
    }
}

TEST_F(MovieClock, WithSoundFramesFollowThePlayedSoundAndLateOnesAreSkipped) {
    for (const bool decode_late : {false, true}) {
        std::vector<uint8_t> bytes = sounded_movie(4, 800);
        MoviePtr             m(smacker_open_memory(bytes.data(), bytes.size(),
                                                   kSmkOpenTrack0 | (decode_late ? kSmkOpenLateFrames : 0)));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(movie_clock_track(m.get()), 0);
        EXPECT_TRUE(smacker_sound_timer_running());
        std::vector<uint8_t> target(16 * 16, 0xEE);
        smacker_to_buffer(m.get(), 0, 0, 16, target.data());
        EXPECT_FALSE(smacker_do_frame(m.get())) << "frame 0 is on time";
        EXPECT_TRUE(smacker_wait(m.get())) << "nothing played yet";
        play(50);
        EXPECT_TRUE(smacker_wait(m.get()));
        play(60);
        EXPECT_FALSE(smacker_wait(m.get())) << "110 ms played: the 100 ms frame is over";

        // Frame 1 ends at 200 ms; played to 750 ms, it is more than half a second late.
        smacker_next_frame(m.get());
        play(640);
        std::fill(target.begin(), target.end(), 0xEE);
        EXPECT_TRUE(smacker_do_frame(m.get())) << "late";
        EXPECT_EQ(std::count(target.begin(), target.end(), 0xEE) < 256, decode_late)
            << "a late frame is decoded only when asked";
        const uint64_t position = smacker_track_position(movie_track(m.get(), 0));
        EXPECT_GE(position, 88200u * 700 / 1000);
        EXPECT_LE(position, 88200u * 800 / 1000);
    }
    EXPECT_FALSE(smacker_sound_timer_running()) << "the last track closed stops the service";
    EXPECT_FALSE(smacker_owns_device()) << "and lets the device made for it go";
}

TEST_F(MovieClock, ATrackRunsDryStopsAndStartsAgainWithTheNextData) {
    std::vector<uint8_t> bytes = sounded_movie(3, 0);
    MoviePtr             m(smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0));
    ASSERT_NE(m, nullptr);
    SmackerSoundTrack* t = movie_track(m.get(), 0);
    smacker_do_frame(m.get());
    g_now += 10;  // the service runs at most every 10 ms
    smacker_service_sound();
    EXPECT_FALSE(t->stopped) << "100 ms queued: the buffer plays";
    play(150);
    // Its queue ran out: silence went behind the real data, and the buffer stopped once play passed it.
    play(200);
    EXPECT_TRUE(t->stopped);
    EXPECT_EQ(smacker_track_position(t), t->total_written);
    smacker_next_frame(m.get());
    smacker_do_frame(m.get());
    g_now += 10;
    smacker_service_sound();
    EXPECT_FALSE(t->stopped) << "the next chunk starts it again";
}

TEST_F(MovieClock, AGivenDeviceStaysWithItsOwner) {
    EmulatedSoundDevice* device = nullptr;
    ASSERT_EQ(create_sound_device(nullptr, &device, nullptr), kDsOk);
    smacker_sound_use_device(device);
    {
        std::vector<uint8_t> bytes = sounded_movie(2, 0);
        MoviePtr             a(smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0));
        MoviePtr             b(smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(smacker_track_count(), 2);
        EXPECT_FALSE(smacker_owns_device());
    }
    EXPECT_EQ(smacker_track_count(), 0);
    EXPECT_FALSE(smacker_sound_timer_running());
    EXPECT_EQ(device->AddRef(), 2u) << "the device was not released";
    device->Release();
    device->Release();
}

TEST_F(MovieClock, SoundOutsideTheLimitsLeavesTheMovieSilent) {
    for (const uint32_t rate : {3999u, 192001u}) {
        fixture::SmackerShape s = fixture::demo_smacker_shape(16, 16, 1, false, 1);
        s.tracks[0]             = {rate, false, false, false};
        s.frames[0].sound[0].assign(64, 128);
        const std::vector<uint8_t> bytes = fixture::write_smacker(s);
        MoviePtr                   m(smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0));
        ASSERT_NE(m, nullptr) << rate;
        EXPECT_EQ(movie_clock_track(m.get()), -1) << rate;
    }
    EXPECT_EQ(smacker_make_track(22050, false, false, kSmackerMaxSoundFrame + 1, 100, 0), nullptr);
}

}  // namespace
