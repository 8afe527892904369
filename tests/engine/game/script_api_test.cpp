// The script API in a game of units: the vq table's rows and help lists, the two guards of every function,
// the argument readers, the values kept on units and on the game, the game's random drawn by hand from its
// seed, the whole-number arithmetic at its edges, type numbers, the log, the mode's settings, and the win
// and loss of players as the trigger actions make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_ops.h"
#include "engine/game/script_api.h"
#include "engine/game/script_frame.h"
#include "engine/game/victory.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_files.h"
#include "tests/support/script_table.h"
#include "tests/support/unit_scene.h"

using namespace Luau;

namespace {

using test_support::ScriptTable;

constexpr int kType = 0;

// The API handed to the sandbox for the test's length, and taken back after.
class InstalledApi {
public:
    InstalledApi() { install_script_api(); }
    ~InstalledApi() { set_script_api_table({}, nullptr); }
    InstalledApi(const InstalledApi&)            = delete;
    InstalledApi& operator=(const InstalledApi&) = delete;
};

// A line of the log without its frame, and an error line without its place and its hook.
std::string bare(std::string line) {
    line = line.substr(line.find(": ") + 2);
    if (line.rfind("scripts/", 0) == 0) {
        const size_t colon = line.find(": ");
        line               = line.substr(colon + 2);
    }
    const std::string hook = " (test, run)";
    if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0) {
        line.resize(line.size() - hook.size());
    }
    return line;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += (out.empty() ? "" : " | ") + bare(line);
    }
    return out;
}

struct ScriptApi : ::testing::Test {
    unit_scene::Scene scene;
    InstalledApi      api;
    void              SetUp() override { scene.start(); }
    void              TearDown() override {
        scripts_set_mode("", "", "");
        scripts_inside_on_damaged = 0;
        enable_game_random(false);
    }
    // call: the lines one hook call of `body` (with the file's `top`) leaves in the log, each bare.
    static std::string call(const std::string& body, const std::string& top = "", bool on_damaged = false) {
        ScriptTable table;
        table.file("t.lua", top + "\nfunction run(e)\n" + body + "\nend\n");
        table.load(unit_table.capacity);
        scripts_inside_on_damaged = on_damaged ? 1 : 0;
        scripts_call_hook("run", "test", {});
        scripts_inside_on_damaged = 0;
        return joined(ScriptTable::lines());
    }
};

// The names of the table in their order.
const char* const kOrder[] = {
    "units",       "alive",       "type",    "is",         "owner",      "position", "is_building",
    "can_target",  "can_reach",   "enemies", "life",       "max_life",   "set_life", "shields",
    "max_shields", "set_shields", "energy",  "max_energy", "set_energy", "damage",   "heal",
    "kill",        "move",        "order",   "make",       "status",     "unstatus", "has_status",
    "statuses",    "sound",       "show",    "overlay",    "area",       "get",      "set",
    "game_get",    "game_set",    "random",  "frame",      "seconds",    "distance", "isqrt",
    "pow",         "id",          "toggled", "toggle",     "charges",    "autocast", "channel_stop",
    "log",         "setting",     "cast",    "own",        "release",    "owned",    "win",
    "lose",        "message",     "hud",     "timer",      "banner",     "counter",  "ping",
    "reveal",      "minimap",
};

