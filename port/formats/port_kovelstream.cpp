/*
 * Turns WAV files in archives into sound by feeding looping device buffers piece by piece.
 * kovel_dda_begin parses the header, links a stream into one shared list and starts or wakes the
 * thread; each pass of kovel_dda_service steps every stream until dda_service_stream reports no
 * progress. A step goes through read_piece into a shared scratch buffer and from there into the
 * ring. The recursive file layer lock guards the list, the scratch buffer and the streams, but it
 * must be free while the thread is being joined. A sound device has to be set before a stream can
 * begin.
 */
#include "port/formats/port_kovelstream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/last_error.h"
#include "platform/little_endian.h"
#include "platform/threads.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/data/port_file_events.h"
#include "port/data/port_kovelfile.h"

namespace {

constexpr char kTag[] = "KFileDda";
using plat::kErrorHandleEof;
using plat::kErrorInvalidData;
using plat::kErrorInvalidParameter;
// The streaming thread looks at its streams this often even when nobody wakes it.
constexpr uint32_t kServiceIntervalMs = 50;

// The numeric order matters: kovel_dda_get_position treats kStreamStreaming and above as having a
// play position, and lower states as 0 bytes played.
enum StreamState : int { kStreamNew = 0, kStreamFirstFill = 1, kStreamStreaming = 2, kStreamPastEnd = 3 };

// One playing file, linked into StreamingState::streams. The stream owns its buffer and releases
// it in free_stream; the file belongs to the caller and has to stay open while the stream is
// listed.
struct KovelStream {
    KovelStream* next;
    KovelFile*   file;
    int          state;
    // Ring offset where the next piece goes; kept below ring_size.
    uint32_t     write_offset;
    // Bytes of silence written after the data ran out. kovel_dda_get_position adds them to the
    // bytes written, so the reported position can go on to the full length while the last data
    // plays out.
    uint32_t     silence_count;
    // Start and end are absolute file offsets, with end one past the last byte. Start already
    // includes the caller's start offset, so a loop returns there and not to the first byte of the
    // data chunk.
    uint32_t     start;
    uint32_t     end;
    uint32_t     position;  // the stream's place in the file
    bool         loop;
    // The byte value that means silence in this sample format.
    uint8_t      silence;
    int32_t      volume;
    int32_t      pan;
    SoundBuffer* buffer;
    uint32_t     ring_size;
};

struct StreamingState {
    SoundDevice* device  = nullptr;
    KovelStream* streams = nullptr;
    plat::Event* wake    = nullptr;  // made with the first stream, never freed: the thread waits on it
    std::thread  thread;             // runs from the first stream until kovel_dda_end_all or the exit
    bool         stop = false;       // asks the thread to end (under the file layer's lock)
    // Shared by all streams, which works because a piece is read and copied out under one hold of
    // the lock.
    uint8_t      read_buffer[kDdaPieceSize];
};

StreamingState& streaming() {
    static StreamingState* state = new StreamingState;  // the thread outlives every static destructor
    return *state;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Packs four characters with the first in the lowest byte, to match read_le32 on the file's bytes:
// "RIFF" gives 0x46464952. The array size of 5 is four characters and the terminator, so a literal
// of another length does not compile.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8) |
           (static_cast<uint8_t>(s[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// Atomic because kovel_dda_set_error_hook stores it without taking the lock.
std::atomic<KovelStreamErrorHook> error_hook{nullptr};

// read_piece: count bytes of the stream's file at `position` (fewer at its end); a failed read (the file's
// end is none) goes to the error hook as long as it asks for another try. False when the hook stopped the
// stream.
bool read_piece(KovelStream* s, uint32_t position, void* buffer, uint32_t count, uint32_t* got) {
    for (uint32_t tries = 1;; ++tries) {
        // The file moves by relative steps, so the signed 64-bit difference allows going back, as
        // a loop does. Seeking again on each try also undoes any movement left by a failed read.
        file_skip(s->file,
                  static_cast<int64_t>(position) - static_cast<int64_t>(kovel_file_position(s->file)));
        *got = 0;
        if (kovel_file_position(s->file) != position) {
            return true;  // at or past the last byte: nothing to read
        }
        if (kovel_file_read(s->file, buffer, count, got, nullptr) != 0 ||
            kovel_get_last_error() == kErrorHandleEof) {
            return true;
        }
        KovelStreamErrorHook hook = error_hook.load();
        if (hook == nullptr) {
            return true;
        }
        char name[260] = {};
        kovel_file_name(s->file, name, sizeof name);
        // The hook runs with the file layer's lock held, and the stream is used again after it
        // returns, so the hook must not end this stream.
        if (!hook(name, 0, tries)) {
            return false;
        }
    }
}

void free_stream(KovelStream* s) {
    if (s->buffer != nullptr) {
        s->buffer->release();
    }
    kovel_free(s, kTag, __LINE__, 0);
}

// Bytes from one ring offset forward to another, wrapping at the end: from 16384 to 0 in a ring of
// 32768 gives 16384. Equal offsets give 0, which the callers read as no room. The sum cannot
// overflow because kovel_dda_begin limits the ring to 0x40000000 bytes.
uint32_t ring_distance(uint32_t from, uint32_t to, uint32_t ring) {
    return (to + ring - from % ring) % ring;
}

uint32_t play_cursor(KovelStream* s) {
    uint32_t play = 0, write = 0;
    if (s->buffer->get_current_position(&play, &write) != 0) {
        return s->write_offset;  // no answer: as if nothing had played, so nothing is overwritten
    }
    return play % s->ring_size;
}

// dda_fill_buffer: count bytes of the file at `position` into the ring at `ring_offset`. Without the loop
// flag a short read fills the rest of the piece's window with silence.
void dda_fill_buffer(KovelStream* s, uint32_t position, uint32_t ring_offset, uint32_t count) {
    StreamingState& st     = streaming();
    // Stopping at the ring's end and at one piece keeps both the read and the silence within
    // read_buffer.
    const uint32_t  window = std::min(s->ring_size - ring_offset, kDdaPieceSize);
    count                  = std::min(count, window);
    uint32_t got           = 0;
    if (!read_piece(s, position, st.read_buffer, count, &got)) {
        s->state = kStreamPastEnd;  // the hook stopped it: silence from here
        got      = 0;
    }
    uint32_t locked = count;
    // The last piece of a stream that does not loop is padded to the full window: 7232 bytes read
    // into a window of 16384 are followed by 9152 bytes of silence, covering old sound. A looping
    // stream locks just count bytes, so its beginning can follow directly.
    if (got < window && !s->loop) {
        locked = window;
    }
    std::memset(st.read_buffer + got, s->silence, locked - got);
    void*    first      = nullptr;
    void*    second     = nullptr;
    uint32_t first_size = 0, second_size = 0;
    // The device may split the locked range in two where it wraps, so the scratch data is copied
    // in two parts.
    if (s->buffer->lock(ring_offset, locked, &first, &first_size, &second, &second_size, 0) != 0) {
        return;  // refused: this piece is skipped
    }
    first_size  = std::min(first_size, locked);
    second_size = std::min(second_size, locked - first_size);
    std::memcpy(first, st.read_buffer, first_size);
    if (second != nullptr) {
        std::memcpy(second, st.read_buffer + first_size, second_size);
    }
    s->buffer->unlock(first, first_size, second, second_size);
}

// dda_service_stream: one step; true when it made progress.
bool dda_service_stream(KovelStream* s) {
    if (s->state == kStreamNew) {
        s->state             = kStreamFirstFill;
        // Data shorter than the ring is loaded whole; otherwise the ring is filled once. Playback
        // starts after the last of these pieces, so the cursor does not run into a ring still
        // being loaded.
        const uint32_t total = std::min(s->end - s->start, s->ring_size);
        for (uint32_t done = 0; done < total;) {
            const uint32_t n = std::min(kDdaPieceSize, total - done);
            dda_fill_buffer(s, s->position, done, n);
            s->position += n;
            done += n;
            if (done == total) {
                s->buffer->play(0, 0, kSoundPlayLooping);
                s->state = kStreamStreaming;
            }
        }
        // A completely filled ring gives 0, which equals the cursor at the start and so reads as
        // no room until a piece has played.
        s->write_offset = total % s->ring_size;
        return true;
    }
    if (s->state == kStreamFirstFill) {
        return false;  // nothing to play: it never starts
    }
    if (s->state == kStreamPastEnd || s->position >= s->end) {
        if (s->loop) {
            s->position = s->start;
            s->state    = kStreamStreaming;
        } else {
            bool       wrote = false;
            const bool was   = s->state == kStreamPastEnd;
            // Silence is written under the same room rule as data, so it does not cover sound that
            // is still to be played.
            if (ring_distance(s->write_offset, play_cursor(s), s->ring_size) >= kDdaPieceSize) {
                const uint32_t n          = std::min(s->ring_size - s->write_offset, kDdaPieceSize);
                void*          first      = nullptr;
                void*          second     = nullptr;
                uint32_t       first_size = 0, second_size = 0;
                if (s->buffer->lock(s->write_offset, n, &first, &first_size, &second, &second_size, 0) == 0) {
                    std::memset(first, s->silence, std::min(first_size, n));
                    s->buffer->unlock(first, std::min(first_size, n), nullptr, 0);
                }
                // Both values advance even when the lock was refused, so the service loop still
                // comes to an end.
                s->silence_count += n;
                s->write_offset = (s->write_offset + n) % s->ring_size;
                wrote           = true;
            }
            s->state = kStreamPastEnd;
            // Arriving here for the first time counts as progress because the state changed; later
            // calls count just when silence was written. Otherwise the service loop would never
            // finish.
            return !was || wrote;
        }
    }
    if (ring_distance(s->write_offset, play_cursor(s), s->ring_size) < kDdaPieceSize) {
        return false;
    }
    const uint32_t n = std::min({s->ring_size - s->write_offset, kDdaPieceSize, s->end - s->position});
    dda_fill_buffer(s, s->position, s->write_offset, n);
    s->position += n;
    // Without the loop flag the window was padded, so the offset moves a whole piece and stays a
    // multiple of it. A loop moves by the data alone: 40000 bytes in a ring of 32768 leave 7232
    // after the first fill, and the restart is written at offset 7232 with no gap.
    s->write_offset = (s->write_offset + (s->loop ? n : kDdaPieceSize)) % s->ring_size;
    return n > 0;
}

KovelStream* first_stream_of(KovelFile* file) {
    for (KovelStream* s = streaming().streams; s != nullptr; s = s->next) {
        if (s->file == file) {
            return s;
        }
    }
    return nullptr;
}

void end_streams(KovelFile* file, bool all) {
    // Walks the links rather than the streams, so the head and later entries are removed the same
    // way. After a removal the link already points to the next stream and must not advance.
    KovelStream** link = &streaming().streams;
    while (*link != nullptr) {
        KovelStream* s = *link;
        if (all || s->file == file) {
            *link = s->next;
            free_stream(s);
        } else {
            link = &s->next;
        }
    }
}

void dda_thread() {
    StreamingState& st = streaming();
    for (;;) {
        bool any = false;
        {
            Lock lock(kovel_file_layer_lock());
            if (st.stop) {
                return;
            }
            any = st.streams != nullptr;
        }
        // The wait happens without the lock, so callers can begin and end streams meanwhile. With
        // no streams there is nothing to poll, and the thread relies on the wake event from
        // kovel_dda_begin or stop_dda_thread.
        st.wake->wait(any ? kServiceIntervalMs : UINT32_MAX);
        kovel_dda_service();
    }
}

// Ends the streaming thread and waits for it; the caller must not hold the file layer's lock, which the
// thread takes on its way out.
void stop_dda_thread() {
    StreamingState& st = streaming();
    if (!st.thread.joinable()) {
        return;
    }
    {
        Lock lock(kovel_file_layer_lock());
        st.stop = true;
    }
    st.wake->set();
    st.thread.join();
    Lock lock(kovel_file_layer_lock());
    // Cleared after the join, since a thread started by a later kovel_dda_begin would otherwise
    // leave at once.
    st.stop = false;
}

// Made with the thread, so destroyed before the file layer's lock it uses: the exit stops the thread.
struct DdaThreadStopper {
    ~DdaThreadStopper() { stop_dda_thread(); }
};

}  // namespace

void kovel_dda_service() {
    // Held for the whole pass, file reads included, so a stream cannot be freed while it is being
    // stepped. Callers wait that long.
    Lock lock(kovel_file_layer_lock());
    for (KovelStream* s = streaming().streams; s != nullptr; s = s->next) {
        // Every step either writes a piece ahead of the cursor or stops, so this ends within a ring's worth.
        while (dda_service_stream(s)) {
        }
    }
}

bool kovel_file_find_chunk(KovelFile* file, uint32_t tag, uint32_t* size, uint32_t* position) {
    if (file == nullptr) {
        kovel_set_last_error(kErrorInvalidParameter);
        return false;
    }
    Lock           lock(kovel_file_layer_lock());
    const uint32_t file_size = kovel_file_size(file, nullptr);
    if (file_size == 0 || file_size == 0xFFFFFFFF) {
        kovel_set_last_error(kErrorHandleEof);
        return false;
    }
    for (;;) {
        const uint32_t at = kovel_file_position(file);
        uint8_t        header[8];
        uint32_t       got = 0;
        // Running out of headers ends here too, so a tag that does not occur is reported as end of
        // file.
        if (!kovel_file_read(file, header, 8, &got, nullptr) || got != 8) {
            kovel_set_last_error(kErrorHandleEof);
            return false;
        }
        const uint32_t chunk = plat::read_le32(header + 4);
        if (plat::read_le32(header) == tag) {
            if (size != nullptr) {
                *size = chunk;
            }
            if (position != nullptr) {
                *position = kovel_file_position(file);
            }
            return true;
        }
        file_skip(file, static_cast<int32_t>(chunk));
        // The next header must lie at or beyond at + 8. With a header at 100, an empty chunk
        // leaves the file at 108 and passes; a size of 0xFFFFFFF8 would step back to 100 and read
        // the same header again, so it is refused.
        if (kovel_file_position(file) <= at + 8u - 1 || static_cast<int32_t>(chunk) < 0) {
            kovel_set_last_error(kErrorInvalidData);
            return false;
        }
    }
}

int kovel_dda_set_sound_device(SoundDevice* device) {
    if (device == nullptr) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    Lock lock(kovel_file_layer_lock());
    streaming().device = device;
    return 1;
}

int kovel_dda_begin(KovelFile* file, uint32_t buffer_size, uint32_t flags, uint32_t start_offset,
                    int32_t volume, int32_t pan) {
    if (file == nullptr || buffer_size == 0) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    StreamingState& st = streaming();
    {
        Lock lock(kovel_file_layer_lock());
        if (st.device == nullptr) {
            kovel_set_last_error(KOVEL_ERROR_NOT_INITIALIZED);
            return 0;
        }
        // Keeps one stream per file, which first_stream_of relies on. This comes before the header
        // checks, so a begin that fails further down has still ended the file's earlier stream.
        end_streams(file, false);
        KovelArchive* archive = nullptr;
        if (kovel_file_archive(file, &archive) == 0 || archive == nullptr) {
            kovel_set_last_error(KOVEL_ERROR_NOT_IN_ARCHIVE);
            return 0;
        }
        // Rounds up to whole pieces, with two as the minimum: 20000 gives 32768 and 40000 gives
        // 49152. The 64-bit sum keeps a huge request from wrapping to a small ring.
        const uint64_t ring64 = std::max<uint64_t>(
            kDdaMinRingSize, (uint64_t{buffer_size} + kDdaPieceSize - 1) / kDdaPieceSize * kDdaPieceSize);
        if (ring64 > 0x40000000u) {
            kovel_set_last_error(kErrorInvalidParameter);
            return 0;
        }
        const uint32_t ring = static_cast<uint32_t>(ring64);

        uint8_t  riff[12];
        uint32_t got = 0;
        file_skip(file, -static_cast<int64_t>(kovel_file_position(file)));
        if (!kovel_file_read(file, riff, 12, &got, nullptr) || got != 12) {
            kovel_set_last_error(kErrorHandleEof);
            return 0;
        }
        uint32_t fmt_size = 0, data_size = 0, data_at = 0;
        uint8_t  fmt[16];
        // The order of these tests matters: each find or read leaves the file where the following
        // one continues.
        if (plat::read_le32(riff) != fourcc("RIFF") || plat::read_le32(riff + 8) != fourcc("WAVE") ||
            !kovel_file_find_chunk(file, fourcc("fmt "), &fmt_size, nullptr) || fmt_size < 16 ||
            !kovel_file_read(file, fmt, 16, &got, nullptr) || got != 16) {
            kovel_set_last_error(kErrorInvalidData);
            return 0;
        }
        // A longer format chunk, such as one of 18 bytes, has to be passed completely, or the
        // search for the data would take its last bytes as a chunk header.
        if (fmt_size > 16) {
            file_skip(file, static_cast<int64_t>(fmt_size) - 16);
        }
        if (!kovel_file_find_chunk(file, fourcc("data"), &data_size, &data_at)) {
            kovel_set_last_error(kErrorInvalidData);
            return 0;
        }
        SoundWaveFormat format{};
        format.format_tag         = static_cast<uint16_t>(fmt[0] | (fmt[1] << 8));
        format.channels           = static_cast<uint16_t>(fmt[2] | (fmt[3] << 8));
        format.samples_per_second = plat::read_le32(fmt + 4);
        format.bytes_per_second   = plat::read_le32(fmt + 8);
        format.block_align        = static_cast<uint16_t>(fmt[12] | (fmt[13] << 8));
        format.bits_per_sample    = static_cast<uint16_t>(fmt[14] | (fmt[15] << 8));
        const SoundBufferDesc desc{24, kSoundCapsVolume | (flags & (kSoundCapsFrequency | kSoundCapsPan)),
                                   ring, 0, &format};
        SoundBuffer*          buffer = nullptr;
        if (st.device->create_sound_buffer(&desc, &buffer) != 0 || buffer == nullptr) {
            return 0;
        }
        if (volume != 0 && volume != KOVEL_DDA_UNCHANGED) {
            buffer->set_volume(volume);
        }
        if (pan != 0 && pan != KOVEL_DDA_UNCHANGED) {
            buffer->set_pan(pan);
        }
        // A data chunk that claims more than the file holds plays only what is there.
        const uint32_t file_size = kovel_file_size(file, nullptr);
        // With a file of 50000 bytes and data at 44, a claimed size of 60000 becomes 49956.
        const uint32_t length = std::min<uint64_t>(data_size, file_size > data_at ? file_size - data_at : 0);
        auto*          s = static_cast<KovelStream*>(kovel_alloc(sizeof(KovelStream), kTag, __LINE__, 0));
        s->file          = file;
        s->state         = kStreamNew;
        // An offset past the data is cut to its length; start then equals end, and the stream is
        // listed but never plays.
        s->start         = data_at + std::min(start_offset, length);
        s->end           = data_at + length;
        s->position      = s->start;
        s->loop          = (flags & KOVEL_DDA_LOOP) != 0;
        // 8-bit PCM is unsigned with its middle at 0x80; wider integer samples are signed around
        // 0.
        s->silence       = format.bits_per_sample == 8 ? 0x80 : 0;
        s->volume        = volume;
        s->pan           = pan;
        s->buffer        = buffer;
        s->ring_size     = ring;
        s->next          = st.streams;
        st.streams       = s;
        if (st.wake == nullptr) {
            st.wake = new plat::Event(false, false);
        }
        // The new thread first waits for the lock held here, so it sees the stream fully linked.
        // The wake event must exist before this, as the thread uses it without a check.
        if (!st.thread.joinable()) {
            static DdaThreadStopper stopper;
            st.thread = std::thread(dda_thread);
        }
    }
    st.wake->set();
    return 1;
}

// Succeeds even when the file has no stream.
int kovel_dda_end(KovelFile* file) {
    Lock lock(kovel_file_layer_lock());
    end_streams(file, false);
    return 1;
}

namespace {

// A file's streams read through it from the streaming thread: they end before it closes.
[[maybe_unused]] const bool kFileClosingHeard =
    (kovel_file_closing.listen(KovelFileClosingPlace::streams,
                               [](const KovelFileClosing& e, void*) { kovel_dda_end(e.file); }),
     true);

}  // namespace

// The device is forgotten as well, so kovel_dda_set_sound_device must be called again before the
// next stream. The caller must not hold the file layer's lock, because the join waits for a thread
// that needs it.
int kovel_dda_end_all() {
    {
        Lock lock(kovel_file_layer_lock());
        end_streams(nullptr, true);
        streaming().device = nullptr;
    }
    stop_dda_thread();
    return 1;
}

void kovel_dda_set_error_hook(KovelStreamErrorHook hook) {
    error_hook.store(hook);
}

bool kovel_dda_thread_running() {
    return streaming().thread.joinable();
}

int kovel_dda_get_position(KovelFile* file, uint32_t* played, uint32_t* length) {
    Lock         lock(kovel_file_layer_lock());
    KovelStream* s = first_stream_of(file);
    if (s == nullptr) {
        kovel_set_last_error(KOVEL_ERROR_NOT_PLAYING);
        return 0;
    }
    const uint32_t total = s->end - s->start;
    uint64_t       e     = 0;
    if (s->state >= kStreamStreaming) {
        const uint64_t w = uint64_t{s->position} - s->start + s->silence_count;
        uint32_t       c = 0, write = 0;
        s->buffer->get_current_position(&c, &write);
        // Places the cursor in the same lap of the ring as the bytes written so far. If that is
        // not behind them, the cursor is still in the lap before: with a ring of 32768 and 49152
        // written, a cursor at 10000 means 42768 played, while one at 20000 gives 52768 and is
        // corrected to 20000.
        e = w / s->ring_size * s->ring_size + c % s->ring_size;
        if (e >= w) {
            e = e > s->ring_size ? e - s->ring_size : 0;
        }
    }
    if (played != nullptr) {
        *played = static_cast<uint32_t>(std::min<uint64_t>(e, total));
    }
    if (length != nullptr) {
        *length = total;
    }
    return 1;
}

int kovel_dda_set_volume(KovelFile* file, int32_t volume, int32_t pan) {
    Lock         lock(kovel_file_layer_lock());
    KovelStream* s = first_stream_of(file);
    if (s == nullptr) {
        kovel_set_last_error(KOVEL_ERROR_NOT_PLAYING);
        return 0;
    }
    // The device is called just for a real change, so callers may repeat the same values every
    // frame.
    if (volume != KOVEL_DDA_UNCHANGED && volume != s->volume) {
        s->volume = volume;
        s->buffer->set_volume(volume);
    }
    if (pan != KOVEL_DDA_UNCHANGED && pan != s->pan) {
        s->pan = pan;
        s->buffer->set_pan(pan);
    }
    return 1;
}
