// Feeds arbitrary bytes to the replay readers as a replay file: what a replay list reads, the loader that
// takes a replay in for playback, every group of its command stream read back, and the copy with a new
// frame count. Nothing may read or write outside its buffers, whatever the file says its blocks hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/net_record.h"
#include "engine/shell/engine_main.h"
#include "fuzz/fuzz_temp_folder.h"
#include "port/replay/port_replay.h"
#include "port/start/port_launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& folder = fuzz_support::run_folder("vantrell-replay-fuzz");
    static const bool         ready  = [] {
        set_data_folder(folder);
        expansion_mode = 1;
        return true;
    }();
    if (!ready || folder.empty()) {
        return 0;
    }
    const std::string path = folder + "input.rep";
    FILE*             file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);

    PortReplayInfo       info;
    std::vector<uint8_t> map;
    read_replay_info(path.c_str(), info, &map);
    int needs_expansion = 0;
    if (load_replay(path.c_str(), &needs_expansion) == 1) {
        start_command_playback();
        RecordedGroup group;
        while (read_next_recorded_frame(group) != -1) {
            size_t total = 0;
            for (int i = 0; i < group.count; ++i) {
                total += static_cast<size_t>(group.lengths[static_cast<size_t>(i)]);
            }
            if (group.count > kMaxGroupCommands || total != group.data.size()) {
                std::abort();
            }
        }
        stop_command_playback();
        free_replay_map_data();
    }
    copy_replay_with_frame_count(path.c_str(), (folder + "copy.rep").c_str(), 7);
    return 0;
}
