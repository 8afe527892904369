// The classic sound effects and the sound start-up: every sound has a number in the sound-effects table;
// sounds load on first use into static buffers of the emulated device, kept in a cache bounded in bytes
// with a second-chance eviction, and play on 8 channels by priority.
//
// A sound not in memory is handed to the sound thread, so that the main thread never reads a file for a
// play. One lock guards the channels, the sound flags and the cache; the sound thread takes it only to see
// which channels wait and to start what it loaded, never while it reads a file, so a channel that
// stop_all_sfx cancels during a load is never started.
#pragma once

#include <cstddef>
#include <cstdint>

struct CUnit;
class EmulatedSoundBuffer;
class EmulatedSoundDevice;

inline constexpr uint32_t kSfxFileCount = 1144;
inline constexpr uint32_t kSfxRoom      = 16384;
inline constexpr int32_t  kSfxChannels  = 8;

inline constexpr uint8_t kSfxPreload       = 0x01;
inline constexpr uint8_t kSfxOnePerUnit    = 0x02;
inline constexpr uint8_t kSfxReferenced    = 0x04;
inline constexpr uint8_t kSfxLoading       = 0x08;
inline constexpr uint8_t kSfxOneAtATime    = 0x10;
inline constexpr uint8_t kSfxUninterrupted = 0x20;

inline constexpr uint32_t kSfxDefaultCacheLimit = 4194304;
inline constexpr uint32_t kSfxLeastCacheLimit   = 1048576;

struct SfxDat {
    uint64_t file[kSfxRoom];  // a string number in the file; the name's text once resolved
    uint8_t  priority[kSfxRoom];
    uint8_t  flags[kSfxRoom];
    int16_t  length_adjust[kSfxRoom];
    uint8_t  min_volume[kSfxRoom];
};
extern SfxDat   sfx_dat;
extern uint32_t sound_count;
// The columns of sfxdata.dat in file order, and their count (WideDatColumn, units/record/UnitsDat.h): the
// file's 32-bit name numbers widen to the 64-bit slots that hold the names' texts.
struct WideDatColumn;
const WideDatColumn* sfxdata_dat_columns(size_t* count);

struct SfxCacheEntry {
    uint32_t             length;
    uint32_t             last_play;
    uint32_t             duration_ms;
    EmulatedSoundBuffer* buffer;
};

struct SoundChannel {
    EmulatedSoundBuffer* buffer;
    uint16_t             unit_type;
    uint8_t              flags;
    uint8_t              priority;
    bool                 duplicate;
    int32_t              sound;
    int32_t              volume;
    int32_t              pan;
};

// Volume percent (0-99) to hundredths of a decibel.
extern const int16_t kAttenuation[100];
// The table's entry for any percentage: above 99 reads 99 (a sound's min_volume may pass 100).
int32_t attenuation_of(int64_t percent);

bool load_sfxdata();
void unload_sfxdata(uint8_t exit_code);
// free_sfxdata: the engine's exit callback of the sound table (unload_sfxdata).
void free_sfxdata(uint8_t exit_code);
// stop_sound_device: shuts the classic sound down; safe to call when sound never started.
void stop_sound_device();
// poll_sound_streams: the message pump's turn of the streamed sounds.
void poll_sound_streams();

int32_t  play_sfx(uint32_t sound, int32_t volume, int32_t pan, const CUnit* unit);
int32_t  play_sfx_scaled(uint32_t sound, int32_t percent, int32_t pan, const CUnit* unit);
int32_t  play_ui_sfx(uint32_t sound);
void     stop_all_sfx();
void     preload_sound(uint32_t sound);
void     preload_sound_list(const uint16_t* list);
void     unload_sound(uint32_t sound);
uint32_t sfx_duration_ms(uint32_t sound);
bool     sfx_enabled();
int32_t  get_playing_sfx(int32_t sounds[8], int32_t priorities[8]);
// sound_min_interval: the least milliseconds between two starts of a sound: a mod row's "min_interval" when
// it gives one, else 80 (the classic games' timing).
uint32_t sound_min_interval(int32_t sound);
// sound_channel_snapshot: each channel's sound and priority (-1 and -1 while idle) and how many play.
struct SoundChannelSnapshot {
    int32_t sound[kSfxChannels]    = {};
    int32_t priority[kSfxChannels] = {};
    int32_t playing                = 0;
};
SoundChannelSnapshot sound_channel_snapshot();

// The start-up and shut-down, volumes and streams.
bool sound_init(void* window);
void sound_shutdown();
void apply_sound_options();
void toggle_music();
void toggle_sound();
void stop_all_sound();
void restart_shared_sound();
// set_interface_sound_volume: the shared interface sound's volume (hundredths of a decibel), when it is
// loaded.
void  set_interface_sound_volume(int32_t volume);
void* open_sound_stream(const char* path);
void* stream_sfx(uint32_t sound);
void  stop_sound_streams();
void  sound_streams_poll();
bool  sound_started();

// What tests inject: the millisecond clock, and the loader of a sound file as a wave file the device plays
// (a block of the tagged allocator, as load_replacement_sound gives).
using SfxClock      = uint32_t (*)();
using SfxFileLoader = void* (*)(const char* name, uint32_t* length);
void set_sfx_clock(SfxClock clock);
void set_sfx_file_loader(SfxFileLoader loader);
// Blocks until the sound thread has handled every channel that waits for it (tests and the TSan run).
void wait_for_sound_thread();

// The state, for tests.
SfxCacheEntry*       sfx_cache_entry(uint32_t sound);
const SoundChannel*  sound_channel(int32_t index);
uint32_t             sfx_cache_total();
void                 set_sfx_cache_limit(uint32_t limit);
EmulatedSoundDevice* sound_device();
