// The script functions on units in a game of units: finding them by area and filter, reading their state,
// changing life, shields and energy at the edges of their 1/256 steps, damage through shields and armour,
// moving them to a free place, statuses put on and taken off, orders by short name and number, casts,
// making units with a lifetime, and the mode's hold on units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/script_api.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/base/port_rules.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_script_trace.h"
#include "port/data/port_statuses.h"
#include "tests/support/script_table.h"
#include "tests/support/unit_scene.h"

using namespace Luau;
using namespace unit_scene;

namespace {

using test_support::ScriptTable;

// A log line without its frame, and an error line without its place and its hook.
std::string bare(std::string line) {
    // The cut runs up to the first ": ", so "frame 0: made 5" becomes "made 5". Each line handed
    // in must hold that mark, because the result of the search is used without a check.
    line = line.substr(line.find(": ") + 2);
    // The search from position 0 is a starts-with test. Only one more cut is made, so a message
    // with its own ": " survives: "vq.status: the mod has no status fog" keeps both halves.
    if (line.rfind("scripts/", 0) == 0) {
        line = line.substr(line.find(": ") + 2);
    }
    // These are the two names `call` hands to scripts_call_hook, in the order the log shows them.
    // Rename them there and this ending no longer matches, which leaves it on every expected error
    // text.
    const std::string hook = " (test, run)";
    if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0) {
        line.resize(line.size() - hook.size());
    }
    return line;
}

// Fixture for tests that drive the engine from Lua text. A test places units in the scene, hands
// `call` a script body with those units, and compares the one string it returns. The units belong
// to the scene, so what one `call` does to them is still there for the next call in the same test.
struct ScriptUnitFunctions : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        install_script_api();
        scene.start();
    }
    void TearDown() override {
        // The function table, the statuses and the rules switch are globals that outlive the
        // fixture, so they are put back here. The statuses test, for one, sets mod_rules_on to 1.
        set_script_api_table({}, nullptr);
        reset_statuses();
        mod_rules_on = 0;
    }
    // call: the lines one hook call of `body` leaves in the log, each bare, joined by " | ". The game's
    // units are the scene's; `u1`.. name the units given.
    static std::string call(const std::string& body, const std::vector<CUnit*>& units = {}) {
        // The ids are written into the script as numbers, one line such as "local u1 = 1234" for
        // each unit. A body that uses `u1` without a unit given reads an undefined global, which
        // is nil.
        std::string names;
        for (size_t i = 0; i < units.size(); ++i) {
            names += "local u" + std::to_string(i + 1) + " = " + std::to_string(unit_to_id(units[i])) + "\n";
        }
        // Every call builds and loads its own table, so no script globals carry over from one case
        // to the next. The log has to be read before this object goes out of scope.
        ScriptTable table;
        table.file("t.lua", "function run(e)\n" + names + body + "\nend\n");
        table.load(unit_table.capacity);
        // The result is not looked at: a script that stops with an error leaves its message in the
        // log, and the tests compare that text like any printed line.
        scripts_call_hook("run", "test", {});
        std::string out;
        for (const std::string& line : ScriptTable::lines()) {
            out += (out.empty() ? "" : " | ") + bare(line);
        }
        return out;
    }
    // Gives back null when the scene could not place the unit, so a test must check the pointer
    // before it uses it.
    static CUnit* finished(int type, int x, int y, int player) {
        CUnit* u = seen_unit(type, x, y, player);
        if (u != nullptr) {
            finish_unit(u);
        }
        return u;
    }
};

// The shared end of the error for a player number past the last one. Each test puts the name of
// the refused argument in front, as in "vq.units's owner" or "vq.make's owner", and passes 12 as
// the player.
const std::string kPlayerMessage =
    ": 12 is no player of this game, which has 0 to 11 (vq.owner gives a unit's)";

