// The mod's scripts on units in a game of units: the tick periods, the toggles' drains, the charged orders'
// charges and refusal, autocast and the brains of a computer's units; and the unit code's hook points:
// on_damaged's answers, hits and deaths credited to a turret's base, toggles and channels cast in place of
// the weapon, the ends of channels and a channel pass whose tick ends and replaces others; and the script
// functions that read and switch toggles, charges and autocast and stop channels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/script_api.h"
#include "engine/game/script_frame.h"
#include "engine/game/script_units.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/combat/combat_events.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "luau/VM.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_scripts.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_scene.h"
#include "tests/support/script_table.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using test_support::ScriptTable;
using unit_scene::kSoldier;
using unit_scene::kTank;

// Rows with these three numbers are reached from C++ calls in this file. A script that passes an
// order number to a vq function uses 113, 120 or 121 instead, because vq refuses numbers outside
// the game's orders.
constexpr int kToggle   = 200;
constexpr int kChannel  = 201;
constexpr int kCharged  = 202;
constexpr int kAutocast = 113;  // a classic cast the units here may take
constexpr int kWeapon   = 40;

// SetUp gives this text to the script table as a.lua. Most hooks print their own name and the
// event fields they were handed, so the tests compare log lines: a changed print here changes the
// expected strings below. damaged picks its answer by the damage in whole points, 1 to 9 being the
// odd answers, and halves whatever is left, so 20 becomes 10.
const char* const kHooks = R"(function on(e) print("on", e.unit, e.order, e.reason) end
function off(e) print("off", e.unit, e.order, e.reason) end
function tick(e) print("tick", e.caster, e.ticks) end
function stop(e) print("stop", e.caster, e.ticks, e.reason) end
function unit_tick(e) print("unit tick", e.unit) end
function brain(e) print("brain", e.unit) end
function hit(e) print("hit", e.unit, e.target) end
function died(e) print("died", e.unit, e.killer) end
function remember(e) vq.game_set("other", e.unit) end
function choose_other(e) return vq.game_get("other") end
function choose_place(e) return 320.7, 96.2 end
function choose_nothing(e) return nil end
function choose_gone(e) return 123456789 end
function damaged(e)
    local d = e.damage
    if d == 1 then return 0 elseif d == 2 then return -5 elseif d == 3 then return 1e9
    elseif d == 4 then return nil elseif d == 5 then return {} elseif d == 6 then return 0/0
    elseif d == 7 then return math.huge elseif d == 8 then return 2.5
    elseif d == 9 then vq.kill(e.unit) return 0 end
    return d / 2
end
)";

// Gives the id as the hooks print it, so a unit's lines can be found in the log by their text.
std::string id_of(const CUnit* unit) {
    return std::to_string(unit_to_id(unit));
}

// Every line of the log that holds the text, without its frame.
std::vector<std::string> lines_with(const std::string& text) {
    // The search is for a plain substring anywhere in the line, so the text must be one that
    // unrelated lines do not hold.
    std::vector<std::string> found;
    for (const std::string& line : ScriptTable::lines()) {
        if (line.find(text) != std::string::npos) {
            // Cuts after the first colon and space, which end the frame prefix: "frame 12: on 5
            // 200 cast" becomes "on 5 200 cast". A later colon, as in "vq.toggle: order 121",
            // stays.
            found.push_back(line.substr(line.find(": ") + 2));
        }
    }
    return found;
}

// The fixture behind the unit tests. Its last four members copy globals when the object is built,
// before SetUp installs the script functions, and TearDown writes them back, so a test may change
// the mod's rules, the slot types or the function table freely.
struct ScriptUnits : ::testing::Test {
    unit_scene::Scene                   scene;
    ScriptTable                         table;
    uint8_t                             rules         = mod_rules_on;
    uint8_t                             slot_types[2] = {player_slots[0].type, player_slots[1].type};
    std::span<const PortScriptFunction> api           = script_api_table();
    Luau::lua_CFunction                 fx            = script_readout_fx;

