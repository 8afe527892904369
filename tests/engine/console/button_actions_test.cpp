// The command card's button actions: the command bytes each action queues for its value and shift flag,
// and the orders of the target selection that the targeted actions start. Actions never touch the game
// state: everything they do goes through the recorded command stream or the target selection.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd_act.h"
#include "engine/console/textbox.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/queued_commands.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using Bytes = std::vector<uint8_t>;

// The records live in a pool that keeps their addresses (the selection copy points at them); each is
// value-initialised, all zero.
std::deque<CUnit> unit_pool;

// Builds a completed unit of the given type. The record starts as all zero, so only the fields
// that must differ from zero are set here.
CUnit& idle_unit(int type, uint32_t status = kUnitCompleted) {
    CUnit& u     = unit_pool.emplace_back();
    u.unit_type  = static_cast<uint16_t>(type);
    u.status     = status;
    // Hit points are kept in 256ths, so this is 40 whole points; the self-boost row needs some to
    // spend.
    u.hit_points = 40 * 256;
    // The two bytes of each position differ, so the lift-off row shows their order: 0x123 is
    // queued as 0x23, 0x01.
    u.position_x = 0x123;
    u.position_y = 0x456;
    // An empty queue slot holds kNoUnitType; a slot left at zero would read as an entry of unit
    // type 0.
    for (uint16_t& q : u.build_queue) {
        q = kNoUnitType;
    }
    return u;
}

// Gives each test a started scene, an empty record pool and an empty turn buffer, with slot 0 as
// the local player. The selection, the targeting state and the turn buffer are global, so TearDown
// clears them for the next test.
class ButtonActions : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        // The previous test's records die here. Its TearDown has already taken them out of the
        // selection copy, so no slot keeps pointing at a destroyed record.
        unit_pool.clear();
        local_player_slot = 0;
        empty_turn_buffer();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, possibly with a target order still open, which
        // would carry over into the next test.
        if (is_targeting()) {
            cancel_target_order();
        }
        show({}, 12);
        empty_turn_buffer();
    }
    // Makes the units the current selection and the first of them the shown unit. The capacity is
    // set first, then the slots are filled. Only pointers are stored, so the records must outlive
    // the selection.
    static void show(const std::vector<CUnit*>& units, int capacity) {
        set_selection_maximum(capacity);
        CUnit** copy = console_selection();
        // The copy has kSelectionRoom + 1 slots, hence the <=. Each slot past the given units is
        // set to null, or a short selection would keep units of the longer one before it.
        for (int i = 0; i <= kSelectionRoom; ++i) {
            copy[i] = i < static_cast<int>(units.size()) ? units[i] : nullptr;
        }
        set_console_shown_unit(units.empty() ? nullptr : units[0]);
    }
    Scene scene_;
};

