// The scripts' frame in a game of units: the order of one frame (game start once before the first flush,
// the game tick and the director on their frames with their fields), the flush and what each event kind
// calls, and the walk over the living units with their on_made and tick hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/script_frame.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/script_table.h"
#include "tests/support/unit_scene.h"

namespace {

using test_support::ScriptTable;

// Every line of the log that holds the text.
std::vector<std::string> lines_with(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : ScriptTable::lines()) {
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

const char* const kRecorder = R"(function start(e) print("start", e.frame) end
function game_tick(e) print("game tick", e.frame) end
function direct(e)
    print("director", e.frame, e.seconds, e.player, e.units, e.buildings, e.minerals, e.gas)
end
function hit(e) print("hit", e.unit, e.target, e.weapon, e.damage, e.taken, e.player, e.x, e.y) end
function died(e) print("died", e.unit, e.type, e.owner, e.x, e.y, e.killer) end
function game_died(e) print("game died", e.unit, e.killer) end
function made(e) print("made", e.unit) end
function unit_tick(e) print("unit tick", e.unit) end
)";

constexpr int kType = 0;

struct ScriptFrame : ::testing::Test {
    unit_scene::Scene scene;
    ScriptTable       table;
    void              SetUp() override {
        scene.start();
        table.file("a.lua", kRecorder);
    }
    void run_frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            scripts_frame();
        }
    }
};

TEST_F(ScriptFrame, AFrameRunsStartOnceThenTheTickAndTheDirectorOnTheirFrames) {
    PortGameHooks& game  = table.game();
    game.start           = "start";
    game.tick            = "game_tick";
    game.director        = "direct";
    game.director_frames = 12;
    table.load(unit_table.capacity);
    // An event the units raised before the first scripts frame runs after game start.
    table.unit(kType).on_hit = "hit";
    build_hook_lookups();
    ScriptEvent hit{};
    hit.kind      = kScriptEventHit;
    hit.unit_type = kType;
    hit.target    = 5;
    scripts_queue_event(hit);
    run_frames(73);
    const std::vector<std::string> lines = ScriptTable::lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "frame 0: start 0");
    EXPECT_EQ(lines[1], "frame 0: hit nil 5 0 0 0 0 0 0");
    EXPECT_EQ(lines[2], "frame 0: director 0 0 -1 0 0 0 0");
    EXPECT_EQ(lines_with("start").size(), 1u);
    EXPECT_EQ(lines_with("game tick"),
              (std::vector<std::string>{"frame 23: game tick 23", "frame 47: game tick 47",
                                        "frame 71: game tick 71"}));
    const std::vector<std::string> director = lines_with("director");
    ASSERT_EQ(director.size(), 7u);
    EXPECT_EQ(director[1], "frame 12: director 12 0.5 -1 0 0 0 0");
    EXPECT_EQ(director[6], "frame 72: director 72 3 -1 0 0 0 0");
    EXPECT_EQ(script_state().header_area->header.frame, 73u);
    EXPECT_EQ(script_state().header_area->header.event_count, 0);
}

TEST_F(ScriptFrame, AStartedGameDoesNotStartAgainAndTheScriptsOffRunNothing) {
    table.game().start = "start";
    table.load(unit_table.capacity);
    // A saved game's block says the game has started.
    script_state().header_area->header.started = 1;
    script_state().header_area->header.frame   = 500;
    run_frames(3);
    EXPECT_TRUE(lines_with("start").empty());
    EXPECT_EQ(script_state().header_area->header.frame, 503u);
    scripts_on = 0;
    run_frames(3);
    EXPECT_EQ(script_state().header_area->header.frame, 503u);
}

TEST_F(ScriptFrame, EachEventKindCallsItsHooks) {
    PortUnitHooks& hooks  = table.unit(kType);
    hooks.on_hit          = "hit";
    hooks.on_death        = "died";
    table.game().on_death = "game_died";
    table.load(unit_table.capacity);
    CUnit* attacker = unit_scene::seen_unit(kType, 200, 200, 1);
    CUnit* target   = unit_scene::seen_unit(kType, 240, 200, 2);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(target, nullptr);
    const UnitId a = unit_to_id(attacker), t = unit_to_id(target);
    ScriptEvent  hit{};
    hit.kind            = kScriptEventHit;
    hit.owner           = 1;
    hit.weapon_or_order = 3;
    hit.unit            = a;
    hit.target          = t;
    hit.unit_type       = kType;
    hit.x               = 240;
    hit.y               = 200;
    hit.damage          = 5 * 256 + 128;
    hit.taken_or_ticks  = 3 * 256;
    scripts_dispatch_event(hit);
    // An attacker that died before its hit ran is nil; the target is still given.
    attacker->hit_points = 0;
    scripts_dispatch_event(hit);
    ScriptEvent death{};
    death.kind      = kScriptEventDeath;
    death.owner     = 2;
    death.unit      = t;
    death.unit_type = kType;
    death.x         = 8;
    death.y         = 9;
    scripts_dispatch_event(death);
    // A type without hooks, and a kind past the list, call nothing but the game's on_death.
    death.unit_type = 1;
    scripts_dispatch_event(death);
    ScriptEvent odd{};
    odd.kind = 9;
    scripts_dispatch_event(odd);
    const std::string at = std::to_string(a), tt = std::to_string(t);
    EXPECT_EQ(ScriptTable::lines(),
              (std::vector<std::string>{
                  "frame 0: hit " + at + " " + tt + " 3 5.5 3 1 240 200",
                  "frame 0: hit nil " + tt + " 3 5.5 3 1 240 200", "frame 0: died " + tt + " 0 2 8 9 nil",
                  "frame 0: game died " + tt + " nil", "frame 0: game died " + tt + " nil"}));
}

TEST_F(ScriptFrame, TheWalkRunsOnMadeOnceAndTicksEveryPeriodForLivingUnitsOnly) {
    PortUnitHooks& hooks = table.unit(kType);
    hooks.on_made        = "made";
    hooks.tick           = "unit_tick";
    hooks.tick_frames    = 3;
    table.load(unit_table.capacity);
    CUnit* first  = unit_scene::seen_unit(kType, 200, 200, 0);
    CUnit* second = unit_scene::seen_unit(kType, 300, 200, 0);
    CUnit* unborn = unit_scene::seen_unit(kType, 400, 200, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(unborn, nullptr);
    for (CUnit* u : {first, second}) {
        u->status |= kUnitCompleted;
    }
    unborn->status &= ~static_cast<uint32_t>(kUnitCompleted);
    const std::string one = std::to_string(unit_to_id(first)), two = std::to_string(unit_to_id(second));
    run_frames(3);
    EXPECT_EQ(ScriptTable::lines(),
              (std::vector<std::string>{"frame 0: made " + one, "frame 0: made " + two,
                                        "frame 2: unit tick " + one, "frame 2: unit tick " + two}));
    // A unit removed between frames drops out of the walk; one completed later is made on its first frame.
    remove_unit_silently(second);
    unborn->status |= kUnitCompleted;
    const std::string three = std::to_string(unit_to_id(unborn));
    run_frames(3);
    const std::vector<std::string> lines = ScriptTable::lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"frame 3: made " + three, "frame 5: unit tick " + one,
                                        "frame 5: unit tick " + three}));
}

}  // namespace
