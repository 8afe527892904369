// The state a kept game's set-up left, as the state hash's record, for the fuzz targets that keep one game
// for a whole run: after an input has been undone the state must be that record again, or the input left
// something behind that the next input would see (the domains that differ are named before the trap).
//
// Hashing the whole state costs several times an input's own run, so a run checks the first input and then
// every 256th; VANTRELL_FUZZ_CHECK_EVERY_INPUT=1 checks each one, so that an input found to leave state
// behind is the one saved (and a corpus can be walked once with every input checked).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "port/replay/port_state_hash.h"

namespace fuzz_support {

class FreshState {
public:
    void take() { hash_game_state(&record_); }

    void expect_again(const char* target) {
        static const uint64_t period = std::getenv("VANTRELL_FUZZ_CHECK_EVERY_INPUT") != nullptr ? 1 : 256;
        if (inputs_++ % period != 0) {
            return;
        }
        PortStateHash now{};
        hash_game_state(&now);
        const uint32_t differ = state_hash_difference(record_, now);
        if (differ != 0) {
            std::fprintf(stderr, "%s: the input left state behind (differing domains 0x%x)\n", target,
                         differ);
            __builtin_trap();
        }
    }

private:
    PortStateHash record_{};
    uint64_t      inputs_ = 0;
};

}  // namespace fuzz_support
