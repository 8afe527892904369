// The part of a fake machine under the front end's frame loop that its tests share: a clock that moves only
// as the loop waits or a frame takes time, and the window's messages handed out one pass at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/window.h"

namespace test_support {

struct FakeFrontPasses {
    uint64_t                                         now = 1'000'000'000;
    std::deque<std::vector<plat::PortWindowMessage>> passes;  // the messages of each coming pass
    std::vector<plat::PortWindowMessage>             current;

    // next_pass: the messages queued for the pass now begun become the current ones (none queued: the
    // current ones stay).
    void next_pass() {
        if (!passes.empty()) {
            current = passes.front();
            passes.pop_front();
        }
    }
    // take: the current pass's next message; false when none is left.
    bool take(plat::PortWindowMessage* message) {
        if (current.empty()) {
            return false;
        }
        *message = current.front();
        current.erase(current.begin());
        return true;
    }
};

}  // namespace test_support
