/*
 * Plays sound effects on a fixed set of channels, keeps their wave data in a cache with a byte
 * limit, and switches music and file streams on and off. play_sfx starts a cached sound at once;
 * for an uncached one it reserves a channel, marks it waiting and wakes the sound thread, which
 * reads the file, fills the cache entry and starts the sound. A cached buffer belongs to its cache
 * entry, while a channel owns just the duplicate made for an overlapping play. Functions ending in
 * _locked expect the state's lock to be held. load_sfxdata must run before sound_init, which looks
 * up a sound by name.
 */
#include "sound/snd.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "base/classic_options.h"
#include "base/gamedata.h"
#include "base/tbl.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_alloc.h"
#include "port/base/port_registry.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modlookups.h"
#include "port/formats/port_kovelstream.h"
#include "port/formats/port_sound_device.h"
#include "port/sound/port_audiodecode.h"
#include "port/sound/port_dsound.h"
#include "sound/snd_music.h"
#include "sound/sound_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

SfxDat   sfx_dat;
uint32_t sound_count = kSfxFileCount;

// Volume in hundredths of a decibel, as DirectSound takes it, for 0 to 99 percent. Entry 0 is
// -4000 (40 dB down), entry 49 is -602 (about half the amplitude), and the top is -20, so no entry
// reaches full volume.
const int16_t kAttenuation[100] = {
    -4000, -3396, -3044, -2794, -2602, -2442, -2308, -2192, -2090, -2000, -1917, -1840, -1772, -1706, -1646,
    -1590, -1539, -1489, -1442, -1396, -1354, -1315, -1275, -1238, -1204, -1170, -1137, -1104, -1075, -1044,
    -1017, -988,  -961,  -937,  -910,  -887,  -862,  -840,  -816,  -794,  -774,  -752,  -733,  -713,  -692,
    -674,  -654,  -636,  -618,  -602,  -583,  -566,  -551,  -535,  -519,  -502,  -488,  -473,  -458,  -442,
    -429,  -415,  -401,  -386,  -374,  -359,  -346,  -333,  -322,  -308,  -297,  -285,  -273,  -260,  -248,
    -238,  -227,  -214,  -203,  -192,  -183,  -172,  -160,  -151,  -141,  -131,  -119,  -111,  -101,  -90,
    -80,   -72,   -63,   -52,   -43,   -35,   -26,   -20,   -20,   -20};

namespace {

// A bit in a channel's flags: the channel is reserved for a sound that the thread has yet to load.
// Its buffer is still null then, so this bit alone keeps others from taking it.
constexpr uint8_t  kChannelWaits       = 0x08;
constexpr uint32_t kDefaultMinInterval = 80;
// A load dates a sound's last start further back than the longest least interval a mod's row may give
// (600,000 ms), so that a sound may start as soon as it is loaded.
constexpr uint32_t kLoadedLongAgo = 600001;
constexpr uint32_t kSharedSound   = 15;

// The count is cut to 32 bits and wraps after about 49.7 days. Times are therefore compared by
// unsigned subtraction, which stays right across the wrap.
uint32_t system_clock() {
    return static_cast<uint32_t>(plat::tick_count_ms());
}

// Two locks divide this state: lock guards the channels, flags and cache, event_lock guards
// signalled, run and busy. play_sfx takes event_lock while it holds lock, so nothing may take them
// in the opposite order, or the two threads could block each other.
struct SoundState {
    std::mutex           lock;  // channels, sound flags and the cache
    SfxCacheEntry        cache[kSfxRoom]{};
    SoundChannel         channels[kSfxChannels]{};
    // Bytes of the cached sounds that lack the preload flag; preloaded ones are never counted,
    // neither when they load nor when they unload.
    uint32_t             cache_total  = 0;
    uint32_t             cache_limit  = kSfxDefaultCacheLimit;
    // The sound id at which the next eviction sweep starts.
    uint32_t             hand         = 0;
    const uint16_t*      preload_list = nullptr;
    StringTable*         names        = nullptr;
    SfxClock             clock        = &system_clock;
    SfxFileLoader        loader       = &load_replacement_sound;
    EmulatedSoundDevice* device       = nullptr;
    bool                 video        = false;  // the video interface was handed the device
    EmulatedSoundBuffer* primary      = nullptr;
    EmulatedSoundBuffer* shared       = nullptr;
    // stop_all_sfx's mark on a waiting channel: the thread still loads (and clears the sound's loading bit)
    // but does not start it. Clearing the waiting bit instead would leave the loading bit set for good.
    bool  cancelled[kSfxChannels]{};
    bool  started   = false;
    pid_t owner     = 0;  // the process whose sound thread this is
    bool  streaming = false;
    // The sound thread: an auto-reset event, its run flag, and a count of passes for waiters.
    std::thread             thread;
    std::mutex              event_lock;
    std::condition_variable event;
    // Stays set until the thread takes it, so a signal sent during a pass leads to another pass.
    // Several signals before that become one, which is enough because a pass looks at every
    // channel.
    bool                    signalled = false;
    bool                    run       = false;
    // True from the moment the thread takes a signal until its pass over the channels ends;
    // wait_for_sound_thread relies on it.
    bool                    busy      = false;
    // Music and sound switch keys.
    uint32_t           saved_sound = 50;
    uint32_t           saved_music = 25;
    // Remembers whether music was last switched on, so that a mere change of volume does not
    // restart the track.
    bool               music_on    = false;
    std::vector<void*> streams;
};

SoundState& st() {
    static SoundState* s = new SoundState;  // the sound thread may outlive static destruction at exit
    return *s;
}

// After load_sfxdata the slots hold addresses of names, after unload_sfxdata zeros, which give
// null here. The caller checks that the id is in range, and must treat a null or empty name as no
// file.
const char* sound_name(uint32_t sound) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(sfx_dat.file[sound]));
}

