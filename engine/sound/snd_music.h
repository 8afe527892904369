// The music: one long wave file at a time, streamed from the game data by the direct-disk streams, chosen
// from a fixed track table. The race tracks go on in order, the others loop; some start silent and swell,
// a switch cross-fades. Everything runs on the main thread: the fades step on a 20 ms window timer.
#pragma once

#include <cstdint>

inline constexpr int32_t  kMusicTrackCount = 25;  // 0 is no track
inline constexpr uint64_t kMusicTimerId    = 3;
inline constexpr uint32_t kMusicTimerMs    = 20;
inline constexpr int32_t  kMusicSilent     = -10000;
inline constexpr int32_t  kMusicLowering   = 750;

inline constexpr uint8_t kMusicLoop     = 1;
inline constexpr uint8_t kMusicPlayOnce = 2;  // then the next track

struct MusicTrack {
    const char* file;
    uint8_t     mode;
    bool        quiet_start;
    uint8_t     next;
};
extern const MusicTrack kMusicTracks[kMusicTrackCount];

void play_music_track(int32_t track);
void replay_music_track();
void start_music_track(int32_t track);
void switch_music_track(int32_t track);
// music_fade_out blocks its caller for the whole fade (about 0.8 s from full volume), a step every 20 ms on
// the monotonic tick, asleep in between.
void    music_fade_out();
void    music_stop();
void    music_set_volume(int32_t volume);
void    music_restore_volume();
bool    music_playing();
int32_t current_music_track();
void    music_poll();
void    toggle_extra_music();
// A map trigger's lowering: the music sounds 750 lower until music_restore_volume.
void music_lower_volume();
// The 20 ms timer's routines.
void music_fade_in_tick(void* window, uint32_t message, uint64_t id, uint32_t time);
void music_crossfade_tick(void* window, uint32_t message, uint64_t id, uint32_t time);
// The window the music's timer belongs to (the game window; none in tests).
void music_set_window(void* window);

// Back to the state at start (tests).
void    music_reset();
int32_t music_fade_level();