TEST_F(ScriptApi, TheTableHoldsItsRowsInOrderWithTheHelpAndHookLists) {
    const auto rows = script_api_rows();
    ASSERT_EQ(rows.size(), std::size(kOrder));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, kOrder[i]) << i;
        EXPECT_NE(rows[i].handler, nullptr) << kOrder[i];
    }
    EXPECT_STREQ(rows[43].signature, "(table, name)");
    EXPECT_STREQ(rows[43].description, "a type's number by its name: vq.id(\"units\", \"velkar_marine\")");
    // The help list: the table's order with vq.readout.fx after vq.statuses, vq.run after vq.setting and the
    // last three as ping, minimap, reveal; then the twelve of math.
    const auto help = script_api_help();
    ASSERT_EQ(help.size(), 79u);
    std::vector<std::string> names;
    for (const PortScriptHelp& row : help) {
        names.emplace_back(row.name);
    }
    EXPECT_EQ(names[28], "vq.statuses");
    EXPECT_EQ(names[29], "vq.readout.fx");
    EXPECT_EQ(names[51], "vq.setting");
    EXPECT_EQ(names[52], "vq.run");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 64, names.begin() + 67),
              (std::vector<std::string>{"vq.ping", "vq.minimap", "vq.reveal"}));
    EXPECT_EQ(names[67], "math.sin");
    EXPECT_EQ(names[78], "math.pi");
    EXPECT_STREQ(help[19].signature, "(u, amount, {type, source})");
    EXPECT_STREQ(help[52].signature, "");
    const auto hooks = script_hook_help();
    ASSERT_EQ(hooks.size(), 15u);
    EXPECT_STREQ(hooks[0].hook, "block script");
    EXPECT_STREQ(hooks[14].hook, "generate");
    EXPECT_STREQ(
        hooks[3].description,
        "at the frame's end after a unit of the type dies: e.unit, e.type, e.owner, e.x, e.y; vq.get "
        "still reads e.unit's values");
}

// Each function at a script's top and inside on_damaged: the guards it has raise their messages before any
// argument is read; the others go on to their own work (or to the error of a missing argument).
TEST_F(ScriptApi, EveryFunctionChecksItsGuardsFirst) {
    const std::vector<std::string> none    = {"seconds", "isqrt", "pow", "id", "log", "setting"};
    const std::vector<std::string> changes = {
        "set_life",     "set_shields", "set_energy", "damage",  "heal", "kill",    "move",   "order",
        "make",         "status",      "unstatus",   "sound",   "show", "overlay", "random", "toggle",
        "channel_stop", "cast",        "own",        "release", "win",  "lose",    "reveal"};
    auto in = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (const char* row : kOrder) {
        const std::string name = row;
        const std::string full = "vq." + name;
        SCOPED_TRACE(full);
        const std::string top_message =
            full + " is for hooks: a script's top runs as the game is made, before there is a game";
        const std::string damaged_message = full +
                                            " cannot be called in on_damaged, which reads, keeps values and "
                                            "returns the damage; change the game in on_hit";
        ScriptTable table;
        table.file("t.lua", full + "()\n");
        table.load(unit_table.capacity);
        const std::string at_top = joined(ScriptTable::lines());
        if (in(none, name)) {
            EXPECT_EQ(at_top.find("is for hooks"), std::string::npos) << at_top;
        } else {
            EXPECT_EQ(at_top, top_message);
        }
        const std::string damaged = call(full + "()", "", true);
        if (in(changes, name)) {
            EXPECT_EQ(damaged, damaged_message);
        } else {
            EXPECT_EQ(damaged.find("on_damaged"), std::string::npos) << damaged;
        }
    }
    // The guards that follow the arguments: vq.distance of four numbers works at a top, vq.autocast with its
    // third argument changes the game; vq.readout.fx has the top's guard.
    EXPECT_EQ(call("", "print(vq.distance(0, 0, 3, 4), vq.seconds(2))"), "5 48");
    EXPECT_EQ(call("vq.autocast(0, 2) print('read')", "", true), "read");
    EXPECT_EQ(call("vq.autocast(1, 2, true)", "", true),
              "vq.autocast cannot be called in on_damaged, which reads, keeps values and returns the damage; "
              "change the game in on_hit");
    // Inside on_damaged the values still work.
    EXPECT_EQ(call("vq.game_set('a', 2) print(vq.game_get('a'))", "", true), "2");
}