// For example, 44100 bytes at 88200 bytes per second give 500 ms. From 4,294,968 bytes on, the
// product would no longer fit in 32 bits.
uint32_t duration_of(uint32_t length, const SoundWaveFormat& f) {
    // 64 bits: a long sound's bytes × 1000 pass 32 bits; an unknown rate gives 0.
    return f.bytes_per_second == 0
               ? 0
               : static_cast<uint32_t>(static_cast<uint64_t>(length) * 1000 / f.bytes_per_second);
}

// False means either stopped or unreadable; ok tells the two apart, so that callers do not reuse
// or free a buffer whose state is unknown. The status must equal the playing value exactly: a
// further status bit makes the result false.
bool buffer_playing(EmulatedSoundBuffer* b, bool* ok = nullptr) {
    uint32_t  status = 0;
    const int r      = b->GetStatus(&status);
    if (ok != nullptr) {
        *ok = r == kDsOk;
    }
    return r == kDsOk && status == kDsbStatusPlaying;
}

void clear_channel(SoundChannel& c) {
    // The cache entry's own buffer is not released here, since the entry still holds it for later
    // plays; a duplicate has no other owner and would leak.
    if (c.buffer != nullptr && c.duplicate) {
        c.buffer->Release();
    }
    c = SoundChannel{};
}

// find_wav_data: the wave data of a RIFF file and its format; null when it has none that fits.
const uint8_t* find_wav_data(const uint8_t* data, uint32_t* length, SoundWaveFormat* format) {
    // length is the file's size on entry and the data's size on success; on failure it keeps its
    // old value.
    const uint32_t size = *length;
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    auto le32 = [&](uint32_t at) {
        return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t(data[at + 3]) << 24);
    };
    auto     le16   = [&](uint32_t at) { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); };
    uint32_t at     = 12;
    bool     have_f = false;
    // at never passes size, so the unsigned subtraction cannot wrap. Eight bytes are a chunk's tag
    // and length.
    while (size - at >= 8) {
        const uint32_t len = le32(at + 4);
        // Compared by subtraction because at + 8 + len could overflow with a huge length in a
        // damaged file.
        if (len > size - at - 8) {
            return nullptr;
        }
        // The format must come before the data: a data chunk met first is skipped like an unknown
        // one, since the buffer could not be described without a format.
        if (!have_f && std::memcmp(data + at, "fmt ", 4) == 0) {
            if (len < 16) {
                return nullptr;
            }
            *format = {
                le16(at + 8), le16(at + 10), le32(at + 12), le32(at + 16), le16(at + 20), le16(at + 22), 0};
            have_f = true;
        } else if (have_f && std::memcmp(data + at, "data", 4) == 0) {
            *length = len;
            return data + at + 8;
        }
        // Chunks are padded to an even length. A 16-byte format chunk at 12 leads to 36, so its
        // data starts at 44; a 5-byte chunk at 36 leads to 50, not 49. The sum is 64 bits wide so
        // that it cannot wrap.
        const uint64_t next = static_cast<uint64_t>(at) + 8 + len + (len & 1);
        if (next > size) {
            return nullptr;
        }
        at = static_cast<uint32_t>(next);
    }
    return nullptr;
}

// A static buffer holding a wave file's data; none when the file or the device refuses it.
EmulatedSoundBuffer* buffer_from_file(SoundState& s, const std::string& path, uint32_t* length,
                                      SoundWaveFormat* format) {
    *length                   = 0;
    // Takes no lock itself: the sound thread calls it without the state's lock,
    // load_into_cache_locked with it held, and the mutex cannot be taken twice. length becomes
    // nonzero only when a buffer is returned, and the caller then owns that buffer.
    uint32_t             size = 0;
    void*                file = s.loader(path.c_str(), &size);
    EmulatedSoundBuffer* made = nullptr;
    if (file != nullptr && size != 0) {
        uint32_t       len  = size;
        const uint8_t* wave = find_wav_data(static_cast<const uint8_t*>(file), &len, format);
        if (wave != nullptr && len != 0 && s.device != nullptr) {
            SoundBufferDesc desc{24, 0xC2, len, 0, format};
            if (s.device->CreateSoundBuffer(&desc, &made, nullptr) == kDsOk) {
                void*    p1 = nullptr;
                uint32_t n1 = 0;
                if (made->Lock(0, len, &p1, &n1, nullptr, nullptr, 0) == kDsOk) {
                    std::memcpy(p1, wave, n1);
                    made->Unlock(p1, n1, nullptr, 0);
                    *length = len;
                } else {
                    // A buffer that could not be filled is given back, so the caller sees a plain
                    // failure instead of a silent sound.
                    made->Release();
                    made = nullptr;
                }
            } else {
                made = nullptr;
            }
        }
    }
    if (file != nullptr) {
        // The wave data was copied into the buffer or refused, so the file's memory goes back on
        // every path.
        kovel_free(file, __FILE__, __LINE__, 0);
    }
    return made;
}

