// The music over its own archive of short wave files the test writes, streamed onto a sound device of the
// test's that tells which file each stream plays and every volume it is given: the track chain, the quiet
// start's swell, the cross-fade, the blocking fade-out, the lowered volume and the music option.
#include "engine/sound/snd_music.h"
#include "engine/dialogs/opt_dlgs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/snd.h"
#include "engine/sound/sound_events.h"
#include "platform/window.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelstream.h"
#include "port/formats/port_sound_device.h"
#include "port/sound/port_dsound.h"
#include "tests/support/event_watch.h"
#include "tests/support/ring_sound_buffer.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_sound.h"

namespace {

// Every file of the track table once, each at a sample rate of its own, so that a stream's buffer names its
// file by its format.
std::vector<std::string> music_files() {
    std::vector<std::string> files;
    for (int32_t track = 1; track < kMusicTrackCount; ++track) {
        const std::string name = kMusicTracks[track].file;
        if (std::find(files.begin(), files.end(), name) == files.end()) {
            files.push_back(name);
        }
    }
    return files;
}
constexpr uint32_t kFirstRate   = 11000;
constexpr uint32_t kTrackFrames = 2000;  // 8-bit mono: the data's bytes

// "music\\velkar1.wav" -> "velkar1"
std::string short_name(const std::string& file) {
    const size_t from = file.rfind('\\') + 1;
    return file.substr(from, file.rfind('.') - from);
}

// A buffer over plain memory whose play cursor the test moves; it tells the log when it goes.
class LoggedBuffer final : public test_support::RingSoundBuffer {
public:
    LoggedBuffer(uint32_t size, std::string name_, std::vector<std::string>* log_,
                 std::vector<int32_t>* volumes_, std::mutex* log_lock_)
        : RingSoundBuffer(size), name(std::move(name_)), log(log_), volumes(volumes_), log_lock(log_lock_) {}
    int32_t play(uint32_t, uint32_t, uint32_t) override { return 0; }
    int32_t set_volume(int32_t v) override {
        std::lock_guard<std::mutex> hold(*log_lock);
        volumes->push_back(v);
        return 0;
    }
    int32_t  set_pan(int32_t) override { return 0; }
    uint32_t release() override {
        std::lock_guard<std::mutex> hold(*log_lock);
        log->push_back("end " + name);
        released = true;
        return 0;
    }