TEST_F(ScriptApi, AReadoutStateHasItsThirtyTwoRowsAndNoRandom) {
    int64_t    counter = 0;
    lua_State* L       = scripts_new_state(&counter);
    ASSERT_NE(L, nullptr);
    ASSERT_TRUE(scripts_open_sandbox(L, true));
    std::string bytecode, error;
    ASSERT_TRUE(compile_script("scripts/r.lua", R"(
local names = {}
for k in pairs(vq) do names[#names + 1] = k end
table.sort(names)
print(#names, table.concat(names, " "), type(vq.random), type(vq.readout.fx))
print(pcall(math.random, 3))
)",
                               &bytecode, &error))
        << error;
    ScriptTable table;  // the log as a new game has it, and put back after
    EXPECT_TRUE(run_script_file_top(L, "scripts/r.lua", bytecode, &error)) << error;
    lua_close(L);
    const std::vector<std::string> lines = ScriptTable::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(bare(lines[0]),
              "33 alive can_reach can_target charges distance enemies energy frame game_get get has_status "
              "id is is_building isqrt life log max_energy max_life max_shields minimap owned owner position "
              "pow readout seconds setting shields statuses toggled type units nil function");
    EXPECT_NE(lines[1].find("false"), std::string::npos);
    EXPECT_NE(lines[1].find(kScriptsNotSameEverywhere), std::string::npos) << lines[1];
    // A game state has vq.random, and math.random is the same function; it has no vq.readout.
    EXPECT_EQ(call("print(type(vq.random), math.random(4, 4), type(vq.readout))"), "function 4 nil");
}

// A C function over one reader, so that each reader can be called from a script with any argument.
int read_type(lua_State* L) {
    lua_pushnumber(L, scripts_arg_type(L, 2, lua_tostring(L, 1)));
    return 1;
}
int read_players(lua_State* L) {
    const ScriptPlayerSet set = scripts_arg_players(L, 1);
    std::string           bits;
    for (size_t p = 0; p < set.size(); ++p) {
        if (set.test(p)) {
            bits += (bits.empty() ? "" : ",") + std::to_string(p);
        }
    }
    lua_pushlstring(L, bits.data(), bits.size());
    return 1;
}
int read_field_player(lua_State* L) {
    lua_pushnumber(L, scripts_field_player(L, 1, "owner", "vq.units"));
    return 1;
}
int read_field_number(lua_State* L) {
    lua_pushnumber(L, scripts_field_number(L, 1, "radius", 64, 0, 1024));
    return 1;
}
int read_owner(lua_State* L) {
    lua_pushnumber(L, scripts_check_player(L, "vq.make's owner", luaL_checknumber(L, 1)));
    return 1;
}
int read_units(lua_State* L) {
    std::vector<CUnit*> units;
    scripts_arg_units(L, 1, &units);
    lua_pushnumber(L, static_cast<double>(units.size()));
    return 1;
}

// run_with_readers: the lines a state of the sandbox with the readers above as globals logs as it runs the
// source at its top, and the error that stopped it, each bare.
std::string run_with_readers(const std::string& source) {
    ScriptTable table;  // the log as a new game has it, and put back after
    int64_t     counter = 0;
    lua_State*  L       = scripts_new_state(&counter);
    EXPECT_TRUE(L != nullptr && scripts_open_sandbox(L, false));
    const std::pair<const char*, lua_CFunction> readers[] = {
        {"type_of", read_type},
        {"players", read_players},
        {"field_player", read_field_player},
        {"field_number", read_field_number},
        {"units", read_units},
        {"owner", read_owner},
    };
    for (const auto& [name, reader] : readers) {
        lua_pushcfunction(L, reader, name);
        lua_setglobal(L, name);
    }
    std::string bytecode, error;
    EXPECT_TRUE(compile_script("scripts/t.lua", source, &bytecode, &error)) << error;
    std::vector<std::string> lines;
    if (!run_script_file_top(L, "scripts/t.lua", bytecode, &error)) {
        lines = ScriptTable::lines();
        lines.push_back("frame 0: " + error);
    } else {
        lines = ScriptTable::lines();
    }
    lua_close(L);
    return joined(lines);
}

// The readers' answers and messages, called through the functions above.
TEST_F(ScriptApi, TheReadersTurnArgumentsIntoTypesPlayersAndNumbersOrSayWhy) {
    CUnit* unit = unit_scene::seen_unit(kType, 200, 200, 1);
    ASSERT_NE(unit, nullptr);
    const std::string u = std::to_string(unit_to_id(unit));
    struct Case {
        const char* script;
        const char* expected;
    };
    const std::string units_message =
        "no units of this game is number %s (vq.id(\"units\", name) gives a number, and a unit number is "
        "not a type)";
    auto type_message = [&](const char* n) {
        std::string text = units_message;
        return text.replace(text.find("%s"), 2, n);
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print(type_of('units', 0), type_of('units', 227), type_of('weapons', 129))", "0 227 129"},
        {"type_of('units', 228)", type_message("228")},
        {"type_of('units', 256)", type_message("256")},
        {"type_of('units', 2.5)", type_message("2.5")},
        {"type_of('units', -1)", type_message("-1")},
        {"type_of('weapons', 130)",
         "no weapons of this game is number 130 (vq.id(\"weapons\", name) gives a "
         "number, and a unit number is not a type)"},
        {"type_of('orders', 189)",
         "no orders of this game is number 189 (vq.id(\"orders\", name) gives a "
         "number, and a unit number is not a type)"},
        {"type_of('units', {})", "argument 2 names one of the units, by its name or number"},
        {"type_of('units', 'no_such_row')", "no units is named no_such_row"},
        {"type_of('tables', 1)",
         "no tables of this game is number 1 (vq.id(\"tables\", name) gives a number, "
         "and a unit number is not a type)"},
        {"print(players(nil), players({}), players({0, 11, 3}))",
         "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
         "19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,"
         "35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,"
         "51,52,53,54,55,56,57,58,59,60,61,62,63,64  0,3,11"},
        {"players({'x'})", "a players list holds the players' numbers, and its 1st is not a number"},
        {"players({0, 'x'})", "a players list holds the players' numbers, and its 2nd is not a number"},
        {"players({0, 1, true})", "a players list holds the players' numbers, and its 3rd is not a number"},
        {"players({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, {}})",
         "a players list holds the players' numbers, and its 11th is not a number"},
        {"local l = {} for i = 1, 20 do l[i] = 1 end l[21] = 'x' players(l)",
         "a players list holds the players' numbers, and its 21th is not a number"},
        {"players({12})",
         "a players list: 12 is no player of this game, which has 0 to 11 (vq.owner gives a "
         "unit's)"},
        {"players({1.5})",
         "a players list: 1.5 is no player of this game, which has 0 to 11 (vq.owner gives a "
         "unit's)"},
        {"print(owner(0), owner(11))", "0 11"},
        {"owner(12)",
         "vq.make's owner: 12 is no player of this game, which has 0 to 11 (vq.owner gives a unit's)"},
        {"print(field_player(5), field_player({}), field_player({owner = 'x'}), field_player({owner = 4}))",
         "-1 -1 -1 4"},
        {"field_player({owner = -1})",
         "vq.units's owner: -1 is no player of this game, which has 0 to 11 (vq.owner gives a unit's)"},
        {"print(field_number(nil), field_number({radius = 5000}), field_number({radius = -3}), "
         "field_number({radius = 0/0}), field_number({radius = 'x'}), field_number({radius = 7.5}))",
         "64 1024 0 64 64 7.5"},
        {"print(units({" + u + ", 'x', 0, " + u + ".75, 99999}), units(" + u + "), units(0))", "2 1 0"},
        {"units('x')", "argument 1 is a unit, a number from a hook's e or vq.units"},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(run_with_readers(script), expected);
    }
}

// The random of one script against the generator's own arithmetic (s = 22695477 s + 1, bits 16 to 30),
// drawn under caller 240: vq.random() takes two draws, (6) and (-3, -1) one each, (1) and (5, 5) none.
TEST_F(ScriptApi, TheRandomIsTheGamesSyncedRandomDrawnAsByHand) {
    seed_game_random(12345);
    enable_game_random(true);
    const int32_t     before = get_random_call_count(kScriptRandomCaller);
    const std::string got    = call(
           "print(vq.random(), vq.random(6), vq.random(-3, -1), vq.random(1), vq.random(5, 5), "
              "vq.random(2.9, 4.2), math.random(1000000))");
    const int32_t draws = get_random_call_count(kScriptRandomCaller) - before;
    // The state the script began from: seeded anew, then the draws worked out by hand.
    seed_game_random(12345);
    uint32_t state = get_random_state();
    auto     draw  = [&state] {
        state = state * 22695477u + 1u;
        return static_cast<int64_t>((state >> 16) & 0x7FFF);
    };
    const int64_t r1 = draw(), r2 = draw();
    const double  part = static_cast<double>(r1 * 32768 + r2) / 1073741824.0;
    const int64_t six  = 1 + ((6 * draw()) >> 15);
    const int64_t low  = -3 + ((3 * draw()) >> 15);
    const int64_t two  = 2 + ((3 * draw()) >> 15);
    const int64_t q1 = draw(), q2 = draw();
    const int64_t big = 1 + ((1000000 * (q1 * 32768 + q2)) >> 30);
    EXPECT_EQ(draws, 7);
    EXPECT_EQ(got.substr(got.find(' ')), " " + std::to_string(six) + " " + std::to_string(low) + " 1 5 " +
                                             std::to_string(two) + " " + std::to_string(big));
    EXPECT_NEAR(std::stod(got.substr(0, got.find(' '))), part, 1e-12);
    EXPECT_GE(low, -3);
    EXPECT_LE(low, -1);
}

}  // namespace

