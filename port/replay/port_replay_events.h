// What the replays tell the folders above them: one record per happening and one list of listeners each
// (engine/base/event_list.h). The replays raise them and never name who hears; the start places its
// listeners as the program starts.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// A frame's state checks ran, in a game that records them or a replay that compares them, before a save
// of the replay's is made again at that frame.
struct ReplayFrameChecked {
    uint32_t frame = 0;
};
enum class ReplayFrameCheckedPlace {
    observe,  // the observation interface's frame hook, when a tool set one
    count
};
extern EventList<ReplayFrameChecked, ReplayFrameCheckedPlace> replay_frame_checked;
