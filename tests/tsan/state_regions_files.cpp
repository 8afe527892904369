// The thread-sanitizer build of the state-region registry links the registry alone: the allocator's hook
// seam and the snapshots' drop come from here.
#include <atomic>

#include "port/base/port_alloc.h"
#include "port/svc/svc_replay.h"

namespace {
std::atomic<const KovelBlockHooks*> installed{nullptr};
std::atomic<int>                    drops{0};
}  // namespace

void kovel_set_block_hooks(const KovelBlockHooks* hooks) {
    installed.store(hooks);
}

void drop_all_snapshots() {
    drops.fetch_add(1);
}