namespace {

TEST_F(ScriptApi, TheRandomRefusesEmptyRangesAndKeepsHugeOnesWithoutFault) {
    seed_game_random(7);
    enable_game_random(true);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vq.random(0)", "vq.random(n) wants n >= 1"},
        {"vq.random(0/0)", "vq.random(n) wants n >= 1"},
        {"vq.random(-1e300)", "vq.random(n) wants n >= 1"},
        {"vq.random(2, 1)", "vq.random(a, b) wants a <= b"},
        {"vq.random(0/0, -1)", "vq.random(a, b) wants a <= b"},
        {"vq.random('x')", "invalid argument #1 to 'random' (number expected, got string)"},
        // A range past 2^30 yields results up to 2^30 - 1 from its start.
        {"local n = vq.random(1e300) print(n >= 1 and n <= 2^30)", "true"},
        {"local n = vq.random(-1e300, 1e300) print(n >= -2^53 and n < -2^53 + 2^30)", "true"},
        {"local n = vq.random(1/0) print(n >= 1 and n <= 2^30)", "true"},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(call(script), expected);
    }
    // While the engine has the random switched off every draw is 0.
    enable_game_random(false);
    EXPECT_EQ(call("print(vq.random(), vq.random(6), vq.random(-3, -1), vq.random(1e9))"), "0 1 -3 1");
}