// Runs each action once and expects exactly one queued command, its command number in the first
// byte, and no wait for a target.
TEST_F(ButtonActions, EachActionQueuesItsCommandBytes) {
    CUnit& soldier  = idle_unit(kSoldier);
    CUnit& flyer    = idle_unit(kFlyer);
    CUnit& barracks = idle_unit(111, kUnitCompleted | kUnitGroundedBuilding);
    struct Case {
        const char*         what;
        ButtonAction        action;
        // The value and the shift flag go to every action, but the bytes show only what its
        // command carries: burrow gets value 11 and queues just the flag.
        uint16_t            value;
        uint8_t             shift;
        std::vector<CUnit*> units;
        // 12 is the classic capacity and 255 a large one. In a large selection of two different
        // types the hangar and drone stops queue the plain stop 0x1A; two soldiers still queue
        // 0x1B.
        int                 capacity;
        Bytes               bytes;
    };
    // Numbers of two bytes go low byte first: 256 is 0x00, 0x01, and 300, which is 0x12C, is 0x2C,
    // 0x01. Tech 255 still fits the short command's single byte, while 256 needs the wide command.
    const Case cases[] = {
        {"research: a classic tech id as one byte", act_research, 255, 0, {&soldier}, 12, {0x30, 0xFF}},
        {"research: ids from 256 in the wide command",
         act_research,
         256,
         0,
         {&soldier},
         12,
         {0x97, 0x00, 0x01}},
        {"upgrade: a classic id", act_upgrade, 61, 0, {&soldier}, 12, {0x32, 61}},
        {"upgrade: a wide id", act_upgrade, 300, 0, {&soldier}, 12, {0x98, 0x2C, 0x01}},
        {"train the value's type", act_train, 7, 0, {&barracks}, 12, {0x1F, 7, 0}},
        {"cancel the value's queue slot", act_cancel_train, 254, 0, {&barracks}, 12, {0x20, 254, 0}},
        {"stop, queued by shift", act_stop, 0, 1, {&soldier}, 12, {0x1A, 1}},
        {"stop", act_stop, 0, 0, {&soldier}, 12, {0x1A, 0}},
        {"hold position", act_hold_position, 0, 1, {&soldier}, 12, {0x2B, 1}},
        {"burrow", act_burrow, 11, 1, {&soldier}, 12, {0x2C, 1}},
        {"unburrow", act_unburrow, 0, 0, {&soldier}, 12, {0x2D, 0}},
        {"decloak", act_decloak, 0, 1, {&soldier}, 12, {0x22, 1}},
        {"rodev", act_rodev, 0, 1, {&soldier}, 12, {0x26, 1}},
        {"unsiege", act_unsiege, 0, 0, {&soldier}, 12, {0x25, 0}},
        {"return cargo", act_return_cargo, 0, 1, {&soldier}, 12, {0x1E, 1}},
        {"hangar child", act_train_hangar_child, 0, 0, {&soldier}, 12, {0x27}},
        {"cancel add-on", act_cancel_addon, 0, 0, {&barracks}, 12, {0x34}},
        {"cancel research", act_cancel_research, 0, 0, {&barracks}, 12, {0x31}},
        {"cancel upgrade", act_cancel_upgrade, 0, 0, {&barracks}, 12, {0x33}},
        {"cancel the missile", act_cancel_nuke, 0, 0, {&barracks}, 12, {0x2E}},
        {"cancel construction", act_cancel_construction, 0, 0, {&barracks}, 12, {0x18}},
        {"cancel morph", act_cancel_morph, 0, 0, {&barracks}, 12, {0x19}},
        {"merge", act_merge, 0, 0, {&soldier}, 12, {0x2A}},
        {"merge the second pair", act_merge_second, 0, 0, {&soldier}, 12, {0x5A}},
        {"self-boost with hit points to spend", act_self_boost, 0, 0, {&soldier}, 12, {0x36}},
        {"hangar stop", act_hangar_stop, 0, 1, {&soldier}, 12, {0x1B}},
        {"hangar stop of a mixed large selection", act_hangar_stop, 0, 1, {&soldier, &flyer}, 255, {0x1A, 1}},
        {"a large selection of one type is not mixed",
         act_hangar_stop,
         0,
         1,
         {&soldier, &soldier},
         255,
         {0x1B}},
        {"drone stop", act_drone_stop, 0, 0, {&soldier}, 12, {0x1C}},
        {"drone stop of a mixed large selection", act_drone_stop, 0, 0, {&soldier, &flyer}, 255, {0x1A, 0}},
        {"a grounded building unloads at once", act_unload_all, 0, 1, {&barracks}, 12, {0x28, 1}},
        {"lift off at the shown unit's position",
         act_lift_off,
         0,
         0,
         {&barracks},
         12,
         {0x2F, 0x23, 0x01, 0x56, 0x04}},
    };
    for (const Case& c : cases) {
        show(c.units, c.capacity);
        // Emptied after the selection is set up, so only what the action itself queues is counted.
        empty_turn_buffer();
        c.action(c.value, c.shift);
        // This must stop the test on failure, because the next check reads element 0.
        ASSERT_EQ(queued_commands().size(), 1u) << c.what;
        EXPECT_EQ(queued_commands()[0], c.bytes) << c.what;
        EXPECT_FALSE(is_targeting()) << c.what;
    }
}

