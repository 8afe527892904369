// Feeds arbitrary streams of memory accesses to the classic memory map of a running game, as a
// memory-address map's triggers would make them: records of {u8 op, u32 address, u32 value, u8 modifier}
// (op 0 read, 1 write with a modifier, 2 a few bytes written, 3 a deaths read, 4 a deaths write), on the
// unit scene's small world with a few units and two triggers of player 0, whose emulated list is walked
// after the stream, and whose free lists and command cards the stream may have rewritten. Nothing may
// reach memory outside the items and every walk must end. One game serves the whole run: it is set up once
// with its units and triggers; each input's pass runs in the memory-address mode with the changed data's
// snapshot the mode takes in a game, and after it the end of the pass puts the tables and the script back,
// and the units, sprites, bullets, triggers, counts and resources are made again as the set-up made them.
// The state hash must then be the set-up's again, so that no input leaves anything to the next.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/ai/Teams.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "fuzz/fuzz_temp_folder.h"
#include "fuzz/kept_game.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"
#include "tests/support/unit_scene_data.h"

namespace {

void add_trigger(uint8_t condition, uint8_t action, uint32_t number) {
    Trigger t{};
    t.conditions[0].type  = condition;
    t.actions[0].type     = action;
    t.actions[0].number   = number;
    t.actions[0].modifier = 4;
    t.player_bytes[0]     = 1;
    t.flags               = kTriggerPreserved;
    add_trigger_for_players(&t);
}

constexpr uint32_t kSeed = 3;

// The slots are seated before the restart, whose outcome tables take the players that compete from them.
void seat_players() {
    player_slots[0].type = 2;
    player_slots[1].type = 2;
}

// The small world: three soldiers of each player and two triggers of player 0.
void populate() {
    clear_bullet_table();
    for (int i = 0; i < 3; ++i) {
        create_unit(unit_scene::kSoldier, 300 + 64 * i, 300, 0);
        create_unit(unit_scene::kSoldier, 900 + 64 * i, 700, 1);
    }
    free_trigger_lists();
    add_trigger(22, 13, 5);  // always: set switch 5
    add_trigger(11, 13, 6);  // switch 5 set: set switch 6
}

// The triggers the pass may have rewritten, forgotten before the world is made again.
void forget_triggers() {
    free_trigger_lists();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_support::KeptGame kept(fuzz_support::run_folder("eud_fuzz"),
                                       {"eud_fuzz", kSeed, forget_triggers, seat_players, populate});
    if (!kept.game.error.empty()) {
        __builtin_trap();
    }
    eud_start_game();
    // As a game whose triggers address memory: the mode on, with the snapshot its end restores from.
    eud_set_mode(true);
    eud_snapshot_data();
    eud_set_node_bound(20000);
    eud_build_trigger_lists();
    for (size_t at = 0; at + 10 <= size; at += 10) {
        const uint8_t  op       = data[at];
        const uint32_t address  = plat::read_le32(data + at + 1);
        const uint32_t value    = plat::read_le32(data + at + 5);
        const int      modifier = static_cast<int>(data[at + 9] % 3) - 1;
        uint8_t        bytes[4];
        std::memcpy(bytes, &value, 4);
        switch (op % 5) {
            case 0:
                eud_read_dword(address);
                break;
            case 1:
                eud_write_dword(address, value, modifier);
                break;
            case 2:
                eud_write_bytes(address, bytes, data[at + 9] % 8, 1 + data[at + 9] % 4);
                break;
            case 3:
                eud_read_deaths(address, value & 0xFFFF);
                break;
            default:
                eud_write_deaths(address, value & 0xFFFF, value, modifier);
                break;
        }
    }
    set_trigger_current_player(0);
    eud_run_list(0, run_trigger_node);
    // What the stream did to the free-list heads and the command-card rows reaches the engine's tables.
    eud_after_trigger_pass();
    eud_end_game();
    eud_set_mode(false);
    eud_set_node_bound(kEudMaxNodesPerPass);
    kept.reset();
    return 0;
}
