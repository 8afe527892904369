// The movie sound: every playing sound track of every movie, its ring of fed bytes and its device buffer,
// serviced from a thread of our own.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "port/sound/port_dsound.h"
#include "port/video/port_smacker.h"
#include "port/video/port_smkmovie.h"

namespace {

// The classic multimedia timer's period; the service itself runs at most every 10 ms however often it is
// called, so that the frame loop's own calls and the timer's do not copy sound twice in a row.
constexpr uint32_t kTimerPeriodMs  = 75;
constexpr uint64_t kServiceSpacing = 10;

// The state shared by all movies' sound. Fed bytes go into a track's ring, and a service pass
// moves them from there to the looping device buffer and starts it once it holds data. Passes run
// from the timer thread and from the feeding and position calls. The first lock guards the list,
// the devices and the tracks' contents; the device and the thread last from the first track to the
// last unless the caller supplied the device.
struct MovieSound {
    std::mutex           lock;
    SmackerSoundTrack*   list                 = nullptr;
    EmulatedSoundDevice* device               = nullptr;
    bool                 device_made_here     = false;
    bool                 primary_needs_format = false;
    EmulatedSoundBuffer* primary              = nullptr;
    uint64_t             last_service         = 0;
    bool                 serviced_once        = false;
    // The service thread: started with the first track, stopped by its flag and joined outside the lock.
    std::thread             timer;
    // Guards only the stop flag. It is separate from the main lock so that the thread can sleep
    // and be woken without holding up the tracks.
    std::mutex              timer_lock;
    std::condition_variable timer_wake;
    bool                    timer_stop = false;
};

MovieSound& ms() {
    static MovieSound s;
    return s;
}

// Atomic because the time is read both with and without the main lock held; taking that lock to
// read it would block a caller that already has it.
std::atomic<MovieClock> movie_clock{nullptr};

// Services the sound about every 75 ms until told to stop. A spurious wake does no harm, as it
// merely causes an extra call that the service spacing limits.
void timer_loop() {
    MovieSound&                  s = ms();
    std::unique_lock<std::mutex> held(s.timer_lock);
    while (!s.timer_stop) {
        s.timer_wake.wait_for(held, std::chrono::milliseconds(kTimerPeriodMs));
        // The flag is read again after the wait, since a stop request is one of the things that
        // end it.
        if (s.timer_stop) {
            break;
        }
        // The timer lock is dropped during the service, so a thread asking for a stop can set the
        // flag without waiting for the pass to finish.
        held.unlock();
        smacker_service_sound();
        held.lock();
    }
}

void start_timer() {
    MovieSound& s = ms();
    {
        std::lock_guard<std::mutex> held(s.timer_lock);
        // An earlier stop leaves the flag set, so it must be cleared before the new thread looks
        // at it. The old thread must have been joined by then, because assigning over a joinable
        // std::thread ends the program.
        s.timer_stop = false;
    }
    s.timer = std::thread(timer_loop);
}

// Sets the flag, wakes the thread and waits for it to leave, including any pass it is in. It must
// not be called from the timer thread, which cannot join itself.
void stop_timer() {
    MovieSound& s = ms();
    {
        std::lock_guard<std::mutex> held(s.timer_lock);
        s.timer_stop = true;
    }
    s.timer_wake.notify_all();
    if (s.timer.joinable()) {
        s.timer.join();
    }
}

// 16-bit samples are signed and rest at 0, while 8-bit samples are unsigned and rest at 128.
uint8_t silence_of(const SmackerSoundTrack& t) {
    return t.sixteen_bit ? 0 : 128;
}

// Copies bytes into the looping device buffer at the write cursor. The caller must not pass more
// than free_bytes, or that unsigned count would wrap.
void write_device(SmackerSoundTrack& t, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return;
    }
    void *   first = nullptr, *second = nullptr;
    uint32_t first_size = 0, second_size = 0;
    if (t.buffer->Lock(t.write_cursor, static_cast<uint32_t>(bytes.size()), &first, &first_size, &second,
                       &second_size, 0) == kDsOk) {
        std::memcpy(first, bytes.data(), std::min<size_t>(first_size, bytes.size()));
        // The locked range comes in two parts when it passes the buffer's end. With 8192 bytes and
        // the cursor at 8000, 500 bytes split into 192 and 308, and the cursor ends at 308.
        if (second != nullptr && bytes.size() > first_size) {
            std::memcpy(second, bytes.data() + first_size,
                        std::min<size_t>(second_size, bytes.size() - first_size));
        }
        t.buffer->Unlock(first, first_size, second, second_size);
    }
    // The cursor and the totals advance even if the lock failed, so the bytes taken from the ring
    // still count in the position.
    t.write_cursor = static_cast<uint32_t>((t.write_cursor + bytes.size()) % t.buffer_bytes);
    t.total_written += bytes.size();
    t.free_bytes -= static_cast<uint32_t>(bytes.size());
}