    void SetUp() override {
        install_script_api();
        scene.start();
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        // 20 points at factor 1 against an armor of 1 give the round numbers used below: 19 for a
        // plain hit and 9 for one halved by on_damaged first.
        weapons_dat.damage[kWeapon]         = 20;
        weapons_dat.damage_type[kWeapon]    = 3;
        weapons_dat.damage_factor[kWeapon]  = 1;
        weapons_dat.target_flags[kWeapon]   = kTargetAir | kTargetGround;
        weapons_dat.max_range[kWeapon]      = 192;
        weapons_dat.flingy[kWeapon]         = 4;
        weapons_dat.behaviour[kWeapon]      = 1;
        units_dat.armor[kSoldier]           = 1;
        // Without shields a hit comes wholly off hit_points, which is what the damage test
        // measures.
        units_dat.shields_enabled[kSoldier] = 0;
        units_dat.size[kSoldier]            = 1;
        table.file("a.lua", kHooks);
    }
    // Puts back the saved globals and releases the bullets that SetUp reset. The function table
    // must go back here at the latest, since a derived fixture points it at a vector of its own
    // that dies with the fixture.
    void TearDown() override {
        mod_rules_on         = rules;
        player_slots[0].type = slot_types[0];
        player_slots[1].type = slot_types[1];
        release_bullet_table();
        set_script_api_table(api, fx);
    }
    // Adds an empty hook row for the order and returns a reference into the table. Fill the row
    // before asking for another, since a container that grows may move its rows.
    PortOrderHooks& order(int number) {
        hook_table().orders.push_back(PortOrderHooks{});
        hook_table().orders.back().order = number;
        return hook_table().orders.back();
    }
    // Loads the scripts with room for as many units as the unit table holds. Tests call it after
    // filling the hook rows and before making units. Loading again starts over at frame 0 with an
    // empty log, which the tests that loop over cases rely on.
    void          load() { table.load(unit_table.capacity); }
    static CUnit* unit(int type, int x, int y, int player = 0) {
        CUnit* u = fight_scene::place(type, x, y, player);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one. Hence the null test after it.
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            // The status is set by hand because the unit is placed directly and does not go
            // through being built.
            u->status |= kUnitCompleted;
        }
        return u;
    }
    // Runs whole script frames: unit ticks, channels and brains, with queued events delivered as
    // well. Tests that step one unit through scripts_unit_tick have to call scripts_flush_events
    // themselves.
    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            scripts_frame();
        }
    }
};

