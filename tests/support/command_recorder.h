// A unit command stream that keeps the bytes of every command sent, for tests of what input and buttons
// queue; every command goes out at turn 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/net/TurnBuffer.h"

namespace command_recorder {

inline std::vector<std::vector<uint8_t>> sent;
inline void                              record_command(const uint8_t* bytes, size_t length) {
                                 sent.emplace_back(bytes, bytes + length);
}
inline uint32_t no_turn() {
    return 0;
}
inline const UnitCommandStream kRecorder{&record_command, &no_turn};

}  // namespace command_recorder