// Appends the oldest count bytes of the ring to out, in two parts if they pass its end. Count must
// not exceed queued, which is reduced without a check.
void take_from_ring(SmackerSoundTrack& t, uint32_t count, std::vector<uint8_t>& out) {
    const uint32_t size = static_cast<uint32_t>(t.ring.size());
    for (uint32_t done = 0; done < count;) {
        const uint32_t part = std::min(count - done, size - t.read_position);
        out.insert(out.end(), t.ring.begin() + t.read_position, t.ring.begin() + t.read_position + part);
        t.read_position = (t.read_position + part) % size;
        done += part;
    }
    t.queued -= count;
}

// Resets the device side only. The ring and total_written stay, and with the whole buffer free the
// position computed from them equals everything written.
void stop_and_rewind(SmackerSoundTrack& t) {
    t.buffer->Stop();
    t.buffer->SetCurrentPosition(0);
    t.stopped      = true;
    t.free_bytes   = t.buffer_bytes;
    t.write_cursor = 0;
    t.last_play    = 0;
}

// One pass for one track: work out what the device has played, refill the space that freed, then
// start the buffer if it was stopped and now has data. The caller holds the main lock.
void service_track(MovieSound& s, SmackerSoundTrack& t) {
    if (t.stopped) {
        t.free_bytes   = t.buffer_bytes;
        t.write_cursor = 0;
        t.last_play    = 0;
    } else {
        uint32_t play = 0;
        t.buffer->GetCurrentPosition(&play, nullptr);
        // The play position wraps with the buffer: 8192 bytes, last seen at 8000 and now at 100,
        // means 292 bytes played. This holds only if less than one full turn passes between calls;
        // the buffer holds at least half a second against a timer of 75 ms.
        const uint32_t played       = (play + t.buffer_bytes - t.last_play) % t.buffer_bytes;
        t.last_play                 = play;
        t.free_bytes                = std::min(t.buffer_bytes, t.free_bytes + played);
        // Bytes played are those written less those still waiting, and the waiting ones are the
        // buffer size minus the free space.
        const uint64_t played_total = t.total_written + t.free_bytes - t.buffer_bytes;
        // Stops when the buffer has run dry, or when play has passed the end of the real data and
        // only the silence behind it is left.
        if (t.free_bytes >= t.buffer_bytes ||
            (t.end_marker >= 0 && played_total >= static_cast<uint64_t>(t.end_marker))) {
            stop_and_rewind(t);
            t.draining   = true;
            t.end_marker = -1;
        }
    }
    bool got_data = false;
    // Refills once more than a quarter is free, which avoids many tiny copies. While an end marker
    // is set nothing is added, as the silence is already in place behind the data.
    if (t.free_bytes > t.buffer_bytes / 4 && t.end_marker < 0) {
        std::vector<uint8_t> bytes;
        if (t.queued >= 4) {
            // Rounding down to a multiple of 4 keeps sample frames whole in every format, up to
            // 16-bit stereo. With 1003 bytes queued, 1000 go out and 3 wait.
            take_from_ring(t, std::min(t.free_bytes, t.queued) & ~3u, bytes);
            write_device(t, bytes);
            // The ring is all but empty and over four fifths of the buffer has played. The last
            // few bytes are sent, the end is marked, and a quarter buffer of silence follows so
            // that the loop does not run into old sound. For a buffer of 20480 bytes this starts
            // above 16384 free and adds 5120.
            got_data = true;
        } else if (!t.stopped && uint64_t{t.free_bytes} * 5 > uint64_t{t.buffer_bytes} * 4) {
            take_from_ring(t, t.queued, bytes);
            write_device(t, bytes);
            t.end_marker = static_cast<int64_t>(t.total_written);
            bytes.assign(t.buffer_bytes / 4, silence_of(t));
            write_device(t, bytes);
            t.draining = true;
        }
    }
    if (t.stopped && got_data) {
        // The first track to start on a device made here gives its format to the primary buffer.
        // This is tried once per device, whether or not it succeeds.
        if (s.device_made_here && s.primary_needs_format) {
            SoundBufferDesc desc{24, kDsbCapsPrimary, 0, 0, nullptr};
            if (s.device->CreateSoundBuffer(&desc, &s.primary, nullptr) == kDsOk) {
                SoundWaveFormat f{};
                t.buffer->GetFormat(&f, sizeof f, nullptr);
                s.primary->SetFormat(&f);
                s.primary->Play(0, 0, kSoundPlayLooping);
            }
            s.primary_needs_format = false;
        }
        // Playing starts only after data was written, so the buffer is not heard with its former
        // contents.
        t.buffer->Play(0, 0, kSoundPlayLooping);
        t.stopped = false;
    }
}

