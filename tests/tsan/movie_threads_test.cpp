// The movie sound under the thread sanitizer: the main thread opens sounded movies, plays a few frames and
// closes them, over and over, while the service thread of each run copies sound into the device buffers
// and a mixer thread renders them as SDL's audio callback would.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "port/sound/port_dsound.h"
#include "port/video/port_smacker.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

bool open_nothing() {
    return true;
}

TEST(MovieThreads, SoundedMoviesOpenPlayAndCloseWhileTheMixerRuns) {
    set_audio_output_opener(&open_nothing);
    fixture::SmackerShape shape      = fixture::demo_smacker_shape(32, 16, 6, true, 1);
    shape.frame_rate                 = 20;
    const std::vector<uint8_t> bytes = fixture::write_smacker(shape);
    std::atomic<bool>          done{false};
    std::thread                mixer([&] {
        std::vector<float> out(512);
        while (!done.load()) {
            mixer_render(out.data(), 256);
            std::this_thread::yield();
        }
    });
    std::vector<uint8_t>       target(32 * 16);
    for (int round = 0; round < 40; ++round) {
        SmackerMovie* a = smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0);
        SmackerMovie* b =
            round % 3 == 0 ? smacker_open_memory(bytes.data(), bytes.size(), kSmkOpenTrack0) : nullptr;
        ASSERT_NE(a, nullptr);
        smacker_to_buffer(a, 0, 0, 32, target.data());
        for (int f = 0; f < 8; ++f) {
            while (smacker_wait(a)) {
                std::this_thread::yield();
            }
            smacker_do_frame(a);
            smacker_next_frame(a);
            if (b != nullptr) {
                smacker_track_position(movie_track(b, 0));
            }
        }
        smacker_close(b);
        smacker_close(a);
        EXPECT_FALSE(smacker_sound_timer_running());
    }
    done = true;
    mixer.join();
    set_audio_output_opener(nullptr);
}

}  // namespace