    std::atomic<bool>         released{false};
    std::string               name;
    std::vector<std::string>* log;
    std::vector<int32_t>*     volumes;
    std::mutex*               log_lock;
};

// The device logs each stream's start by its file, and keeps its buffers.
class LoggedDevice final : public SoundDevice {
public:
    int32_t create_sound_buffer(const SoundBufferDesc* desc, SoundBuffer** out) override {
        const std::vector<std::string> files = music_files();
        const uint32_t                 index = desc->format->samples_per_second - kFirstRate;
        const std::string name = index < files.size() ? short_name(files[index]) : std::string("unknown");
        std::lock_guard<std::mutex> hold(lock);
        log.push_back("begin " + name);
        buffers.push_back(std::make_unique<LoggedBuffer>(desc->buffer_bytes, name, &log, &volumes, &lock));
        *out = buffers.back().get();
        return 0;
    }
    std::vector<std::string>                   log;
    std::vector<int32_t>                       volumes;  // every volume a stream was given, in order
    std::vector<std::unique_ptr<LoggedBuffer>> buffers;
    std::mutex                                 lock;
};

bool open_nothing() {
    return true;
}

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        open_install(Install::whole);
        music_set_window(&window);
        music_reset();
        classic_options.music_volume = 50;
    }
    void TearDown() override {
        music_reset();
        music_set_window(nullptr);
        classic_options.music_volume = 0;
        kovel_dda_end_all();
        kovel_archive_close(archive);
    }
    // The whole archive, or one without skor1 and with skor2 no wave file.
    enum class Install { whole, broken };
    void open_install(Install kind) {
        if (archive != nullptr) {
            kovel_archive_close(archive);
            archive = nullptr;
        }
        std::vector<fixture::ArchiveFile> files;
        const std::vector<std::string>    names = music_files();
        for (size_t i = 0; i < names.size(); ++i) {
            fixture::WavShape shape;
            shape.rate   = kFirstRate + static_cast<uint32_t>(i);
            shape.bits   = 8;
            shape.frames = kTrackFrames;
            if (kind == Install::broken && names[i] == "music\\skor1.wav") {
                continue;
            }
            files.push_back({names[i], kind == Install::broken && names[i] == "music\\skor2.wav"
                                           ? fixture::bytes_of("no wave")
                                           : fixture::write_wav(shape)});
        }
        const std::string path = tmp / (kind == Install::whole ? "music.mpq" : "broken.mpq");
        std::string       error;
        ASSERT_TRUE(fixture::write_mpq(path, files, &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 1000, 0, &archive), 1);
        ASSERT_EQ(kovel_dda_set_sound_device(&device), 1);
    }
    void take_log(std::vector<std::string> want) {
        std::lock_guard<std::mutex> hold(device.lock);
        EXPECT_EQ(device.log, want);
        device.log.clear();
    }
    void clear_log() {
        std::lock_guard<std::mutex> hold(device.lock);
        device.log.clear();
    }
    bool log_empty() {
        std::lock_guard<std::mutex> hold(device.lock);
        return device.log.empty();
    }
    std::vector<int32_t> volumes() {
        std::lock_guard<std::mutex> hold(device.lock);
        return device.volumes;
    }
    void clear_volumes() {
        std::lock_guard<std::mutex> hold(device.lock);
        device.volumes.clear();
    }
    // Moves the playing stream's cursor to `bytes` of its data and lets the streaming catch up, as its
    // thread would.
    void play_to(uint32_t bytes) {
        LoggedBuffer* playing = nullptr;
        {
            std::lock_guard<std::mutex> hold(device.lock);
            for (const auto& b : device.buffers) {
                if (!b->released) {
                    playing = b.get();
                }
            }
        }
        ASSERT_NE(playing, nullptr) << "no stream plays";
        // Its first fill is made from where it starts, before the cursor moves.
        kovel_dda_service();
        {
            std::lock_guard<std::recursive_mutex> hold(kovel_file_layer_lock());
            playing->cursor = bytes;
        }
        kovel_dda_service();
    }
    void        play_through() { play_to(kTrackFrames); }
    static bool timer_runs() { return plat::window_timer_set(nullptr, kMusicTimerId); }

    test_support::TempFolder tmp;
    KovelArchive*            archive = nullptr;
    LoggedDevice             device;
    int                      window = 0;
};

TEST_F(Music, RaceTracksGoOnInOrderAndLoopingTracksStay) {
    music_set_volume(-500);
    start_music_track(4);
    take_log({"begin velkar1"});
    EXPECT_EQ(volumes(), std::vector<int32_t>{-500});
    EXPECT_TRUE(music_playing());
    EXPECT_EQ(current_music_track(), 4);
    play_to(kTrackFrames - 1);
    music_poll();
    EXPECT_TRUE(log_empty()) << "not at its end yet";
    play_through();
    music_poll();
    take_log({"end velkar1", "begin velkar2"});
    play_through();
    music_poll();
    play_through();
    music_poll();
    take_log({"end velkar2", "begin velkar3", "end velkar3", "begin velkar1"});
    EXPECT_EQ(current_music_track(), 4);

    // Every play-once track's successor, and the extra track back to the first.
    for (int32_t track = 1; track < kMusicTrackCount; ++track) {
        if (kMusicTracks[track].mode != kMusicPlayOnce) {
            continue;
        }
        start_music_track(track);
        play_through();
        music_poll();
        EXPECT_EQ(current_music_track(), kMusicTracks[track].next) << track;
    }
    EXPECT_EQ(kMusicTracks[24].next, 1);

    // A looping track starts again at its end: played through and round again, it never advances.
    start_music_track(22);
    clear_log();
    for (uint32_t at = 0; at <= 4 * kTrackFrames; at += kTrackFrames / 2) {
        play_to(at);
        music_poll();
    }
    EXPECT_TRUE(log_empty()) << "a looping track never advances";
    EXPECT_EQ(current_music_track(), 22);
}

