// A stream seat: a copy the room started with --lan-stream for a player who plays in a browser. It runs the
// ordinary game and seat; this driver, on the main thread, starts streaming once the room has welcomed the
// seat, passes the peer's offers to the room and the browser's input on, moves the score screen on for a
// player who cannot press a key there, reports the stream's figures to the room every 2 s, and ends the
// process when the room goes away after its welcome. Its log lines go to the streaming channel (kStreamLog).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kStreamFiguresEveryMs = 2000;
inline constexpr uint64_t kStreamScoreWaitMs    = 120000;
inline constexpr uint64_t kStreamEnterEveryMs   = 2000;
inline constexpr size_t   kStreamFiguresBytes   = 320;

// stream_seat_step: one pass, at the end of every poll of the seat, with whether the room's link is open and
// the room welcomed this copy.
void stream_seat_step(bool connected);
// stream_start: the streaming machinery, once, on the first welcomed pass: injected mouse positions taken as
// the picture's pixels, the sound kept on in the background and tapped for the peer's audio track, the
// encoder thread started on the peer's video track, stream_stop registered to run at exit.
void stream_start();
// stream_stop: the encoder thread told to end and joined (a picture still waiting is not encoded).
void stream_stop();
// A room game's score screen came up, and was left.
void stream_score_shown();
void stream_score_left();
// The browser's player asked to leave the score screen (its next continue comes without waiting); whether
// that was asked since the score screen came up.
void stream_ask_leave();
bool stream_leave_asked();
// Whether this copy is a stream seat (its launch options carry a --lan-stream value, as its seat's identity).
bool stream_seat_wanted();

// The "streaming" message of these figures, cut to fit its 320-byte buffer.
struct StreamFigures {
    std::string encoder = "none";
    int32_t     width   = 0;
    int32_t     height  = 0;
    double      fps     = 0;
    double      kbps    = 0;
    double      enc_ms  = 0;
    std::string peer;
    bool        score = false;
};
std::string stream_figures_text(const StreamFigures& figures);

// Tests start the driver again from its first state.
void stream_seat_reset();