// Four units make each filter tell something apart: two soldiers, a worker and a hall, two units
// for each of players 0 and 1. So `owner = 1` and `enemies_of = 0` both find b and far, while
// `allies_of = 0` finds a and the hall, the player's own units included.
TEST_F(ScriptUnitFunctions, TheFilterTakesTheUnitsOfItsAreaOwnersAndKindsUpToItsMost) {
    CUnit* a    = finished(kSoldier, 200, 200, 0);
    CUnit* b    = finished(kSoldier, 300, 200, 1);  // exactly 100 from a
    CUnit* hall = finished(kHall, 800, 800, 0);
    CUnit* far  = finished(kWorker, 301, 260, 1);  // just past the radius: 101² + 60² > 100²
    ASSERT_TRUE(a && b && hall && far);
    // The `buildings` row follows Lua's truth rule: 0 and 'no' both count as true, so only `false`
    // leaves the hall out and gives 3. The rows only read the units, so their order does not
    // matter.
    const struct {
        const char* script;
        std::string expected;
    } cases[] = {
        {"print(#vq.units())", "4"},
        {"print(#vq.units({max = 0}), #vq.units({max = 1}), #vq.units({max = -5}))", "0 1 0"},
        // No area without an x or a radius above 0: the whole map.
        {"print(#vq.units({x = 100, radius = 0}), #vq.units({y = 100, radius = 50}))", "4 4"},
        {"print(#vq.units({x = 200, y = 200, radius = 100}))", "2"},
        // The radius's whole part.
        {"print(#vq.units({x = 200, y = 200, radius = 99.9}))", "1"},
        // A radius far past the map covers it all instead of wrapping round.
        {"print(#vq.units({x = 200, y = 200, radius = 1e300}), #vq.units({x = 0/0, radius = 1e300}))", "4 4"},
        {"print(#vq.units({buildings = 0}), #vq.units({buildings = false}), #vq.units({buildings = 'no'}))",
         "4 3 4"},
        {"print(#vq.units({owner = 1}), #vq.units({enemies_of = 0}), #vq.units({allies_of = 0}))", "2 2 2"},
        {"print(#vq.units({type = 0}), #vq.units({type = 0, owner = 0}))", "2 1"},
        {"print(vq.units({owner = 0, buildings = false})[1] == u1)", "true"},
        {"vq.units({owner = 12})", "vq.units's owner" + kPlayerMessage},
        {"vq.units({type = 228})",
         "no units of this game is number 228 (vq.id(\"units\", name) gives a number, and a unit number is "
         "not "
         "a type)"},
        {"vq.units({type = {}})", "argument 2 names one of the units, by its name or number"},
    };
    // Only a is handed over, so `u1` in the scripts is a. The kill comes after this loop because
    // the counts above need all four units alive.
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.script, {a}), c.expected) << c.script;
    }
    // A dying unit is no longer among them.
    EXPECT_EQ(call("vq.kill(u1) print(#vq.units(), vq.alive(u1))", {a}), "3 false");
}

// Two kinds of bad argument are kept apart here. A number that names no unit gives nil, false or
// nothing, while a value that is no number, such as 'x', stops most of these functions with an
// error; vq.alive answers false to both.
TEST_F(ScriptUnitFunctions, QueriesReadTheUnitsStateAndANumberThatNamesNoUnitReadsAsNothing) {
    CUnit* soldier = finished(kSoldier, 200, 200, 0);
    CUnit* enemy   = finished(kSoldier, 260, 200, 1);
    CUnit* flyer   = finished(kFlyer, 400, 200, 1);
    CUnit* hall    = finished(kHall, 800, 800, 0);
    CUnit* caster  = finished(kShieldedCaster, 500, 500, 0);
    ASSERT_TRUE(soldier && enemy && flyer && hall && caster);
    const std::vector<CUnit*> units = {soldier, enemy, flyer, hall, caster};
    // How many values a call returns shows in the text. Lua cuts every call but the last to one
    // value, so `vq.position(0), vq.type(0), vq.life(0)` prints two nils from the first two calls
    // and nothing from the last, which returns no value. `vq.position(u1)` stands alone and prints
    // both coordinates. An id's fraction is dropped: u1 + 0.75 is still u1.
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"print(vq.type(u1), vq.owner(u2), vq.is(u1, 0), vq.is(u1, 7), vq.is(0, 0))", "0 1 true false false"},
        {"print(vq.position(u1))", "200 200"},
        {"print(vq.position(u1 + 0.75))", "200 200"},
        {"print(vq.position(0), vq.type(0), vq.life(0))", "nil nil"},
        {"print(vq.alive(u1), vq.alive('x'), vq.alive(nil), vq.alive(0))", "true false false false"},
        {"print(vq.is_building(u4), vq.is_building(u1), vq.is_building(0))", "true false false"},
        {"print(vq.enemies(u1, u2), vq.enemies(u1, u4), vq.enemies(u1, 0))", "true false false"},
        {"print(vq.can_target(u1, u2), vq.can_target(u2, u3))", "true false"},
        {"print(vq.can_reach(u1, u2), vq.can_reach(u1, u3))", "true true"},
        {"vq.enemies(u1, 'x')", "argument 2 is a unit, a number from a hook's e or vq.units"},
        {"vq.can_reach('x', 'y')", "argument 1 is a unit, a number from a hook's e or vq.units"},
        {"vq.life('x')", "argument 1 is a unit, a number from a hook's e or vq.units"},
        {"print(vq.life(u1), vq.max_life(u1), vq.max_life(u5))", "40 40 80"},
        {"print(vq.max_shields(u1), vq.max_shields(u5), vq.max_energy(u1), vq.max_energy(u5) > 0)",
         "0 60 0 true"},
    };
    // All rows share the five units, with `u1` to `u5` in the order of the vector, since none of
    // the scripts changes a unit.
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.script, units), c.expected) << c.script;
    }
}

