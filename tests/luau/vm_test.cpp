// The VM's steps, limits, memory, collector and determinism, each through scripts run in a state.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/luau/vm_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

using luau_test::Outcome;
using luau_test::ScriptState;

// The safepoints each snippet passes: a loop's jump back, a call (but a built-in's successful fast call),
// a return. The game's step budgets count exactly these.
TEST(LuauSteps, SnippetsTakeTheirExactStepCounts) {
    struct Case {
        const char* source;
        int64_t     steps;
        bool        disableSin;
    };
    const Case cases[] = {
        {"", 1, false},
        {"local x = 1 + 2", 1, false},
        {"for i = 1, 3 do end", 3, false},
        {"for i = 1, 10 do end", 10, false},
        {"for i = 1, 0 do end", 1, false},
        {"local i = 0 while i < 5 do i += 1 end", 6, false},
        {"local i = 0 repeat i += 1 until i >= 5", 5, false},
        {"for i = 1, 5 do if i == 2 then break end end", 2, false},
        {"local function f() end f()", 3, false},
        {"local function f() end for i = 1, 3 do f() end", 9, false},
        {"local x = (function() return 1 end)()", 3, false},
        {"local x = math.floor(1.5)", 1, false},
        {"local x = math.max(1, 2, 3) + #type(1)", 1, false},
        {"local n = type(1):len()", 2, false},
        {"local x = math.sin(1)", 1, false},
        {"local x = math.sin(1)", 2, true},
        {"local f = math.floor local x = f(1.5)", 2, false},
        // A built-in's name bound to a script's own function is called as one.
        {"math = {floor = function(x) return 42 end} assert(math.floor(1.5) == 42)", 3, false},
        {"type = function() return 'x' end local t = type(1)", 3, false},
        {"print()", 2, false},
        {"for k, v in pairs({1, 2, 3}) do end", 5, false},
        {"for k, v in {1, 2, 3} do end", 4, false},
        {"local t = setmetatable({}, {__index = function() return 1 end}) local x = t.y", 3, false},
        {"pcall(function() end)", 3, false},
        // Library work counts too: one step for each 256 bytes a call makes (and one for any), one for each
        // comparison of a sort.
        {"local s = ('x'):rep(3)", 3, false},
        {"local s = ('x'):rep(1000)", 6, false},
        {"local s = table.concat({'a', 'b'})", 3, false},
        {"local t = {3, 1, 2} table.sort(t)", 5, false},
    };
    for (const Case& c : cases) {
        ScriptState              state;
        const char*              disabled[] = {"math.sin", nullptr};
        Luau::lua_CompileOptions options;
        if (c.disableSin) {
            options.disabledBuiltins = disabled;
        }
        Outcome outcome = state.run(c.source, "steps", options);
        ASSERT_TRUE(outcome.ok) << c.source << ": " << outcome.error;
        EXPECT_EQ(state.steps, c.steps) << c.source;
    }
}

TEST(LuauSteps, ABudgetStopsTheScriptAtItsPlaceAndPcallDoesNotHideIt) {
    ScriptState state;
    state.budget    = 1000;
    Outcome outcome = state.run("local n = 0\nwhile true do\n  n += 1\nend\n", "loop.luau");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "loop.luau:2: ran past its budget of steps");
    EXPECT_EQ(state.steps, 1001);
    // A budget spent inside a pcall stays spent: the next step after the pcall fails again.
    state.steps = 0;
    outcome     = state.run("local ok = pcall(function() while true do end end)\nprint(ok)", "inner.luau");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "inner.luau:2: ran past its budget of steps");
    EXPECT_EQ(outcome.output, "");
}

TEST(LuauLimits, DeepScriptRecursionRunsAndRunawayRecursionFailsCleanly) {
    struct Case {
        const char* source;
        const char* output;
    };
    const Case cases[] = {
        {"local function d(n) if n == 0 then return 0 end return 1 + d(n - 1) end print(d(15000))",
         "15000\n"},
        {"local function f() return f() + 1 end print(pcall(f))", "false\tlimits:1: stack overflow\n"},
        {"local function f() local ok, e = pcall(f) if ok then return e end return e end print(f())",
         "C stack overflow\n"},
        {"local t = setmetatable({}, {__index = function(t, k) return t[k] end}) print(pcall(function() "
         "return "
         "t.x end))",
         "false\tlimits:1: C stack overflow\n"},
        {"local t = {} for i = 1, 100 do t = setmetatable({}, {__index = t}) end print(pcall(function() "
         "return "
         "t.x end))",
         "false\tlimits:1: '__index' chain too long; possible loop\n"},
        {"print(select('#', unpack({}, 1, 7000)))", "7000\n"},
    };
    for (const Case& c : cases) {
        ScriptState state;
        Outcome     outcome = state.run(c.source, "limits");
        EXPECT_TRUE(outcome.ok) << c.source << ": " << outcome.error;
        EXPECT_EQ(outcome.output, c.output) << c.source;
        // The state still runs scripts after the failure.
        EXPECT_EQ(state.run("print(1 + 1)").output, "2\n") << c.source;
    }
}

