// Sound under the thread sanitizer: the main thread plays, stops, evicts and streams while the sound thread
// loads, the streaming thread fills and a mixer thread renders as SDL's audio callback would.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/opt_dlgs.h"
#include "engine/sound/snd.h"
#include "engine/sound/snd_music.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_kovelstream.h"
#include "port/sound/port_dsound.h"
#include "tools/fixture/fixture_sound.h"

namespace {

bool open_nothing() {
    return true;
}

std::atomic<uint32_t> g_now{100000};
uint32_t              clock_now() {
                 return g_now.load();
}

// Every sound is a mono 16-bit tone whose length grows with its number, so that the cache fills and evicts.
std::atomic<int> g_loads{0};

void* wave_loader(const char* name, uint32_t* length) {
    ++g_loads;
    const char*       digits = std::strpbrk(name, "0123456789");
    const uint32_t    n      = digits != nullptr ? static_cast<uint32_t>(std::atoi(digits)) : 1;
    fixture::WavShape shape;
    shape.frames                    = 400 + 50 * n;
    const std::vector<uint8_t> wave = fixture::write_wav(shape);
    auto* b = static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(wave.size()), __FILE__, __LINE__, 0));
    std::memcpy(b, wave.data(), wave.size());
    *length = static_cast<uint32_t>(wave.size());
    return b;
}

std::vector<std::string> g_names;

TEST(SoundThreads, PlaysStopsEvictionsAndStreamsRace) {
    set_audio_output_opener(&open_nothing);
    set_sfx_clock(&clock_now);
    set_sfx_file_loader(&wave_loader);
    std::memset(&sfx_dat, 0, sizeof sfx_dat);
    sound_count = 64;
    for (uint32_t i = 1; i < 64; ++i) {
        g_names.push_back("s" + std::to_string(i) + ".wav");
    }
    for (uint32_t i = 1; i < 64; ++i) {
        sfx_dat.file[i]     = reinterpret_cast<uintptr_t>(g_names[i - 1].c_str());
        sfx_dat.priority[i] = static_cast<uint8_t>(i % 7);
        sfx_dat.flags[i]    = i % 9 == 0 ? kSfxOneAtATime : 0;
    }
    classic_options.sound_volume = 100;
    classic_options.music_volume = 0;
    ASSERT_TRUE(sound_init(nullptr));
    set_sfx_cache_limit(20000);  // far below what the sounds need: every few plays evict

    std::atomic<bool> run{true};
    std::thread       mixer([&] {
        std::vector<float> out(2 * 256);
        while (run) {
            mixer_render(out.data(), 256);
            std::this_thread::yield();
        }
    });
    std::thread       streamer([&] {
        while (run) {
            kovel_dda_service();
            std::this_thread::yield();
        }
    });

    int played = 0;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t sound = 1 + static_cast<uint32_t>(round * 7919) % 63;
        played += play_sfx(sound, -100 * (round % 10), (round % 21) * 100 - 1000, nullptr);
        g_now += 13;
        if (round % 97 == 0) {
            stop_all_sfx();
        }
        if (round % 151 == 0) {
            unload_sound(sound);
        }
        if (round % 50 == 0) {
            stream_sfx(1 + round % 5);
        }
        if (round % 10 == 0) {
            sound_streams_poll();
            int32_t sounds[8], priorities[8];
            get_playing_sfx(sounds, priorities);
        }
    }
    wait_for_sound_thread();
    stop_all_sfx();
    run = false;
    mixer.join();
    streamer.join();
    EXPECT_GT(played, 100);
    // The cache's count of bytes still matches what it holds after every eviction and load raced.
    uint32_t held = 0, cached = 0;
    for (uint32_t i = 1; i < 64; ++i) {
        if (sfx_cache_entry(i)->buffer != nullptr) {
            held += sfx_cache_entry(i)->length;
            ++cached;
        }
    }
    EXPECT_EQ(sfx_cache_total(), held);
    EXPECT_LT(cached, 63u) << "the limit evicted sounds";
    sound_shutdown();
    for (uint32_t i = 0; i < kSfxRoom; ++i) {
        unload_sound(i);
    }
    set_sfx_clock(nullptr);
    set_sfx_file_loader(nullptr);
    set_audio_output_opener(nullptr);
}

}  // namespace
