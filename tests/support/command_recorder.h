// A taker of the senders' commands that keeps the bytes of every command sent, for tests of what input and
// buttons queue; the turn buffer sees none of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/net/TurnBuffer.h"
#include "engine/net/net_events.h"

namespace command_recorder {

inline std::vector<std::vector<uint8_t>> sent;
inline void                              record_command(const CommandBuilt& c, void*) {
                                 sent.emplace_back(c.command, c.command + c.size);
}

}  // namespace command_recorder
