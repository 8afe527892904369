// Feeds arbitrary bytes to the command stream's readers: the length rules, the sync filter and the executor,
// as a turn from a peer or a replay would reach them. The first byte chooses live or replayed and whether a
// replay plays; the rest is the buffer, copied to a block of exactly its size so that any read past it is
// caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/net_local_provider.h"
#include "engine/world/map_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const bool ready = [] {
        set_map_size(64, 64);
        return true;
    }();
    (void)ready;
    const uint8_t        mode = data[0];
    std::vector<uint8_t> buffer(data + 1, data + size);
    const int            length = static_cast<int>(buffer.size());

    for (int at = 0; at < length;) {
        const int n = measure_command(buffer.data() + at, length - at);
        if (n <= 0) {
            break;
        }
        if (n > length - at) {
            std::abort();
        }
        at += n;
    }

    std::vector<uint8_t> kept = buffer;
    const int            k    = keep_sync_commands(kept.data(), length);
    if (k < 0 || k > length) {
        std::abort();
    }
    for (int at = 0; at < k;) {
        if (!is_sync_command(kept[static_cast<size_t>(at)])) {
            std::abort();
        }
        at += measure_command(kept.data() + at, k - at);
    }

    uint8_t* exact = static_cast<uint8_t*>(std::malloc(buffer.empty() ? 1 : buffer.size()));
    if (!buffer.empty()) {
        std::memcpy(exact, buffer.data(), buffer.size());
    }
    replay_playing = (mode & 2) != 0;
    set_acting_context(0, 0, 0);
    sync_count = 0;
    execute_commands(exact, length, (mode & 1) != 0);
    restore_local_context();
    replay_playing = false;
    std::free(exact);
    return 0;
}