TEST_F(ScriptApi, WholeNumbersAreTheSameOnEveryMachineAtTheirEdges) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print(vq.isqrt(15), vq.isqrt(16), vq.isqrt(-4), vq.isqrt(0), vq.isqrt(0/0), vq.isqrt(1e300))",
         "3 4 0 0 0 3037000499"},
        {"print(vq.isqrt(2^62), vq.isqrt(2^62 - 1024), vq.isqrt(9223372036854775807))",
         "2147483648 2147483647 3037000499"},
        {"print(vq.distance(0, 0, 3, 4), vq.distance(0, 0, 1.5, 0), vq.distance(-1.9, 0, 0, 0))", "5 1 1"},
        // Points as far apart as a number goes: clamped, and their squares summed without overflow.
        {"print(vq.distance(-1e300, 0, 1e300, 0) == 2^63, vq.distance(0, 0, 2^40, 2^40) == 1554944255987)",
         "true true"},
        {"print(vq.distance(0/0, 0, 3, 4), vq.distance(0, 0, 3, 4, 99))", "5 5"},
        {"print(vq.pow(2, 10), vq.pow(2, -2), vq.pow(2, 0), vq.pow(0, -1), vq.pow(-3, 3), vq.pow(2, 1024))",
         "1024 0.25 1 inf -27 inf"},
        {"vq.pow(2, 1.5)", "vq.pow(x, n) takes a whole n from -1024 to 1024"},
        {"vq.pow(2, 1025)", "vq.pow(x, n) takes a whole n from -1024 to 1024"},
        {"vq.pow(2, 0/0)", "vq.pow(x, n) takes a whole n from -1024 to 1024"},
        {"print(vq.seconds(2), vq.seconds(0.02), vq.seconds(-1), vq.seconds(0/0), vq.seconds(1e300) == 2^53)",
         "48 0 -24 0 true"},
        {"print(vq.id('units', 'no such unit'), vq.id('techs', 'nor this'))", "nil"},
        {"vq.id('rows', 'x')",
         "vq.id: there is no table \"rows\": units, weapons, flingy, sprites, images, "
         "orders, techs, upgrades, sounds or portraits"},
        {"vq.log(1, nil, true, 'a', {}, 0.1) print(1, nil, true, 'a')",
         "1 nil true a table 0.1 | 1 nil true a"},
        {"print(vq.frame())", "0"},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(call(script), expected);
    }
    EXPECT_EQ(scripts_isqrt(INT64_MAX), 3037000499);
    EXPECT_EQ(scripts_isqrt(int64_t{1} << 62), int64_t{1} << 31);
    EXPECT_EQ(scripts_isqrt_wide(static_cast<unsigned __int128>(UINT64_MAX) * UINT64_MAX), UINT64_MAX);
}

