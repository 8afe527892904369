// Sound effects on an injected clock and file loader: channels by priority and flags, the 80 ms rule, the
// sound thread's hand-over, eviction, the volume options and the switch keys.
#include "engine/sound/snd.h"
#include "engine/dialogs/opt_dlgs.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "engine/units/record/CUnit.h"
#include "port/base/port_alloc.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_kovelvid.h"
#include "port/video/port_smacker.h"
#include "tests/support/data_folder.h"
#include "tests/support/sound_stage.h"

namespace {

// The tests move this clock by hand and nothing sets it back, so it only grows across the tests of
// one run. It is atomic because the sound thread runs while a test changes it.
std::atomic<uint32_t> g_now{100000};
uint32_t              fake_clock() {
                 return g_now.load();
}
bool open_nothing() {
    return true;
}

// The loader's gate: a test may hold loads until it has acted on the pending sound.
std::mutex              g_gate_lock;
// g_gate_lock guards g_gate_open and g_at_gate. A loader waits on g_gate for the gate to open, and
// a test waits on g_arrived until a loader is held.
std::condition_variable g_gate;
bool                    g_gate_open = true;
int                     g_at_gate   = 0;  // loads held at the closed gate
std::condition_variable g_arrived;
std::atomic<int>        g_loads{0};

// Every "sound\..." name loads as a mono 16-bit wave of 2,205 frames (0.1 s at 22,050 Hz); "sound\none" does
// not exist.
void* fake_loader(const char* name, uint32_t* length) {
    {
        std::unique_lock<std::mutex> wait(g_gate_lock);
        // Counted and announced under the lock, so a test waiting on g_arrived cannot miss the
        // arrival; the wait below gives the lock up while the load is held. With the gate open the
        // predicate lets the load pass at once.
        ++g_at_gate;
        g_arrived.notify_all();
        g_gate.wait(wait, [] { return g_gate_open; });
        --g_at_gate;
    }
    // Counts attempts, before the name is checked: a file that does not exist adds one as well.
    ++g_loads;
    *length = 0;
    if (std::strcmp(name, "sound\\none") == 0) {
        return nullptr;
    }
    // 2,205 frames of 2 bytes give 4,410 bytes of samples, the length the cache tests expect; the
    // whole file is 44 bytes longer, 4,454.
    const uint32_t data       = 2205 * 2;
    auto*          b          = static_cast<uint8_t*>(kovel_alloc(44 + data, __FILE__, __LINE__, 0));
    const uint8_t  header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
                                 0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    std::memcpy(b, header, 44);
    std::memcpy(b + 40, &data, 4);
    for (uint32_t i = 0; i < data; ++i) {
        b[44 + i] = static_cast<uint8_t>(i * 7);
    }
    *length = 44 + data;
    return b;
}

const char* const kNames[] = {"",      "click.wav", "a.wav", "b.wav",      "c.wav", "d.wav",
                              "e.wav", "f.wav",     "g.wav", "h.wav",      "i.wav", "j.wav",
                              "k.wav", "l.wav",     "m.wav", "shared.wav", "none"};

class Sfx : public ::testing::Test {
protected:
    void SetUp() override {
        set_audio_output_opener(&open_nothing);
        set_sfx_clock(&fake_clock);
        set_sfx_file_loader(&fake_loader);
        // sfx_dat is global, so flags and priorities set by one test would carry into the next
        // without this.
        std::memset(&sfx_dat, 0, sizeof sfx_dat);
        sound_count = 40;
        for (uint32_t i = 0; i < std::size(kNames); ++i) {
            sfx_dat.file[i] = reinterpret_cast<uintptr_t>(kNames[i]);
        }
        classic_options.sound_volume = 100;
        classic_options.music_volume = 0;
        ASSERT_TRUE(sound_init(nullptr));
        g_loads = 0;
    }
    void TearDown() override { sound_stage::stop_test_sound(); }
    // Plays a sound and lets the thread load and start it.
    int32_t play_loaded(uint32_t sound, int32_t volume = 0, const CUnit* unit = nullptr) {
        // The result is play_sfx's answer from before the load has finished, so it is 1 even when
        // the file turns out to be missing.
        const int32_t r = play_sfx(sound, volume, 0, unit);
        wait_for_sound_thread();
        return r;
    }
    static int32_t playing_count() {
        int32_t sounds[8], priorities[8];
        return get_playing_sfx(sounds, priorities);
    }
    // Renders the mix far enough for the sounds to run out: 8,192 stereo frames cover 0.1 s at
    // output rates up to 81,920 Hz. g_now stays where it is, so the interval rule still counts
    // from the same start.
    static void finish_everything() {
        std::vector<float> out(2 * 8192);
        mixer_render(out.data(), 8192);
    }
    test_support::TestDataFolder data;
};

// The sound's start hands its device to the movies: a movie's track plays on it instead of a device of the
// movie sound's own, and the sound's end closes the movies before the device goes.
TEST_F(Sfx, TheMoviesPlayOnTheSoundsDeviceWhileTheSoundRuns) {
    SmackerSoundTrack* track = smacker_make_track(22050, false, true, 1000, 4096, 0);
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(smacker_owns_device()) << "the track plays on the sound's device";
    smacker_close_track(track);
    sound_shutdown();
    // With the movies closed, the next movie starts them again without a device (its own, made when needed).
    EXPECT_EQ(kovel_video_initialize(nullptr), 1);
    track = smacker_make_track(22050, false, true, 1000, 4096, 0);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(smacker_owns_device()) << "without the sound the movie sound makes its own device";
    smacker_close_track(track);
    kovel_video_destroy_all();
}

TEST_F(Sfx, FirstPlayLoadsOnTheThreadThenCachedPlaysDuplicate) {
    EXPECT_EQ(play_loaded(1, -500), 1);
    EXPECT_EQ(g_loads, 1);
    ASSERT_NE(sfx_cache_entry(1)->buffer, nullptr);
    // The cache keeps the sample length without the 44-byte header; 4,410 bytes at 2 bytes a frame
    // and 22,050 frames a second last 100 ms.
    EXPECT_EQ(sfx_cache_entry(1)->length, 4410u);
    EXPECT_EQ(sfx_duration_ms(1), 100u);
    EXPECT_EQ(sfx_cache_total(), 4410u);
    EXPECT_EQ(playing_count(), 1);
    // The load dates the last play further back than any least interval, so the sound may play again at once.
    EXPECT_EQ(play_sfx(1, 0, 0, nullptr), 1);
    EXPECT_EQ(playing_count(), 2);
    EXPECT_EQ(g_loads, 1) << "a cached sound reads no file";
    int duplicates = 0;
    for (int i = 0; i < 8; ++i) {
        duplicates += sound_channel(i)->duplicate ? 1 : 0;
    }
    EXPECT_EQ(duplicates, 1) << "the second copy plays a duplicate while the first keeps playing";
    finish_everything();
    EXPECT_EQ(playing_count(), 0);
    EXPECT_EQ(play_sfx(40, 0, 0, nullptr), 1) << "a number past the table is dropped as played";
}

TEST_F(Sfx, TheIntervalRuleAndPendingLoads) {
    EXPECT_EQ(play_sfx(2, 0, 0, nullptr), 1);
    EXPECT_EQ(play_sfx(2, 0, 0, nullptr), 0) << "refused while its load is pending";
    wait_for_sound_thread();
    finish_everything();
    g_now += 100;
    ASSERT_EQ(play_sfx(2, 0, 0, nullptr), 1);
    finish_everything();
    // The sound has already run out here, so the refusal at 79 ms comes from the interval alone.
    // It must also leave the recorded start untouched, or one more millisecond would not be
    // enough.
    g_now += 79;
    EXPECT_EQ(play_sfx(2, 0, 0, nullptr), 0) << "79 ms after its start";
    g_now += 1;
    EXPECT_EQ(play_sfx(2, 0, 0, nullptr), 1) << "80 ms after its start";
}

TEST_F(Sfx, ChannelsGoByPriorityAndSpareUninterrupted) {
    for (uint32_t s = 1; s <= 9; ++s) {
        sfx_dat.priority[s] = 5;
    }
    sfx_dat.priority[10] = 6;
    sfx_dat.priority[11] = 6;
    for (uint32_t s = 1; s <= 8; ++s) {
        // Each sound is loaded and started before the next is asked for, so the eight of them fill
        // the eight channels, all at priority 5.
        ASSERT_EQ(play_loaded(s), 1);
    }
    for (uint32_t s = 9; s <= 11; ++s) {  // cache them without playing
        preload_sound(s);
    }
    // Moves past the 80 ms rule, so the interval is not what refuses a play below.
    g_now += 100;
    EXPECT_EQ(playing_count(), 8);
    EXPECT_EQ(play_sfx(9, 0, 0, nullptr), 0) << "equal priority never takes a channel";
    const int32_t lowest_numbered_five = sound_channel(0)->priority == 5 ? 0 : -1;
    ASSERT_EQ(lowest_numbered_five, 0);
    const int32_t first_sound = sound_channel(0)->sound;
    EXPECT_EQ(play_sfx(10, 0, 0, nullptr), 1);
    EXPECT_EQ(sound_channel(0)->sound, 10) << "the lowest channel of the lowest priority is taken";
    EXPECT_NE(first_sound, 10);
    EXPECT_EQ(playing_count(), 8);

    // Uninterrupted sounds on every other channel: the next request finds nothing to take.
    stop_all_sfx();
    // Sound 11 has priority 6 against 5 on every channel and would win one by priority, as sound
    // 10 did; the flag is what makes its play return 0.
    for (uint32_t s = 1; s <= 8; ++s) {
        sfx_dat.flags[s] |= kSfxUninterrupted;
    }
    g_now += 100;
    for (uint32_t s = 1; s <= 8; ++s) {
        ASSERT_EQ(play_sfx(s, 0, 0, nullptr), 1);
    }
    EXPECT_EQ(play_sfx(11, 0, 0, nullptr), 0);
}

TEST_F(Sfx, OneAtATimeAndOnePerUnit) {
    sfx_dat.flags[3] = kSfxOneAtATime;
    ASSERT_EQ(play_loaded(3), 1);
    g_now += 100;
    EXPECT_EQ(play_sfx(3, 0, 0, nullptr), 0) << "still plays";
    finish_everything();
    // The clock has not moved since the refusal above, which shows that a refused play does not
    // start a new interval.
    EXPECT_EQ(play_sfx(3, 0, 0, nullptr), 1) << "ended: the old channel is cleared and it starts";

    sfx_dat.flags[4] = kSfxOnePerUnit;
    sfx_dat.flags[5] = kSfxOnePerUnit;
    CUnit a{}, b{}, other{};
    a.unit_type     = 7;
    b.unit_type     = 7;
    other.unit_type = 8;
    ASSERT_EQ(play_loaded(4, 0, &a), 1);
    // Sound 5 is cached first, so its plays below start at once and the pending-load rule does not
    // come into it.
    preload_sound(5);
    g_now += 100;
    EXPECT_EQ(play_sfx(5, 0, 0, &b), 0) << "a unit of the same type still talks";
    EXPECT_EQ(play_sfx(5, 0, 0, &other), 1);
    EXPECT_EQ(play_sfx(5, 0, 0, nullptr), 0) << "no unit: the rule does not apply, but the interval does";
}

TEST_F(Sfx, StopAllDuringALoadCachesButNeverStarts) {
    {
        // The gate closes before the play is asked for, so the thread cannot finish the load ahead
        // of stop_all_sfx.
        std::lock_guard<std::mutex> held(g_gate_lock);
        g_gate_open = false;
    }
    ASSERT_EQ(play_sfx(6, 0, 0, nullptr), 1);
    {
        std::unique_lock<std::mutex> held(g_gate_lock);
        // The wait releases the lock, which the loader needs to count itself in. The 30 s limit
        // turns a load that never arrives into a failed check instead of a hang, and EXPECT lets
        // the test go on to open the gate again.
        EXPECT_TRUE(g_arrived.wait_for(held, std::chrono::seconds(30), [] { return g_at_gate > 0; }))
            << "the sound thread reaches the loader";
    }
    stop_all_sfx();
    {
        // The gate has to open before wait_for_sound_thread, since the load it waits for is held
        // there.
        std::lock_guard<std::mutex> held(g_gate_lock);
        g_gate_open = true;
    }
    g_gate.notify_all();
    wait_for_sound_thread();
    EXPECT_NE(sfx_cache_entry(6)->buffer, nullptr) << "the load still fills the cache";
    EXPECT_EQ(playing_count(), 0) << "a cancelled channel never starts";
    EXPECT_EQ(sfx_dat.flags[6] & kSfxLoading, 0);
    g_now += 100;
    EXPECT_EQ(play_sfx(6, 0, 0, nullptr), 1) << "the next play starts from the cache";
    EXPECT_EQ(g_loads, 1);

    // A missing file: the channel is let go and the next play tries the file again.
    sfx_dat.file[16] = reinterpret_cast<uintptr_t>("none");
    EXPECT_EQ(play_loaded(16), 1);
    EXPECT_EQ(sfx_cache_entry(16)->buffer, nullptr);
    EXPECT_EQ(play_loaded(16), 1);
    // One load for sound 6 and two for sound 16, whose failure leaves nothing in the cache.
    EXPECT_EQ(g_loads, 3);
}

TEST_F(Sfx, EvictionGivesASecondChanceAndSparesPreloadedSounds) {
    sfx_dat.flags[1] = kSfxPreload;
    preload_sound(1);
    for (uint32_t s = 2; s <= 5; ++s) {
        preload_sound(s);
    }
    EXPECT_EQ(sfx_cache_total(), 4u * 4410) << "a preload sound does not count";
    // Every cached sound is referenced: the first sweep clears the bits, the second frees the lowest.
    set_sfx_cache_limit(4u * 4410 - 1);
    // The limit is 17,639 bytes. Sounds 2 to 5 hold 17,640 and sound 6 brings 22,050; freeing one
    // leaves 17,640, still a byte too much, so a second goes and 13,230 remain.
    preload_sound(6);
    EXPECT_NE(sfx_cache_entry(1)->buffer, nullptr) << "preload sounds are never evicted";
    int evicted = 0;
    for (uint32_t s = 2; s <= 6; ++s) {
        evicted += sfx_cache_entry(s)->buffer == nullptr ? 1 : 0;
    }
    EXPECT_EQ(evicted, 2);
    EXPECT_LE(sfx_cache_total(), 4u * 4410 - 1);
}

TEST_F(Sfx, VolumeOptionsAndTheSwitchKeys) {
    const uint16_t list[]        = {1, 2, 0};
    sfx_dat.flags[1]             = kSfxPreload;
    sfx_dat.flags[2]             = kSfxPreload;
    classic_options.sound_volume = 0;
    EXPECT_EQ(play_ui_sfx(1), 0);
    EXPECT_EQ(play_sfx(1, 0, 0, nullptr), 0);
    EXPECT_FALSE(sfx_enabled());
    preload_sound_list(list);
    EXPECT_EQ(sfx_cache_entry(1)->buffer, nullptr) << "volume 0: the preload list loads nothing";

    classic_options.sound_volume = 100;
    preload_sound_list(list);
    EXPECT_NE(sfx_cache_entry(2)->buffer, nullptr);
    g_now += 100;
    ASSERT_EQ(play_ui_sfx(1), 1);
    int32_t volume = 0;
    // The channel the sound got is not known here, so it is searched for by sound number. Starting
    // from 0 keeps a failed search apart from the expected -20.
    for (int i = 0; i < 8; ++i) {
        if (sound_channel(i)->sound == 1) {
            volume = sound_channel(i)->volume;
        }
    }
    EXPECT_EQ(volume, -20) << "percent 100 reads entry 99";
    preload_sound_list(nullptr);
    EXPECT_EQ(sfx_cache_entry(2)->buffer, nullptr) << "releasing the list unloads its sounds";

    toggle_sound();
    EXPECT_EQ(classic_options.sound_volume, 0u);
    EXPECT_EQ(playing_count(), 0) << "the first press stops every effect";
    toggle_sound();
    EXPECT_EQ(classic_options.sound_volume, 100u);

    // Percentages outside the table take its nearest end: 150 gives -20 like 99, and -5 gives
    // -4000 like 0.
    struct Case {
        int64_t percent;
        int32_t value;
    } cases[] = {{0, -4000}, {9, -2000}, {50, -583}, {99, -20}, {150, -20}, {-5, -4000}};
    for (const Case& c : cases) {
        EXPECT_EQ(attenuation_of(c.percent), c.value) << c.percent;
    }
}

}  // namespace
