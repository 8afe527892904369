// The emulated DirectSound device: buffers that callers fill, position, play, pan and stop, mixed in software
// with the one-shot float clips into one SDL audio output of 44,100 stereo float frames a second.
//
// The engine, the direct-disk streams and the movie sound were written against DirectSound, so they keep its
// operations, flags and 32-bit result codes. All buffer state lives under one mixer lock that SDL's audio
// thread takes once per callback. `Lock` hands out a staging copy that `Unlock` writes in under that lock:
// writing straight into the samples would race the mixer reading them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/formats/port_sound_device.h"

inline constexpr int32_t kDsOk                 = 0;
inline constexpr int32_t kDsInvalidArg         = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kDsNotImplemented     = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kDsNoInterface        = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t kDsNoAggregation      = static_cast<int32_t>(0x80040110u);
inline constexpr int32_t kDsInvalidCall        = static_cast<int32_t>(0x88780032u);
inline constexpr int32_t kDsBadFormat          = static_cast<int32_t>(0x88780064u);
inline constexpr int32_t kDsNoDriver           = static_cast<int32_t>(0x88780078u);
inline constexpr int32_t kDsAlreadyInitialized = static_cast<int32_t>(0x88780082u);

inline constexpr uint32_t kDsbCapsPrimary         = 0x01;
inline constexpr uint32_t kDsbCapsStatic          = 0x02;
inline constexpr uint32_t kDsbCapsSoftware        = 0x08;
inline constexpr uint32_t kDsbCapsGlobalFocus     = 0x8000;
inline constexpr uint32_t kDsbCapsPrecisePosition = 0x10000;
inline constexpr uint32_t kDsbStatusPlaying       = 0x1;
inline constexpr uint32_t kDsbStatusLooping       = 0x4;
inline constexpr uint32_t kDsbLockFromWriteCursor = 0x1;
inline constexpr uint32_t kDsbLockEntireBuffer    = 0x2;

inline constexpr int32_t kAudioOutputRate = 44100;
inline constexpr size_t  kMaxQueuedClips  = 32;

// DirectSound's DSBCAPS.
struct SoundBufferCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t buffer_bytes;
    uint32_t unlock_transfer_rate;
    uint32_t play_cpu_overhead;
};

struct SoundSamples;

class EmulatedSoundBuffer final : public SoundBuffer {
public:
    int32_t  QueryInterface(const void* id, void** out);
    uint32_t AddRef();
    uint32_t Release();
    int32_t  GetCaps(SoundBufferCaps* caps);
    int32_t  GetCurrentPosition(uint32_t* play, uint32_t* write);
    int32_t  GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written);
    int32_t  GetVolume(int32_t* volume);
    int32_t  GetPan(int32_t* pan);
    int32_t  GetFrequency(uint32_t* frequency);
    int32_t  GetStatus(uint32_t* status);
    int32_t  Initialize(void* device, const SoundBufferDesc* desc);
    int32_t  Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* length1, void** part2,
                  uint32_t* length2, uint32_t flags);
    int32_t  Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    int32_t  SetCurrentPosition(uint32_t bytes);
    int32_t  SetFormat(const SoundWaveFormat* format);
    int32_t  SetVolume(int32_t volume);
    int32_t  SetPan(int32_t pan);
    int32_t  SetFrequency(uint32_t frequency);
    int32_t  Stop();
    int32_t  Unlock(void* part1, uint32_t length1, void* part2, uint32_t length2);
    int32_t  Restore();

    // The engine-facing interface.
    int32_t  get_current_position(uint32_t* play_cursor, uint32_t* write_cursor) override;
    int32_t  lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* first_size, void** second,
                  uint32_t* second_size, uint32_t flags) override;
    int32_t  unlock(void* first, uint32_t first_size, void* second, uint32_t second_size) override;
    int32_t  play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    int32_t  set_volume(int32_t volume) override;
    int32_t  set_pan(int32_t pan) override;
    uint32_t release() override;

    // The mixer's view, under its lock.
    int32_t                       ref_count = 1;
    bool                          primary   = false;
    uint32_t                      caps      = 0;
    SoundWaveFormat               format{};
    std::shared_ptr<SoundSamples> samples;
    double                        position   = 0;
    bool                          playing    = false;
    bool                          looping    = false;
    int32_t                       volume     = 0;
    int32_t                       pan        = 0;
    uint32_t                      frequency  = 0;
    float                         left_gain  = 1;
    float                         right_gain = 1;
    // What the last `Lock` handed out, written in by `Unlock`.
    std::vector<uint8_t> staging;
    uint32_t             staged_offset  = 0;
    uint32_t             staged_length1 = 0;
    uint32_t             staged_length2 = 0;

    uint32_t sample_bytes() const;
    void     work_out_gains();
};

