#include "port/seat/port_stream_picture.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/video/vidinimo.h"
#include "port/base/port_lan_logs.h"
#include "port/window/port_present_events.h"

std::atomic<int32_t> target_kbps{3000};

namespace {

// About 32 pictures a second at most.
constexpr uint64_t kHandOffNs = 31'000'000;
// After no encoder could be made, pictures of that size and bit rate wait this long for another attempt.
constexpr uint64_t kRetryNs = 5'000'000'000;

uint64_t system_clock_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
std::atomic<StreamClock> clock_ns{&system_clock_ns};
uint64_t                 now_ns() {
                    return clock_ns.load()();
}

// The slot and the thread; made on first use, so that nothing depends on the order of static start-up.
struct StreamState {
    std::mutex              picture_lock;
    std::condition_variable picture_ready;
    StreamPicture           slot;
    bool                    pending = false;
    bool                    stop    = false;

    std::thread                   thread;
    std::atomic<StreamVideoSink*> sink{nullptr};
    std::atomic<bool>             running{false};
    std::atomic<bool>             stopping{false};
    uint64_t                      started_ns = 0;  // the stream's time 0 (main thread)

    // The main thread's side of the hand-off.
    uint64_t           last_hand_off = 0;
    bool               handed_off    = false;  // since the stream started
    bool               tables_made   = false;
    uint8_t            palette_copy[1024]{};
    StreamColourTables tables{};

    std::mutex          encoder_status_lock;
    StreamEncoderStatus status;

    StreamCounters counters;

    // A thread still running as the process exits is ended here rather than left to terminate the process.
    ~StreamState() {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> hold(picture_lock);
                stop = true;
            }
            picture_ready.notify_all();
            thread.join();
        }
    }
};
StreamState& state() {
    static StreamState s;
    return s;
}

void set_status(const char* name, int width, int height) {
    StreamState&                s = state();
    std::lock_guard<std::mutex> hold(s.encoder_status_lock);
    s.status = {name, width, height};
}

void encoder_thread(StreamVideoSink* sink, StreamEncoderMaker make) {
    StreamState&             s = state();
    std::unique_ptr<Encoder> encoder;
    int                      tried_width = 0, tried_height = 0, tried_kbps = 0;
    bool                     tried    = false;
    uint64_t                 retry_at = 0;
    StreamPicture            picture;
    std::vector<uint8_t>     out;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(s.picture_lock);
            s.picture_ready.wait(hold, [&] { return s.pending || s.stop; });
            if (s.stop) {
                break;
            }
            std::swap(picture, s.slot);
            s.pending = false;
        }
        const int  kbps = target_kbps.load();
        const bool same =
            tried && picture.width == tried_width && picture.height == tried_height && kbps == tried_kbps;
        bool new_encoder = false;
        if (!same || encoder == nullptr) {
            // One reading of the clock for the attempt: the 5 s run from when the make was tried, however
            // long it took.
            const uint64_t attempt = now_ns();
            if (same && attempt < retry_at) {
                continue;
            }
            encoder.reset();
            encoder      = make(picture.width, picture.height, kbps);
            tried        = true;
            tried_width  = picture.width;
            tried_height = picture.height;
            tried_kbps   = kbps;
            new_encoder  = true;
            if (encoder == nullptr) {
                retry_at = attempt + kRetryNs;
            }
            set_status(encoder != nullptr ? encoder->name() : "none", picture.width, picture.height);
            if (encoder == nullptr) {
                continue;
            }
        }
        // A new encoder starts on a key frame; the sink's request is taken either way, so that one asked for
        // with it is not left over for the next picture.
        const bool     key_frame = sink->take_key_frame_wanted() || new_encoder;
        const uint64_t open      = now_ns();
        if (!encoder->encode(picture, key_frame, out)) {
            log_printf(kStreamLog, "%s could not encode a picture", encoder->name());
            encoder.reset();
            set_status("none", picture.width, picture.height);
            continue;
        }
        s.counters.encoding_us += static_cast<uint32_t>((now_ns() - open) / 1000);
        if (out.empty()) {
            continue;
        }
        try {
            if (sink->push_video(out.data(), out.size(), static_cast<int64_t>(picture.time * 1000.0))) {
                s.counters.frames_sent += 1;
                s.counters.bytes_sent += static_cast<uint32_t>(out.size());
            }
        } catch (const std::exception& error) {
            log_printf(kStreamLog, "a picture was not sent: %s", error.what());
        }
    }
    encoder.reset();
    set_status("none", 0, 0);
}

void hear_present(const PresentPassed& frame, void*) {
    if (stream_frame_due()) {
        stream_submit_frame(frame.pixels, frame.width, frame.height, frame.pitch, frame.palette);
    }
}

}  // namespace

void set_stream_clock(StreamClock clock) {
    clock_ns.store(clock != nullptr ? clock : &system_clock_ns);
}

bool stream_encoder_start(StreamVideoSink& sink, StreamEncoderMaker make) {
    StreamState& s = state();
    if (s.running.load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(s.picture_lock);
        s.stop    = false;
        s.pending = false;
    }
    s.started_ns = now_ns();
    s.handed_off = false;
    // The figures a stream reports are its own: nothing an earlier stream sent counts in its first report.
    s.counters.frames_sent.store(0);
    s.counters.bytes_sent.store(0);
    s.counters.encoding_us.store(0);
    s.sink.store(&sink);
    s.stopping.store(false);
    s.thread = std::thread(encoder_thread, &sink, make != nullptr ? make : &stream_make_encoder);
    s.running.store(true);
    present_passed.listen(PresentPassedPlace::stream, &hear_present);
    // A seat's window is often hidden: its screen is drawn for the stream all the same.
    set_screen_read_elsewhere(kScreenReadByStream, true);
    return true;
}

