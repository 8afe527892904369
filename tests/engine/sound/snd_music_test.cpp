// The music over a fake stream: the track chain, the quiet start's swell, the cross-fade, the
// blocking fade-out, the lowered volume and the music option.
#include "engine/sound/snd_music.h"
#include "engine/dialogs/opt_dlgs.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/snd.h"
#include "engine/sound/sound_events.h"
#include "platform/window.h"
#include "port/formats/port_kovelstream.h"
#include "port/formats/port_sound_device.h"
#include "port/sound/port_dsound.h"
#include "tests/support/event_watch.h"

namespace {

// Each opened file is a number; the stream's doings are written to a log.
struct FakeStreams {
    std::vector<std::string> log;
    std::vector<int32_t>     volumes;  // every volume a stream was given, in order
    int                      opened  = 0;
    bool                     missing = false;
    bool                     remote  = false;
    bool                     refuse  = false;
    uint32_t                 played  = 0;
    uint32_t                 length  = 1000;
    char                     files[64]{};
};
FakeStreams g;

int number_of(KovelFile* f) {
    return static_cast<int>(reinterpret_cast<char*>(f) - g.files);
}
KovelFile* fake_open(const char* name) {
    if (g.missing) {
        return nullptr;
    }
    const int n = ++g.opened;
    g.log.push_back("open " + std::to_string(n) + " " + name);
    return reinterpret_cast<KovelFile*>(g.files + n);
}
void fake_close(KovelFile* f) {
    g.log.push_back("close " + std::to_string(number_of(f)));
}
bool fake_remote(KovelFile*) {
    return g.remote;
}
bool fake_begin(KovelFile* f, uint32_t size, uint32_t flags, int32_t volume, int32_t pan) {
    g.log.push_back("begin " + std::to_string(number_of(f)) +
                    (flags == KOVEL_DDA_LOOP ? " loop " : " once ") + std::to_string(volume) +
                    (size == 262144 && pan == 0 ? "" : " bad size or pan"));
    return !g.refuse;
}
void fake_end(KovelFile* f) {
    g.log.push_back("end " + std::to_string(number_of(f)));
}
void fake_volume(KovelFile*, int32_t volume) {
    g.volumes.push_back(volume);
}
void fake_position(KovelFile*, uint32_t* played, uint32_t* length) {
    *played = g.played;
    *length = g.length;
}
constexpr MusicStreamOps kFake{&fake_open, &fake_close,  &fake_remote,  &fake_begin,
                               &fake_end,  &fake_volume, &fake_position};

bool open_nothing() {
    return true;
}

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        g = FakeStreams{};
        set_music_stream_ops(&kFake);
        music_set_window(&window);
        music_reset();
        classic_options.music_volume = 50;
    }
    void TearDown() override {
        music_reset();
        music_set_window(nullptr);
        set_music_stream_ops(nullptr);
        classic_options.music_volume = 0;
    }
    static void take_log(std::vector<std::string> want) {
        EXPECT_EQ(g.log, want);
        g.log.clear();
    }
    static bool timer_runs() { return plat::window_timer_set(nullptr, kMusicTimerId); }
    int         window = 0;
};

TEST_F(Music, RaceTracksGoOnInOrderAndLoopingTracksStay) {
    music_set_volume(-500);
    start_music_track(4);
    take_log({"open 1 music\\velkar1.wav", "begin 1 once -500"});
    EXPECT_TRUE(music_playing());
    EXPECT_EQ(current_music_track(), 4);
    g.played = 999;
    music_poll();
    EXPECT_TRUE(g.log.empty()) << "not at its end yet";
    g.played = 1000;
    music_poll();
    take_log({"end 1", "close 1", "open 2 music\\velkar2.wav", "begin 2 once -500"});
    music_poll();
    music_poll();
    take_log({"end 2", "close 2", "open 3 music\\velkar3.wav", "begin 3 once -500", "end 3", "close 3",
              "open 4 music\\velkar1.wav", "begin 4 once -500"});
    EXPECT_EQ(current_music_track(), 4);

    // Every play-once track's successor, and the extra track back to the first.
    for (int32_t track = 1; track < kMusicTrackCount; ++track) {
        if (kMusicTracks[track].mode != kMusicPlayOnce) {
            continue;
        }
        start_music_track(track);
        music_poll();
        EXPECT_EQ(current_music_track(), kMusicTracks[track].next) << track;
    }
    EXPECT_EQ(kMusicTracks[24].next, 1);

    start_music_track(22);
    g.log.clear();
    music_poll();
    EXPECT_TRUE(g.log.empty()) << "a looping track never advances";
    EXPECT_EQ(current_music_track(), 22);
}

TEST_F(Music, SameTrackKeepsItsFileAndTrackZeroStops) {
    start_music_track(22);
    take_log({"open 1 music\\title.wav", "begin 1 loop 0"});
    start_music_track(22);
    take_log({"begin 1 loop 0"});
    play_music_track(1);
    EXPECT_TRUE(g.log.empty()) << "play does nothing while music plays";
    start_music_track(0);
    take_log({"end 1", "close 1"});
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(current_music_track(), -1);
}