// Frames of many registers reach the stack's slot limit long before the frame limit: recursion within it
// grows (and moves) the stack again and again, and beyond it, in a plain and a vararg function alike, is the
// same clean "stack overflow".
TEST(LuauLimits, RecursionOfWideFramesRunsUpToTheStackSlotLimitAndFailsCleanlyPastIt) {
    std::string locals = "local v1";
    for (int i = 2; i <= 150; ++i) {
        locals += ", v" + std::to_string(i);
    }
    struct Case {
        std::string source;
        const char* output;
    };
    const Case cases[] = {
        {"local function wide(n) " + locals +
             " = n if n == 4000 then return n end local r = wide(n + 1) return r end print(wide(1))",
         "4000\n"},
        {"local function wide(n) " + locals + " = n return wide(n + 1) + v1 end print(pcall(wide, 1))",
         "false\tlimits:1: stack overflow\n"},
        {"local function wide(...) " + locals + " = ... return wide(...) end print(pcall(wide, 1, 2))",
         "false\tlimits:1: stack overflow\n"},
    };
    for (const Case& c : cases) {
        ScriptState state;
        Outcome     outcome = state.run(c.source, "limits");
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(state.run("print(1 + 1)").output, "2\n");
    }
}

TEST(LuauCompile, ErrorsComeAsAZeroByteAndTheLineThenLoadAsChunkLineMessage) {
    std::string manyLocals = "local function f()\n";
    for (int i = 0; i < 201; ++i) {
        manyLocals += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    manyLocals += "end\n";
    struct Case {
        std::string source;
        std::string bytecode;  // what follows the zero byte
    };
    const Case cases[] = {
        {"local x = ", ":1: Expected identifier when parsing expression, got <eof>"},
        {"print(1)\nprint(2\n", ":3: Expected ')' (to close '(' at line 2), got <eof>"},
        {manyLocals, ":202: Out of local registers when trying to allocate v200: exceeded limit 200"},
        {"local function f() return ... end", ":1: Cannot use '...' outside of a vararg function"},
    };
    for (const Case& c : cases) {
        std::string bytecode = Luau::compile(c.source);
        ASSERT_FALSE(bytecode.empty());
        EXPECT_EQ(bytecode[0], '\0') << c.source;
        EXPECT_EQ(bytecode.substr(1), c.bytecode) << c.source;
        ScriptState state;
        Outcome     outcome = state.run(c.source, "scripts/a.lua");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, "scripts/a.lua" + c.bytecode) << c.source;
    }
    // luau_compile gives the same bytes in malloc memory.
    size_t size  = 0;
    char*  bytes = Luau::luau_compile("return 1", 8, nullptr, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), Luau::compile("return 1"));
    std::free(bytes);
}

TEST(LuauLoad, DamagedBytecodeIsRefusedWithAMessage) {
    std::string good = Luau::compile("local t = {1, 2} for i, v in t do t[i] = v * 2 end return t[2]");
    ASSERT_NE(good[0], '\0');
    std::mt19937 random(7);
    int          refused = 0;
    for (size_t cut = 1; cut < good.size(); ++cut) {
        ScriptState state;
        std::string damaged = good.substr(0, cut);
        EXPECT_EQ(Luau::luau_load(state.L, "=cut", damaged.data(), damaged.size(), 0), 1) << cut;
        EXPECT_STREQ(Luau::lua_tostring(state.L, -1), "cut: malformed bytecode") << cut;
        ++refused;
    }
    // Flipped bytes either load into code that passes the checks or are refused; running what loads never
    // reads outside the frame (the sanitizers watch).
    for (int round = 0; round < 300; ++round) {
        std::string damaged = good;
        damaged[1 + random() % (damaged.size() - 1)] ^= static_cast<char>(1 + random() % 255);
        ScriptState state;
        state.budget = 10000;
        if (Luau::luau_load(state.L, "=flip", damaged.data(), damaged.size(), 0) == 0) {
            Luau::lua_pcall(state.L, 0, 0, 0);
        }
        Luau::lua_settop(state.L, 0);
    }
    EXPECT_GT(refused, 0);
    std::string wrongVersion = good;
    wrongVersion[0]          = 99;
    ScriptState state;
    EXPECT_EQ(Luau::luau_load(state.L, "=old", wrongVersion.data(), wrongVersion.size(), 0), 1);
    EXPECT_STREQ(Luau::lua_tostring(state.L, -1), "old: bytecode version mismatch");
}