TEST_F(Music, SameTrackKeepsItsFileAndTrackZeroStops) {
    start_music_track(22);
    take_log({"begin title"});
    start_music_track(22);
    take_log({"end title", "begin title"});  // the same file, streamed anew
    play_music_track(1);
    EXPECT_TRUE(log_empty()) << "play does nothing while music plays";
    start_music_track(0);
    take_log({"end title"});
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(current_music_track(), -1);
}

TEST_F(Music, FailuresLeaveNoMusic) {
    open_install(Install::broken);
    start_music_track(1);
    EXPECT_FALSE(music_playing()) << "a missing file";
    EXPECT_EQ(current_music_track(), -1);

    start_music_track(2);
    EXPECT_TRUE(log_empty()) << "a file that is no wave gets no stream";
    EXPECT_FALSE(music_playing());

    // A file opened but not streamed (the option at 0): a switch closes it and plays the new track.
    classic_options.music_volume = 0;
    start_music_track(3);
    EXPECT_FALSE(music_playing());
    classic_options.music_volume = 50;
    switch_music_track(5);
    take_log({"begin velkar2"});
    EXPECT_EQ(current_music_track(), 5);
}

TEST_F(Music, QuietStartSwellsOnTheWindowTimer) {
    music_set_volume(-1000);
    play_music_track(10);
    take_log({"begin srdyroom"});
    EXPECT_EQ(music_fade_level(), kAttenuation[1]);
    ASSERT_TRUE(plat::window_timer_set(&window, kMusicTimerId));
    // The message pump delivers the 20 ms timer and runs its routine.
    for (int i = 0; i < 400 && timer_runs(); ++i) {
        plat::WindowMessage m;
        if (plat::wait_window_message(&m, 50)) {
            plat::dispatch_window_timer(m);
        }
    }
    EXPECT_FALSE(timer_runs()) << "the swell removes its timer at the music volume";
    EXPECT_EQ(volumes(), (std::vector<int32_t>{-10000, -2996, -2596, -2196, -1796, -1396, -1000}))
        << "silent at first";
}

TEST_F(Music, QuietStartWithTheOptionOffAndRaisedLater) {
    classic_options.music_volume = 0;
    set_audio_output_opener(&open_nothing);
    ASSERT_TRUE(sound_init(&window));
    // The streams go to the test's device rather than the one the sound started.
    ASSERT_EQ(kovel_dda_set_sound_device(&device), 1);
    play_music_track(12);
    EXPECT_TRUE(log_empty()) << "nothing streams while the option is 0";
    EXPECT_FALSE(timer_runs()) << "no swell while the option is 0";
    EXPECT_FALSE(music_playing());

    // Raising the option through the sound options plays the current track again, from silence, and
    // swells it to the option's volume.
    classic_options.music_volume = 50;
    apply_sound_options();
    EXPECT_TRUE(music_playing());
    take_log({"begin ardyroom"});
    EXPECT_EQ(music_fade_level(), kAttenuation[1]);
    EXPECT_TRUE(timer_runs());
    for (int i = 0; i < 100 && timer_runs(); ++i) {
        music_fade_in_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    }
    ASSERT_FALSE(volumes().empty());
    EXPECT_EQ(volumes().front(), kMusicSilent);
    EXPECT_EQ(volumes().back(), kAttenuation[49]) << "the option's volume at the swell's end";

    classic_options.music_volume = 0;
    apply_sound_options();
    EXPECT_FALSE(music_playing());
    take_log({"end ardyroom"});
    music_fade_in_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    EXPECT_FALSE(timer_runs()) << "a tick that finds no music removes the timer";
    sound_shutdown();
    set_audio_output_opener(nullptr);
}

