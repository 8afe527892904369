// The trigger scene: the unit scene with two human competitors (slots 0 and 1, enemies), every other slot
// inactive, an empty location table and fresh trigger lists, and helpers that build trigger records in code
// and run one pass of the runner over them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/leaderboard.h"
#include "engine/game/trigaction_flow.h"
#include "engine/game/trigcond.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "port/eud/port_eud.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace trigger_scene {

// The switch the condition probe's action sets.
inline constexpr uint32_t kProbeSwitch = 255;

inline TriggerCondition condition(uint8_t type, uint32_t player = 0, uint16_t unit = 0,
                                  uint8_t comparison = 0, uint32_t amount = 0, uint32_t location = 0,
                                  uint8_t resource = 0) {
    TriggerCondition c{};
    c.type       = type;
    c.player     = player;
    c.unit       = unit;
    c.comparison = comparison;
    c.amount     = amount;
    c.location   = location;
    c.resource   = resource;
    return c;
}

inline TriggerAction action(uint8_t type, uint32_t player = 0, uint16_t unit = 0, uint8_t modifier = 0,
                            uint32_t number = 0, uint32_t location = 0, uint32_t time = 0) {
    TriggerAction a{};
    a.type     = type;
    a.player   = player;
    a.unit     = unit;
    a.modifier = modifier;
    a.number   = number;
    a.location = location;
    a.time     = time;
    return a;
}

inline bool switch_set(uint32_t n) {
    return (trigger_switches[n / 32] & (1u << (n % 32))) != 0;
}

class TriggerScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        production_scene::make_types();
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            slots_.set(s, s < 2 ? kSlotHumanOccupied : kSlotInactive);
            player_slots[s].force = 1;
        }
        multiplayer_game  = false;
        local_player_slot = 0;
        game_paused       = false;
        std::memset(get_locations_table(), 0, kLocationRecords * 20);
        // The orders' requirements from the built-in table, where the mobile types may move.
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        units_dat.right_click[unit_scene::kSoldier] = 1;
        units_dat.right_click[unit_scene::kFlyer]   = 1;
        free_trigger_lists();
        init_victory_state(false);
        reset_mission_texts();
    }
    void TearDown() override {
        // Triggers that name players past the slots read as memory-address triggers and put the game in
        // that mode, which keeps a copy of the dat tables to put back at the game's end: the scene ends it,
        // or the next game's start would put this scene's tables back over its own.
        eud_end_game();
        free_trigger_lists();
        game_paused = false;
    }

    // set_location: location n (1-based) becomes the rectangle.
    static void set_location(int n, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             uint16_t flags = 0) {
        TriggerLocation* l = trigger_location(n - 1);
        *l                 = TriggerLocation{left, top, right, bottom, 0, flags};
    }

    // add: a trigger of the conditions and actions for one player byte, appended to the lists.
    static void add(std::initializer_list<TriggerCondition> conditions,
                    std::initializer_list<TriggerAction> actions, int player_byte = 0) {
        Trigger t{};
        int     i = 0;
        for (const TriggerCondition& c : conditions) {
            t.conditions[i++] = c;
        }
        i = 0;
        for (const TriggerAction& a : actions) {
            t.actions[i++] = a;
        }
        t.player_bytes[player_byte] = 1;
        add_trigger_for_players(&t);
    }

    // run_pass: one logic frame that runs a pass.
    static void run_pass(uint32_t frame_ms = 42) {
        victory_state.second_counter = 15;  // no game second passes in this frame: the clocks stay as set
        victory_state.pass_countdown = 0;
        run_triggers(frame_ms);
    }

    // holds: whether the condition is met for the player in a pass of its own.
    static bool holds(const TriggerCondition& c, int player = 0) {
        free_trigger_lists();
        trigger_switches[kProbeSwitch / 32] &= ~(1u << (kProbeSwitch % 32));
        add({c}, {action(13, 0, 0, 4, kProbeSwitch)}, player);
        run_pass();
        return switch_set(kProbeSwitch);
    }

    // act: runs the actions for the player in one pass (no conditions).
    static void act(std::initializer_list<TriggerAction> actions, int player = 0) {
        free_trigger_lists();
        add({}, actions, player);
        run_pass();
    }

    unit_scene::Scene           scene_;
    production_scene::SlotTypes slots_;
};

}  // namespace trigger_scene
