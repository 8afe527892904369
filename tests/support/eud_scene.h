// The memory-address tests' scene: the trigger scene as a memory-address game whose classic memory map is
// built afresh, given back as an ordinary game with the switch unset; and a read that must be served.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/map/mapstr.h"
#include "port/eud/port_eud.h"
#include "tests/support/trigger_scene.h"

namespace eud_scene {

// read: the dword at a classic address, which the map must serve.
inline uint32_t read(uint32_t address) {
    const PortEudRead r = eud_read_dword(address);
    EXPECT_TRUE(r.served) << std::hex << address;
    return r.value;
}

class EudScene : public trigger_scene::TriggerScene {
protected:
    void SetUp() override {
        TriggerScene::SetUp();
        ::unsetenv("VANTRELL_EUD");
        restart();
    }
    void TearDown() override {
        eud_end_game();
        eud_set_mode(false);
        eud_set_node_bound(kEudMaxNodesPerPass);
        ::unsetenv("VANTRELL_EUD");
        free_map_strings();
        TriggerScene::TearDown();
    }
    // A new memory-address game over the scene: the map built afresh, the emulated lists dropped.
    static void restart() {
        eud_start_game();
        eud_set_mode(true);
    }
};

}  // namespace eud_scene