// Returns a channel with no buffer, or -1. It prefers a free one and otherwise interrupts a sound
// of lower priority.
int32_t choose_channel_locked(SoundState& s, uint8_t priority) {
    int32_t free_channel = -1;
    // The loop does not stop at the first free channel, so that every finished one is cleared and
    // its duplicate released. The last one found is used: with 1 and 3 free, the answer is 3.
    for (int32_t i = 0; i < kSfxChannels; ++i) {
        SoundChannel& c = s.channels[i];
        if ((c.flags & kChannelWaits) != 0) {
            continue;
        }
        if (c.buffer == nullptr) {
            free_channel = i;
        } else if (!buffer_playing(c.buffer)) {
            clear_channel(c);
            free_channel = i;
        }
    }
    if (free_channel >= 0) {
        return free_channel;
    }
    int32_t taken = -1;
    for (int32_t i = 0; i < kSfxChannels; ++i) {
        const SoundChannel& c = s.channels[i];
        // Only a strictly lower priority gives way, so equal sounds never cut each other off. For
        // a new priority of 50 against 40, 30, 30 and 60, the first 30 is taken.
        if ((c.flags & kChannelWaits) != 0 || c.buffer == nullptr || (c.flags & kSfxUninterrupted) != 0 ||
            c.priority >= priority) {
            continue;
        }
        if (taken < 0 || c.priority < s.channels[taken].priority) {
            taken = i;
        }
    }
    if (taken < 0) {
        return -1;
    }
    SoundChannel& c = s.channels[taken];
    c.buffer->Stop();
    // Stopping keeps the play position. The cached buffer will be played again and must start from
    // its beginning, while a duplicate is about to be released.
    if (!c.duplicate) {
        c.buffer->SetCurrentPosition(0);
    }
    clear_channel(c);
    return taken;
}

void unload_sound_locked(SoundState& s, uint32_t sound) {
    SfxCacheEntry& e = s.cache[sound];
    if (e.buffer == nullptr) {
        return;
    }
    // Channels that play the cached buffer itself lose their pointer first, as it would dangle
    // after the release. Channels with a duplicate hold a different buffer and keep it.
    for (SoundChannel& c : s.channels) {
        if (c.buffer == e.buffer) {
            c.buffer = nullptr;
        }
    }
    e.buffer->Release();
    e.buffer = nullptr;
    if ((sfx_dat.flags[sound] & kSfxPreload) == 0) {
        // Capped so that the unsigned total cannot wrap: with a total of 100 and a length of 300
        // it becomes 0, not a huge number that would make every later load evict.
        s.cache_total -= std::min(s.cache_total, e.length);
    }
}

// A second-chance sweep: a sound used since the last sweep loses its referenced mark and is spared
// once, an unmarked idle one is unloaded. It stops once enough bytes are freed, but may free fewer
// when the rest are playing, preloaded or loading.
uint32_t evict_sounds_locked(SoundState& s, uint32_t bytes) {
    uint32_t freed = 0;
    if (sound_count == 0) {
        return 0;
    }
    auto visit = [&](uint32_t sound) {
        SfxCacheEntry& e = s.cache[sound];
        uint8_t&       f = sfx_dat.flags[sound];
        if (e.buffer == nullptr || (f & (kSfxPreload | kSfxLoading)) != 0) {
            return false;
        }
        if ((f & kSfxReferenced) != 0) {
            f &= static_cast<uint8_t>(~kSfxReferenced);
            return false;
        }
        bool ok = false;
        // A buffer that plays, or whose status cannot be read, stays in the cache.
        if (!buffer_playing(e.buffer, &ok) && ok) {
            const uint32_t length = e.length;
            unload_sound_locked(s, sound);
            freed += length;
            return freed >= bytes;
        }
        return false;
    };
    // The hand is reduced again because sound_count is a variable and may have changed since. With
    // 5 sounds and the hand at 3, the sweep visits 3, 4, 0 and 1.
    const uint32_t start = s.hand % sound_count;
    const uint32_t stop  = (start + sound_count - 1) % sound_count;
    for (s.hand = start; s.hand != stop;) {
        const uint32_t sound = s.hand;
        // Moved on before the visit, so that after an early return the next sweep starts behind
        // the sound just unloaded.
        s.hand               = (s.hand + 1) % sound_count;
        if (visit(sound)) {
            return freed;
        }
    }
    // The first sweep freed too little but cleared referenced marks, so a second one from 0 can
    // now unload sounds that were spared before.
    s.hand = 0;
    for (uint32_t sound = 0; sound + 1 < sound_count; ++sound) {
        if (visit(sound)) {
            break;
        }
    }
    return freed;
}

void signal_thread(SoundState& s) {
    {
        // The flag changes under the lock, otherwise the thread could test it, miss the change and
        // then sleep through the notification. All waiters are woken because wait_for_sound_thread
        // sleeps on the same condition variable.
        std::lock_guard<std::mutex> held(s.event_lock);
        s.signalled = true;
    }
    s.event.notify_all();
}

