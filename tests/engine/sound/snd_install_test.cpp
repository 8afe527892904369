// The sound on the fixture's install: the table and its names from the archive, sounds loaded from it by the
// sound thread, and the music streamed from it through the emulated device until a track goes on to the next.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/opt_dlgs.h"
#include "engine/sound/snd.h"
#include "engine/sound/snd_music.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelstream.h"
#include "port/sound/port_dsound.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_sound.h"

namespace {

// Claims success without opening any output, so sound_init can go ahead; the tests draw the sound
// themselves with mixer_render.
bool open_nothing() {
    return true;
}

class SoundInstall : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::ClassicInstall install;
        fixture::add_sound_files(install);
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp / "Sound.mpq", install.marrdat, &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp / "Sound.mpq").c_str(), 1000, 0, &archive), 1);
        set_audio_output_opener(&open_nothing);
        music_reset();
    }
    // The archive is closed last, once the music and sounds that read from it are gone. The sounds
    // are unloaded before the table is zeroed.
    void TearDown() override {
        music_reset();
        sound_shutdown();
        for (uint32_t i = 0; i < kSfxRoom; ++i) {
            unload_sound(i);
        }
        unload_sfxdata(0);
        std::memset(&sfx_dat, 0, sizeof sfx_dat);
        set_audio_output_opener(nullptr);
        classic_options.music_volume = 0;
        classic_options.sound_volume = 0;
        kovel_archive_close(archive);
    }
    // Destroyed only after TearDown has run, so the archive is closed before its folder goes.
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;
    KovelArchive*                archive = nullptr;
};

TEST_F(SoundInstall, TableNamesAndSoundsLoadFromTheArchive) {
    const std::vector<uint8_t> dat = fixture::write_sfxdata_dat(fixture::demo_sfx_rows());
    EXPECT_EQ(dat.size(), 10296u);
    ASSERT_TRUE(load_sfxdata());
    const auto name = [](uint32_t sound) {
        // After loading, the field holds the address of the name as a number; 0 means the sound
        // has no file, as for sound 5.
        const char* n = reinterpret_cast<const char*>(static_cast<uintptr_t>(sfx_dat.file[sound]));
        return std::string(n != nullptr ? n : "(none)");
    };
    EXPECT_EQ(name(1), "misc\\chime.wav");
    EXPECT_EQ(name(15), "misc\\hum.wav");
    EXPECT_EQ(name(21), "drone\\yes.wav");
    EXPECT_EQ(sfx_dat.file[5], 0u);
    EXPECT_EQ(sfx_dat.priority[4], 30);
    EXPECT_EQ(sfx_dat.flags[2], kSfxOneAtATime);
    EXPECT_EQ(sfx_dat.min_volume[4], 10);

    classic_options.sound_volume = 100;
    classic_options.music_volume = 0;
    ASSERT_TRUE(sound_init(nullptr));
    EXPECT_EQ(play_sfx(1, 0, 0, nullptr), 1);
    // The sound thread does the loading, so the cache entry can't be checked until it has
    // finished.
    wait_for_sound_thread();
    ASSERT_NE(sfx_cache_entry(1)->buffer, nullptr);
    // 2205 samples of two bytes make 4410 bytes, and a tenth of a second is the 100 ms checked
    // next.
    EXPECT_EQ(sfx_cache_entry(1)->length, 2205u * 2) << "a tenth of a second, 16-bit mono";
    EXPECT_EQ(sfx_duration_ms(1), 100u);
    preload_sound(3);
    EXPECT_EQ(sfx_cache_entry(3)->length, 2205u) << "the 8-bit sound";
    // Two floats, left and right, for each of 1024 frames: about 23 ms at 44,100 Hz, well inside
    // the chime's 100 ms.
    std::vector<float> out(2 * 1024);
    mixer_render(out.data(), 1024);
    float peak = 0;
    for (float v : out) {
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.1f) << "the chime sounds";
}

TEST_F(SoundInstall, MusicStreamsFromTheArchiveAndGoesOnToTheNextTrack) {
    classic_options.sound_volume = 50;
    classic_options.music_volume = 100;
    ASSERT_TRUE(sound_init(nullptr));
    start_music_track(1);
    ASSERT_TRUE(music_playing());
    EXPECT_EQ(current_music_track(), 1);
    // Half a second of music at 22,050 Hz: the mixer's 44,100 Hz frames move the stream's play cursor.
    std::vector<float> out(2 * 1024);
    float              peak = 0;
    // Forty blocks are 40,960 frames, about 0.93 s, nearly twice the track's length. The limit
    // ends the loop even if the track never changes, and the check on track 2 then fails.
    for (int block = 0; block < 40 && current_music_track() == 1; ++block) {
        // Filling the stream comes before the mixer reads it; the poll comes after, when the
        // cursor has moved, and starts the next track once this one has reached its end.
        kovel_dda_service();
        mixer_render(out.data(), 1024);
        for (float v : out) {
            peak = std::max(peak, std::abs(v));
        }
        music_poll();
    }
    EXPECT_GT(peak, 0.1f) << "the track is heard";
    EXPECT_EQ(current_music_track(), 2) << "skor1 played to its end goes on with skor2";
    // Returns only when the fade is done, so the music can be checked as stopped straight away.
    music_fade_out();
    EXPECT_FALSE(music_playing());
}

}  // namespace
