// A test switch of the replay's scripted seeks, linked only into the program the tests start
// (vantrell-switched), never into the shipped one: VANTRELL_REPLAY_SEEKS="AT:TARGET,..." makes a replay seek
// to TARGET when it first reaches frame AT, so that the tests and tools/run-demo check that a sought replay
// gives every frame's state hash again. Handed in before main, read at the replay's first use.
#include <cstdlib>

#include "port/replay/port_replay_seek.h"

namespace {

[[maybe_unused]] const bool seeks_requested = [] {
    if (const char* text = std::getenv("VANTRELL_REPLAY_SEEKS"); text != nullptr) {
        request_replay_seeks(text);
    }
    return true;
}();

}  // namespace