TEST_F(Music, SwitchCrossFadesThenStartsTheNewTrack) {
    music_set_volume(-500);
    start_music_track(22);
    switch_music_track(16);
    ASSERT_TRUE(timer_runs());
    take_log({"begin title"});
    std::vector<int32_t> want{-500};
    for (int32_t level = -500, step = 5; level - step >= kAttenuation[0]; step += 5) {
        level -= step;
        want.push_back(level);
    }
    while (timer_runs() && volumes().size() < 200) {
        music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
        if (volumes().size() == want.size()) {
            break;
        }
    }
    EXPECT_EQ(volumes(), want);
    EXPECT_TRUE(log_empty()) << "the old track plays while it fades";
    // The next tick falls below -4000: the old track stops and the new one starts with its own swell.
    music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    take_log({"end title", "begin svict"});
    EXPECT_EQ(volumes().back(), kMusicSilent);
    EXPECT_EQ(current_music_track(), 16);
    EXPECT_TRUE(timer_runs()) << "track 16 starts quietly: the timer now swells it";
    EXPECT_EQ(music_fade_level(), kAttenuation[1]);
}

TEST_F(Music, CrossFadeStopsWhenTheMusicChangesUnderIt) {
    start_music_track(22);
    switch_music_track(17);
    start_music_track(14);
    take_log({"begin title", "end title", "begin vdefeat"});
    clear_volumes();
    music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    EXPECT_FALSE(timer_runs());
    EXPECT_TRUE(log_empty());
    EXPECT_TRUE(volumes().empty());
    EXPECT_EQ(current_music_track(), 14);
}

// The fade paces itself on the monotonic tick, asleep between its steps; its levels are what it owes.
TEST_F(Music, FadeOutBlocksInFortySteps) {
    start_music_track(22);
    take_log({"begin title"});
    music_fade_out();
    const std::vector<int32_t> faded = volumes();
    ASSERT_EQ(faded.size(), 40u) << "39 falling levels, then silence";
    EXPECT_EQ(faded[0], -5);
    EXPECT_EQ(faded[1], -15);
    EXPECT_EQ(faded[38], -3900);
    EXPECT_EQ(faded[39], kMusicSilent);
    take_log({"end title"});
    EXPECT_FALSE(music_playing());
    clear_volumes();
    music_fade_out();
    EXPECT_TRUE(volumes().empty()) << "without a file nothing happens";
}

TEST_F(Music, LoweredVolumeAndItsRestore) {
    music_set_volume(-9500);
    start_music_track(22);
    music_lower_volume();
    music_set_volume(-9500);
    music_set_volume(-200);
    EXPECT_EQ(volumes(), (std::vector<int32_t>{-9500, -10000, -950}))
        << "lowered by 750, never below silence; a volume the stream has is not given again";
    music_restore_volume();
    EXPECT_EQ(volumes().back(), -200);
    clear_volumes();
    music_restore_volume();
    EXPECT_TRUE(volumes().empty()) << "restoring twice gives the stream nothing";
    music_lower_volume();
    start_music_track(23);
    music_set_volume(-200);
    EXPECT_EQ(volumes().back(), -200) << "a new track is no longer lowered";
}

TEST_F(Music, ExtraTrackToggles) {
    start_music_track(5);
    // Each toggle says its line in the message area, in the system's colour, as the music changes.
    test_support::EventWatch<MusicNoticeSaid, MusicNoticeSaidPlace> said(music_notice_said);
    EXPECT_TRUE(said.filled(MusicNoticeSaidPlace::message_lines)) << "the console listens";
    toggle_extra_music();
    EXPECT_EQ(current_music_track(), 24);
    toggle_extra_music();
    EXPECT_EQ(current_music_track(), 1);
    take_log({"begin velkar2", "end velkar2", "begin RadioFreeSkor", "end RadioFreeSkor", "begin skor1"});
    ASSERT_EQ(said.heard.size(), 2u);
    for (const auto& h : said.heard) {
        EXPECT_EQ(h.event.player, -1);
        EXPECT_NE(h.event.text, nullptr);
    }
}

TEST_F(Music, PollOfTheMessagePumpAdvancesTheMusic) {
    start_music_track(7);
    play_through();
    poll_sound_streams();
    EXPECT_EQ(current_music_track(), 8);
    take_log({"begin aurelic1", "end aurelic1", "begin aurelic2"});
}

}  // namespace