TEST_F(ScriptApi, TheModesSettingsReadAsScriptValues) {
    scripts_set_mode(
        "duel", R"({"rounds": 3, "name": "Ember", "strict": false, "waves": [1, 2], "map": {"w": 64}})", "");
    EXPECT_EQ(
        call("print(vq.setting('rounds'), vq.setting('name'), vq.setting('strict'), #vq.setting('waves'), "
             "vq.setting('map').w, vq.setting('nothing'))"),
        "3 Ember false 2 64 nil");
    scripts_set_mode("duel", "[1, 2]", "");
    EXPECT_EQ(call("print(vq.setting('rounds'))"), "nil");
}

// Values kept on units and on the game, as the block stores them.
TEST_F(ScriptApi, ValuesAreKeptOnUnitsAndOnTheGameInTheirSlots) {
    CUnit* unit  = unit_scene::seen_unit(kType, 200, 200, 1);
    CUnit* other = unit_scene::seen_unit(kType, 240, 200, 1);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(other, nullptr);
    const std::string u = std::to_string(unit_to_id(unit)), o = std::to_string(unit_to_id(other));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vq.set(U, 'a', true) vq.set(U, 'b', false) vq.set(U, 'c', 0) vq.set(U, 'd', O) "
         "print(vq.get(U, 'a'), vq.get(U, 'b'), vq.get(U, 'c'), vq.get(U, 'd') == O, vq.get(U + 0.5, 'a'))",
         "true false 0 true true"},
        {"for i = 1, 8 do vq.set(U, 'n' .. i, i) end vq.set(U, 'ninth', 9)",
         "a unit keeps 8 values at most; set one to nil to free it"},
        {"for i = 1, 8 do vq.set(U, 'n' .. i, i) end vq.set(U, 'n3', nil) vq.set(U, 'ninth', 9) "
         "print(vq.get(U, 'ninth'), vq.get(U, 'n3'), vq.get(U, 'n8'))",
         "9 nil 8"},
        {"vq.set(U, 'hp', {})", "a unit keeps numbers and true or false; a unit is kept as its number"},
        {"vq.game_set('hp', 'text')",
         "the game keeps numbers and true or false; a unit is kept as its number"},
        {"vq.get(U, string.rep('x', 32))", "a value's name has 1 to 31 letters"},
        {"vq.get(U, '')", "a value's name has 1 to 31 letters"},
        {"vq.game_set('a\\0b', 1)", "a value's name has 1 to 31 letters"},
        {"vq.get('x', 'a')", "argument 1 is a unit, a number from a hook's e or vq.units"},
        {"vq.get(nil, 'a')", "argument 1 is a unit, a number from a hook's e or vq.units"},
        {"vq.set(U, nil, 1)", "invalid argument #2 to 'set' (string expected, got nil)"},
        {"print(vq.get(0, 'a'), vq.set(0, 'a', 1), vq.get(99999, 'a'))", "nil nil nil"},
        {"vq.set(U, string.rep('y', 31), 5) vq.game_set(7, 8) print(vq.get(U, string.rep('y', 31)), "
         "vq.game_get('7'), vq.game_get(7))",
         "5 8 8"},
        {"for i = 1, 64 do vq.game_set('g' .. i, i) end vq.game_set('more', 1)",
         "the game keeps 64 values at most; set one to nil to free it"},
        {"for i = 1, 256 do vq.game_set('k' .. i, 1) vq.game_set('k' .. i, nil) end vq.game_set('k257', 1)",
         "the game keeps values under 256 names at most"},
        {"for i = 1, 256 do vq.game_set('k' .. i, 1) vq.game_set('k' .. i, nil) end vq.game_set('k3', 3) "
         "print(vq.game_get('k3'), vq.game_get('k257'), vq.game_set('unknown', nil))",
         "3 nil"},
    };
    for (auto [script, expected] : cases) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"U", u}, {"O", o}}) {
            for (size_t at = script.find(from); at != std::string::npos;
                 at        = script.find(from, at + to.size())) {
                script.replace(at, from.size(), to);
            }
        }
        SCOPED_TRACE(script);
        EXPECT_EQ(call(script), expected);
    }
    // Reading or clearing an unknown name adds none; the ninth name on a unit adds its name before it fails.
    ScriptTable table;
    table.file("t.lua", "function run(e)\nprint(vq.get(" + u + ", 'never'), vq.game_get('never'))\nvq.set(" +
                            u + ", 'never', nil) vq.game_set('never', nil) vq.set(" + u +
                            ", 'x', 1.25)\nend\n");
    table.load(unit_table.capacity);
    scripts_call_hook("run", "test", {});
    const ScriptHeaderArea& area = *script_state().header_area;
    EXPECT_EQ(area.header.name_count, 1);
    EXPECT_STREQ(area.names[0], "x");
    const ScriptUnitRecord* record = scripts_find_unit_record(unit_index(unit), unit_to_id(unit));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->values[0].name, 1);
    EXPECT_EQ(record->values[0].kind, kKeptNumber);
    EXPECT_EQ(kept_value_number(record->values[0]), 1.25);
}

