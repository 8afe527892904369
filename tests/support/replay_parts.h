// The parts of a replay file, read back through the reader's own blocks: its header and map as the
// replay list reads them, its command log as the recorder holds it once the replay is loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/net_record.h"
#include "port/replay/port_replay.h"

namespace test_support {

struct ReplayParts {
    ReplayHeader         header{};
    std::vector<uint8_t> log;
    std::vector<uint8_t> map;
};

inline ReplayParts read_replay_parts(const std::string& path) {
    ReplayParts    parts;
    PortReplayInfo info;
    EXPECT_TRUE(read_replay_info(path.c_str(), info, &parts.map)) << info.text;
    parts.header = info.header;
    EXPECT_EQ(load_replay(path.c_str(), nullptr), 1) << last_replay_refusal();
    const uint8_t* bytes = nullptr;
    int            open  = 0;
    int            frame = 0;
    const int      used  = get_recorded_stream(&bytes, &open, &frame);
    if (used > 0) {
        parts.log.assign(bytes, bytes + used);
    }
    free_replay_map_data();
    return parts;
}

}  // namespace test_support