// A unit made on frame 0 with a period of 3 ticks first on frame 0 + 3 - 1 = 2. The next tick
// would be on frame 5, which the five frames run here, 0 to 4, do not reach.
TEST_F(ScriptUnits, TicksComeOnTheMadeFramePlusThePeriodLessOne) {
    struct Case {
        int32_t                  period;
        std::vector<std::string> frames;
    };
    const Case cases[] = {{1, {"0", "1", "2", "3", "4"}}, {3, {"2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        PortUnitHooks& hooks = table.unit(kSoldier);
        hooks.tick           = "unit_tick";
        hooks.tick_frames    = c.period;
        load();
        CUnit* u = unit(kSoldier, 200, 200);
        frames(5);
        std::vector<std::string> seen;
        for (const std::string& line : ScriptTable::lines()) {
            // Takes the frame number alone: "frame " is six characters long, so "frame 2: unit
            // tick 7" gives "2".
            seen.push_back(line.substr(6, line.find(':') - 6));
        }
        EXPECT_EQ(seen, c.frames);
        // The unit and its hook row both go before the next case, which adds a row of its own for
        // the same unit type.
        remove_unit_silently(u);
        hook_table().units.clear();
    }
}

// The drain is given in energy steps of 1/256 point a second and is shared over 24 frames, with
// the remainder carried. At 36 the first frame takes 1 and keeps 12, the second has 48 and takes
// 2, so 10 falls to 9, 7, 6 and 4. At 30 * 256 a frame needs 320 steps, which a unit without
// energy cannot pay.
TEST_F(ScriptUnits, AToggleDrainsItsStepsAndTurnsOffWhenTheEnergyRunsOut) {
    struct Case {
        const char*           what;
        int32_t               drain;
        uint16_t              energy;
        std::vector<uint16_t> energies;  // after each frame
        bool                  stays_on;
    };
    const Case cases[] = {
        {"24 a second takes one step a frame", 24, 10, {9, 8, 7, 6}, true},
        {"36 carries its remainder of 12", 36, 10, {9, 7, 6, 4}, true},
        {"30 points a second on no energy", 30 * 256, 0, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortOrderHooks& hooks = order(kToggle);
        hooks.is_toggle       = 1;
        hooks.toggle_on       = "on";
        hooks.toggle_off      = "off";
        hooks.drain           = c.drain;
        load();
        CUnit* u  = unit(kSoldier, 200, 200);
        u->energy = c.energy;
        // The switch queues its event and does not call the script at once, so "on" reaches the
        // log at the flush below, ahead of an "off" queued by a later tick.
        scripts_set_toggle(u, kToggle, true, kReasonScript);
        // Asked again, nothing changes and nothing more is queued.
        scripts_set_toggle(u, kToggle, true, kReasonScript);
        std::vector<uint16_t> energies;
        for (size_t i = 0; i < c.energies.size(); ++i) {
            scripts_unit_tick(u);
            energies.push_back(u->energy);
        }
        scripts_flush_events();
        EXPECT_EQ(energies, c.energies);
        std::vector<std::string> expected = {"on " + id_of(u) + " 200 script"};
        if (!c.stays_on) {
            expected.push_back("off " + id_of(u) + " 200 energy");
        }
        EXPECT_EQ(lines_with(id_of(u)), expected);
        // With false as the last argument the call looks for a state without making one, so a null
        // here would mean that the toggle had left none behind.
        const OrderState* state = scripts_order_state(u, kToggle, false);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ((state->flags & kScriptOrderToggleOn) != 0, c.stays_on);
        remove_unit_silently(u);
        hook_table().orders.clear();
    }
}

// Follows one order with 2 charges and a recharge of 48 frames from full to empty and back to
// full.
TEST_F(ScriptUnits, ChargesAreUsedRefusedWhenNoneIsLeftAndComeBackOneARecharge) {
    PortOrderHooks& hooks = order(kCharged);
    hooks.cooldown        = 48;
    hooks.charges         = 2;
    load();
    CUnit* u       = unit(kSoldier, 200, 200);
    u->order_id    = kCharged;
    u->order_state = 0;
    EXPECT_TRUE(scripts_order_ready(u, kCharged)) << "a unit without a state is ready";
    // The order is ready, so the unit keeps it. Asking this way also creates the state that the
    // next line looks up, which scripts_order_ready did not need.
    EXPECT_FALSE(scripts_order_not_ready(u));
    // The pointer is to the unit's live state, so the checks below see each change without looking
    // it up again.
    const OrderState* state = scripts_order_state(u, kCharged, false);
    ASSERT_NE(state, nullptr) << "the dispatcher's test made the state, full";
    EXPECT_EQ(state->charges, 2);
    // The call takes no order number: it uses a charge of the order the unit has at that moment,
    // so order_id has to be kCharged here.
    scripts_use_charge(u);
    EXPECT_EQ(state->charges, 1);
    EXPECT_EQ(state->next_charge, 48) << "a charge used from full starts the recharge";
    // Lowers the count from 48 to 47, so that the next use can show whether the count is
    // restarted.
    scripts_unit_tick(u);
    scripts_use_charge(u);
    EXPECT_EQ(state->charges, 0);
    EXPECT_EQ(state->next_charge, 47) << "a charge used while not full does not restart the count";
    EXPECT_FALSE(scripts_order_ready(u, kCharged));
    // The cast's own frame (order state 2) is never refused; any other is, and the unit goes idle.
    u->order_state = 2;
    EXPECT_FALSE(scripts_order_not_ready(u));
    u->order_state = 0;
    EXPECT_TRUE(scripts_order_not_ready(u));
    EXPECT_NE(u->order_id, kCharged);
    // 46 lowerings take the count from 47 to 1, one short of a charge. The tick after the loop
    // gives the charge and sets the count to 48 again, because the order is still below its 2
    // charges.
    for (int i = 0; i < 46; ++i) {
        scripts_unit_tick(u);
    }
    EXPECT_EQ(state->charges, 0);
    scripts_unit_tick(u);
    EXPECT_EQ(state->charges, 1) << "the 48th lowering gives a charge back";
    EXPECT_EQ(state->next_charge, 48);
    for (int i = 0; i < 48; ++i) {
        scripts_unit_tick(u);
    }
    EXPECT_EQ(state->charges, 2);
    EXPECT_EQ(state->next_charge, 0) << "at the maximum the count stops";
    scripts_unit_tick(u);
    EXPECT_EQ(state->charges, 2);
    // Four scripted orders fill the unit's places: a fifth has no state and is always ready.
    for (int other : {300, 301, 302}) {
        EXPECT_NE(scripts_order_state(u, other, true), nullptr);
    }
    EXPECT_EQ(scripts_order_state(u, 303, true), nullptr);
    EXPECT_TRUE(scripts_order_ready(u, 303));
}

// The text counts 24 frames to a second and rounds up, so 25 frames read as 2 seconds and a single
// frame still reads as 1, not 0.
TEST_F(ScriptUnits, TheNotReadyTextGivesWholeSecondsRoundedUp) {
    const std::pair<int32_t, const char*> cases[] = {
        {48, "Not ready: 2 more seconds"}, {25, "Not ready: 2 more seconds"},
        {24, "Not ready: 1 more seconds"}, {1, "Not ready: 1 more seconds"},
        {49, "Not ready: 3 more seconds"},
    };
    for (const auto& [frames, text] : cases) {
        EXPECT_EQ(scripts_not_ready_text(frames), text) << frames;
    }
}

// The script's choose function answers with two numbers, a unit or something unusable. The answer
// and the order's kind of target together decide what the caster is told to do.
TEST_F(ScriptUnits, AutocastGivesTheOrderAtThePlaceOrTheUnitItChose) {
    struct Case {
        const char* what;
        const char* choose;
        uint8_t     targets_unit;
        bool        ordered;
        int32_t     x, y;  // -1: the caster's own place
        bool        at_other;
    };
    const Case cases[] = {
        {"two numbers: the place, cut to whole pixels", "choose_place", 0, true, 320, 96, false},
        {"a unit for an order at a place: the caster's own place", "choose_other", 0, true, -1, -1, false},
        {"a unit for an order at a unit: that unit", "choose_other", 1, true, 0, 0, true},
        {"no number", "choose_nothing", 0, false, 0, 0, false},
        {"a unit that is gone", "choose_gone", 0, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortOrderHooks& hooks = order(kAutocast);
        hooks.autocast_choose = c.choose;
        hooks.autocast_frames = 1;
        load();
        CUnit* u     = unit(kSoldier, 200, 200);
        CUnit* other = unit(kSoldier, 260, 200);
        // 60000 steps of 1/256 are about 234 points, so the outcome of a case rests on the
        // script's answer and not on a lack of energy.
        u->energy    = 60000;
        // remember stores the other unit's id in the scripts' game values, where choose_other
        // finds it when autocast asks.
        scripts_call_hook("remember", "test", {hook_unit("unit", unit_to_id(other))});
        const int idle = u->order_id;
        scripts_autocast(u, ScriptCastEntry{kSoldier, kAutocast, c.targets_unit, "", 1});
        EXPECT_EQ(u->order_id == kAutocast, c.ordered) << u->order_id << " from " << idle;
        if (c.ordered && c.at_other) {
            EXPECT_EQ(static_cast<CUnit*>(u->order_target_unit), other);
        } else if (c.ordered) {
            // -1 in the table stands for the caster's own position, read from its sprite.
            EXPECT_EQ(u->order_target_x, c.x >= 0 ? c.x : u->sprite->x);
            EXPECT_EQ(u->order_target_y, c.y >= 0 ? c.y : u->sprite->y);
        }
        // A caster busy with its cast is not idle and casts nothing more.
        if (c.ordered) {
            const int32_t x = u->order_target_x;
            scripts_autocast(u, ScriptCastEntry{kSoldier, kAutocast, 0, "", 1});
            EXPECT_EQ(u->order_target_x, x);
        }
        remove_unit_silently(u);
        remove_unit_silently(other);
        // Drops this case's row, so that the next one's choose function is the one found for the
        // order.
        hook_table().orders.clear();
    }
}

// Every line of the log, without its frame.
std::vector<std::string> all_lines() {
    // An empty text is found in every line, so nothing is left out.
    return lines_with("");
}

// Orders that scripts name must be rows of the game's orders: two of the classic ones take the hooks here.
TEST_F(ScriptUnits, ScriptsReadAndSwitchTogglesAndReadChargesAndTheirRecharge) {
    constexpr int   kScriptToggle  = 120;
    constexpr int   kScriptCharged = 121;
    PortOrderHooks& toggle         = order(kScriptToggle);
    toggle.is_toggle               = 1;
    toggle.toggle_on               = "on";
    toggle.toggle_off              = "off";
    PortOrderHooks& charged        = order(kScriptCharged);
    charged.cooldown               = 48;
    charged.charges                = 2;
    // 0 stands for no unit: reading its toggle gives false, and switching it does nothing. pcall
    // turns a raised error into false and its message. Order 121 has hooks but is no toggle, and
    // that is an error even with no unit given. select("#", ...) counts the returned values, which
    // tells nothing at all from a nil.
    table.file("b.lua", R"(function switch(e)
    local u = e.unit
    print("toggled", vq.toggled(u, 120), vq.toggled(u, 121), vq.toggled(0, 120))
    vq.toggle(u, 120, 1) vq.toggle(u, 120, true) vq.toggle(0, 120, true)
    print("toggled", vq.toggled(u, 120))
    print(pcall(vq.toggle, 0, 121, true))
    print(pcall(vq.toggled, u, 300))
end
function switch_off(e) vq.toggle(e.unit, 120, nil) print("toggled", vq.toggled(e.unit, 120)) end
function charges(e)
    print("charges", vq.charges(e.unit, 121))
    print("nothing", select("#", vq.charges(e.unit, 120)), select("#", vq.charges(e.unit, 6)),
          select("#", vq.charges(0, 121)))
end
)");
    load();
    CUnit*            u   = unit(kSoldier, 120, 120);
    const std::string id  = id_of(u);
    // Calls the function at once, so what it prints itself is in the log before the "on" or "off"
    // it caused, which waits for the flush.
    const auto        run = [&](const char* function) {
        scripts_call_hook(function, "test", {hook_unit("unit", unit_to_id(u))});
    };
    run("switch");
    scripts_flush_events();
    // The second switch on finds it on already and calls nothing; a dead unit's switch does nothing.
    EXPECT_EQ(all_lines(), (std::vector<std::string>{"toggled false false false", "toggled true",
                                                     "false vq.toggle: order 121 is no toggle",
                                                     "false no orders of this game is number 300 "
                                                     "(vq.id(\"orders\", name) gives a number, and a unit "
                                                     "number is not a type)",
                                                     "on " + id + " 120 script"}));
    // switch_off passes nil, which counts as false and turns the toggle off.
    run("switch_off");
    scripts_flush_events();
    EXPECT_EQ(lines_with("toggled"),
              (std::vector<std::string>{"toggled false false false", "toggled true", "toggled false"}));
    EXPECT_EQ(lines_with("off"), (std::vector<std::string>{"off " + id + " 120 script"}));
    // Without a state the order has its most charges; a cast takes one and starts the recharge, which the
    // unit's frames count down, and at the most again the frames to the next read 0.
    run("charges");
    u->order_id = kScriptCharged;
    scripts_use_charge(u);
    run("charges");
    scripts_unit_tick(u);
    run("charges");
    // One tick has already taken the count to 47, so 47 more give the charge back.
    for (int i = 0; i < 47; ++i) {
        scripts_unit_tick(u);
    }
    run("charges");
    EXPECT_EQ(lines_with("charges"),
              (std::vector<std::string>{"charges 2 0", "charges 1 48", "charges 1 47", "charges 2 0"}));
    // Four runs, and in each of them no value came back for an order without charges, for an order
    // without hooks and for no unit.
    EXPECT_EQ(lines_with("nothing"), std::vector<std::string>(4, "nothing 0 0 0"));
}

// Autocast starts on for a unit. Switched off by a script, it keeps the caster on its idle order
// even with energy to spare and a place to cast at.
TEST_F(ScriptUnits, AutocastSwitchedOffByAScriptKeepsAnIdleCasterFromCasting) {
    PortOrderHooks& hooks = order(kAutocast);
    hooks.autocast_choose = "choose_place";
    hooks.autocast_frames = 1;
    // vq.autocast reads with two arguments and switches with three. The nil in set_nil is a third
    // argument, so that call switches autocast off and does not read it. With no unit the read
    // returns no value and the switch does nothing.
    table.file("b.lua", R"(function read(e)
    print("autocast", vq.autocast(e.unit, 113), select("#", vq.autocast(0, 113)))
end
function set_nil(e) vq.autocast(e.unit, 113, nil) vq.autocast(0, 113, true) end
function set_true(e) vq.autocast(e.unit, 113, true) end
function set_zero(e) vq.autocast(e.unit, 113, 0) end
)");
    load();
    CUnit* u       = unit(kSoldier, 200, 200);
    u->energy      = 60000;
    const auto run = [&](const char* function) {
        scripts_call_hook(function, "test", {hook_unit("unit", unit_to_id(u))});
    };
    run("read");
    run("set_nil");
    run("read");
    const int idle = u->order_id;
    scripts_autocast(u, ScriptCastEntry{kSoldier, kAutocast, 0, "", 1});
    EXPECT_EQ(u->order_id, idle) << "autocast is off";
    run("set_zero");
    run("read");
    run("set_true");
    run("read");
    scripts_autocast(u, ScriptCastEntry{kSoldier, kAutocast, 0, "", 1});
    EXPECT_EQ(u->order_id, kAutocast);
    // Lua's 0 is true.
    EXPECT_EQ(lines_with("autocast"), (std::vector<std::string>{"autocast true 0", "autocast false 0",
                                                                "autocast true 0", "autocast true 0"}));
}

// Two units of a computer and one of a human share the same brain hook, and the human's must not
// think.
TEST_F(ScriptUnits, ComputersUnitsThinkOnFramesSpreadByTheirTablePlaces) {
    PortUnitHooks& hooks = table.unit(kSoldier);
    hooks.brain          = "brain";
    hooks.brain_frames   = 24;
    load();
    CUnit* first  = unit(kSoldier, 200, 200, 1);
    CUnit* second = unit(kSoldier, 260, 200, 1);
    CUnit* human  = unit(kSoldier, 320, 200, 0);
    // The slots' kinds change after the units are made, which leaves them without a computer's orders.
    player_slots[1].type = kSlotComputerGame;
    player_slots[0].type = kSlotHuman;
    // With table places a multiple of 24 apart both units would think on the same frame, and the
    // test would show no spreading.
    ASSERT_NE((unit_index(second) - unit_index(first)) % 24, 0u);
    frames(24);
    // Each thinks once in 24 frames, on the frame where the frame plus its table place is a multiple of 24.
    std::vector<std::string> expected;
    for (uint32_t frame = 0; frame < 24; ++frame) {
        for (CUnit* u : {first, second}) {
            // unit_index counts from 1, so the table place is the index less 1: index 1 thinks on
            // frame 0 and index 2 on frame 23.
            if ((frame + unit_index(u) - 1) % 24 == 0) {
                expected.push_back("frame " + std::to_string(frame) + ": brain " + id_of(u));
            }
        }
    }
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(ScriptTable::lines(), expected);
    EXPECT_EQ(lines_with(id_of(human)), std::vector<std::string>{});
}

// The first half asks the hook directly and compares its answer in 8.8 fixed point. The second
// sends hits through the unit code to see where the answer takes effect.
TEST_F(ScriptUnits, OnDamagedAnswersAreKeptInRangeAndANonNumberLeavesTheDamage) {
    table.unit(kSoldier).on_damaged = "damaged";
    load();
    CUnit* a = unit(kSoldier, 200, 200);
    CUnit* t = unit(kSoldier, 240, 200, 1);
    struct Case {
        const char* what;
        int32_t     points;
        int32_t     damage;  // 8.8
    };
    // 8388607 is the largest number of whole points that still fits a 32-bit integer in 8.8: times
    // 256 it is 2147483392. An answer of 2.5 becomes 2.5 * 256 = 640.
    const Case cases[] = {
        {"0", 1, 0},
        {"-5 counts as 0", 2, 0},
        {"1e9 counts as the most", 3, 8388607 * 256},
        {"nothing", 4, 4 * 256},
        {"a table", 5, 5 * 256},
        {"0/0 gives no number", 6, 6 * 256},
        {"an infinity is kept at the most", 7, 8388607 * 256},
        {"2.5 to the nearest step", 8, 640},
        {"vq.kill is refused and the damage stays", 9, 9 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scripts_on_damaged(t, kWeapon, a, 0, c.points * 256), c.damage);
    }
    // Of the nine cases the last alone calls vq.kill, so the refusal is logged once. The unit must
    // still be there afterwards.
    EXPECT_EQ(lines_with("cannot be called in on_damaged").size(), 1u);
    EXPECT_NE(t->sprite, nullptr);
    // The count of running on_damaged hooks has to be back at zero even though the last one ended
    // in an error, or later calls would be taken as coming from inside a hook.
    EXPECT_EQ(scripts_inside_on_damaged, 0);
    // In the unit code: a halved hit, and a hit answered with 0 that takes nothing at all.
    mod_rules_on  = 1;
    t->hit_points = 100 * 256;
    // The hook halves 20 to 10 and the armor then takes 1, so 9 points are lost. Had the armor
    // come first, the hook would have been asked about 19.
    unit_take_weapon_damage(t, 20 * 256, kWeapon, 1, 0, a, 0);
    EXPECT_EQ(100 * 256 - t->hit_points, (10 - 1) * 256);
    t->hit_points = 100 * 256;
    unit_take_weapon_damage(t, 1 * 256, kWeapon, 1, 0, a, 0);
    EXPECT_EQ(t->hit_points, 100 * 256);
    mod_rules_on = 0;
    // No refill is needed before this hit, as the one before it took nothing.
    unit_take_weapon_damage(t, 20 * 256, kWeapon, 1, 0, a, 0);
    EXPECT_EQ(100 * 256 - t->hit_points, 19 * 256) << "without the mod's rules the hook is not asked";
}

// Hooks are set for the tank's hits and the soldier's death, so the soldier's own hit below leaves
// no line in the log.
TEST_F(ScriptUnits, ATurretsHitsAndKillsAreItsBasesAndADeadKillerIsNil) {
    table.unit(kTank).on_hit      = "hit";
    table.unit(kSoldier).on_death = "died";
    load();
    CUnit* base = unit(kTank, 200, 200);
    ASSERT_NE(base->subunit, nullptr);
    CUnit* turret = base->subunit;
    // The two halves point at each other through subunit, which is how a hit by the turret can be
    // traced to its base.
    ASSERT_EQ(turret->subunit, base);
    CUnit* target = unit(kSoldier, 260, 200, 1);
    CUnit* victim = unit(kSoldier, 300, 200, 1);
    // The shooter handed in is the turret, while the id recorded as the target's last attacker is
    // the base's. scripts_unit_died later names the killer from that record.
    scripts_unit_hit(target, kWeapon, turret, 0, 5 * 256, 4 * 256);
    EXPECT_EQ(script_state().last_attackers[unit_index(target) - 1], unit_to_id(base));
    scripts_unit_died(target);
    // The victim's attacker dies before it does.
    CUnit* soldier = unit(kSoldier, 340, 200);
    scripts_unit_hit(victim, kWeapon, soldier, 0, 5 * 256, 4 * 256);
    // Without hit points the soldier counts as dead although it is still in the unit table, so the
    // recorded attacker is reported as nil.
    soldier->hit_points = 0;
    scripts_unit_died(victim);
    scripts_flush_events();
    EXPECT_EQ(ScriptTable::lines(),
              (std::vector<std::string>{"frame 0: hit " + id_of(base) + " " + id_of(target),
                                        "frame 0: died " + id_of(target) + " " + id_of(base),
                                        "frame 0: died " + id_of(victim) + " nil"}));
}

// With the mod's rules on, firing the weapon under a toggle order flips the toggle and makes no
// bullet. The reason given to the script is "cast", not "script".
TEST_F(ScriptUnits, AToggleCastTwiceSwitchesOnThenOffWithoutAShot) {
    PortOrderHooks& hooks = order(kToggle);
    hooks.is_toggle       = 1;
    hooks.toggle_on       = "on";
    hooks.toggle_off      = "off";
    load();
    mod_rules_on = 1;
    CUnit* u     = unit(kSoldier, 200, 200);
    u->order_id  = kToggle;
    EXPECT_EQ(shot_taker(u, ShotFrom::order), ShotTaker::scripted_cast);
    EXPECT_EQ(shot_taker(u, ShotFrom::effect_block), ShotTaker::scripted_cast)
        << "a fire block's shot of a toggle still flips it";
    const int was = bullet_table.active_count;
    unit_fire_weapon(u, kWeapon);
    unit_fire_weapon(u, kWeapon);
    EXPECT_EQ(bullet_table.active_count, was);
    scripts_flush_events();
    EXPECT_EQ(lines_with(id_of(u)),
              (std::vector<std::string>{"on " + id_of(u) + " 200 cast", "off " + id_of(u) + " 200 cast"}));
    // An order without hooks fires as it always did.
    u->order_id = 6;
    unit_fire_weapon(u, kWeapon);
    EXPECT_EQ(bullet_table.active_count, was + 1);
}

// Adds a channel order with a tick each 24 frames for 72 frames, which makes 72 / 24 = 3 ticks.
// Its row is the first in the table, and the fixture derived from this one changes it there.
struct Channels : ScriptUnits {
    void SetUp() override {
        ScriptUnits::SetUp();
        PortOrderHooks& hooks  = order(kChannel);
        hooks.is_channel       = 1;
        hooks.channel_tick     = "tick";
        hooks.channel_stop     = "stop";
        hooks.channel_frames   = 24;
        hooks.channel_duration = 72;
    }
    // Makes a soldier that is already channelling: the order is set directly and then cast through
    // the script hook, which returns true when it takes the cast. load() must have run before.
    static CUnit* caster(int x) {
        CUnit* u    = unit(kSoldier, x, 200);
        u->order_id = kChannel;
        EXPECT_TRUE(scripts_cast_hook(u));
        return u;
    }
};

TEST_F(Channels, AChannelTicksEveryPeriodAndEndsByTimeByOrdersByMovesAndByRecasts) {
    load();
    CUnit* timed = caster(200);
    // The third tick and the end by time fall in the same frame, the 72nd, so the stop reports 3
    // ticks.
    frames(72);
    EXPECT_EQ(lines_with(id_of(timed)),
              (std::vector<std::string>{"tick " + id_of(timed) + " 1", "tick " + id_of(timed) + " 2",
                                        "tick " + id_of(timed) + " 3", "stop " + id_of(timed) + " 3 ended"}));
    EXPECT_EQ(script_state().header_area->header.channel_count, 0);
    CUnit* ordered = caster(300);
    CUnit* moved   = caster(400);
    CUnit* recast  = caster(500);
    // The recast replaces the running channel, so the count stays at 3. Its stop is queued right
    // here, before the frame runs, and therefore stands ahead of the "ordered" and "moved" stops
    // below.
    EXPECT_TRUE(scripts_cast_hook(recast));
    EXPECT_EQ(script_state().header_area->header.channel_count, 3);
    ordered->order_id = 6;
    sprite_move(moved->sprite, moved->sprite->x + 8, moved->sprite->y);
    // The new order and the 8 pixel move are noticed when the channels are next stepped, so one
    // frame is enough to end both.
    frames(1);
    EXPECT_EQ(lines_with("stop"),
              (std::vector<std::string>{
                  "stop " + id_of(timed) + " 3 ended", "stop " + id_of(recast) + " 0 cast",
                  "stop " + id_of(ordered) + " 0 ordered", "stop " + id_of(moved) + " 0 moved"}));
    EXPECT_EQ(script_state().header_area->header.channel_count, 1);
    // The recast channel was the last of three and has moved down to place 0 as the others went.
    // Its 72 frames began anew with the recast, and one has passed.
    EXPECT_EQ(script_state().channels[0].caster, unit_to_id(recast));
    EXPECT_EQ(script_state().channels[0].frames_left, 71);
}

TEST_F(Channels, AScriptStopsTheChannelsOfItsUnitAlone) {
    table.file("b.lua", "function stop_it(e) vq.channel_stop(e.unit) vq.channel_stop(0) end\n");
    load();
    CUnit* first  = caster(200);
    CUnit* second = caster(300);
    CUnit* third  = caster(400);
    // One full period gives each caster a tick, so the stop below reports 1.
    frames(24);
    scripts_call_hook("stop_it", "test", {hook_unit("unit", unit_to_id(second))});
    // The second call finds no channel left for the unit and must add neither a stop line nor an
    // error.
    scripts_call_hook("stop_it", "test", {hook_unit("unit", unit_to_id(second))});
    scripts_flush_events();
    EXPECT_EQ(lines_with("stop"), (std::vector<std::string>{"stop " + id_of(second) + " 1 script"}));
    ASSERT_EQ(script_state().header_area->header.channel_count, 2);
    // Ending the middle channel closes the gap and keeps the order of the rest.
    EXPECT_EQ(script_state().channels[0].caster, unit_to_id(first));
    EXPECT_EQ(script_state().channels[1].caster, unit_to_id(third));
}

// The test's own script functions: end the channel of a unit, or cast its order again.
int test_stop(Luau::lua_State* L) {
    const auto id = static_cast<uint32_t>(Luau::luaL_checknumber(L, 1));
    for (int32_t i = 0; i < script_state().header_area->header.channel_count; ++i) {
        if (script_state().channels[i].caster == id) {
            // The search ends with this call: a recast replaces a caster's channel, so there is no
            // second one to find, and the list has just been changed under the loop.
            scripts_end_channel(i, kReasonScript);
            break;
        }
    }
    return 0;
}

int test_recast(Luau::lua_State* L) {
    // Casts whatever order the unit has now, which for these casters is still kChannel, so the
    // running channel is replaced.
    scripts_cast_hook(unit_from_id(static_cast<uint32_t>(Luau::luaL_checknumber(L, 1))));
    return 0;
}

// A pass whose first tick ends two channels and replaces a third, as the lines of its frame with the
// casters named u0 to u4.
struct BusyChannels : Channels {
    // The script function table is a view of these rows and not a copy, so they are a member that
    // lives until TearDown has put the earlier table back.
    std::vector<PortScriptFunction> rows;
    void                            SetUp() override {
        Channels::SetUp();
        // Starts from the installed functions, because the new table takes the place of the old
        // one and the scripts still need the rest of vq.
        rows.assign(script_api_table().begin(), script_api_table().end());
        rows.push_back({"stop_channel", test_stop, "(u)", ""});
        rows.push_back({"recast", test_recast, "(u)", ""});
        set_script_api_table(rows, script_readout_fx);
        table.file("b.lua", R"(function busy_tick(e)
    print("busy tick", e.caster, e.ticks)
    if e.caster == vq.game_get("a") then
        vq.stop_channel(vq.game_get("b")) vq.stop_channel(vq.game_get("c")) vq.recast(vq.game_get("d"))
    end
end
function keep(e) vq.game_set(e.name, e.unit) end
)");
        hook_table().orders[0].channel_tick   = "busy_tick";
        // With a period of 1 a channel ticks on the very first frame, so a single frame shows the
        // whole pass.
        hook_table().orders[0].channel_frames = 1;
    }
    // Loads anew, starts five channels in the order u0 to u4, runs one frame and returns its log.
    // It can be called again in the same test, since it removes its units at the end.
    std::vector<std::string> busy_frame() {
        load();
        std::vector<CUnit*> casters;
        for (int i = 0; i < 5; ++i) {
            casters.push_back(caster(200 + 60 * i));
        }
        // a is u0, whose tick does the work. b and c, u1 and u2, are ended and d, u4, is recast.
        // u3 is left out on purpose as the untouched channel between them.
        for (const auto& [name, at] : {std::pair{"a", 0}, {"b", 1}, {"c", 2}, {"d", 4}}) {
            scripts_call_hook("keep", "test",
                              {hook_text("name", name), hook_unit("unit", unit_to_id(casters[at]))});
        }
        frames(1);
        std::vector<std::string> lines;
        for (const std::string& line : ScriptTable::lines()) {
            std::string text = line;
            // Ids can differ from one run to the next, so they are replaced by the caster's place
            // in the list, which makes the lines comparable between runs and processes.
            for (size_t i = 0; i < casters.size(); ++i) {
                const std::string id = id_of(casters[i]);
                for (size_t at = text.find(id); at != std::string::npos; at = text.find(id)) {
                    text.replace(at, id.size(), "u" + std::to_string(i));
                }
            }
            lines.push_back(text);
        }
        for (CUnit* u : casters) {
            remove_unit_silently(u);
        }
        return lines;
    }
};

std::string program_path() {
    std::error_code ignored;
    // On Linux this link names the running program. With the error code passed in, a failure gives
    // an empty path and no exception, and the command built from it then fails its check.
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

TEST_F(BusyChannels, ATickThatEndsAndReplacesChannelsStepsEveryOtherOnceAlikeInTwoProcesses) {
    const std::vector<std::string> lines = busy_frame();
    // u0's tick ends u1 and u2 and replaces u4's channel before its step: u3 is stepped once, and u4's new
    // channel waits for the next frame.
    EXPECT_EQ(lines, (std::vector<std::string>{"frame 0: busy tick u0 1", "frame 0: busy tick u3 1",
                                               "frame 0: stop u1 0 script", "frame 0: stop u2 0 script",
                                               "frame 0: stop u4 0 cast"}));
    // The same pass a second time in this process, with new units and freshly loaded scripts, must
    // give the same lines.
    EXPECT_EQ(busy_frame(), lines);
    test_support::TempFolder tmp;
    const std::string        out = tmp.path() + "busy.txt";
    // The variable tells the second process where to write and lets its test run at all, and the
    // filter keeps it to that one test. The quotes keep a path with spaces in one piece.
    const std::string        command =
        "VANTRELL_CHANNELS_OUT='" + out + "' '" + program_path() +
        "' --gtest_filter=BusyChannels.WritesTheBusyFrameForAnotherProcess > /dev/null 2>&1";
    // A skipped test also exits with 0, so this alone does not show that the lines were written.
    // Reading the file below does.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(plat::read_file(out, theirs));
    std::string mine;
    for (const std::string& line : lines) {
        // The lines are joined just as the writing test joins them, since the two texts are
        // compared whole.
        mine += line + "\n";
    }
    EXPECT_EQ(std::string(theirs.begin(), theirs.end()), mine);
}

// The other half of the test above. In an ordinary run the variable is unset and the test skips
// itself.
TEST_F(BusyChannels, WritesTheBusyFrameForAnotherProcess) {
    const char* out = std::getenv("VANTRELL_CHANNELS_OUT");
    if (out == nullptr) {
        GTEST_SKIP() << "runs as the second process of "
                        "ATickThatEndsAndReplacesChannelsStepsEveryOtherOnceAlikeInTwoProcesses";
    }
    std::string text;
    for (const std::string& line : busy_frame()) {
        text += line + "\n";
    }
    ASSERT_TRUE(plat::write_file_atomic(out, text));
}

// The scripts' place in the weapons' rules: an entry that named a neighbour of the same type would still
// build, yet a hit would be changed by the wrong routine; and a shot a mod's order takes must reach the
// game, which casts in its place.
TEST(ScriptWeaponRules, TheScriptsFillTheWeaponsRulesWithTheirOwnRoutines) {
    // A plain TEST without the fixture, so it looks at the hooks as the program itself filled them
    // and not at something SetUp installed.
    EXPECT_EQ(weapon_mod_hooks.damage, &scripts_damage_hook);
    const test_support::EventWatch<ShotTakenByOrder, ShotTakenByOrderPlace> told(shot_taken_by_order);
    EXPECT_TRUE(told.filled(ShotTakenByOrderPlace::mod_orders));
}

}  // namespace
