// The emulated DirectSound device and buffers as the direct-disk streaming uses them: the sound subsystem
// (port/sound) implements these two interfaces, and the streaming only creates buffers on the device it is
// handed and fills them. Every buffer call may come from the streaming thread. Results follow DirectSound:
// 0 is success.
#pragma once

#include <cstdint>

// The sample format as a WAV file's "fmt " chunk holds it, with no extra bytes.
struct SoundWaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;  // 0
};

struct SoundBufferDesc {
    uint32_t               size;  // 24, the classic record's size
    uint32_t               flags;
    uint32_t               buffer_bytes;
    uint32_t               reserved;
    const SoundWaveFormat* format;
};

inline constexpr uint32_t kSoundCapsPan       = 0x40;
inline constexpr uint32_t kSoundCapsFrequency = 0x20;
inline constexpr uint32_t kSoundCapsVolume    = 0x80;
inline constexpr uint32_t kSoundPlayLooping   = 1;

class SoundBuffer {
public:
    virtual int32_t  get_current_position(uint32_t* play_cursor, uint32_t* write_cursor)          = 0;
    virtual int32_t  lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* first_size, void** second,
                          uint32_t* second_size, uint32_t flags)                                  = 0;
    virtual int32_t  unlock(void* first, uint32_t first_size, void* second, uint32_t second_size) = 0;
    virtual int32_t  play(uint32_t reserved, uint32_t priority, uint32_t flags)                   = 0;
    virtual int32_t  set_volume(int32_t volume)                                                   = 0;
    virtual int32_t  set_pan(int32_t pan)                                                         = 0;
    virtual uint32_t release()                                                                    = 0;

protected:
    ~SoundBuffer() = default;
};

class SoundDevice {
public:
    // Gives a new buffer in *out (0) or none (non-zero).
    virtual int32_t create_sound_buffer(const SoundBufferDesc* desc, SoundBuffer** out) = 0;

protected:
    ~SoundDevice() = default;
};