// A unit's values for the frame it died: its on_death reads them from the dead units' values, which go with
// the frame's flush; a unit made at its place starts with none.
TEST_F(ScriptApi, ADeadUnitsValuesLastTheFrameItDiedAndItsPlaceStartsEmpty) {
    ScriptTable table;
    table.file("t.lua", R"(function mark(e) vq.set(e.unit, "hp", 7) vq.set(e.unit, "tag", true) end
function died(e) print("died", vq.get(e.unit, "hp"), vq.get(e.unit, "tag")) end
function later(e) print("later", vq.get(e.unit, "hp")) end
)");
    table.unit(kType).on_death = "died";
    table.load(unit_table.capacity);
    CUnit* unit = unit_scene::seen_unit(kType, 200, 200, 1);
    ASSERT_NE(unit, nullptr);
    const uint32_t id    = unit_to_id(unit);
    const uint32_t index = unit_index(unit);
    scripts_call_hook("mark", "test", {hook_unit("unit", id)});
    // As the unit dies: its values copied for the frame, and its death queued.
    const ScriptUnitRecord* record = scripts_find_unit_record(index, id);
    ASSERT_NE(record, nullptr);
    ScriptDeadArea& dead = *script_state().dead;
    dead.entries[0].unit = id;
    std::memcpy(dead.entries[0].values, record->values, sizeof record->values);
    dead.count = 1;
    remove_unit_silently(unit);
    ScriptEvent death{};
    death.kind      = kScriptEventDeath;
    death.unit      = id;
    death.unit_type = kType;
    scripts_queue_event(death);
    scripts_flush_events();
    scripts_call_hook("later", "test", {hook_unit("unit", id)});
    EXPECT_EQ(joined(ScriptTable::lines()), "died 7 true | later nil");
    // A unit made at a place whose record still holds an earlier unit's values starts with nothing: its
    // record is all zero.
    for (uint32_t place = 1; place <= static_cast<uint32_t>(script_state_capacity); ++place) {
        ScriptUnitRecord* earlier = scripts_unit_record(place, 0xAB0000 + place);
        ASSERT_NE(earlier, nullptr);
        earlier->values[0].name = 1;
        earlier->values[0].kind = kKeptNumber;
        set_kept_value_number(earlier->values[0], 5);
    }
    CUnit* next = unit_scene::seen_unit(kType, 300, 200, 1);
    ASSERT_NE(next, nullptr);
    ASSERT_GT(unit_index(next), 1u);
    const ScriptUnitRecord& place = script_state().unit_records[unit_index(next) - 1];
    EXPECT_EQ(place.unit, 0u);
    EXPECT_EQ(place.values[0].name, 0);
    EXPECT_EQ(kept_value_number(place.values[0]), 0.0);
    EXPECT_EQ(script_state().unit_records[unit_index(next) - 2].values[0].name, 1)
        << "another place keeps its";
}