// Amounts are rounded to a step: 0.001 * 256 = 0.256 becomes 0 and 0.002 * 256 = 0.512 becomes 1.
// Results are then held between 0 and the unit's maximum, and a NaN counts as 0, so it kills when
// set as life and heals nothing. vq.heal returns what it really gave: from 30, 4.5 leads to 34.5,
// and 100 more gives only the 5.5 up to 40.
TEST_F(ScriptUnitFunctions, LifeShieldsAndEnergyChangeInStepsOfA256thAndRefuseWhatTheUnitCannotHave) {
    const struct {
        int         type;
        const char* script;
        const char* expected;
    } cases[] = {
        // 0.001 is 0 steps and kills; 0.002 is one step.
        {kSoldier, "print(vq.set_life(u1, 0.001), vq.alive(u1))", "true false"},
        {kSoldier, "print(vq.set_life(u1, 0.002), vq.life(u1) * 256)", "true 1"},
        {kSoldier, "print(vq.set_life(u1, 1000), vq.life(u1))", "true 40"},
        {kSoldier, "print(vq.set_life(u1, -3), vq.alive(u1))", "true false"},
        {kSoldier, "print(vq.set_life(u1, 0/0), vq.alive(u1))", "true false"},
        {kSoldier, "print(vq.heal(u1, 10), vq.heal(u1, 0/0))", "0 0"},
        {kSoldier,
         "vq.set_life(u1, 30) print(vq.heal(u1, 4.5), vq.heal(u1, 100), vq.heal(u1, -1), vq.life(u1))",
         "4.5 5.5 0 40"},
        {kSoldier, "print(vq.set_shields(u1, 5), vq.set_energy(u1, 5))", "false false"},
        {kShieldedCaster, "print(vq.set_shields(u1, 1000), vq.shields(u1))", "true 60"},
        {kShieldedCaster, "print(vq.set_shields(u1, -5), vq.shields(u1))", "true 0"},
        {kShieldedCaster, "print(vq.set_energy(u1, 1e300), vq.energy(u1) == vq.max_energy(u1))", "true true"},
        {kShieldedCaster, "print(vq.set_energy(u1, 2.5), vq.energy(u1))", "true 2.5"},
        // A killed unit answers as no unit.
        {kSoldier,
         "vq.kill(u1) print(vq.set_life(u1, 5), vq.heal(u1, 5), vq.kill(u1), vq.set_shields(u1, 1))",
         "false 0 false false"},
        // Invincible: no kill and no life set; the rest as any unit, damage doing nothing.
        {kMinerals, "print(vq.kill(u1), vq.set_life(u1, 1), vq.damage(u1, 50), vq.alive(u1))",
         "false false 0 true"},
        {kMinerals, "print(vq.set_shields(u1, 1), vq.set_energy(u1, 1), vq.heal(u1, 1))", "false false 0"},
    };
    // Each row gets a fresh unit, since many rows kill or change theirs. x grows before it is
    // used, so the units stand at 200, 300 and so on, up to 1600 for the fifteenth row; a much
    // longer table would run off the map.
    int x = 100;
    for (const auto& c : cases) {
        CUnit* u = finished(c.type, x += 100, 600, 0);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(call(c.script, {u}), c.expected) << c.script;
    }
}