void sound_thread_main() {
    SoundState& s = st();
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(s.event_lock);
            // The condition guards against spurious wake-ups and returns at once when the signal
            // came before the wait.
            s.event.wait(wait, [&] { return s.signalled; });
            s.signalled = false;
            if (!s.run) {
                s.busy = false;
                s.event.notify_all();
                return;
            }
            // Set in the same locked section that takes the signal, so no waiter can see the
            // signal gone and the thread idle before the pass has run.
            s.busy = true;
        }
        for (int32_t i = 0; i < kSfxChannels; ++i) {
            int32_t sound = -1;
            {
                std::lock_guard<std::mutex> held(s.lock);
                if ((s.channels[i].flags & kChannelWaits) == 0) {
                    continue;
                }
                sound                    = s.channels[i].sound;
                // The clock minus 600001 makes the next play_sfx see a gap longer than any least
                // interval, so a fresh load does not count as a recent start.
                s.cache[sound].last_play = s.clock() - kLoadedLongAgo;
            }
            // The file is read without the lock: the main thread plays and stops meanwhile.
            EmulatedSoundBuffer* made   = nullptr;
            uint32_t             length = 0;
            SoundWaveFormat      format{};
            const char*          name = sound_name(static_cast<uint32_t>(sound));
            if (name != nullptr && *name != '\0') {
                made = buffer_from_file(s, std::string("sound\\") + name, &length, &format);
            }
            std::lock_guard<std::mutex> held(s.lock);
            SfxCacheEntry&              e = s.cache[sound];
            SoundChannel&               c = s.channels[i];
            // The entry is tested again because preload_sound may have filled it while the file
            // was being read.
            if (made != nullptr && e.buffer == nullptr) {
                e.buffer      = made;
                e.length      = length;
                e.duration_ms = duration_of(length, format);
                // Counted at once under the lock that set it: a total added after the pass would count a
                // sound that the main thread unloaded meanwhile, and the cache would seem fuller for good.
                if ((sfx_dat.flags[sound] & kSfxPreload) == 0) {
                    s.cache_total += length;
                }
                // The channel stayed reserved during the read, but stop_all_sfx may have cancelled
                // it; the sound then stays in the cache without being played.
                if ((c.flags & kChannelWaits) != 0 && c.sound == sound && !s.cancelled[i]) {
                    made->SetVolume(c.volume);
                    made->SetPan(c.pan);
                    made->Play(0, 0, 0);
                    c.buffer    = made;
                    c.flags     = sfx_dat.flags[sound];
                    c.priority  = sfx_dat.priority[sound];
                    c.duplicate = false;
                }
            } else if (made != nullptr) {
                // The entry already has a buffer and can own just one, so the second copy is
                // dropped.
                made->Release();
            }
            // Cleared after a failed load too: play_sfx refuses a sound with this bit, so a
            // leftover one would silence that sound from then on.
            sfx_dat.flags[sound] &= static_cast<uint8_t>(~kSfxLoading);
            c.flags &= static_cast<uint8_t>(~kChannelWaits);
            s.cancelled[i] = false;
        }
        {
            std::lock_guard<std::mutex> held(s.event_lock);
            s.busy = false;
        }
        s.event.notify_all();
    }
}

bool volume_on() {
    // A volume above 100 counts as off, which includes 0xFFFFFFFF, the mark for a setting not yet
    // made that sound_init replaces.
    return st().device != nullptr && classic_options.sound_volume != 0 && classic_options.sound_volume <= 100;
}

// Reads the file on the caller's thread with the lock held, so it returns with the sound ready,
// but the sound thread cannot finish its own loads meanwhile.
void load_into_cache_locked(SoundState& s, uint32_t sound) {
    SfxCacheEntry& e = s.cache[sound];
    e.last_play      = s.clock() - kLoadedLongAgo;
    if (e.buffer != nullptr) {
        sfx_dat.flags[sound] |= kSfxReferenced;
        return;
    }
    const char* name = sound_name(sound);
    if (name == nullptr || *name == '\0') {
        return;
    }
    SoundWaveFormat format{};
    e.buffer = buffer_from_file(s, std::string("sound\\") + name, &e.length, &format);
    if (e.buffer == nullptr) {
        return;
    }
    e.duration_ms = duration_of(e.length, format);
    if ((sfx_dat.flags[sound] & kSfxPreload) == 0) {
        s.cache_total += e.length;
    }
    sfx_dat.flags[sound] |= kSfxReferenced;
    // The new sound has just been marked referenced, so the first eviction sweep spares it and
    // older unused ones go first.
    if (s.cache_total > s.cache_limit) {
        evict_sounds_locked(s, s.cache_total - s.cache_limit);
    }
}

}  // namespace

int32_t attenuation_of(int64_t percent) {
    // Values outside the table are clamped: -5 gives -4000 and 150 gives -20. The 64-bit argument
    // lets callers pass products without cutting them first.
    return kAttenuation[std::clamp<int64_t>(percent, 0, 99)];
}

void* sfx_file_loader_of_dat(const char* name, void* buffer, uint32_t* size, int32_t line) {
    return load_file_whole(name, buffer, size, line);
}

const WideDatColumn* sfxdata_dat_columns(size_t* count) {
    // Only the name column has two different sizes, 4 and 8, because its 32-bit numbers turn into
    // 64-bit addresses in memory. The table is static, so the returned pointer stays valid.
    static const WideDatColumn columns[] = {
        {sfx_dat.file, 4, 8, kSfxFileCount, 0},       {sfx_dat.priority, 1, 1, kSfxFileCount, 0},
        {sfx_dat.flags, 1, 1, kSfxFileCount, 0},      {sfx_dat.length_adjust, 2, 2, kSfxFileCount, 0},
        {sfx_dat.min_volume, 1, 1, kSfxFileCount, 0},
    };
    *count = sizeof columns / sizeof columns[0];
    return columns;
}