// A script that builds until the state's memory runs out: pcall catches it, and the next call runs.
TEST(LuauMemory, ARefusedAllocationIsAnErrorThatLeavesTheStateWorking) {
    const int64_t kCap = 64 * 1024 * 1024;
    ScriptState   state(kCap);
    Outcome       outcome = state.run(R"(
local ok, err = pcall(function()
    local t = {}
    for i = 1, 1e9 do
        t[i] = "item number " .. i
    end
end)
print(ok, err)
local after = {}
for i = 1, 1000 do after[i] = tostring(i) end
print(#after, after[1000])
print(pcall(string.rep, "x", 100000000))
print(#string.rep("y", 1000))
)");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output, "false\tnot enough memory\n1000\t1000\nfalse\tnot enough memory\n1000\n");
    EXPECT_GT(state.memory.refused, 0);
    EXPECT_LE(state.memory.held, kCap);
}

TEST(LuauMemory, TheStateRefusedItsFirstBlocksIsNoState) {
    for (int64_t cap : {int64_t(0), int64_t(100), int64_t(2000)}) {
        luau_test::Memory memory;
        memory.cap         = cap;
        Luau::lua_State* L = Luau::lua_newstate(luau_test::counting_alloc, &memory);
        if (L != nullptr) {
            Luau::lua_close(L);
        }
        EXPECT_EQ(memory.held, 0) << cap;
    }
}

// The collector frees garbage as a script runs, keeps what is reachable, and everything goes at close.
TEST(LuauCollector, GarbageIsFreedLiveDataStaysAndCloseFreesEverything) {
    luau_test::Memory memory;
    {
        ScriptState state;
        Outcome     outcome = state.run(R"(
keep = {}
for i = 1, 200 do keep[i] = {index = i, name = "kept " .. i} end
local peak = 0
for round = 1, 2000 do
    local garbage = {round, tostring(round), {nested = round}}
    local f = function() return garbage end
    garbage = nil
end
local sum = 0
for i, v in ipairs(keep) do
    assert(v.name == "kept " .. i)
    sum += v.index
end
print(sum)
)");
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.output, "20100\n");
        EXPECT_GT(state.gcCalls, 0);
        // Two thousand rounds of garbage would hold far more than this without collection.
        EXPECT_LT(state.memory.held, 1024 * 1024);
        Luau::lua_gc(state.L, Luau::LUA_GCCOLLECT, 0);
        EXPECT_EQ(state.run("print(#keep, keep[200].name)").output, "200\tkept 200\n");
    }
    // A state of its own allocator: after close nothing is held.
    luau_test::Memory own;
    Luau::lua_State*  L = Luau::lua_newstate(luau_test::counting_alloc, &own);
    Luau::luaL_openlibs(L);
    std::string bytecode = Luau::compile("local t = {} for i = 1, 5000 do t[i] = {i} end _G.keep = t");
    ASSERT_EQ(Luau::luau_load(L, "=own", bytecode.data(), bytecode.size(), 0), 0);
    ASSERT_EQ(Luau::lua_pcall(L, 0, 0, 0), 0);
    EXPECT_GT(own.held, 5000 * 16);
    Luau::lua_close(L);
    EXPECT_EQ(own.held, 0);
}

// A script whose output depends on every ordering the VM decides: keys of every kind, lengths of tables with
// holes, sorting with a comparator, tostring of objects.
const char* const kDeterminismScript = R"(
local t = {}
for i = 1, 50 do
    t["k" .. (i * 7919 % 101)] = i
    t[i * 3] = i
    t[i % 2 == 0] = i
    t[{i}] = i
end
local order = {}
for k, v in pairs(t) do
    order[#order + 1] = type(k) .. ":" .. (type(k) == "table" and "t" or tostring(k)) .. "=" .. v
end
local holes = {1, 2, nil, 4, nil, nil, 7}
local sparse = {}
for i = 1, 20 do if i % 3 ~= 0 then sparse[i] = i end end
local list = {}
for i = 1, 200 do list[i] = (i * 37) % 101 end
table.sort(list, function(a, b) return a > b end)
local words = {"delta", "alpha", "Charlie", "bravo", "alpha2", ""}
table.sort(words)
print(table.concat(order, ";"))
print(#holes, #sparse, table.concat(list, ","), table.concat(words, ","))
print(tostring({}), tostring(print):sub(1, 9), 0.1 + 0.2, 1e300 * 10, 2 ^ 0.5, 7 // 2 .. "", -7 % 3)
)";

std::string fnv_hash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    return std::to_string(h);
}

TEST(LuauDeterminism, OneScriptGivesOneOutputInEveryStateAndProcess) {
    std::vector<std::string> outputs;
    std::mt19937             random(12345);
    for (int run = 0; run < 2; ++run) {
        // Allocations of random sizes between the runs move every address the VM could see.
        std::vector<std::vector<char>> noise;
        for (int i = 0; i < 200; ++i) {
            noise.emplace_back(1 + random() % 5000);
        }
        ScriptState state;
        Outcome     outcome = state.run(kDeterminismScript, "det");
        ASSERT_TRUE(outcome.ok) << outcome.error;
        outputs.push_back(outcome.output);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0].find("\n7\t8\t100,100,99,"), std::string::npos) << outputs[0];

    test_support::TempFolder folder;
    std::string              script = folder.path() + "det.luau";
    std::ofstream(script) << kDeterminismScript;
    for (const char* locale : {"C", "C.utf8"}) {
        std::string command =
            std::string("LC_ALL=") + locale + " '" + VANTRELL_LUAU_RUNNER + "' '" + script + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char        buffer[4096];
        size_t      n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << locale;
        EXPECT_EQ(fnv_hash(output), fnv_hash(outputs[0])) << locale << "\n" << output;
    }
}

TEST(LuauApi, TheStackCallsAndValuesAsTheTestsAndTheGameUseThem) {
    ScriptState      state;
    Luau::lua_State* L        = state.L;
    std::string      bytecode = Luau::compile("local a, b = ... return a * b, tostring(a) .. b, {a, b}");
    ASSERT_EQ(Luau::luau_load(L, "=api", bytecode.data(), bytecode.size(), 0), 0);
    EXPECT_EQ(Luau::lua_type(L, -1), Luau::LUA_TFUNCTION);
    Luau::lua_pushnumber(L, 6);
    Luau::lua_pushinteger(L, 7);
    ASSERT_EQ(Luau::lua_pcall(L, 2, Luau::LUA_MULTRET, 0), 0);
    ASSERT_EQ(Luau::lua_gettop(L), 3);
    EXPECT_EQ(Luau::lua_tonumber(L, 1), 42);
    EXPECT_STREQ(Luau::lua_tostring(L, 2), "67");
    EXPECT_EQ(Luau::lua_objlen(L, 3), 2);
    Luau::lua_rawgeti(L, 3, 2);
    EXPECT_EQ(Luau::lua_tointegerx(L, -1, nullptr), 7);
    Luau::lua_settop(L, 0);

    Luau::lua_newtable(L);
    Luau::lua_pushboolean(L, 1);
    Luau::lua_setfield(L, -2, "flag");
    Luau::lua_setglobal(L, "config");
    EXPECT_EQ(state.run("print(config.flag, type(config))").output, "true\ttable\n");
    Luau::lua_getglobal(L, "config");
    Luau::lua_setreadonly(L, -1, 1);
    EXPECT_EQ(Luau::lua_getreadonly(L, -1), 1);
    Luau::lua_pop(L, 1);
    EXPECT_EQ(state.run("config.flag = false").error, "test:1: attempt to modify a readonly table");

    // A C function's error through luaL_error names the script line that called it.
    Luau::lua_pushcfunction(
        L, [](Luau::lua_State* S) -> int { Luau::luaL_error(S, "refused %d", 5); }, "refuse");
    Luau::lua_setglobal(L, "refuse");
    EXPECT_EQ(state.run("\n\nrefuse()", "scripts/b.lua").error, "scripts/b.lua:3: refused 5");
    // Walks follow insertion order, the API's as the script's.
    state.run("walk = {} walk.z = 1 walk.a = 2 walk[3] = 3 walk.m = 4");
    Luau::lua_getglobal(L, "walk");
    Luau::lua_pushnil(L);
    std::string keys;
    while (Luau::lua_next(L, -2) != 0) {
        Luau::lua_pop(L, 1);
        keys += Luau::lua_type(L, -1) == Luau::LUA_TSTRING ? Luau::lua_tostring(L, -1) : "#";
    }
    EXPECT_EQ(keys, "za#m");
    Luau::lua_settop(L, 0);
}

}  // namespace
