// What a test of movies on the screen stands on: a 640 × 480 8-bit screen of its own, the movie clock under
// the test's hand (milliseconds in `now`) and an audio output that opens nothing, so that only the test's
// own mixing moves the movie sound. Everything is put back, and every movie closed, at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/video/vidblit.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"

namespace test_support {

class MovieStage {
public:
    explicit MovieStage(uint8_t fill = 0) : saved_(screen_bitmap) {
        screen.assign(640 * 480, fill);
        set_screen_size(640, 480);
        set_screen_buffer(screen.data());
        now = 1000;
        smacker_set_clock(&clock);
        set_audio_output_opener(&open_nothing);
    }
    ~MovieStage() {
        kovel_video_destroy_all();
        smacker_set_clock(nullptr);
        set_audio_output_opener(nullptr);
        screen_bitmap = saved_;
    }
    MovieStage(const MovieStage&)            = delete;
    MovieStage& operator=(const MovieStage&) = delete;

    // Mixes `ms` milliseconds of the device's output in 10 ms steps, servicing the movie sound after each,
    // as the audio callback and the service thread would.
    void play(uint32_t ms) {
        std::vector<float> out(441 * 2);
        for (uint32_t t = 0; t < ms; t += 10) {
            now += 10;
            mixer_render(out.data(), 441);
            smacker_service_sound();
        }
    }

    std::vector<uint8_t>   screen;
    inline static uint64_t now = 1000;

private:
    static uint64_t clock() { return now; }
    static bool     open_nothing() { return true; }
    CBitmap         saved_;
};

}  // namespace test_support