// vq.damage returns what the unit lost, shields and life together, and never more than it had: 100
// on a soldier with 40 life returns 40. With 20 shields, 30 damage takes all 20 and then 10 of the
// 80 life, which leaves 0 and 70 and returns 30. Even 0.1 takes half a point, but 0 takes nothing.
TEST_F(ScriptUnitFunctions, DamageGoesThroughShieldsFromAWholePointArmourAndTheTypesMultiplier) {
    // `setup` runs in the same hook call just before `script`, and only brings the shields to a
    // known amount. An option of the wrong kind is not always an error: `type = true` and `source
    // = 'x'` are passed over, while a number or an unknown name as type is refused.
    const struct {
        int         type;
        const char* setup;
        const char* script;
        const char* expected;
    } cases[] = {
        {kSoldier, "", "print(vq.damage(u1, 0), vq.life(u1))", "0 40"},
        {kSoldier, "", "print(vq.damage(u1, 10), vq.life(u1))", "10 30"},
        // Independent damage takes the half point the classic game gives it.
        {kSoldier, "", "print(vq.damage(u1, 1, {type = 'independent'}), vq.life(u1))", "0.5 39.5"},
        {kSoldier, "", "print(vq.damage(u1, 0.1), vq.life(u1))", "0.5 39.5"},
        {kSoldier, "", "print(vq.damage(u1, 100), vq.alive(u1))", "40 false"},
        // Amounts whose 32-bit product with the multiplier would wrap.
        {kSoldier, "", "print(vq.damage(u1, 65536), vq.alive(u1))", "40 false"},
        {kSoldier, "", "print(vq.damage(u1, 1e300), vq.alive(u1))", "40 false"},
        {kSoldier, "", "vq.damage(u1, 1, {type = 3})",
         "vq.damage's type is normal, explosive, concussive, ignore_armour or independent"},
        {kSoldier, "", "vq.damage(u1, 1, {type = 'fire'})",
         "vq.damage's type is normal, explosive, concussive, ignore_armour or independent"},
        {kSoldier, "", "print(vq.damage(u1, 2, {type = true, source = 'x'}))", "2"},
        {kShieldedCaster, "vq.set_shields(u1, 20)", "print(vq.damage(u1, 30), vq.shields(u1), vq.life(u1))",
         "30 0 70"},
        {kShieldedCaster, "vq.set_shields(u1, 20)", "print(vq.damage(u1, 5), vq.shields(u1), vq.life(u1))",
         "5 15 80"},
        // Half a point of shields counts for nothing: the whole damage reaches life.
        {kShieldedCaster, "vq.set_shields(u1, 0.5)", "print(vq.damage(u1, 10), vq.shields(u1), vq.life(u1))",
         "10 0.5 70"},
        {kShieldedCaster, "vq.set_shields(u1, 20)",
         "print(vq.damage(u1, 10, {type = 'ignore_armour'}), vq.shields(u1))", "10 10"},
    };
    // As in the life test, a new unit for each row keeps one row's damage out of the next.
    int x = 100;
    for (const auto& c : cases) {
        CUnit* u = finished(c.type, x += 100, 600, 0);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(call(std::string(c.setup) + "\n" + c.script, {u}), c.expected) << c.script;
    }
    // A source is the unit's last attacker, a turret's through the unit that carries it; none clears it.
    CUnit* target = finished(kSoldier, 500, 1200, 0);
    CUnit* source = finished(kSoldier, 540, 1200, 1);
    // The subunit is needed as a source of its own: the checks below pass tank->subunit and expect
    // the tank's id to be noted.
    CUnit* tank   = create_unit_with_subunit(kTank, 700, 1200, 1);
    ASSERT_TRUE(target && source && tank && tank->subunit);
    EXPECT_EQ(call("print(vq.damage(u1, 3, {source = u2}))", {target, source}), "3");
    // scripts_deal_damage is called straight from C++ below, without `call`, so the test loads a
    // table itself before it reads script_state().
    ScriptTable table;
    table.load(unit_table.capacity);
    // Here damage is given and returned in 1/256 steps, so 3 * 256 is three points. The script
    // above took 3 and these calls take 3, 1 and 1, which leaves the target 32 of its 40 life; it
    // never dies, so no returned amount is cut short.
    EXPECT_EQ(scripts_deal_damage(target, 3 * 256, 3, source, 1), 3 * 256);
    // Unit indexes start at 1 and the array at 0, hence the - 1. Each later call must overwrite
    // the entry the one before it left.
    EXPECT_EQ(script_state().last_attackers[unit_index(target) - 1], unit_to_id(source));
    EXPECT_EQ(scripts_deal_damage(target, 256, 3, tank->subunit, 1), 256);
    EXPECT_EQ(script_state().last_attackers[unit_index(target) - 1], unit_to_id(tank));
    EXPECT_EQ(scripts_deal_damage(target, 256, 3, nullptr, 11), 256);
    // 0 is the id of no unit. The entry held the tank's id a moment ago, so this shows that a hit
    // without a source wipes it instead of leaving it alone.
    EXPECT_EQ(script_state().last_attackers[unit_index(target) - 1], 0u);
}

// The table hands its second unit the last place: its damage keeps its last attacker as any other unit's.
TEST_F(ScriptUnitFunctions, TheUnitAtTheTablesLastPlaceKeepsItsLastAttackerToo) {
    // The table has to be loaded before the loop, which compares unit indexes with
    // script_state_capacity.
    ScriptTable table;
    table.load(unit_table.capacity);
    CUnit* last = nullptr;
    CUnit* any  = nullptr;
    // Makes units until one has an index equal to the capacity, and gives up after four. Units
    // that land elsewhere are kept in `any`, and they stand 40 apart so that each finds room.
    for (int k = 0; k < 4 && last == nullptr; ++k) {
        CUnit* u = finished(kSoldier, 400 + 40 * k, 1200, 0);
        ASSERT_NE(u, nullptr);
        (unit_index(u) == static_cast<uint32_t>(script_state_capacity) ? last : any) = u;
    }
    ASSERT_NE(last, nullptr) << "no unit took the table's last place";
    // An earlier unit serves as the attacker. A new one is made only if the very first unit took
    // the last place and `any` is still null.
    CUnit* source = any != nullptr ? any : finished(kSoldier, 600, 1200, 1);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(scripts_deal_damage(last, 256, 3, source, 1), 256);
    // An index equal to the capacity is the array's final entry, capacity - 1. A bounds check that
    // took the index as counted from 0 would turn this unit away.
    EXPECT_EQ(script_state().last_attackers[unit_index(last) - 1], unit_to_id(source));
}

