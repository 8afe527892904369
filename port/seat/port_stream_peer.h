// A stream seat's WebRTC peer: one peer connection to the browser that plays this seat, with a send-only
// H.264 video track, a send-only Opus audio track and the browser's "input" data channel, built on
// GStreamer's webrtcbin. At most one peer is current; a new one (the first when streaming starts, then one
// for each "want" of the browser) replaces it. Offers and answers travel as the room's "rtc" messages; the
// offer goes out only once gathering is complete, with every candidate inside it.
//
// The library calls back on its own threads: those callbacks touch only what peer_lock guards and the two
// atomic bytes. A sender takes a reference to the current peer under the lock and sends after releasing it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "port/base/port_json.h"

struct _GstElement;
struct _GstWebRTCDataChannel;

// One peer connection. The members are the library's objects, each held with a reference of its own, set
// while the peer is built and never changed afterwards; the last holder's release stops the pipeline.
struct Peer {
    _GstElement*           connection = nullptr;  // the webrtcbin
    _GstElement*           video      = nullptr;  // the video track's app source
    _GstElement*           audio      = nullptr;  // the audio track's app source
    _GstWebRTCDataChannel* input      = nullptr;  // the channel labelled "input"
    _GstElement*           pipeline   = nullptr;  // what holds the three and runs them
    uint32_t               number     = 0;
    // The first pushed picture's time and the pipeline's running time then: later pictures keep the
    // spacing of their own times from it. Touched only by the one thread that pushes pictures.
    bool     video_started    = false;
    uint64_t video_first_ms   = 0;
    uint64_t video_first_time = 0;
    // The same for the sound: its first packet's stamp (48 kHz frames) and the running time then. Touched
    // only by the audio thread.
    bool     audio_started       = false;
    uint64_t audio_first_samples = 0;
    uint64_t audio_first_time    = 0;

    Peer() = default;
    ~Peer();
    Peer(const Peer&)            = delete;
    Peer& operator=(const Peer&) = delete;
};

// Input messages longer than this are dropped as a binary one is: the browser's are under 40 bytes.
inline constexpr size_t kStreamInputLongest = 256;
inline constexpr size_t kStreamInputsKept   = 4096;
// A browser's answer longer than this is not given to the library.
inline constexpr size_t   kStreamAnswerLongest = 64 * 1024;
inline constexpr uint64_t kStreamWantEveryMs   = 2000;

// The module's state, one for the process.
struct StreamPeerState {
    std::mutex              peer_lock;
    std::shared_ptr<Peer>   current_peer;
    uint32_t                peer_number = 0;
    std::string             peer_state;
    std::deque<std::string> offer_queue;
    std::deque<std::string> input_queue;
    std::atomic<uint8_t>    video_open{0};
    std::atomic<uint8_t>    key_frame_wanted{1};
    uint64_t                last_want_ms = 0;  // main thread only
    // The pictures and their bytes sent since the statistics last took them.
    std::atomic<uint64_t> frames_sent{0};
    std::atomic<uint64_t> bytes_sent{0};
};
extern StreamPeerState stream_peer;

// stream_new_peer: builds a peer, makes it current, closes the one it replaces and starts gathering its
// offer. Main thread only.
void stream_new_peer();
// stream_on_rtc: one "rtc" message of the room: a "want" builds a new peer (at most one every 2 s), an
// answer goes to the current peer. Nothing before streaming has started in a stream seat.
void stream_on_rtc(const PortJson& message);

// The library's events as they change the module's state; `n` is the number of the peer that reported.
void stream_on_gathering(uint32_t n, const std::string& sdp);
void stream_on_connection_state(uint32_t n, int state);
void stream_on_video_open(uint32_t n);
void stream_on_video_closed(uint32_t n);
void stream_on_key_unit_asked();
void stream_on_input_text(const char* text, size_t size);

// The state name of a connection state as the library numbers them ("?" for any other).
const char* stream_state_name(int state);
// The offer as it goes to the room: the library's SDP with the source's CNAME and stream ids and the
// codecs' format parameters written in.
std::string stream_edit_offer(const std::string& sdp);

// What the picture side needs of the peer: whether the current peer's video track is open, whether the
// next picture must be a key frame (the answer clears the wish), and one whole Annex B access unit sent on
// the current peer's video track with its time in milliseconds.
bool stream_video_open();
bool stream_take_key_frame_wanted();
void stream_push_video(const uint8_t* data, size_t size, uint64_t time_ms);
// What the sound needs of it: whether the current peer's audio track is open (it rides the video's
// transport), and one Opus packet of 20 ms sent on it, stamped with the 48 kHz frames sent before it.
bool stream_audio_open();
void stream_push_audio(const uint8_t* data, size_t size, uint64_t samples_sent);

// The steady clock in milliseconds that the peer and the seat's driver read.
uint64_t steady_ms();
// The library's warnings as "webrtc: " lines of the streaming log, from now on.
void stream_log_library_warnings();
// Whether the program runs as a stream seat and streaming has started (kept by the seat's driver).
bool stream_is_started();
void stream_mark_started();
// Tests start again from the module's first state: the current peer closed and every queue emptied.
void stream_peer_reset();