TEST_F(Music, FailuresLeaveNoMusic) {
    g.missing = true;
    start_music_track(1);
    EXPECT_FALSE(music_playing());
    EXPECT_EQ(current_music_track(), -1);
    g.missing = false;

    g.refuse = true;
    start_music_track(2);
    take_log({"open 1 music\\skor2.wav", "begin 1 once 0", "end 1", "close 1"});
    EXPECT_FALSE(music_playing());
    g.refuse = false;

    g.remote = true;
    start_music_track(3);
    take_log({"open 2 music\\skor3.wav"});
    EXPECT_FALSE(music_playing()) << "nothing streams from a network drive";
    g.remote = false;
    switch_music_track(5);
    take_log({"end 2", "close 2", "open 3 music\\velkar2.wav", "begin 3 once 0"});
}

TEST_F(Music, QuietStartSwellsOnTheWindowTimer) {
    music_set_volume(-1000);
    play_music_track(10);
    take_log({"open 1 music\\srdyroom.wav", "begin 1 loop -10000"});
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
    EXPECT_EQ(g.volumes, (std::vector<int32_t>{-2996, -2596, -2196, -1796, -1396, -1000}));
}

TEST_F(Music, QuietStartWithTheOptionOffAndRaisedLater) {
    classic_options.music_volume = 0;
    set_audio_output_opener(&open_nothing);
    ASSERT_TRUE(sound_init(&window));
    play_music_track(12);
    take_log({"open 1 music\\ardyroom.wav"});
    EXPECT_FALSE(timer_runs()) << "no swell while the option is 0";
    EXPECT_FALSE(music_playing());

    // Raising the option through the sound options plays the current track again, from silence.
    classic_options.music_volume = 50;
    apply_sound_options();
    EXPECT_TRUE(music_playing());
    take_log({"begin 1 loop -10000"});
    EXPECT_EQ(music_fade_level(), kAttenuation[1]);
    EXPECT_TRUE(timer_runs());
    ASSERT_FALSE(g.volumes.empty());
    EXPECT_EQ(g.volumes.front(), kAttenuation[49]) << "the option's volume first";

    classic_options.music_volume = 0;
    apply_sound_options();
    EXPECT_FALSE(music_playing());
    take_log({"end 1", "close 1"});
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
    take_log({"open 1 music\\title.wav", "begin 1 loop -500"});
    std::vector<int32_t> want;
    for (int32_t level = -500, step = 5; level - step >= kAttenuation[0]; step += 5) {
        level -= step;
        want.push_back(level);
    }
    while (timer_runs() && g.volumes.size() < 200) {
        music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
        if (g.volumes.size() == want.size()) {
            break;
        }
    }
    EXPECT_EQ(g.volumes, want);
    EXPECT_TRUE(g.log.empty()) << "the old track plays while it fades";
    // The next tick falls below -4000: the old track stops and the new one starts with its own swell.
    music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    take_log({"end 1", "close 1", "open 2 music\\svict.wav", "begin 2 loop -10000"});
    EXPECT_EQ(current_music_track(), 16);
    EXPECT_TRUE(timer_runs()) << "track 16 starts quietly: the timer now swells it";
    EXPECT_EQ(music_fade_level(), kAttenuation[1]);
}

TEST_F(Music, CrossFadeStopsWhenTheMusicChangesUnderIt) {
    start_music_track(22);
    switch_music_track(17);
    start_music_track(14);
    g.log.clear();
    music_crossfade_tick(&window, plat::kMsgTimer, kMusicTimerId, 0);
    EXPECT_FALSE(timer_runs());
    EXPECT_TRUE(g.log.empty());
    EXPECT_EQ(current_music_track(), 14);
}

// The fade paces itself on the monotonic tick, asleep between its steps; its levels are what it owes.
TEST_F(Music, FadeOutBlocksInFortySteps) {
    start_music_track(22);
    g.log.clear();
    music_fade_out();
    ASSERT_EQ(g.volumes.size(), 40u) << "39 falling levels, then silence";
    EXPECT_EQ(g.volumes[0], -5);
    EXPECT_EQ(g.volumes[1], -15);
    EXPECT_EQ(g.volumes[38], -3900);
    EXPECT_EQ(g.volumes[39], kMusicSilent);
    take_log({"end 1", "close 1"});
    EXPECT_FALSE(music_playing());
    g.volumes.clear();
    music_fade_out();
    EXPECT_TRUE(g.volumes.empty()) << "without a file nothing happens";
}

TEST_F(Music, LoweredVolumeAndItsRestore) {
    music_set_volume(-9500);
    start_music_track(22);
    music_lower_volume();
    music_set_volume(-9500);
    music_set_volume(-200);
    EXPECT_EQ(g.volumes, (std::vector<int32_t>{-10000, -10000, -950}));
    music_restore_volume();
    EXPECT_EQ(g.volumes.back(), -200);
    g.volumes.clear();
    music_restore_volume();
    EXPECT_TRUE(g.volumes.empty()) << "restoring twice gives the stream nothing";
    music_lower_volume();
    start_music_track(23);
    music_set_volume(-200);
    EXPECT_EQ(g.volumes.back(), -200) << "a new track is no longer lowered";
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
    ASSERT_EQ(said.heard.size(), 2u);
    for (const auto& h : said.heard) {
        EXPECT_EQ(h.event.player, -1);
        EXPECT_NE(h.event.text, nullptr);
    }
}

TEST_F(Music, PollOfTheMessagePumpAdvancesTheMusic) {
    start_music_track(7);
    g.played = g.length;
    poll_sound_streams();
    EXPECT_EQ(current_music_track(), 8);
}

}  // namespace
