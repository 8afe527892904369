// The front end's log: one printf-style line of at most 511 bytes into "vantrell_front.log", each prefixed
// "front: ". What the front end and the game set-up decide for a coming game (its colours among them) is
// written here, so a player who asks why a slot looks as it does finds the answer in one file.
#pragma once

#include "port/base/port_log.h"

inline constexpr PortLogChannel kFrontLogChannel  = {"vantrell_front.log", kLogFresh, "front: "};
inline constexpr int            kFrontLogLineMost = 511;

// front_log: the formatted line, cut at 511 bytes; the number of bytes written.
int front_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A listener told every line as written (without the prefix), for tests and tools that watch the front end:
// the log file itself stays open in the folder of its first line for the whole run. Null: none.
using PortFrontLogListener = void (*)(const char* line);
void set_front_log_listener(PortFrontLogListener listener);
