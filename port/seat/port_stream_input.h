// The browser's mouse and keys for a stream seat: each text of the peer's "input" channel is one event,
// applied on the main thread in arrival order as the window messages the game's own window would get, so
// the game cannot tell them from local input. Two more messages set the video's bit rate and leave the score
// screen. The forms (a letter, then up to four decimal numbers, separated by white space):
//   m x y      the pointer moved to (x, y), in pixels of the streamed picture (the game's frame at its size)
//   d b x y    button b pressed at (x, y), after a move there (b 1 middle, 2 right, anything else left)
//   u b x y    button b released at (x, y), after a move there
//   D b x y    button b double-clicked at (x, y), after a move there
//   k v s [c]  virtual key v (1-255) pressed when s is not 0, else released; c the character it types (1-255)
//   q r        r kbit/s of video, clamped to 500-20,000; at most one request a second is taken
//   l          the player leaves the score screen
// Anything else, or a form short of its numbers, does nothing and is not logged.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint64_t kStreamRateEveryMs = 1000;
inline constexpr int32_t  kStreamLeastKbps   = 500;
inline constexpr int32_t  kStreamMostKbps    = 20000;

// stream_apply_input: one message of the browser. Main thread only.
void stream_apply_input(const std::string& message);

// Tests start again with no bit-rate request taken yet.
void stream_input_reset();