// Each waiting action is ended in three ways to read its three orders: on a unit, with no unit
// type, and on type 130 with the first argument false.
TEST_F(ButtonActions, TargetedActionsWaitWithTheirThreeOrders) {
    CUnit& soldier                  = idle_unit(kSoldier);
    CUnit& flyer                    = idle_unit(kFlyer);
    CUnit& building                 = idle_unit(111, kUnitCompleted | kUnitGroundedBuilding);
    CUnit& caster                   = idle_unit(kSoldier);
    // Energy is kept in 256ths as well: these 200 points cover the 100 that tech 8 costs below,
    // while the tired unit stays at zero.
    caster.energy                   = 200 * 256;
    CUnit& tired                    = idle_unit(kSoldier);
    // The two movers get right_click 1 and the building 0; the attack rows then expect the ground
    // order 14 from the soldier and 2 from the building.
    units_dat.right_click[kSoldier] = 1;
    units_dat.right_click[kFlyer]   = 1;
    units_dat.right_click[111]      = 0;
    tech_dat.energy[8]              = 100;
    struct Case {
        const char*         what;
        ButtonAction        action;
        uint16_t            value;
        std::vector<CUnit*> units;
        int                 capacity;
        bool                waits;
        // Rows that do not wait leave these at 0, and they are never compared.
        int                 unit, ground, other;
    };
    // One unit with enough energy is enough for a spell: the tired unit comes first and is the
    // shown one, yet the pair still waits for a target. A mixed large selection gets the plain
    // orders: hangar attack gives 8, 14, 9 like attack, and hangar move gives 49, 6, 6 like move.
    const Case cases[] = {
        {"attack with a unit that moves", act_attack, 0, {&soldier}, 12, true, 8, 14, 9},
        {"attack from a building", act_attack, 0, {&building}, 12, true, 8, 2, 9},
        {"attack a unit", act_attack_unit, 0, {&soldier}, 12, true, 8, 8, 9},
        {"move", act_move, 0, {&soldier}, 12, true, 49, 6, 6},
        {"patrol", act_patrol, 0, {&soldier}, 12, true, 152, 152, 152},
        {"gather", act_gather, 0, {&soldier}, 12, true, 79, 6, 80},
        {"repair", act_repair, 0, {&soldier}, 12, true, 34, 6, 35},
        {"rally", act_rally, 0, {&building}, 12, true, 39, 40, 40},
        {"load into a building", act_load, 0, {&building}, 12, true, 95, 23, 23},
        {"load into a unit", act_load, 0, {&soldier}, 12, true, 94, 6, 6},
        {"unload a unit's cargo where chosen", act_unload_all, 0, {&soldier}, 12, true, 112, 112, 112},
        {"hangar attack", act_hangar_attack, 0, {&soldier}, 12, true, 53, 14, 54},
        {"hangar attack of a mixed large selection attacks",
         act_hangar_attack,
         0,
         {&soldier, &flyer},
         255,
         true,
         8,
         14,
         9},
        {"hangar move", act_hangar_move, 0, {&soldier}, 12, true, 49, 51, 51},
        {"hangar move of a mixed large selection",
         act_hangar_move,
         0,
         {&soldier, &flyer},
         255,
         true,
         49,
         6,
         6},
        {"heal", act_heal, 0, {&soldier}, 12, true, 177, 177, 177},
        {"tower attack", act_tower_attack, 0, {&building}, 12, true, 19, 18, 18},
        {"a spell with the energy", act_cast, 8, {&tired, &caster}, 12, true, 113, 113, 114},
        {"a spell without the energy", act_cast, 8, {&tired}, 12, false, 0, 0, 0},
        {"tech 5 is no targeted spell", act_cast, 5, {&caster}, 12, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        show(c.units, c.capacity);
        empty_turn_buffer();
        c.action(c.value, 0);
        EXPECT_TRUE(queued_commands().empty()) << c.what << ": targeting queues nothing yet";
        // Stops the test on a mismatch, since the checks below end an order that has to be open.
        ASSERT_EQ(is_targeting(), c.waits) << c.what;
        if (!c.waits) {
            continue;
        }
        // The prompt is network text 63 while a target is awaited, and null again once the order
        // has ended.
        EXPECT_STREQ(prompt_text(), get_network_text(63)) << c.what;
        EXPECT_EQ(end_target_order(true, kSoldier), c.unit) << c.what;
        EXPECT_FALSE(is_targeting()) << c.what;
        EXPECT_EQ(prompt_text(), nullptr) << c.what;
        // Ending an order closes the targeting, so the action has to start it anew before each
        // further kind of target.
        c.action(c.value, 0);
        EXPECT_EQ(end_target_order(false, kNoUnitType), c.ground) << c.what;
        c.action(c.value, 0);
        EXPECT_EQ(end_target_order(false, 130), c.other) << c.what;
    }
    act_move(0, 0);
    act_cancel_target(0, 0);
    EXPECT_FALSE(is_targeting()) << "the cancel button ends it";
    // A second cancel finds no open order and must leave the state as it is.
    act_cancel_target(0, 0);
    EXPECT_FALSE(is_targeting());
}

}  // namespace