// Runs the service when the spacing allows; the caller holds the lock.
void service_held(MovieSound& s) {
    const uint64_t now = smacker_now_ms();
    // The flag lets the first pass through even when the clock starts near 0, where the time
    // difference alone would look too short.
    if (s.serviced_once && now - s.last_service < kServiceSpacing) {
        return;
    }
    s.serviced_once = true;
    s.last_service  = now;
    for (SmackerSoundTrack* t = s.list; t != nullptr; t = t->next) {
        service_track(s, *t);
    }
}

// Puts the clock back to the start of a track. total_written becomes 0 here, so the device buffer
// must be rewound and wholly free as well, or the position sum in service_track would fall below
// zero and wrap.
void reset_clock_values(SmackerSoundTrack& t) {
    t.frame_clock      = 0;
    // Half a second of sound in 1/1024 bytes: 176400 bytes per second give 90316800.
    t.lateness_limit   = uint64_t{t.bytes_per_second} * 1024 / 2;
    t.clock_base       = 0;
    t.total_fed        = 0;
    t.total_written    = 0;
    t.end_marker       = -1;
    t.cache_value      = 0;
    t.cache_time       = 0;
    t.largest_reported = 0;
    t.draining         = false;
    t.no_data          = false;
}

}  // namespace

uint64_t smacker_now_ms() {
    const MovieClock clock = movie_clock.load();
    return clock != nullptr ? clock() : plat::tick_count_ms();
}

// Swaps the time source; null returns to the platform's tick count. Forgetting the last service
// keeps the spacing from being measured between two unrelated clocks.
void smacker_set_clock(MovieClock clock) {
    movie_clock.store(clock);
    std::lock_guard<std::mutex> held(ms().lock);
    ms().serviced_once = false;
}

// Takes the same lock as the functions here. It is not recursive, so the holder must not call any
// that take it, the service included.
void smacker_sound_lock() {
    ms().lock.lock();
}

void smacker_sound_unlock() {
    ms().lock.unlock();
}

// Takes effect only while no track exists, since the buffers of existing tracks belong to the
// device in use. A device set here is not released when the last track closes; it stays the
// caller's.
void smacker_sound_use_device(EmulatedSoundDevice* device) {
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.list == nullptr) {
        s.device           = device;
        s.device_made_here = false;
    }
}