// The same soldier is moved again and again, so each step starts where the last one ended: the
// move onto its own place relies on the 600, 420 of the first.
TEST_F(ScriptUnitFunctions, MoveSetsAUnitOnTheFreePlaceNearestAndRefusesBuildings) {
    CUnit* soldier = finished(kSoldier, 300, 300, 0);
    CUnit* hall    = finished(kHall, 800, 800, 0);
    ASSERT_TRUE(soldier && hall);
    EXPECT_EQ(call("print(vq.move(u1, 600, 420), vq.position(u1))", {soldier}), "true 600 420");
    // A move also changes what the unit is doing: it ends up on the order its type goes back to
    // when idle.
    EXPECT_EQ(soldier->order_id, units_dat.return_to_idle_order[kSoldier]);
    // Onto its own place, and onto a place of NaN (read as 0, 0: the free place by the map's corner).
    EXPECT_EQ(call("print(vq.move(u1, vq.position(u1)), vq.position(u1))", {soldier}), "true 600 420");
    // Two prints make two log lines, which `call` joins with " | ". The exact free place by the
    // corner is left open; the test only asks that both coordinates are below 64.
    EXPECT_EQ(
        call("local x, y = 0, 0 print(vq.move(u1, 0/0, 0/0)) x, y = vq.position(u1) print(x < 64, y < 64)",
             {soldier}),
        "true | true true");
    // The position is read before and after within one script, since false alone would not show
    // that the hall stayed where it was.
    EXPECT_EQ(call("local x, y = vq.position(u1) print(vq.move(u1, 100, 100)) local a, b = vq.position(u1) "
                   "print(a == x and b == y)",
                   {hall}),
              "false | true");
    // Id 0 names no unit; the move answers false and raises no error.
    EXPECT_EQ(call("print(vq.move(0, 100, 100))"), "false");
    // Far past the map: the coordinates wrap as the engine's do, and the unit still stands inside the map.
    EXPECT_EQ(
        call("vq.move(u1, 1e300, -1e300) local x, y = vq.position(u1) print(x >= 0 and x < 2048, y >= 0 "
             "and y < 2048)",
             {soldier}),
        "true true");
}

