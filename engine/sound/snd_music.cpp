/*
 * Plays one long wave file at a time through the direct-disk streams and moves between tracks with
 * timed volume fades. One MusicState holds the open file, the track, the volumes and the fade in
 * progress, and the functions work on it without a lock, so they must stay on one thread.
 * play_music_track turns away while music plays; start_music_track replaces it at once, and
 * switch_music_track fades it out before starting the next. The fade ticks share one timer, and
 * music_poll has to be called regularly, or a play-once track ends without passing to the next.
 */
#include "sound/snd_music.h"

#include <algorithm>
#include <string>

#include "base/classic_options.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelstream.h"
#include "port/formats/port_sound_device.h"
#include "sound/snd.h"
#include "sound/sound_events.h"

// The next column is read for play-once rows: the race tracks form rings of three, as 1, 2, 3 and
// back to 1, and row 24 leads back to 1. Row 0 has no file, so start_music_track returns before it
// would open one.
const MusicTrack kMusicTracks[kMusicTrackCount] = {
    {nullptr, 0, false, 0},
    {"music\\skor1.wav", kMusicPlayOnce, false, 2},
    {"music\\skor2.wav", kMusicPlayOnce, false, 3},
    {"music\\skor3.wav", kMusicPlayOnce, false, 1},
    {"music\\velkar1.wav", kMusicPlayOnce, false, 5},
    {"music\\velkar2.wav", kMusicPlayOnce, false, 6},
    {"music\\velkar3.wav", kMusicPlayOnce, false, 4},
    {"music\\aurelic1.wav", kMusicPlayOnce, false, 8},
    {"music\\aurelic2.wav", kMusicPlayOnce, false, 9},
    {"music\\aurelic3.wav", kMusicPlayOnce, false, 7},
    {"music\\srdyroom.wav", kMusicLoop, true, 0},
    {"music\\vrdyroom.wav", kMusicLoop, true, 0},
    {"music\\ardyroom.wav", kMusicLoop, true, 0},
    {"music\\sdefeat.wav", kMusicLoop, true, 0},
    {"music\\vdefeat.wav", kMusicLoop, false, 0},
    {"music\\adefeat.wav", kMusicLoop, false, 0},
    {"music\\svict.wav", kMusicLoop, true, 0},
    {"music\\vvict.wav", kMusicLoop, true, 0},
    {"music\\avict.wav", kMusicLoop, false, 0},
    {"music\\svict.wav", kMusicLoop, true, 0},
    {"music\\vvict.wav", kMusicLoop, true, 0},
    {"music\\avict.wav", kMusicLoop, false, 0},
    {"music\\title.wav", kMusicLoop, false, 0},
    {"music\\velkar2.wav", kMusicLoop, false, 0},
    {"music\\RadioFreeSkor.wav", kMusicPlayOnce, false, 1},
};