// Makes a stopped track, appends it to the list and starts the timer if it is the first. Returns
// null for a rate or frame duration out of range, or if no device or buffer can be had. The caller
// owns the result and gives it back through smacker_close_track.
SmackerSoundTrack* smacker_make_track(uint32_t rate, bool stereo, bool sixteen_bit, uint64_t frame_duration,
                                      uint32_t largest_chunk, uint32_t open_flags) {
    if (rate < kSmackerMinRate || rate > kSmackerMaxRate || frame_duration > kSmackerMaxSoundFrame) {
        return nullptr;
    }
    MovieSound&    s        = ms();
    auto           t        = std::make_unique<SmackerSoundTrack>();
    const uint32_t channels = stereo ? 2 : 1, sample = sixteen_bit ? 2 : 1;
    t->rate                    = rate;
    t->stereo                  = stereo;
    t->sixteen_bit             = sixteen_bit;
    t->bytes_per_second        = rate * channels * sample;
    // Half a second, rounded up to a multiple of 4096: 176400 bytes per second give 88200 and so
    // 90112.
    t->buffer_bytes            = (t->bytes_per_second / 2 + 4095) & ~4095u;
    // The frame duration counts 1/100000 seconds, so 10000 is a tenth of a second and gives 17640
    // bytes at 176400 per second. The ring holds two such frames plus one second, rounded up here
    // to 212992.
    const uint64_t frame_bytes = uint64_t{t->bytes_per_second} * frame_duration / 100000;
    t->ring.resize(
        std::max<uint64_t>(8192, (2 * frame_bytes + t->bytes_per_second + 4095) & ~uint64_t{4095}));
    t->largest_chunk   = largest_chunk & ~3u;
    // The same amount in 1/1024 bytes. Multiplying before the division keeps the fraction that
    // whole bytes would lose on each frame.
    t->bytes_per_frame = uint64_t{t->bytes_per_second} * frame_duration * 1024 / 100000;
    reset_clock_values(*t);
    t->buffer_flags = kDsbCapsGlobalFocus | kDsbCapsPrecisePosition;
    t->buffer_flags |= (open_flags & kSmkOpenPan) != 0 ? kSoundCapsPan : 0;
    t->buffer_flags |= (open_flags & kSmkOpenVolume) != 0 ? kSoundCapsVolume : 0;
    bool first = false;
    {
        std::lock_guard<std::mutex> held(s.lock);
        bool                        made_now = false;
        if (s.device == nullptr) {
            if (create_sound_device(nullptr, &s.device, nullptr) != kDsOk) {
                s.device = nullptr;
                return nullptr;
            }
            s.device->SetCooperativeLevel(nullptr, 2);
            s.device_made_here     = true;
            s.primary_needs_format = true;
            made_now               = true;
        }
        const SoundWaveFormat format{1,
                                     static_cast<uint16_t>(channels),
                                     rate,
                                     t->bytes_per_second,
                                     static_cast<uint16_t>(channels * sample),
                                     static_cast<uint16_t>(8 * sample),
                                     0};
        SoundBufferDesc       desc{24, t->buffer_flags, t->buffer_bytes, 0, &format};
        if (s.device->CreateSoundBuffer(&desc, &t->buffer, nullptr) != kDsOk) {
            // Some devices may refuse the global focus flag, so a second try goes without it
            // before giving up.
            desc.flags &= ~kDsbCapsGlobalFocus;
            if (s.device->CreateSoundBuffer(&desc, &t->buffer, nullptr) != kDsOk) {
                // Only a device made in this very call is released again; an older one may still
                // serve other tracks.
                if (made_now) {
                    s.device->Release();
                    s.device           = nullptr;
                    s.device_made_here = false;
                }
                return nullptr;
            }
        }
        t->free_bytes           = t->buffer_bytes;
        first                   = s.list == nullptr;
        // Walking the address of each link instead of the nodes lets the same code append to an
        // empty list and to a filled one.
        SmackerSoundTrack** end = &s.list;
        while (*end != nullptr) {
            end = &(*end)->next;
        }
        *end = t.get();
    }
    // The thread is started after the lock is dropped, so its first pass does not find the lock
    // taken by this call.
    if (first) {
        start_timer();
    }
    return t.release();
}

// Unlinks the track under the lock, so no later service pass can reach it, and then frees it. Null
// is accepted. The pointer is invalid afterwards, so the movie must drop its own copy.
void smacker_close_track(SmackerSoundTrack* track) {
    if (track == nullptr) {
        return;
    }
    MovieSound& s          = ms();
    bool        last_track = false;
    {
        std::lock_guard<std::mutex> held(s.lock);
        for (SmackerSoundTrack** p = &s.list; *p != nullptr; p = &(*p)->next) {
            if (*p == track) {
                *p = track->next;
                break;
            }
        }
        track->buffer->Stop();
        track->buffer->Release();
        // With the last track gone the primary buffer is released before the device that made it.
        // The thread is stopped further down, once the lock is free.
        if (s.list == nullptr) {
            last_track = true;
            if (s.primary != nullptr) {
                s.primary->Release();
                s.primary = nullptr;
            }
            if (s.device_made_here && s.device != nullptr) {
                s.device->Release();
                s.device           = nullptr;
                s.device_made_here = false;
            }
            s.primary_needs_format = false;
        }
    }
    if (last_track) {
        stop_timer();
    }
    delete track;
}

