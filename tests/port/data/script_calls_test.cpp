// The calls into the game's script state: a hook's event table and its numbers back, the errors a call
// logs (a name that is no function, a failing hook, each on every call), the nesting limit and the call
// budget that only the outermost call sets; the frame's queue with its room; and the states a load makes
// (none without files, a readout state only for scripts that give readout, files that fail passed over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_scripts.h"
#include "tests/support/script_table.h"

namespace {

using test_support::ScriptTable;

TEST(ScriptCalls, AHookGetsItsFieldsAndGivesItsNumbersBack) {
    ScriptTable table;
    table.file("a.lua", R"(function describe(e)
    print(e.unit, e.name, e.count, e.gone == nil)
    return e.count * 2, e.name
end
function two(e)
    return 1, 2
end
)");
    table.load();
    ASSERT_TRUE(scripts_have_game_state());
    double first = 0, second = 0;
    int    count = -1;
    EXPECT_TRUE(scripts_call_hook(
        "describe", "tick",
        {hook_unit("unit", 77), hook_text("name", "warden"), hook_number("count", 2.5), hook_unit("gone", 0)},
        &first, &second, &count));
    // The second result is a text: only the first number comes back.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, 5.0);
    EXPECT_EQ(ScriptTable::lines().back(), "frame 0: 77 warden 2.5 true");
    EXPECT_TRUE(scripts_call_hook("two", "tick", {}, &first, &second, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(second, 2.0);
    // A caller that asks for nothing gets nothing.
    EXPECT_TRUE(scripts_call_hook("two", "tick", {}));
}

TEST(ScriptCalls, MissingAndFailingHooksLogALineOnEveryCallAndRunAgain) {
    ScriptTable table;
    table.file("a.lua", R"(calls = {n = 0}
function fails(e)
    print("ran", e.frame)
    error("no hands")
end
function throws_table(e)
    error({})
end
)");
    table.load();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(scripts_call_hook("absent", "game tick", {}));
        EXPECT_EQ(ScriptTable::lines().back(), "frame 0: absent (game tick) is no function of the scripts");
        EXPECT_FALSE(scripts_call_hook("fails", "tick", {hook_number("frame", i)}));
        const std::vector<std::string> lines = ScriptTable::lines();
        EXPECT_EQ(lines[lines.size() - 2], "frame 0: ran " + std::to_string(i));
        EXPECT_EQ(lines.back(), "frame 0: scripts/a.lua:4: no hands (tick, fails)");
    }
    EXPECT_FALSE(scripts_call_hook("throws_table", "on_hit", {}));
    EXPECT_EQ(ScriptTable::lines().back(), "frame 0: an error (on_hit, throws_table)");
    // A global that is not a function is no hook either.
    EXPECT_FALSE(scripts_call_hook("calls", "tick", {}));
    EXPECT_EQ(ScriptTable::lines().back(), "frame 0: calls (tick) is no function of the scripts");
    EXPECT_EQ(scripts_log_state.game_errors, 6);
    // Error lines also reach the mods log.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(table.data_folder() / "vantrell_mods.log", bytes));
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("scripts: frame 0: scripts/a.lua:4: no hands (tick, fails)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("scripts: frame 0: absent (game tick) is no function of the scripts\n"),
              std::string::npos);
    EXPECT_EQ(scripts_hook_depth, 0);
}

TEST(ScriptCalls, NestingStopsSilentlyAtFourAndOnlyTheOutermostCallSetsTheBudget) {
    ScriptTable table;
    table.file("a.lua", R"(function spin(e)
    local n = 0
    for i = 1, 2000 do n = n + i end
    print("spun", n)
end
)");
    table.load();
    const uint64_t before = scripts_log_state.total;
    scripts_hook_depth    = 4;
    EXPECT_FALSE(scripts_call_hook("spin", "on_damaged", {}));
    EXPECT_FALSE(scripts_call_hook("absent", "on_damaged", {}));
    EXPECT_EQ(scripts_log_state.total, before);
    // Inside another hook the outer call's budget counts on: with little of it left the inner call fails.
    scripts_hook_depth  = 1;
    scripts_call_budget = 50;
    EXPECT_FALSE(scripts_call_hook("spin", "on_damaged", {}));
    EXPECT_NE(ScriptTable::lines().back().find("ran past its budget of steps (on_damaged, spin)"),
              std::string::npos)
        << ScriptTable::lines().back();
    EXPECT_EQ(scripts_hook_depth, 1);
    // The outermost call starts with a budget of its own.
    scripts_hook_depth   = 0;
    scripts_call_budget  = 50;
    scripts_frame_budget = kScriptsFrameSteps;
    EXPECT_TRUE(scripts_call_hook("spin", "tick", {}));
    EXPECT_EQ(ScriptTable::lines().back(), "frame 0: spun 2001000");
}

TEST(ScriptCalls, TheQueueHolds1024EventsAndLogsEachOneItPassesOver) {
    ScriptTable table;
    table.load();
    ScriptEvent event{};
    event.kind = kScriptEventHit;
    for (int i = 0; i < kScriptEventRoom + 2; ++i) {
        event.x = i;
        scripts_queue_event(event);
    }
    const ScriptStateHeader& header = script_state().header_area->header;
    EXPECT_EQ(header.event_count, kScriptEventRoom);
    EXPECT_EQ(script_state().events[kScriptEventRoom - 1].x, kScriptEventRoom - 1);
    EXPECT_EQ(scripts_log_state.game_errors, 2);
    EXPECT_EQ(ScriptTable::lines().back(), std::string("frame 0: ") + kScriptsQueueFull);
}

TEST(ScriptCalls, ALoadMakesTheStatesTheTableAsksFor) {
    {
        // An order with only a cooldown and charges, no file: the scripts are on, and every call does
        // nothing.
        ScriptTable    table;
        PortOrderHooks order;
        order.order    = 200;
        order.cooldown = 48;
        order.charges  = 2;
        hook_table().orders.push_back(order);
        ASSERT_TRUE(hook_table_holds_anything());
        table.load();
        ASSERT_NE(scripts_order_hooks(200), nullptr);
        EXPECT_EQ(scripts_on, 1);
        EXPECT_FALSE(scripts_have_game_state());
        EXPECT_FALSE(scripts_call_hook("tick", "game tick", {}));
        EXPECT_TRUE(ScriptTable::lines().empty());
    }
    {
        // A file whose top fails is logged and passed over; the others load; no readout without readout.
        ScriptTable table;
        table.file("a.lua", "error('broken top')\nfunction lost() end\n");
        table.file("b.lua", "function kept(e) print('kept') end\n");
        table.load();
        EXPECT_TRUE(scripts_have_game_state());
        EXPECT_FALSE(scripts_have_readout());
        EXPECT_EQ(ScriptTable::lines().front(), "frame 0: scripts/a.lua:1: broken top");
        EXPECT_TRUE(scripts_call_hook("kept", "tick", {}));
        EXPECT_FALSE(scripts_call_hook("lost", "tick", {}));
        EXPECT_EQ(ScriptTable::lines().back(), "frame 0: lost (tick) is no function of the scripts");
    }
    {
        // What a top built is frozen: a hook cannot change it.
        ScriptTable table;
        table.file("a.lua",
                   "speeds = {walk = 1}\nfunction readout(u) return 'r' end\n"
                   "function poke(e) speeds.walk = 2 end\n");
        table.load();
        EXPECT_TRUE(scripts_have_readout());
        EXPECT_FALSE(scripts_call_hook("poke", "tick", {}));
        EXPECT_NE(ScriptTable::lines().back().find("readonly"), std::string::npos)
            << ScriptTable::lines().back();
        scripts_close_states();
        EXPECT_FALSE(scripts_have_game_state());
        EXPECT_FALSE(scripts_have_readout());
    }
}

TEST(ScriptCalls, DecisionsAreKeptOnlyWhileTheTraceIsOnWithTheirFirstOrder) {
    ScriptTable table;
    table.load();
    scripts_open_decision("brain", 3, 7, 1, "think");
    scripts_close_decision(nullptr);
    EXPECT_TRUE(script_decisions().empty());
    scripts_trace_on = 1;
    scripts_open_decision("brain", 3, 7, 1, "think");
    scripts_close_decision(nullptr);
    scripts_open_decision("cast", -1, 7, 1, "zap");
    scripts_decision_order(10, 5, 64, 96);
    scripts_decision_order(11, 6, 1, 1);
    scripts_close_decision(nullptr);
    scripts_close_decision("closed twice");
    ASSERT_EQ(script_decisions().size(), 2u);
    EXPECT_EQ(script_decisions()[0].text, "it did nothing");
    EXPECT_EQ(script_decisions()[0].unit, 3);
    const ScriptDecision& cast = script_decisions()[1];
    EXPECT_EQ(cast.sequence, script_decisions()[0].sequence + 1);
    EXPECT_EQ(cast.unit, -1);
    EXPECT_EQ(cast.type, -1);
    EXPECT_EQ(cast.acted, 1);
    EXPECT_EQ(cast.order, 10);
    EXPECT_EQ(cast.order_x, 64);
    EXPECT_EQ(cast.text, "");
    for (size_t i = 0; i < kScriptsDecisionRoom + 5; ++i) {
        scripts_open_decision("brain", 1, 1, 1, "think");
        scripts_close_decision("many");
    }
    EXPECT_EQ(script_decisions().size(), kScriptsDecisionRoom);
    EXPECT_EQ(script_decisions().back().text, "many");
}

}  // namespace