bool load_sfxdata() {
    const DatColumn columns[] = {
        {sfx_dat.file, 4, kSfxFileCount},       {sfx_dat.priority, 1, kSfxFileCount},
        {sfx_dat.flags, 1, kSfxFileCount},      {sfx_dat.length_adjust, 2, kSfxFileCount},
        {sfx_dat.min_volume, 1, kSfxFileCount}, {nullptr, 0, 0},
    };
    // The file's numbers are 32 bits; the slots become addresses once the names are resolved.
    static uint32_t numbers[kSfxFileCount];
    DatColumn       read[6];
    std::memcpy(read, columns, sizeof read);
    // The name numbers go to a 32-bit array first; read straight into the 8-byte slots, two of
    // them would land in each slot.
    read[0].destination = numbers;
    load_dat_file("arr\\sfxdata.dat", read);
    for (uint32_t i = 0; i < kSfxFileCount; ++i) {
        sfx_dat.file[i] = numbers[i];
    }
    sound_count = kSfxFileCount;
    // Replaces the numbers in the slots with the addresses of the names, so the widening loop must
    // come before it.
    st().names  = tbl_load_resolve("arr\\sfxdata.tbl", sfx_dat.file, kSfxFileCount, &sfx_file_loader_of_dat,
                                   __FILE__, __LINE__);
    return true;
}

void free_sfxdata(uint8_t exit_code) {
    unload_sfxdata(exit_code);
}

void unload_sfxdata(uint8_t) {
    SoundState& s = st();
    if (s.names != nullptr) {
        tbl_free(s.names, __FILE__);
        s.names = nullptr;
    }
    // With the slots at zero, sound_name gives null and later loads do nothing instead of using
    // names from the freed table.
    std::fill(std::begin(sfx_dat.file), std::end(sfx_dat.file), 0);
}

uint32_t sound_min_interval(int32_t sound) {
    if (sound < 0) {
        return kDefaultMinInterval;
    }
    const int own = mod_sound_min_interval(sound);
    // A mod's value of 0 is valid and removes the gap altogether; just a negative result means
    // that the mod sets none, which gives 80 ms.
    return own >= 0 ? static_cast<uint32_t>(own) : kDefaultMinInterval;
}

int32_t play_sfx(uint32_t sound, int32_t volume, int32_t pan, const CUnit* unit) {
    // Returns 1 when the sound was started or queued, but also for an id out of range and for an
    // uncached sound that finds no channel, so 1 does not prove that anything will be heard. The
    // other refusals return 0.
    SoundState& s = st();
    if (!volume_on()) {
        return 0;
    }
    if (sound >= sound_count) {
        return 1;
    }
    // Read before the lock: the mod rows belong to the main thread, never to the sound thread.
    const uint32_t              min_interval = sound_min_interval(static_cast<int32_t>(sound));
    std::lock_guard<std::mutex> held(s.lock);
    const uint8_t               flags = sfx_dat.flags[sound];
    const uint16_t              type  = unit != nullptr ? unit->unit_type : 0xFFFF;
    // One-at-a-time compares sound ids and takes precedence. One-per-unit compares unit types: two
    // different sounds with that flag exclude each other when their units are of the same type,
    // even if the units differ.
    if ((unit != nullptr && (flags & kSfxOnePerUnit) != 0) || (flags & kSfxOneAtATime) != 0) {
        for (SoundChannel& c : s.channels) {
            if (c.buffer == nullptr) {
                continue;
            }
            const bool match = (flags & kSfxOneAtATime) != 0
                                   ? c.sound == static_cast<int32_t>(sound)
                                   : c.unit_type == type && (c.flags & kSfxOnePerUnit) != 0;
            if (!match) {
                continue;
            }
            bool ok = false;
            if (buffer_playing(c.buffer, &ok)) {
                return 0;
            }
            if (ok) {
                clear_channel(c);
            }
        }
    }
    // A load is already under way for this sound; a second request would reserve another channel
    // for the same file.
    if ((flags & kSfxLoading) != 0) {
        return 0;
    }
    SfxCacheEntry& e = s.cache[sound];
    if (e.buffer == nullptr) {
        const int32_t i = choose_channel_locked(s, sfx_dat.priority[sound]);
        if (i < 0) {
            return 1;
        }
        // The marks and the channel's values are all set before the thread is signalled and under
        // the lock, so it never sees a half-filled request.
        sfx_dat.flags[sound] |= kSfxReferenced | kSfxLoading;
        SoundChannel& c = s.channels[i];
        c.pan           = pan;
        c.sound         = static_cast<int32_t>(sound);
        c.volume        = volume;
        c.unit_type     = type;
        s.cancelled[i]  = false;
        c.flags |= kChannelWaits;
        signal_thread(s);
        // The sound thread adds to the total but does not evict, so an excess left by its earlier
        // loads is dealt with here. The sound just requested has no buffer yet and cannot be
        // chosen.
        if (s.cache_total > s.cache_limit) {
            evict_sounds_locked(s, s.cache_total - s.cache_limit);
        }
        return 1;
    }
    sfx_dat.flags[sound] |= kSfxReferenced;
    // With the default of 80 ms, a start at 1000 refuses one at 1050 and allows one at 1080.
    // Across the wrap it still works: 0x40 minus 0xFFFFFFF0 is 0x50, which is 80.
    if (s.clock() - e.last_play < min_interval) {
        return 0;
    }
    const int32_t i = choose_channel_locked(s, sfx_dat.priority[sound]);
    if (i < 0) {
        return 0;
    }
    bool                 ok        = false;
    EmulatedSoundBuffer* b         = e.buffer;
    bool                 duplicate = false;
    // Tested after the channel is chosen, because that choice may have stopped this very buffer,
    // which can then be used directly. If it still plays, a duplicate lets both sounds overlap.
    if (buffer_playing(b, &ok)) {
        if (s.device->DuplicateSoundBuffer(e.buffer, &b) != kDsOk) {
            return 0;
        }
        duplicate = true;
    } else if (!ok) {
        return 0;
    }
    b->SetVolume(volume);
    b->SetPan(pan);
    if (b->Play(0, 0, 0) != kDsOk) {
        // The channel does not hold the duplicate yet, so nobody else would release it.
        if (duplicate) {
            b->Release();
        }
        return 0;
    }
    // Set only after a successful start, so a failed attempt does not hold back the next one.
    e.last_play   = s.clock();
    s.channels[i] = SoundChannel{
        b, type, flags, sfx_dat.priority[sound], duplicate, static_cast<int32_t>(sound), volume, pan};
    return 1;
}

