#include "map/map_calls.h"

#include "map/Gamemap.h"
#include "map/tile_cache.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
bool no_drag(int32_t*, int32_t*) {
    return false;
}

constexpr MapCalls kSilentCalls = {
    .drag_scroll_step = no_drag,
};

}  // namespace

constinit MapCalls map_calls = kSilentCalls;