TEST_F(ScriptUnitFunctions, StatusesArePutOnForAPlayerAndTakenOffByNameOrAll) {
    // Set before the statuses are declared and set up; TearDown switches it off again.
    mod_rules_on = 1;
    PortStatus mired;
    mired.key                      = "mired";
    mired.name                     = "Mired";
    mired.duration                 = 48;
    // A copy of mired, so might lasts 48 frames as well and differs only in its names and in
    // stacking up to three times.
    PortStatus might               = mired;
    might.key                      = "might";
    might.name                     = "Might";
    might.stacking                 = kStackingStack;
    might.max_stacks               = 3;
    // The declarations must be in place before statuses_game_setup, which works from them; the
    // check of `live` after it stops the test if no tables came of it.
    status_declarations().statuses = {mired, might};
    statuses_game_setup();
    ASSERT_TRUE(status_tables().live);
    CUnit* u = finished(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    // The rows run in order on one unit and build on each other. Mired from the first row and the
    // two stacks of might from the second are the two entries the third row lists. Its duration
    // reads 2 because scripts count seconds: 48 frames at 24 a second. No frames are run between
    // the rows, so nothing wears off, and moving a row changes the results after it.
    const struct {
        const char* script;
        std::string expected;
    } cases[] = {
        {"print(vq.status(u1, 'mired'), vq.has_status(u1, 'mired'), vq.has_status(u1, 'might'))", "true 1 0"},
        {"vq.status(u1, 'might', 3) vq.status(u1, 'might') print(vq.has_status(u1, 'might'))", "2"},
        {"local s = vq.statuses(u1) print(#s, s[1].id, s[1].name, s[1].duration, s[1].stacks, s[1].good)",
         "2 mired Mired 2 1 true"},
        {"vq.status(u1, 'fog')", "vq.status: the mod has no status fog"},
        {"vq.status(u1, 'mired', 12)", "vq.status's player" + kPlayerMessage},
        {"vq.unstatus(u1, 'mired') print(vq.has_status(u1, 'mired'), vq.has_status(u1, 'might'))", "0 2"},
        {"vq.status(u1, 'mired') vq.unstatus(u1) print(#vq.statuses(u1))", "0"},
        {"print(vq.status(0, 'mired'), vq.has_status(0, 'mired'), #vq.statuses(0))", "false 0 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.script, {u}), c.expected) << c.script;
    }
}

// vq.order returns true as soon as one unit of the list takes the order. The hall cannot move, so
// {u1, u2} gives true through the worker, while the hall alone gives false.
TEST_F(ScriptUnitFunctions, OrdersGoByShortNameOrNumberToUnitsThatCanTakeThem) {
    CUnit* worker = finished(kWorker, 300, 300, 0);
    CUnit* hall   = finished(kHall, 800, 800, 0);
    CUnit* enemy  = finished(kSoldier, 600, 300, 1);
    ASSERT_TRUE(worker && hall && enemy);
    const std::vector<CUnit*> units = {worker, hall, enemy};
    EXPECT_EQ(call("print(vq.order({u1, u2}, 'move', 500, 500))", units), "true");
    EXPECT_EQ(worker->order_id, 6);
    // The true above does not say which units obeyed, so the hall's own order is checked too.
    EXPECT_NE(hall->order_id, 6);
    EXPECT_EQ(call("print(vq.order({u1, u2}, 'stop'))", units), "true");
    EXPECT_EQ(worker->order_id, 1);
    EXPECT_EQ(call("print(vq.order(u2, 'move', 10, 10))", units), "false");
    const struct {
        const char* order;
        int         number;
    } names[] = {{"'hold'", 107}, {"'attack'", 14}, {"'attack_move'", 14}, {"'patrol'", 152}, {"6", 6}};
    // The place 400, 400 differs from the 500, 500 used before, so the target shows that this
    // order arrived. 'attack' and 'attack_move' with a place end in the same order, 14.
    for (const auto& n : names) {
        EXPECT_EQ(call(std::string("print(vq.order(u1, ") + n.order + ", 400, 400))", units), "true")
            << n.order;
        EXPECT_EQ(worker->order_target_x, 400) << n.order;
        EXPECT_EQ(worker->order_id, n.number) << n.order;
    }
    // A nil target is no target; a dead one orders nothing.
    EXPECT_EQ(call("print(vq.order(u1, 'stop', nil))", units), "true");
    // The id is kept in a local and the unit killed first, so the order gets a number that named a
    // unit a moment ago. It is refused outright and not turned into an order without a target.
    EXPECT_EQ(call("local dead = u3 vq.kill(u3) print(vq.order(u1, 'attack', dead))", units), "false");
    // No units are given, so `u1` is nil. The error is about the unit, not about order 189, so the
    // unit is checked first; the next line gives a real unit and gets the order's error.
    EXPECT_EQ(call("vq.order(u1, 189)"), "argument 1 is a unit, a number from a hook's e or vq.units");
    EXPECT_EQ(call("vq.order(u1, 189)", units), "vq.order: no order 189");
    EXPECT_EQ(call("vq.order(u1, 'no_such_order')", units), "no orders is named no_such_order");
}

// A brain's record notes the first order its script gives, with the target's table index or the place;
// an order that went to no unit notes nothing.
TEST_F(ScriptUnitFunctions, TheFirstOrderOfAnOpenDecisionIsNoted) {
    // The worker is the unit whose decisions are recorded; the enemy is there as a target that has
    // a table index.
    CUnit* worker = finished(kWorker, 300, 300, 0);
    CUnit* enemy  = finished(kSoldier, 600, 300, 1);
    ASSERT_TRUE(worker && enemy);
    // The ids are put into each function by hand, because `call` can write only one function and
    // this test needs three in one file.
    const std::string ids = "local u1, u2 = " + std::to_string(unit_to_id(worker)) + ", " +
                            std::to_string(unit_to_id(enemy)) + "\n";
    ScriptTable table;
    table.file("t.lua", "function first(e)\n" + ids +
                            "vq.order(u1, 'move', 400, 410.9) vq.order(u1, 'attack', u2)\nend\n"
                            "function second(e)\n" +
                            ids +
                            "vq.order(u1, 'attack', u2) vq.cast(u1, 6)\nend\n"
                            "function idle(e)\n" +
                            ids + "vq.order(u1, 'move', u2 + 1e6)\nend\n");
    table.load(unit_table.capacity);
    // Switched on before the first decision is opened, so that all three are recorded.
    scripts_trace_on = 1;
    // One record for each function: opened for the worker, filled while the hook runs, then
    // closed. An order given outside an open decision would have no record to go into.
    for (const char* function : {"first", "second", "idle"}) {
        scripts_open_decision("brain", static_cast<int32_t>(unit_index(worker)), kWorker, 0, function);
        scripts_call_hook(function, "brain", {});
        scripts_close_decision(nullptr);
    }
    // "first" gives a move and then an attack, and only the move is noted: order 6, no target
    // (-1), and the whole part of the place, so 410.9 becomes 410. "second" notes the enemy's
    // index and -1 as its place. "idle" aims at a number past every unit, so its record stays
    // without an act.
    const auto& records = script_decisions();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].acted, 1);
    EXPECT_EQ(records[0].order, 6);
    EXPECT_EQ(records[0].order_target, -1);
    EXPECT_EQ(records[0].order_x, 400);
    EXPECT_EQ(records[0].order_y, 410);
    EXPECT_EQ(records[1].order, 14);
    EXPECT_EQ(records[1].order_target, static_cast<int32_t>(unit_index(enemy)));
    EXPECT_EQ(records[1].order_x, -1);
    EXPECT_EQ(records[2].acted, 0);
    EXPECT_EQ(records[2].text, "it did nothing");
}