void stream_encoder_stop() {
    StreamState& s = state();
    if (!s.running.load()) {
        return;
    }
    present_passed.listen(PresentPassedPlace::stream, nullptr);
    set_screen_read_elsewhere(kScreenReadByStream, false);
    {
        std::lock_guard<std::mutex> hold(s.picture_lock);
        s.stop = true;
    }
    s.stopping.store(true);
    s.picture_ready.notify_all();
    s.thread.join();
    {
        // A picture left in the slot belongs to this stream only.
        std::lock_guard<std::mutex> hold(s.picture_lock);
        s.pending = false;
        s.stop    = false;
    }
    s.sink.store(nullptr);
    s.running.store(false);
    s.stopping.store(false);
}

bool stream_encoder_running() {
    return state().running.load();
}

bool stream_encoder_stopping() {
    return state().stopping.load();
}

bool stream_picture_pending() {
    StreamState&                s = state();
    std::lock_guard<std::mutex> hold(s.picture_lock);
    return s.pending;
}

bool stream_frame_due() {
    StreamState&     s    = state();
    StreamVideoSink* sink = s.sink.load();
    return s.running.load() && sink != nullptr && sink->video_open() &&
           (!s.handed_off || now_ns() - s.last_hand_off >= kHandOffNs);
}

void stream_make_colour_tables(const uint8_t* palette, StreamColourTables* tables) {
    for (int i = 0; i < 256; ++i) {
        const int r   = palette[i * 4];
        const int g   = palette[i * 4 + 1];
        const int b   = palette[i * 4 + 2];
        tables->y[i]  = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
        tables->cb[i] = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        tables->cr[i] = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    }
}

void stream_convert_frame(const uint8_t* pixels, int width, int height, int pitch,
                          const StreamColourTables& tables, StreamPicture* picture) {
    const int w     = width & ~1;
    const int h     = height & ~1;
    picture->width  = w;
    picture->height = h;
    picture->data.resize(static_cast<size_t>(w) * h * 3 / 2);
    uint8_t*  y_plane = picture->data.data();
    uint8_t*  u_plane = y_plane + static_cast<size_t>(w) * h;
    uint8_t*  v_plane = u_plane + static_cast<size_t>(w / 2) * (h / 2);
    const int half    = w / 2;
    for (int i = 0; i < h / 2; ++i) {
        const uint8_t* top    = pixels + static_cast<size_t>(2 * i) * pitch;
        const uint8_t* bottom = top + pitch;
        uint8_t*       y0     = y_plane + static_cast<size_t>(2 * i) * w;
        uint8_t*       y1     = y0 + w;
        uint8_t*       u      = u_plane + static_cast<size_t>(i) * half;
        uint8_t*       v      = v_plane + static_cast<size_t>(i) * half;
        for (int j = 0; j < half; ++j) {
            const uint8_t a = top[2 * j], b = top[2 * j + 1], c = bottom[2 * j], d = bottom[2 * j + 1];
            y0[2 * j]     = static_cast<uint8_t>(tables.y[a]);
            y0[2 * j + 1] = static_cast<uint8_t>(tables.y[b]);
            y1[2 * j]     = static_cast<uint8_t>(tables.y[c]);
            y1[2 * j + 1] = static_cast<uint8_t>(tables.y[d]);
            u[j] = static_cast<uint8_t>((tables.cb[a] + tables.cb[b] + tables.cb[c] + tables.cb[d] + 2) >> 2);
            v[j] = static_cast<uint8_t>((tables.cr[a] + tables.cr[b] + tables.cr[c] + tables.cr[d] + 2) >> 2);
        }
    }
}

void stream_submit_frame(const uint8_t* pixels, int width, int height, int pitch, const uint8_t* palette) {
    // A pitch below the width would read each row into the next, and a size past the bound is no frame of
    // the game's: neither is handed over.
    if (pixels == nullptr || palette == nullptr || width < 16 || height < 16 || pitch < width ||
        width > kStreamMaxSide || height > kStreamMaxSide) {
        return;
    }
    StreamState& s  = state();
    s.last_hand_off = now_ns();
    s.handed_off    = true;
    if (!s.tables_made || std::memcmp(s.palette_copy, palette, sizeof s.palette_copy) != 0) {
        std::memcpy(s.palette_copy, palette, sizeof s.palette_copy);
        stream_make_colour_tables(s.palette_copy, &s.tables);
        s.tables_made = true;
    }
    StreamPicture picture;
    {
        std::lock_guard<std::mutex> hold(s.picture_lock);
        if (!s.pending) {
            picture = std::move(s.slot);  // the buffer the encoder thread gave back
        }
    }
    picture.time = static_cast<double>(s.last_hand_off - s.started_ns) / 1e9;
    stream_convert_frame(pixels, width, height, pitch, s.tables, &picture);
    {
        std::lock_guard<std::mutex> hold(s.picture_lock);
        s.slot    = std::move(picture);
        s.pending = true;
    }
    s.picture_ready.notify_one();
}

StreamCounters& stream_counters() {
    return state().counters;
}

StreamEncoderStatus stream_encoder_status() {
    StreamState&                s = state();
    std::lock_guard<std::mutex> hold(s.encoder_status_lock);
    return s.status;
}