int32_t play_sfx_scaled(uint32_t sound, int32_t percent, int32_t pan, const CUnit* unit) {
    if (!volume_on()) {
        return 0;
    }
    // At a percent of 80 and a sound volume of 50 the result is 40 percent, which is -774. The
    // product is formed in 64 bits so that a large percent cannot overflow.
    return play_sfx(sound, attenuation_of(static_cast<int64_t>(percent) * classic_options.sound_volume / 100),
                    pan, unit);
}

int32_t play_ui_sfx(uint32_t sound) {
    if (!volume_on()) {
        return 0;
    }
    // Maps 1 to 100 onto the table's 0 to 99: 100 gives 99 and so -20, 50 gives 49 and so -602,
    // and 1 gives 0 and so -4000.
    return play_sfx(sound, attenuation_of(classic_options.sound_volume * 99 / 100), 0, nullptr);
}

void stop_all_sfx() {
    // Runs before the lock is taken, since the list of streams is not guarded by it.
    stop_sound_streams();
    SoundState&                 s = st();
    std::lock_guard<std::mutex> held(s.lock);
    for (int32_t i = 0; i < kSfxChannels; ++i) {
        SoundChannel& c = s.channels[i];
        if ((c.flags & kChannelWaits) != 0) {
            s.cancelled[i] = true;
            continue;
        }
        if (c.buffer == nullptr) {
            continue;
        }
        uint32_t status = 0;
        if (c.buffer->GetStatus(&status) == kDsOk && (status & kDsbStatusPlaying) != 0) {
            c.buffer->Stop();
            if (!c.duplicate) {
                c.buffer->SetCurrentPosition(0);
            }
            clear_channel(c);
        }
    }
}

void preload_sound(uint32_t sound) {
    SoundState& s = st();
    if (!volume_on() || sound >= sound_count) {
        return;
    }
    std::lock_guard<std::mutex> held(s.lock);
    // The caller waits for the file, unlike with play_sfx, and nothing is played.
    load_into_cache_locked(s, sound);
}