// Each change a script makes is a row of the trace with the unit it concerns and its detail; a call that
// changes nothing (an order to no unit) writes none.
TEST_F(ScriptUnitFunctions, EachChangeOfAScriptIsATraceRow) {
    CUnit* worker = finished(kWorker, 300, 300, 0);
    CUnit* enemy  = finished(kSoldier, 600, 300, 1);
    ASSERT_TRUE(worker && enemy);
    // u2 + 1e6 in the script below is built from these ids to get a number that names no unit.
    const std::string ids = "local u1, u2 = " + std::to_string(unit_to_id(worker)) + ", " +
                            std::to_string(unit_to_id(enemy)) + "\n";
    ScriptTable table;
    table.file("t.lua", "function act(e)\n" + ids +
                            "vq.order(u1, 'move', 400, 410) vq.order(u1, 'move', u2 + 1e6) vq.damage(u2, 5)\n"
                            "vq.own(u1) vq.release(u1) vq.unstatus(u1) vq.kill(u2)\nend\n");
    table.load(unit_table.capacity);
    scripts_set_trace(true);
    // Rows already traced are left out by their running number: only those at or past this count
    // belong to the hook call below.
    const uint64_t base = trace_rows_traced();
    ASSERT_TRUE(scripts_call_hook("act", "tick", {}));
    // The trace counts units from 0, one less than unit_index; the decision records of the test
    // above use the index as it is.
    const int32_t worker_place = static_cast<int32_t>(unit_index(worker)) - 1;
    const int32_t enemy_place  = static_cast<int32_t>(unit_index(enemy)) - 1;
    struct Row {
        const char* act;
        int32_t     unit;
        int32_t     type;
        const char* detail;
    };
    // In the order of the script's calls, with one gap: the second vq.order, aimed at no unit, has
    // no row. "to 1" counts the units that took the order. vq.unstatus without a name is written
    // as "every status", even though the worker has none.
    const Row expected[] = {
        {"order", worker_place, kWorker, "order 6 to 1, at 400, 410"},
        {"damage", enemy_place, kSoldier, "5 of normal damage, 5 taken"},
        {"own", worker_place, kWorker, ""},
        {"release", worker_place, kWorker, ""},
        {"unstatus", worker_place, kWorker, "every status"},
        {"kill", enemy_place, kSoldier, ""},
    };
    // The matching rows are copied out first, so the sizes can be compared before the loop reads
    // both lists by the same index.
    std::vector<TraceRow> rows;
    for (const TraceRow& row : trace_rows()) {
        if (row.at >= base) {
            rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].act);
        EXPECT_EQ(rows[i].act, expected[i].act);
        EXPECT_EQ(rows[i].unit, expected[i].unit);
        EXPECT_EQ(rows[i].type, expected[i].type);
        EXPECT_EQ(rows[i].detail, expected[i].detail);
        // The function and the hook named in scripts_call_hook above, put together the way the
        // trace writes them.
        EXPECT_EQ(rows[i].from, "act (tick)");
    }
    // The trace switch is global, so it is turned off for the tests that follow.
    scripts_set_trace(false);
}

// Places of NaN and far past the map reach the engine as whole numbers of its coordinates.
TEST_F(ScriptUnitFunctions, PlacesFromScriptsAreWholeCoordinates) {
    CUnit* worker = finished(kWorker, 300, 300, 0);
    ASSERT_NE(worker, nullptr);
    // A NaN coordinate is read as 0 and the order still goes out, so the worker heads for the
    // corner.
    EXPECT_EQ(call("print(vq.order(u1, 'move', 0/0, 0/0))", {worker}), "true");
    EXPECT_EQ(worker->order_target_x, 0);
    EXPECT_EQ(worker->order_target_y, 0);
    // The stop in the middle is needed: the move already runs order 6, and a cast of the order a
    // unit is carrying out is refused. The cast then replaces the huge coordinates, so the target
    // checked below is its own 0, 20.
    EXPECT_EQ(
        call("print(vq.order(u1, 'move', 1e300, -1e300), vq.order(u1, 'stop'), vq.cast(u1, 6, 0/0, 20))",
             {worker}),
        "true true true");
    EXPECT_EQ(worker->order_target_x, 0);
    EXPECT_EQ(worker->order_target_y, 20);
}

