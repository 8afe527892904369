// The stream's pictures: while a browser watches this seat, the game's 8-bit frame becomes an I420 picture
// at most once per 31 ms on the main thread, and waits in a slot that holds one picture for the encoder
// thread, which encodes the newest one and hands the access unit to the video sink (the seat's peer). A
// picture the thread has not taken yet is replaced by a newer one, so the stream never falls behind the game.
//
// The presenter tells of every pass through its frame-passed event; the hand-off listens to it only while
// an encoder thread runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/seat/port_stream_encoder.h"

// Where the encoded pictures go: the seat's peer, or anything else that carries H.264 access units. Its
// calls come from the main thread (video_open) and from the encoder thread (the other two).
class StreamVideoSink {
public:
    virtual ~StreamVideoSink() = default;
    // A browser's video track is open: only then are frames handed over.
    virtual bool video_open() = 0;
    // Whether a key frame was asked for since the last call (a track opened, a picture lost), cleared by
    // the call in one step.
    virtual bool take_key_frame_wanted() = 0;
    // One access unit (Annex B) stamped with its picture's time in milliseconds since the stream started;
    // true when it went out, false when there was nobody to send it to. A throw is logged and the unit lost.
    virtual bool push_video(const uint8_t* data, size_t size, int64_t time_ms) = 0;
};

// What the encoder thread makes its encoders with: stream_make_encoder in the program.
using StreamEncoderMaker = std::unique_ptr<Encoder> (*)(int width, int height, int kbps);
// The steady clock in nanoseconds the hand-off and the thread measure by; none restores the system's.
using StreamClock = uint64_t (*)();
void set_stream_clock(StreamClock clock);

// stream_encoder_start: the encoder thread started on the sink, the hand-off listening to the presenter and
// the stream's time starting now; false (and nothing started) while one runs. stream_encoder_stop: the
// thread told to end and joined (a picture still pending is not encoded), the hand-off deaf again.
bool stream_encoder_start(StreamVideoSink& sink, StreamEncoderMaker make = &stream_make_encoder);
void stream_encoder_stop();
bool stream_encoder_running();
// The thread has been told to end and has not been joined yet.
bool stream_encoder_stopping();
// The slot holds a picture the encoder thread has not taken yet.
bool stream_picture_pending();

// stream_frame_due: the thread runs, the sink's video is open and 31 ms have passed since the last hand-off.
bool stream_frame_due();
// stream_submit_frame: the frame (8-bit indexes, `pitch` bytes a row; palette of 256 red, green, blue,
// unused) as the slot's picture. Nothing without pixels or palette, under 16 pixels either way, with a
// pitch below the width or a size past 4,096 pixels; an odd last row or column is left out.
void stream_submit_frame(const uint8_t* pixels, int width, int height, int pitch, const uint8_t* palette);

// The three per-index tables the conversion uses, made from a palette of 256 × 4 bytes.
struct StreamColourTables {
    int y[256];
    int cb[256];
    int cr[256];
};
void stream_make_colour_tables(const uint8_t* palette, StreamColourTables* tables);
// stream_convert_frame: the frame as an I420 picture of even size (the hand-off's conversion).
void stream_convert_frame(const uint8_t* pixels, int width, int height, int pitch,
                          const StreamColourTables& tables, StreamPicture* picture);

// The video bit rate in kbit/s (the browser's input sets it; a change makes a new encoder).
extern std::atomic<int32_t> target_kbps;

// What the statistics read and zero with atomic exchanges: pictures sent, their bytes, microseconds spent
// in encode.
struct StreamCounters {
    std::atomic<uint32_t> frames_sent{0};
    std::atomic<uint32_t> bytes_sent{0};
    std::atomic<uint32_t> encoding_us{0};
};
StreamCounters& stream_counters();

// The encoder the statistics report: its name ("none" while there is none) and its size.
struct StreamEncoderStatus {
    std::string name   = "none";
    int         width  = 0;
    int         height = 0;
};
StreamEncoderStatus stream_encoder_status();