// vq.win and vq.lose act as the trigger actions: the outcome holds at once, without a trigger pass, and a
// players list of an extended game tells player 33 from player 1.
TEST_F(ScriptApi, WinAndLoseDecideTheGameForThePlayersOfTheList) {
    const std::vector<std::pair<std::string, std::string>> errors = {
        {"vq.win({12})",
         "a players list: 12 is no player of this game, which has 0 to 11 (vq.owner gives a "
         "unit's)"},
        {"vq.lose({0, 'x'})", "a players list holds the players' numbers, and its 2nd is not a number"},
    };
    for (const auto& [script, expected] : errors) {
        EXPECT_EQ(call(script), expected);
    }
    // Two computers of the game: the list's one wins or loses at once, with no trigger pass to come.
    PlayerSlot saved[kClassicPlayerSlots];
    std::memcpy(saved, player_slots, sizeof saved);
    player_slots[1].type = kSlotComputerGame;
    player_slots[2].type = kSlotComputerGame;
    init_victory_state(false);
    EXPECT_EQ(call("vq.win({}) vq.lose({})"), "");
    EXPECT_EQ(get_game_outcome(1), kOutcomeNone);
    EXPECT_EQ(call("vq.win({1})"), "");
    EXPECT_EQ(get_game_outcome(1), kOutcomeVictory);
    init_victory_state(false);
    player_slots[1].type = kSlotComputerGame;
    player_slots[2].type = kSlotComputerGame;
    EXPECT_EQ(call("vq.lose({2})"), "");
    EXPECT_EQ(get_game_outcome(2), kOutcomeDefeat);
    EXPECT_EQ(get_game_outcome(1), kOutcomeNone);
    // No list is every player: each wins (the end of a pass makes it a draw for those who take part when
    // all of them win).
    init_victory_state(false);
    player_slots[1].type = kSlotComputerGame;
    player_slots[2].type = kSlotComputerGame;
    EXPECT_EQ(call("vq.win()"), "");
    for (const int player : {1, 2}) {
        const uint8_t outcome = get_game_outcome(player);
        EXPECT_TRUE(outcome == kOutcomeVictory || outcome == kOutcomeDraw) << player << " " << int(outcome);
    }
    std::memcpy(player_slots, saved, sizeof saved);
    init_victory_state(false);
    // In a game of 65 slots the list names player 33 alone, not player 1 as well.
    extended_players_enabled   = true;
    const std::string extended = run_with_readers("print(players({33}), players({64}))");
    const std::string beyond   = run_with_readers("players({65})");
    extended_players_enabled   = false;
    EXPECT_EQ(extended, "33 64");
    EXPECT_EQ(beyond,
              "a players list: 65 is no player of this game, which has 0 to 64 (vq.owner gives a unit's)");
}

}  // namespace
