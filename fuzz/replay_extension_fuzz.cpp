// Feeds arbitrary bytes to the readers of the own replay form's extension block: the bytes follow a whole
// own-form replay (header, no commands, a small map), which the loader and the replay list then read, and
// the rules record check reads them as a record. Nothing may read, allocate or write beyond what the bytes
// hold, whatever counts and sizes the chunks claim; an accepted block never holds more checkpoints than its
// bytes can carry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/shell/engine_main.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_extension.h"
#include "port/start/port_launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& folder = fuzz_support::run_folder("vantrell-replay-extension-fuzz");
    static const bool         ready  = [] {
        set_data_folder(folder);
        return true;
    }();
    if (!ready || folder.empty() || size > UINT32_MAX) {
        return 0;
    }
    ReplayHeader header{};
    reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
    const uint8_t     map[4]                               = {'M', 'A', 'P', '!'};
    const std::string path                                 = folder + "input.rep";
    if (write_replay_from_parts(path.c_str(), kReplayMagicOwn, header, nullptr, 0, map, sizeof map,
                                size != 0 ? data : nullptr, static_cast<uint32_t>(size)) != 1) {
        std::abort();
    }
    PortReplayInfo info;
    read_replay_info(path.c_str(), info, nullptr);
    if (load_replay(path.c_str(), nullptr) == 1) {
        replay_playing = true;
        reset_replay_checks();
        if (static_cast<uint64_t>(replay_check_record().checkpoints) * sizeof(PortStateHash) > size) {
            std::abort();
        }
        apply_replay_slots();
        apply_replay_colours();
        replay_playing = false;
        free_replay_map_data();
    } else if (replay_check_record().state != kChecksRefused || replay_check_record().text[0] == '\0') {
        // Every refused block says why.
        std::abort();
    }
    check_rule_record(data, size, nullptr);
    clear_replay_extension_state();
    return 0;
}