namespace {

constexpr uint32_t kMusicBufferBytes = 262144;
constexpr int32_t  kExtraTrack       = 24;

// --- the game files and the direct-disk streams ---

KovelFile* open_game_file(const char* name) {
    KovelFile* file = nullptr;
    return kovel_file_open(name, &file) != 0 ? file : nullptr;
}

// The folder the bytes come from: the archive's for a file inside one, else the file's own.
bool game_file_on_network_drive(KovelFile* file) {
    char          name[1024] = {};
    KovelArchive* archive    = nullptr;
    if (kovel_file_archive(file, &archive) != 0 && archive != nullptr) {
        // An unknown name counts as local, so the caller goes on and tries to stream.
        if (kovel_file_name(archive, name, sizeof name) == 0) {
            return false;
        }
        return plat::on_network_drive(plat::parent_folder(name));
    }
    if (kovel_file_name(file, name, sizeof name) == 0) {
        return false;
    }
    const std::string native = plat::classic_to_native(name);
    if (!native.empty() && native[0] == '/') {
        return plat::on_network_drive(plat::parent_folder(native));
    }
    char folder[1024] = {};
    get_game_folder(folder, sizeof folder, 1);
    return plat::on_network_drive(folder);
}

void stream_position(KovelFile* file, uint32_t* played, uint32_t* length) {
    if (kovel_dda_get_position(file, played, length) == 0) {
        *played = 0;
        *length = UINT32_MAX;  // no answer never counts as the end
    }
}

void set_stream_volume(KovelFile* file, int32_t volume) {
    kovel_dda_set_volume(file, volume, KOVEL_DDA_UNCHANGED);
}

struct MusicState {
    KovelFile* file       = nullptr;
    // Keeps its number after the file closes, so replay_music_track and toggle_extra_music still
    // know the last choice.
    int32_t    track      = 0;
    int32_t    volume     = 0;
    int32_t    fade_level = 0;
    bool       playing    = false;
    bool       lowered    = false;
    KovelFile* fading     = nullptr;
    int32_t    next_track = 0;
    int32_t    step       = 0;
    void*      window     = nullptr;
    uint64_t   timer      = 0;  // the id set_window_timer gave, 0 when none runs
};

MusicState& ms() {
    static MusicState s;
    return s;
}

// Lowering takes 750 off and stops at -10000: -500 becomes -1250, -9500 becomes -10000.
int32_t effective_volume(const MusicState& m) {
    return m.lowered ? std::max(m.volume - kMusicLowering, kMusicSilent) : m.volume;
}

void close_file(MusicState& m) {
    if (m.file != nullptr) {
        // The stream reads from the file, so it ends before the file closes.
        kovel_dda_end(m.file);
        kovel_file_close(m.file);
        m.file = nullptr;
    }
    m.playing = false;
}

void set_timer(MusicState& m, plat::WindowTimerRoutine routine) {
    // Without a window the layer hands out ids of its own: the old one must go first.
    if (m.timer != 0 && m.window == nullptr) {
        plat::remove_window_timer(nullptr, m.timer);
    }
    m.timer = plat::set_window_timer(m.window, kMusicTimerId, kMusicTimerMs, routine);
}

void remove_timer(MusicState& m) {
    if (m.timer != 0) {
        plat::remove_window_timer(m.window, m.timer);
        m.timer = 0;
    }
}

bool valid_track(int32_t track) {
    return track >= 0 && track < kMusicTrackCount;
}

}  // namespace

void start_music_track(int32_t track) {
    MusicState& m = ms();
    if (!valid_track(track)) {
        return;
    }
    // A file already open for the same track is used again, as after a start that ended early
    // because the music volume option was 0.
    if (m.file == nullptr || track != m.track) {
        m.track = track;
        close_file(m);
        if (track == 0) {
            return;
        }
        m.file = open_game_file(kMusicTracks[track].file);
        if (m.file == nullptr) {
            return;
        }
    }
    if (game_file_on_network_drive(m.file)) {
        if (program_state == 3) {
            const char* text = get_network_text(140);
            music_notice_said.raise({text != nullptr ? text : "", 8});
        }
        return;
    }
    m.lowered = false;
    // The file stays open with playing false, so play_music_track can start it once the option is
    // raised.
    if (classic_options.music_volume == 0) {
        return;
    }
    const uint32_t flags = kMusicTracks[track].mode == kMusicLoop ? KOVEL_DDA_LOOP : 0;
    if (kovel_dda_begin(m.file, kMusicBufferBytes, flags, 0, m.volume, 0) != 0) {
        m.playing = true;
    } else {
        // A stream that did not begin must not leave its file open; the track number stays for a
        // replay.
        music_stop();
    }
}

void play_music_track(int32_t track) {
    MusicState& m = ms();
    if ((m.file != nullptr && m.playing) || !valid_track(track)) {
        return;
    }
    if (!kMusicTracks[track].quiet_start) {
        start_music_track(track);
        return;
    }
    // The stream takes its first volume from m.volume, so silence is put there for the start and
    // the real value put back for the fade to aim at.
    const int32_t volume = m.volume;
    m.volume             = kMusicSilent;
    start_music_track(track);
    m.volume = volume;
    if (classic_options.music_volume != 0) {
        m.fade_level = kAttenuation[1];
        // Set even when the start failed: the first tick then finds nothing playing and removes
        // the timer.
        set_timer(m, &music_fade_in_tick);
    }
}

void music_fade_in_tick(void*, uint32_t, uint64_t, uint32_t) {
    MusicState& m = ms();
    if (!m.playing) {
        remove_timer(m);
        return;
    }
    // The target is read again at each tick, so a volume changed during the swell is followed.
    // With a level of -4000 and a target of 0, the tenth tick reaches 0 and ends the timer.
    m.fade_level += 400;
    const int32_t target = effective_volume(m);
    if (m.fade_level < target) {
        set_stream_volume(m.file, m.fade_level);
        return;
    }
    m.fade_level = target;
    set_stream_volume(m.file, m.fade_level);
    remove_timer(m);
}