class EmulatedSoundDevice final : public SoundDevice {
public:
    int32_t  QueryInterface(const void* id, void** out);
    uint32_t AddRef();
    uint32_t Release();
    int32_t  CreateSoundBuffer(const SoundBufferDesc* desc, EmulatedSoundBuffer** out, void* outer);
    int32_t  GetCaps(void* caps);
    int32_t  DuplicateSoundBuffer(EmulatedSoundBuffer* source, EmulatedSoundBuffer** out);
    int32_t  SetCooperativeLevel(void* window, uint32_t level);
    int32_t  Compact();
    int32_t  GetSpeakerConfig(uint32_t* config);
    int32_t  SetSpeakerConfig(uint32_t config);
    int32_t  Initialize(const void* guid);

    int32_t create_sound_buffer(const SoundBufferDesc* desc, SoundBuffer** out) override;

    int32_t              ref_count      = 1;
    EmulatedSoundBuffer* primary_buffer = nullptr;
};

// In DirectSoundCreate's place: a new device in *out, or DSERR_NODRIVER when the audio output cannot start.
int32_t create_sound_device(const void* guid, EmulatedSoundDevice** out, void* outer);

// Starts the audio output once; true while it runs. The output is never closed.
bool sound_device_start_audio();

// Queues a clip of interleaved stereo floats at 44,100 frames a second to be mixed once; dropped when it is
// empty, silent, the output cannot start, or 32 clips already wait.
void play_float_clip(std::shared_ptr<const std::vector<float>> clip, float gain);

int32_t audio_output_rate();

// The audio tap sees every mixed block, clamped, before the master volume. It must not call the device.
using AudioTap = std::function<void(const float* samples, int32_t frames, int32_t rate)>;
void set_audio_tap(AudioTap tap);

void set_master_volume(float v);
void set_background_sound(bool on);
void set_window_focus_sound(bool focused);

// Mixes `frames` stereo frames of every playing buffer and queued clip into `out` (2 × frames floats), with
// the tap and the master gain: what the SDL callback hands to the device.
void mixer_render(float* out, int32_t frames);

// What opens the audio output; the default opens SDL's default playback device. Tests give one that opens
// nothing, so that no audio thread mixes behind their back. Answers whether the output runs.
using AudioOutputOpener = bool (*)();
void set_audio_output_opener(AudioOutputOpener opener);
// The default opener: SDL's default playback device, resumed, with its log lines.
bool open_sdl_audio_output();
// has_sound_output: whether the machine has somewhere for sound to go: a sound server (PULSE_SERVER, or the
// PulseAudio or PipeWire socket in XDG_RUNTIME_DIR) or a playback device in the sound devices' folder.
bool has_sound_output(const std::function<std::optional<std::string>(const char*)>& env,
                      const std::function<bool(const std::string&)>&                exists,
                      const std::string&                                            sound_devices);
// choose_audio_driver: SDL's dummy driver where has_sound_output sees nothing, unless SDL_AUDIODRIVER names
// one.
void choose_audio_driver();