// The steps share one caster, and whether a cast is taken depends on the order the step before
// left it with.
TEST_F(ScriptUnitFunctions, ACastNeedsAFinishedCasterItsEnergyAndAnOrderItIsNotRunning) {
    CUnit* caster = finished(kShieldedCaster, 300, 300, 0);
    CUnit* other  = finished(kSoldier, 400, 300, 1);
    ASSERT_TRUE(caster && other);
    const std::vector<CUnit*> units = {caster, other};
    // A target given as nil is not the same as no target: this cast is refused, while the next
    // one, without the argument, goes through. vq.order takes a nil target as none.
    EXPECT_EQ(call("print(vq.cast(u1, 6, nil))", units), "false");
    EXPECT_EQ(call("print(vq.cast(u1, 6))", units), "true");
    EXPECT_EQ(caster->order_id, 6);
    // Without a target or a place the cast aims at the caster's own position, x = 300.
    EXPECT_EQ(caster->order_target_x, 300);
    // The order it already carries out is no new cast.
    EXPECT_EQ(call("print(vq.cast(u1, 6, 500, 500))", units), "false");
    // Order 1 takes the caster off order 6, so the same cast that was just refused is now a new
    // one.
    EXPECT_EQ(call("print(vq.cast(u1, 1), vq.cast(u1, 6, 500, 520))", units), "true true");
    EXPECT_EQ(caster->order_target_y, 520);
    EXPECT_EQ(call("print(vq.cast(u1, 6, u2 + 1e6), vq.cast(0, 1))", units), "false false");
    // 'stop' is one of the short names vq.order knows; vq.cast looks only among the names of the
    // orders themselves.
    EXPECT_EQ(call("vq.cast(u1, 'stop')", units), "no orders is named stop");
    EXPECT_EQ(call("vq.cast(u1, 300)", units), "vq.cast: no order 300");
    // The order's tech costs 50 energy: 49 is too little.
    const auto tech    = orders_dat.tech[6];
    // The two entries changed below belong to tables shared by the whole program, so the old
    // values are kept. The check in between must stay an EXPECT: an ASSERT would leave the test
    // before they are put back.
    const auto energy  = tech_dat.energy[0];
    orders_dat.tech[6] = 0;
    tech_dat.energy[0] = 50;
    // The caster still runs order 6 from above, so it is stopped first; otherwise the cast would
    // be refused for that and the energy would prove nothing. The refusal at 49 leaves it stopped,
    // so at 50 only the energy differs.
    EXPECT_EQ(call("vq.order(u1, 'stop') vq.set_energy(u1, 49) print(vq.cast(u1, 6)) vq.set_energy(u1, 50) "
                   "print(vq.cast(u1, 6))",
                   units),
              "false | true");
    orders_dat.tech[6] = tech;
    tech_dat.energy[0] = energy;
    // Made without `finished`, and the flag is cleared as well, so that being unfinished is what
    // stands in the cast's way.
    CUnit* unfinished  = seen_unit(kShieldedCaster, 600, 600, 0);
    ASSERT_NE(unfinished, nullptr);
    unfinished->status &= ~kUnitCompleted;
    EXPECT_EQ(call("print(vq.cast(u1, 6))", {unfinished}), "false");
}

// The arguments in order are type, owner, x, y, how many and seconds to live; the last two may be
// left out. The list returned holds the ids of the units really made.
TEST_F(ScriptUnitFunctions, MakeMakesUpToSixtyFourUnitsThatLiveTheirSecondsAndNoneOutsideTheMap) {
    // 100 are asked for and the list stops at 64.
    EXPECT_EQ(call("print(#vq.make(0, 1, 400, 400, 100))"), "64");
    // A count of 0 or NaN still makes one unit.
    EXPECT_EQ(call("print(#vq.make(0, 1, 1200, 1200, 0), #vq.make(0, 1, 1200, 1200, 0/0))"), "1 1");
    // A place off the map gives an empty list and no error, unlike a wrong owner or type below.
    EXPECT_EQ(call("print(#vq.make(0, 1, 99999, 400), #vq.make(0, 1, 0/0, 1e300))"), "0 0");
    EXPECT_EQ(call("vq.make(0, 12, 400, 400)"), "vq.make's owner" + kPlayerMessage);
    EXPECT_EQ(
        call("vq.make(228, 1, 400, 400)"),
        "no units of this game is number 228 (vq.id(\"units\", name) gives a number, and a unit number is "
        "not a type)");
    // Two units with one second to live. The ids are printed with a space between them, and the
    // part before it is read back to find the first unit in the engine.
    const std::string made = call("local list = vq.make(7, 2, 1600, 1600, 2, 1) print(list[1], list[2])");
    const size_t      gap  = made.find(' ');
    ASSERT_NE(gap, std::string::npos) << made;
    CUnit* first = unit_from_id(static_cast<UnitId>(std::stoul(made.substr(0, gap))));
    ASSERT_NE(first, nullptr) << made;
    EXPECT_EQ(first->owner, 2);
    EXPECT_EQ(first->death_timer, 24);
    // Runs 23 steps, one short of the timer's 24, so the unit must still live after the loop and
    // start dying with the single step that follows.
    for (int frame = 1; frame < 24; ++frame) {
        step_units();
    }
    EXPECT_FALSE(unit_is_dying(first));
    step_units();
    EXPECT_TRUE(unit_is_dying(first)) << "a second of life is 24 frames";
}

TEST_F(ScriptUnitFunctions, TheModeHoldsAUnitOnceAndGivesItBack) {
    CUnit* u = finished(kSoldier, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    // vq.own and vq.release return how many units they covered. Owning u1 again through the list
    // still counts 1, with 0 and 'x' passed over, yet a single release ends the hold and the
    // second returns 0: holds do not add up.
    EXPECT_EQ(call("print(vq.owned(u1), vq.own(u1), vq.own({u1, 0, 'x'}), vq.owned(u1), vq.release(u1), "
                   "vq.release(u1), vq.owned(u1), vq.own(0))",
                   {u}),
              "false 1 1 true 1 0 false 0");
    // After the release the unit can be taken again, here from a newly loaded script.
    EXPECT_EQ(call("vq.own(u1) print(vq.owned(u1))", {u}), "true");
}

}  // namespace