void switch_music_track(int32_t track) {
    MusicState& m = ms();
    if (m.file != nullptr && m.playing) {
        // The current track fades from the level now heard, and the next one is started by the
        // last tick.
        m.fade_level = effective_volume(m);
        m.fading     = m.file;
        m.next_track = track;
        m.step       = 5;
        set_timer(m, &music_crossfade_tick);
        return;
    }
    if (m.file != nullptr) {
        close_file(m);
    }
    play_music_track(track);
}

void music_crossfade_tick(void*, uint32_t, uint64_t, uint32_t) {
    MusicState& m = ms();
    // Another track started or the music stopped during the fade: the waiting next_track is
    // dropped.
    if (m.file == nullptr || m.file != m.fading || !m.playing) {
        remove_timer(m);
        return;
    }
    // The drop grows by 5 a tick: 5, 10, 15 and so on, so ten ticks take off 275 in all.
    m.fade_level -= m.step;
    m.step += 5;
    if (m.fade_level >= kAttenuation[0]) {
        set_stream_volume(m.file, m.fade_level);
        return;
    }
    remove_timer(m);
    m.fade_level = kMusicSilent;
    // The old file must be closed first, because play_music_track does nothing while playing is
    // true.
    music_stop();
    play_music_track(m.next_track);
}

void replay_music_track() {
    play_music_track(ms().track);
}

void music_fade_out() {
    MusicState& m = ms();
    if (m.file == nullptr) {
        return;
    }
    if (m.playing) {
        m.playing      = false;
        int32_t  level = effective_volume(m);
        int32_t  step  = 5;
        uint64_t due   = plat::tick_count_ms();
        for (;;) {
            // The classic fade spun on the tick; sleeping until the step is due gives the same levels.
            const uint64_t now = plat::tick_count_ms();
            if (now < due) {
                plat::sleep_ms(static_cast<uint32_t>(due - now));
                continue;
            }
            level -= step;
            if (level < kAttenuation[0]) {
                break;
            }
            set_stream_volume(m.file, level);
            step += 5;
            // Counted from now, not from the old due time, so a late step does not make the next
            // ones come in a burst.
            due = now + kMusicTimerMs;
        }
        set_stream_volume(m.file, kMusicSilent);
    }
    close_file(m);
}

void music_stop() {
    close_file(ms());
}

void music_set_volume(int32_t volume) {
    MusicState& m = ms();
    m.volume      = volume;
    if (m.file != nullptr) {
        set_stream_volume(m.file, effective_volume(m));
    }
}

void music_restore_volume() {
    MusicState& m = ms();
    if (m.lowered) {
        m.lowered = false;
        if (m.file != nullptr) {
            set_stream_volume(m.file, m.volume);
        }
    }
}

void music_lower_volume() {
    MusicState& m = ms();
    m.lowered     = true;
    if (m.file != nullptr) {
        set_stream_volume(m.file, effective_volume(m));
    }
}

bool music_playing() {
    return ms().playing;
}

int32_t current_music_track() {
    const MusicState& m = ms();
    return m.file != nullptr && m.playing ? m.track : -1;
}

void music_poll() {
    MusicState& m = ms();
    if (!m.playing || m.file == nullptr || !valid_track(m.track) ||
        kMusicTracks[m.track].mode != kMusicPlayOnce) {
        return;
    }
    uint32_t played = 0, length = 0;
    stream_position(m.file, &played, &length);
    // start_music_track and not play_music_track: playing is still true at the end of the stream,
    // so the latter would turn away.
    if (played >= length) {
        start_music_track(kMusicTracks[m.track].next);
    }
}

void toggle_extra_music() {
    const bool  back = ms().track == kExtraTrack;
    const char* text = get_network_text(back ? 66 : 65);
    music_notice_said.raise({text != nullptr ? text : "", -1});
    start_music_track(back ? 1 : kExtraTrack);
}

void music_set_window(void* window) {
    ms().window = window;
}

void music_reset() {
    MusicState& m = ms();
    // The timer goes first, while its id and window are still known; the window outlives the
    // reset.
    remove_timer(m);
    close_file(m);
    void* const window = m.window;
    m                  = MusicState{};
    m.window           = window;
}

int32_t music_fade_level() {
    return ms().fade_level;
}
