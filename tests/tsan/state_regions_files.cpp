// The thread-sanitizer build of the state-region registry links the registry alone: the allocator's hook
// seam comes from here.
#include <atomic>

#include "port/base/port_alloc.h"

namespace {
std::atomic<const KovelBlockHooks*> installed{nullptr};
}  // namespace

void kovel_set_block_hooks(const KovelBlockHooks* hooks) {
    installed.store(hooks);
}