void preload_sound_list(const uint16_t* list) {
    SoundState& s = st();
    if (s.device == nullptr) {
        return;
    }
    if (list != nullptr) {
        // Only the pointer is kept, so the list must stay alive until the call with null, which
        // walks it again to unload its sounds. A zero ends the list, so sound 0 cannot be in it.
        s.preload_list = list;
        std::lock_guard<std::mutex> held(s.lock);
        for (const uint16_t* p = list; *p != 0; ++p) {
            // Loads just those sounds that carry the preload flag, which also keeps them out of
            // the cache total and out of eviction.
            if (*p < sound_count && volume_on() && (sfx_dat.flags[*p] & kSfxPreload) != 0) {
                load_into_cache_locked(s, *p);
            }
        }
        return;
    }
    const uint16_t* old = s.preload_list;
    s.preload_list      = nullptr;
    if (old == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> held(s.lock);
    for (const uint16_t* p = old; *p != 0; ++p) {
        if (*p < sound_count) {
            unload_sound_locked(s, *p);
        }
    }
}

void unload_sound(uint32_t sound) {
    // Checked against the size of the cache array rather than sound_count, as every slot of the
    // array may be cleared.
    if (sound >= kSfxRoom) {
        return;
    }
    SoundState&                 s = st();
    std::lock_guard<std::mutex> held(s.lock);
    unload_sound_locked(s, sound);
}

uint32_t sfx_duration_ms(uint32_t sound) {
    SoundState&                 s = st();
    std::lock_guard<std::mutex> held(s.lock);
    // 0 also stands for a sound that is not in the cache, so the length is known only after it has
    // been loaded.
    return sound < kSfxRoom && s.cache[sound].buffer != nullptr ? s.cache[sound].duration_ms : 0;
}

bool sfx_enabled() {
    return volume_on();
}

int32_t get_playing_sfx(int32_t sounds[8], int32_t priorities[8]) {
    SoundState&                 s = st();
    std::lock_guard<std::mutex> held(s.lock);
    int32_t                     n = 0;
    // Entry i describes channel i; the results are not packed together. A silent or still waiting
    // channel gives -1 in both arrays, and the return value counts the playing ones.
    for (int32_t i = 0; i < kSfxChannels; ++i) {
        const SoundChannel& c = s.channels[i];
        if (c.buffer != nullptr && buffer_playing(c.buffer)) {
            sounds[i]     = c.sound;
            priorities[i] = c.priority;
            ++n;
        } else {
            sounds[i]     = -1;
            priorities[i] = -1;
        }
    }
    return n;
}

SoundChannelSnapshot sound_channel_snapshot() {
    SoundChannelSnapshot snapshot;
    snapshot.playing = get_playing_sfx(snapshot.sound, snapshot.priority);
    return snapshot;
}

// --- start-up, volumes, streams
// ------------------------------------------------------------------------------

bool sound_init(void* window) {
    // A second call while the device exists changes nothing and returns true. Each failure after
    // that goes through sound_shutdown, which undoes just the steps that were reached.
    SoundState& s = st();
    if (s.device != nullptr) {
        return true;
    }
    {
        std::lock_guard<std::mutex> held(s.lock);
        for (SoundChannel& c : s.channels) {
            c = SoundChannel{};
        }
    }
    if (create_sound_device(nullptr, &s.device, nullptr) != kDsOk) {
        sound_shutdown();
        return false;
    }
    s.device->SetCooperativeLevel(window, 2);
    music_set_window(window);
    plat::set_window_focus_listener(&set_window_focus_sound);
    SoundBufferDesc primary{24, kDsbCapsPrimary, 0, 0, nullptr};
    if (s.device->CreateSoundBuffer(&primary, &s.primary, nullptr) != kDsOk) {
        sound_shutdown();
        return false;
    }
    // The numbers must agree: 2 channels of 16 bits make 4 bytes a frame, and 22050 frames a
    // second make 88200 bytes.
    const SoundWaveFormat format{1, 2, 22050, 88200, 4, 16, 0};
    s.primary->SetFormat(&format);
    kovel_dda_set_sound_device(s.device);
    s.streaming = true;
    sound_device_started.raise({s.device});
    s.video = true;
    if (sound_name(kSharedSound) != nullptr && *sound_name(kSharedSound) != '\0') {
        uint32_t        length = 0;
        SoundWaveFormat f{};
        // This buffer is held apart from the cache and the channels, so it can be neither evicted
        // nor interrupted for another sound; sound_shutdown releases it.
        s.shared = buffer_from_file(s, std::string("sound\\") + sound_name(kSharedSound), &length, &f);
    }
    s.saved_sound = 50;
    s.saved_music = 25;
    // 0xFFFFFFFF means not set yet. The defaults must be in place before apply_sound_options,
    // which would take such a value as music off.
    if (classic_options.sound_volume == 0xFFFFFFFFu) {
        classic_options.sound_volume = 50;
    }
    if (classic_options.music_volume == 0xFFFFFFFFu) {
        classic_options.music_volume = 25;
    }
    apply_sound_options();
    uint32_t limit = 0;
    // A value from the registry is raised to the least limit if it is smaller; when none can be
    // read, the default applies.
    s.cache_limit  = kovel_reg_load_value(kClassicRegistryKey, "Sound Memory Cache", 0, &limit) != 0
                         ? std::max(limit, kSfxLeastCacheLimit)
                         : kSfxDefaultCacheLimit;
    s.cache_total  = 0;
    // Set before the thread exists, so no lock is needed. If run were still false, the thread
    // would end at its first signal.
    s.run          = true;
    s.signalled    = false;
    try {
        s.thread = std::thread(&sound_thread_main);
    } catch (...) {
        sound_shutdown();
        return false;
    }
    // Lets sound_shutdown recognise a forked copy of the process, in which this thread does not
    // run.
    s.owner   = getpid();
    s.started = true;
    return true;
}

void sound_shutdown() {
    SoundState& s = st();
    if (s.device == nullptr) {
        return;
    }
    if (s.owner != 0 && s.owner != getpid()) {
        // A forked copy has neither the sound thread nor SDL's audio thread: joining would wait forever.
        s.device  = nullptr;
        s.started = false;
        return;
    }
    {
        std::lock_guard<std::mutex> held(s.event_lock);
        // The thread tests run only after a signal, so both are set together. A pass already begun
        // is finished first, then the signal ends the thread.
        s.run       = false;
        s.signalled = true;
    }
    s.event.notify_all();
    if (s.thread.joinable()) {
        if (s.thread.get_id() == std::this_thread::get_id()) {
            s.thread.detach();  // a fatal error on the sound thread: it cannot wait for itself
        } else {
            // Waiting here means that no load still uses the device when it is released below.
            s.thread.join();
        }
    }
    if (s.shared != nullptr) {
        s.shared->Release();
        s.shared = nullptr;
    }
    stop_all_sfx();
    music_fade_out();
    // video and streaming tell which steps of the start were reached, so a start that failed early
    // does not end what never began.
    if (s.video) {
        sound_device_ending.raise({});
        s.video = false;
    }
    if (s.streaming) {
        kovel_dda_end_all();
        kovel_dda_set_sound_device(nullptr);
        s.streaming = false;
    }
    if (s.primary != nullptr) {
        s.primary->Release();
        s.primary = nullptr;
    }
    s.device->Release();
    s.device  = nullptr;
    s.started = false;
}

void stop_sound_device() {
    sound_shutdown();
}

void apply_sound_options() {
    SoundState& s = st();
    if (s.device == nullptr) {
        return;
    }
    // Deals with music alone: the sound volume is read from the options at each play and needs no
    // step here.
    const uint32_t m = classic_options.music_volume;
    if (m > 0 && m <= 100) {
        // Shifts 1 to 100 onto the table's 0 to 99, so a music volume of 25 gives entry 24, which
        // is -1204.
        music_set_volume(attenuation_of(static_cast<int64_t>(m) - 1));
        if (!s.music_on) {
            s.music_on = true;
            replay_music_track();
        }
    } else {
        // -10000 is DirectSound's lowest volume, in effect silence.
        music_set_volume(-10000);
        music_stop();
        s.music_on = false;
    }
}

void toggle_music() {
    SoundState& s = st();
    // Switching off saves the volume and switching on restores it; if none was saved since the
    // start, it becomes 25. The option changes even without a device.
    if (classic_options.music_volume != 0) {
        s.saved_music                = classic_options.music_volume;
        classic_options.music_volume = 0;
    } else {
        classic_options.music_volume = s.saved_music;
    }
    apply_sound_options();
}

void toggle_sound() {
    SoundState& s = st();
    if (s.device == nullptr) {
        return;
    }
    if (classic_options.sound_volume != 0) {
        s.saved_sound                = classic_options.sound_volume;
        classic_options.sound_volume = 0;
        // A volume of 0 only keeps new sounds from starting, so those already playing must be
        // stopped as well.
        stop_all_sfx();
    } else {
        classic_options.sound_volume = s.saved_sound;
    }
}

void stop_all_sound() {
    stop_all_sfx();
    music_fade_out();
}

void restart_shared_sound() {
    SoundState& s = st();
    if (!volume_on() || s.shared == nullptr) {
        return;
    }
    // A call while the sound still plays leaves it alone, so repeated calls do not stack or
    // restart it. The volume is set at each start and so follows the option.
    if (!buffer_playing(s.shared)) {
        s.shared->SetVolume(attenuation_of(classic_options.sound_volume * 99 / 100));
        s.shared->Play(0, 0, 0);
    }
}

void set_interface_sound_volume(int32_t volume) {
    SoundState& s = st();
    if (s.shared != nullptr) {
        // The value is passed on as an attenuation, not a percentage, and holds until
        // restart_shared_sound sets its own.
        s.shared->SetVolume(volume);
    }
}

void* open_sound_stream(const char* path) {
    SoundState& s = st();
    if (!volume_on()) {
        return nullptr;
    }
    KovelFile* file = nullptr;
    if (kovel_file_open(path, &file) == 0 || file == nullptr) {
        return nullptr;
    }
    if (kovel_dda_begin(file, 262144, 0, 0, attenuation_of(classic_options.sound_volume * 99 / 100), 0) ==
        0) {
        kovel_file_close(file);
        return nullptr;
    }
    // From here on the list owns the file; the returned pointer is a mere handle, which the caller
    // must not close. sound_streams_poll closes it at its end, stop_sound_streams earlier.
    s.streams.push_back(file);
    return file;
}

void* stream_sfx(uint32_t sound) {
    const char* name = sound < kSfxRoom ? sound_name(sound) : nullptr;
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    return open_sound_stream((std::string("sound\\") + name).c_str());
}

void stop_sound_streams() {
    SoundState& s = st();
    for (void* f : s.streams) {
        // The stream ends before its file is closed, as it is still reading from it.
        kovel_dda_end(static_cast<KovelFile*>(f));
        kovel_file_close(static_cast<KovelFile*>(f));
    }
    s.streams.clear();
}

void sound_streams_poll() {
    SoundState& s = st();
    for (size_t i = 0; i < s.streams.size();) {
        auto*    f      = static_cast<KovelFile*>(s.streams[i]);
        uint32_t played = 0, length = 0;
        kovel_dda_get_position(f, &played, &length);
        // Both numbers start at 0, so a stream for which no position is filled in counts as
        // finished and is closed.
        if (played >= length) {
            kovel_dda_end(f);
            kovel_file_close(f);
            s.streams.erase(s.streams.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // Advances only when nothing was erased, because erasing moves the next stream into
            // slot i.
            ++i;
        }
    }
}

void poll_sound_streams() {
    // Must be called regularly: streams that have played to their end are closed only by this
    // poll.
    sound_streams_poll();
    music_poll();
}

bool sound_started() {
    return st().started;
}

void set_sfx_clock(SfxClock clock) {
    // Null brings back the system clock. Start times already stored came from the previous clock
    // and are then compared with the new one.
    st().clock = clock != nullptr ? clock : &system_clock;
}

void set_sfx_file_loader(SfxFileLoader loader) {
    st().loader = loader != nullptr ? loader : &load_replacement_sound;
}

void wait_for_sound_thread() {
    // Waits in two steps: first until no channel is marked waiting, then until the thread's pass
    // has ended, since the last mark is cleared while the pass still runs. It needs a running
    // sound thread, as nothing else clears the marks.
    SoundState& s = st();
    for (;;) {
        {
            std::lock_guard<std::mutex> held(s.lock);
            bool                        waiting = false;
            for (const SoundChannel& c : s.channels) {
                waiting = waiting || (c.flags & kChannelWaits) != 0;
            }
            if (!waiting) {
                break;
            }
        }
        // The lock is free during the sleep; the thread needs it to store its result.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_lock<std::mutex> wait(s.event_lock);
    s.event.wait(wait, [&] { return !s.busy; });
}

SfxCacheEntry* sfx_cache_entry(uint32_t sound) {
    // The entry is handed out without the lock, so call wait_for_sound_thread first if a load may
    // be under way.
    return sound < kSfxRoom ? &st().cache[sound] : nullptr;
}
const SoundChannel* sound_channel(int32_t index) {
    return index >= 0 && index < kSfxChannels ? &st().channels[index] : nullptr;
}
uint32_t sfx_cache_total() {
    std::lock_guard<std::mutex> held(st().lock);
    return st().cache_total;
}
void set_sfx_cache_limit(uint32_t limit) {
    std::lock_guard<std::mutex> held(st().lock);
    // Nothing is evicted now; a lower limit takes effect when the next sound is loaded or
    // requested.
    st().cache_limit = limit;
}
EmulatedSoundDevice* sound_device() {
    return st().device;
}