// Queues bytes in the ring, to be moved to the device by a later pass. The service runs first, and
// before the lock is taken because it takes the same one, to make room and bring the track's state
// up to date.
void smacker_track_write(SmackerSoundTrack* track, const uint8_t* data, uint32_t length) {
    smacker_service_sound();
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    SmackerSoundTrack&          t    = *track;
    const uint32_t              size = static_cast<uint32_t>(t.ring.size());
    // What does not fit in the ring is dropped, and total_fed counts only what was accepted.
    length                           = std::min(length, size - t.queued);
    if (t.stopped) {
        t.draining = false;
    }
    uint32_t silence = 0;
    if (t.draining) {
        // The queue ran out while it played: it starts again from the top of its buffer, and a short chunk
        // gets silence ahead of it so that the clock does not run ahead of the picture.
        stop_and_rewind(t);
        t.draining   = false;
        t.end_marker = -1;
        if (t.total_fed != 0 && length < t.largest_chunk) {
            // Fills the chunk up to the largest size as far as the ring has room: 1000 bytes
            // against a largest chunk of 4000 get 3000 of silence. clock_base grows by the same
            // amount, which lets the padding be told apart from real sound.
            silence = std::min(t.largest_chunk - length, size - t.queued - length);
            t.clock_base += silence;
        }
    }
    for (uint32_t i = 0; i < silence; ++i) {
        t.ring[t.write_position] = silence_of(t);
        t.write_position         = (t.write_position + 1) % size;
    }
    for (uint32_t done = 0; done < length;) {
        const uint32_t part = std::min(length - done, size - t.write_position);
        if (data != nullptr) {
            std::memcpy(t.ring.data() + t.write_position, data + done, part);
        }
        t.write_position = (t.write_position + part) % size;
        done += part;
    }
    t.queued += silence + length;
    t.total_fed += silence + length;
}

// Returns the bytes played since the clock was last reset, smoothed between the device's coarser
// steps. The result never goes down until reset_clock_values is called.
uint64_t smacker_track_position(SmackerSoundTrack* track) {
    smacker_service_sound();
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    SmackerSoundTrack&          t   = *track;
    uint64_t                    pos = t.total_written + t.free_bytes >= t.buffer_bytes
                                          ? t.total_written + t.free_bytes - t.buffer_bytes
                                          : 0;
    const uint64_t              now = smacker_now_ms();
    // If the device position has not moved since it was first seen, the time passed is added, but
    // not beyond what was written. At 176400 bytes per second, 50000 becomes 51764 after 10 ms.
    // Position 0 is left alone, so a track that has not begun does not advance.
    if (pos == t.cache_value && pos != 0) {
        pos = std::min(pos + (now - t.cache_time) * t.bytes_per_second / 1000, t.total_written);
    } else {
        t.cache_value = pos;
        t.cache_time  = now;
    }
    // The real position can turn out lower than an earlier estimate; keeping the maximum hides
    // that step back.
    t.largest_reported = std::max(t.largest_reported, pos);
    return t.largest_reported;
}

// Gives up at once if another thread holds the lock, so a caller never waits here; a later call or
// the timer does the work.
void smacker_service_sound() {
    MovieSound&                  s = ms();
    std::unique_lock<std::mutex> held(s.lock, std::try_to_lock);
    if (held.owns_lock()) {
        service_held(s);
    }
}

void smacker_rewind_tracks(SmackerMovie* movie) {
    SmackerMovie& m = *movie;
    if (m.clock_track < 0) {
        return;
    }
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    if (m.tracks[m.clock_track]->total_fed == 0) {
        return;
    }
    // A track of another movie in the list ends the call before anything is changed, so the loop
    // below runs either for all of this movie's tracks or for none.
    for (SmackerSoundTrack* t = s.list; t != nullptr; t = t->next) {
        if (std::find(std::begin(m.tracks), std::end(m.tracks), t) == std::end(m.tracks)) {
            return;
        }
    }
    for (SmackerSoundTrack* t : m.tracks) {
        if (t != nullptr) {
            // The device is rewound before the clock values are cleared, which keeps free space
            // and total_written in agreement. The ring is emptied through its positions alone; its
            // bytes stay until overwritten.
            stop_and_rewind(*t);
            t->read_position  = 0;
            t->write_position = 0;
            t->queued         = 0;
            reset_clock_values(*t);
        }
    }
}

int smacker_track_count() {
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    int                         n = 0;
    for (SmackerSoundTrack* t = s.list; t != nullptr; t = t->next) {
        ++n;
    }
    return n;
}

// True from the thread's start until it has been joined, and so still true while a stop is under
// way.
bool smacker_sound_timer_running() {
    return ms().timer.joinable();
}

bool smacker_owns_device() {
    MovieSound&                 s = ms();
    std::lock_guard<std::mutex> held(s.lock);
    return s.device_made_here && s.device != nullptr;
}
