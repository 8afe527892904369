// The script sandbox: what a state opened for mod scripts can and cannot reach, the machine-independent
// mathematics by bit pattern, the step budgets (inside library calls too), the 64 MiB cap, freezing, the
// values made from JSON, the compile options and the scripts' log. The hook calls here set the budget
// counters as the frame driver does: a call at depth 0 gets 100,000 steps, a nested one shares its caller's,
// and the end of a frame gives the frame 1,000,000.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "luau/Compiler.h"
#include "port/data/port_scripts.h"
#include "tests/support/data_folder.h"

using namespace Luau;

namespace {

// The sums the sandbox's trigonometry is defined by, written out plainly.
double reference_sin(double x) {
    // A value past the limit gives 0 and an infinity or NaN gives NaN, because x - x is 0 for
    // every finite x. The test is strict, so 1e15 itself still goes through the sum.
    if (std::isnan(x) || std::fabs(x) > 1e15) {
        return x - x;
    }
    const double twoPi = 6.283185307179586;
    // Takes off the nearest whole number of turns, leaving about -pi to pi. For x = 10, 10 /
    // 6.2832 + 0.5 is 2.09, so two turns go and -2.566 is left.
    x -= std::floor(x / twoPi + 0.5) * twoPi;
    // Folds the outer quarters back, since sin(pi - x) equals sin(x); the series then runs on at
    // most pi/2, where twelve terms are enough. The -2.566 left from 10 becomes -3.1416 + 2.566 =
    // -0.575, which has the same sine.
    if (x > 1.5707963267948966) {
        x = 3.141592653589793 - x;
    } else if (x < -1.5707963267948966) {
        x = -3.141592653589793 - x;
    }
    double terms[12];
    terms[0] = x;
    for (int k = 1; k <= 11; ++k) {
        // Each term comes from the one before: terms[1] is -x^3 / 6, terms[2] is x^5 / 120. The
        // results are compared bit by bit, so the grouping matters: x * x first, then the product,
        // then one division by the exact integer product.
        terms[k] = (-terms[k - 1] * (x * x)) / (double(2 * k) * double(2 * k + 1));
    }
    // Adds from the largest power of x down the list in a fixed order. Floating-point addition is
    // not associative, so another order could change the last bit.
    double sum = terms[0];
    for (int k = 1; k <= 11; ++k) {
        sum = sum + terms[k];
    }
    return sum;
}

// The arctangent of a ratio from 0 to 1; reference_atan2 brings its arguments into that range
// first.
double reference_atan_unit(double t) {
    // Each pass halves the angle by tan(a/2) = tan(a) / (sqrt(1 + tan(a)^2) + 1). The worst case t
    // = 1 becomes 0.4142 and then 0.1989, small enough for the series below to converge quickly.
    for (int i = 0; i < 2; ++i) {
        t = t / (std::sqrt(t * t + 1) + 1);
    }
    double u = t;
    double e = u;
    double p = u;
    // The alternating series u - u^3/3 + u^5/5 and so on, ending at u^25/25. The variable p
    // carries the odd power from one round to the next.
    for (int n = 1; n <= 12; ++n) {
        p *= u * u;
        double term = p / double(2 * n + 1);
        e += (n % 2 == 0) ? term : -term;
    }
    // Undoes the two halvings.
    return e * 4;
}

double reference_atan2(double y, double x) {
    // Both arguments zero would divide 0 by 0 below. The comparison holds for negative zeros too,
    // so all four sign combinations give +0.
    if (y == 0 && x == 0) {
        return 0;
    }
    double a = std::fabs(x);
    double b = std::fabs(y);
    // Divides the smaller size by the larger so that the ratio stays within 0 to 1, and uses
    // atan(b/a) = pi/2 - atan(a/b) when b is the larger. A NaN fails the comparison, takes the
    // second branch and comes out as NaN.
    double g = a >= b ? reference_atan_unit(b / a) : 1.5707963267948966 - reference_atan_unit(a / b);
    // Moves the first-quadrant angle to the quadrant of the signs: a negative x mirrors it about
    // pi/2, then a negative y negates it. The test y < 0 is false for -0.0, so a negative zero y
    // counts as positive.
    double h = x < 0 ? 3.141592653589793 - g : g;
    return y < 0 ? -h : h;
}

// One sandboxed state with the scripts it loaded, opened without the game's script API (which the engine
// hands over for its games), so that what it shows is the sandbox's own whatever ran before.
class Sandbox {
public:
    // The installed API table and readout function are process-wide, so they are saved here before
    // the body clears them, and the destructor puts them back.
    explicit Sandbox(bool readout = false) : api_(script_api_table()), fx_(script_readout_fx) {
        set_script_api_table({}, nullptr);
        // The state keeps its count of allocated bytes in this member, so the object has to stay
        // at its address for as long as the state is open.
        L = scripts_new_state(&bytes);
        EXPECT_NE(L, nullptr);
        std::string error;
        EXPECT_TRUE(scripts_open_sandbox(L, readout, &error)) << error;
    }
    ~Sandbox() {
        lua_close(L);
        // Sandboxes may overlap as long as they end in the reverse order of their making, as
        // locals do. With two open, the inner one saved the empty table and puts that back, then
        // the outer one restores the real table.
        set_script_api_table(api_, fx_);
    }
    // A copy would close the same state twice, and its state would go on counting into the first
    // object's bytes.
    Sandbox(const Sandbox&)            = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Runs a script's top as the scripts load: both budgets 1,000,000. The error text, or "".
    std::string load(const std::string& source, const std::string& path = "scripts/a.lua") {
        // Both counters are filled because a step is charged to the call and to the frame alike,
        // and whichever runs out first stops the script.
        scripts_call_budget  = kScriptsTopSteps;
        scripts_frame_budget = kScriptsTopSteps;
        std::string bytecode;
        std::string error;
        if (!compile_script(path, source, &bytecode, &error)) {
            return error;
        }
        // The leading "=" makes the VM use the rest as the chunk's name unchanged, so messages
        // begin with "scripts/a.lua:1:".
        std::string chunk = "=" + path;
        // A failed load leaves its message on the stack just as a failed pcall does, so pop_error
        // serves both. A compile error above never reaches the stack.
        if (luau_load(L, chunk.c_str(), bytecode.data(), bytecode.size(), 0) != 0) {
            return pop_error();
        }
        return lua_pcall(L, 0, 0, 0) == LUA_OK ? "" : pop_error();
    }

    // Calls a global function as a hook; its error text, or "".
    std::string hook(const char* name) {
        // Only an outermost call gets fresh steps. A call made from inside a running hook finds
        // the depth above 0 and goes on with what its caller has left. The frame's counter is not
        // touched here; end_frame() refills it.
        if (scripts_hook_depth == 0) {
            scripts_call_budget = kScriptsHookSteps;
        }
        ++scripts_hook_depth;
        lua_getglobal(L, name);
        int status = lua_pcall(L, 0, 0, 0);
        // pcall returns for an error as well as for success, so the depth is balanced either way.
        --scripts_hook_depth;
        return status == LUA_OK ? "" : pop_error();
    }

    // The text of an expression evaluated at a fresh top.
    std::string eval(const std::string& expression) {
        // The value is passed through the global "result", so the globals must still be writable.
        // Calling eval after scripts_freeze on the globals would give an error text instead.
        std::string error = load("result = " + expression, "scripts/eval.lua");
        if (!error.empty()) {
            return "error: " + error;
        }
        lua_getglobal(L, "result");
        size_t      len  = 0;
        const char* text = luaL_tolstring(L, -1, &len);
        // Copied with its length before the pop, because the characters belong to the VM and may
        // go once nothing on the stack holds them.
        std::string out(text, len);
        // Two values: the global and the text that luaL_tolstring pushed on top of it.
        lua_pop(L, 2);
        return out;
    }

    // Takes the error value off the stack as well as reading it, so it must be called exactly once
    // for a failure. An error that is neither text nor number comes back as its type in brackets,
    // for example "(table)".
    std::string pop_error() {
        const char* text = lua_tostring(L, -1);
        std::string out  = text != nullptr ? text : std::string("(") + lua_typename(L, lua_type(L, -1)) + ")";
        lua_pop(L, 1);
        return out;
    }

    int64_t    bytes = 0;
    lua_State* L     = nullptr;

private:
    // A span views the table without owning it, so the functions behind it must outlive this
    // object.
    std::span<const PortScriptFunction> api_;
    lua_CFunction                       fx_;
};

// The counters, flags and log are globals of the process, so the fixture resets them after each
// test, and a table-driven test can also call TearDown() itself between its cases.
class ScriptsSandbox : public ::testing::Test {
protected:
    // Every case starts from the log of a new game, whatever games ran before in the process.
    void SetUp() override { scripts_log_state = ScriptsLog{}; }
    void TearDown() override {
        scripts_call_budget       = 0;
        scripts_frame_budget      = 0;
        scripts_hook_depth        = 0;
        scripts_no_game_yet       = 0;
        scripts_inside_on_damaged = 0;
        scripts_log_state         = ScriptsLog{};
        scripts_mode_run_text.clear();
    }
    static void end_frame() { scripts_frame_budget = kScriptsFrameSteps; }
};

// The steps one call of the global function takes.
int64_t steps_of(Sandbox& box, const char* name) {
    // Both counters start at 2^30, far past what is measured here, so the run ends by itself and
    // the difference in the call's counter is the number of steps. hook() would not do: at depth 0
    // it would set the counter back to 100,000.
    scripts_call_budget  = 1 << 30;
    scripts_frame_budget = 1 << 30;
    ++scripts_hook_depth;
    lua_getglobal(box.L, name);
    EXPECT_EQ(lua_pcall(box.L, 0, 0, 0), LUA_OK);
    --scripts_hook_depth;
    return (int64_t(1) << 30) - scripts_call_budget;
}

const char* const kSpin =
    "function spin(n)\n"
    "  local i = 0\n"
    "  while i < n do i += 1 end\n"
    "end\n";

// A function spin_exact of exactly `steps` steps, measured in the state.
void define_exact(Sandbox& box, int64_t steps) {
    // ASSERT_EQ returns from the enclosing function with no value, so it can be used here but not
    // in the lambdas below that return text; they use EXPECT_EQ.
    ASSERT_EQ(box.load(std::string(kSpin) + "function zero() spin(0) end\n"), "");
    // The cost of the wrapper and of a spin of no turns. If it were 5, a request for 100,000 would
    // spin 99,995 times.
    int64_t overhead = steps_of(box, "zero");
    ASSERT_EQ(box.load("function exact() spin(" + std::to_string(steps - overhead) + ") end\n" +
                           "function over() spin(" + std::to_string(steps - overhead + 1) + ") end\n",
                       "scripts/b.lua"),
              "");
    // Measures the finished function again, so that the callers can take its count as exact.
    ASSERT_EQ(steps_of(box, "exact"), steps);
}

TEST_F(ScriptsSandbox, TheEdgeCasesOfTheBudgetsAndTheSandbox) {
    const std::string budget = "scripts/a.lua:3: ran past its budget of steps";
    struct Case {
        const char*                  what;
        std::function<std::string()> observe;
        std::string                  expected;
    };
    const Case cases[] = {
        {"a hook of 100,000 steps completes, one more step fails at the script's line",
         [] {
             Sandbox box;
             define_exact(box, kScriptsHookSteps);
             end_frame();
             std::string first = box.hook("exact");
             end_frame();
             return "[" + first + "] [" + box.hook("over") + "]";
         },
         "[] [scripts/b.lua:2: ran past its budget of steps]"},
        {"ten full hooks spend the frame; the eleventh fails at its first step; the next frame runs",
         [] {
             Sandbox box;
             define_exact(box, kScriptsHookSteps);
             end_frame();
             std::string out;
             // Ten times 100,000 is the frame's whole 1,000,000, and hook() refills only the
             // call's counter between them.
             for (int i = 0; i < 10; ++i) {
                 out += "[" + box.hook("exact") + "]";
             }
             std::string eleventh = box.hook("exact");
             // The eleventh call had 100,000 steps of its own but none left in the frame. The
             // difference of 1 shows that the step which failed was still charged to the call.
             out += " [" + eleventh + "] " + std::to_string(kScriptsHookSteps - scripts_call_budget);
             end_frame();
             return out + " [" + box.hook("exact") + "]";
         },
         "[][][][][][][][][][] [scripts/b.lua:1: ran past its budget of steps] 1 []"},
        {"a nested hook shares its caller's 100,000",
         [] {
             Sandbox box;
             EXPECT_EQ(box.load(std::string(kSpin) + "function inner() spin(60000) end\n"
                                                     "function outer() spin(60000) trigger() end\n"
                                                     "function alone() spin(60000) end\n"),
                       "");
             // A Lua C function is a plain function pointer, so the lambda cannot capture the box
             // and finds it through this static instead. It is set again on every run because the
             // box is a new one.
             static Sandbox* current = nullptr;
             current                 = &box;
             lua_pushcfunction(
                 box.L,
                 [](lua_State* L) {
                     // Runs at depth 1, so the counter is not refilled. The outer hook has spent
                     // about 60,000 of its 100,000, and the inner spin of 60,000 stops after about
                     // 40,000.
                     std::string error = current->hook("inner");
                     // hook() has caught the inner error in its own pcall, so it does not reach
                     // the outer hook by itself; it is kept in a global for the test to read.
                     lua_pushlstring(L, error.data(), error.size());
                     lua_setglobal(L, "inner_error");
                     return 0;
                 },
                 "trigger");
             lua_setglobal(box.L, "trigger");
             end_frame();
             std::string outer = box.hook("outer");
             lua_getglobal(box.L, "inner_error");
             std::string inner = lua_tostring(box.L, -1);
             lua_pop(box.L, 1);
             end_frame();
             // Back at depth 0 the same 60,000 steps fit, which shows that it was the sharing that
             // stopped the inner hook.
             std::string alone = box.hook("alone");
             return "[" + inner + "] [" + outer + "] [" + alone + "]";
         },
         // The outer hook's next step after the inner one's failure finds the spent budget too.
         "[" + budget + "] [scripts/a.lua:6: ran past its budget of steps] []"},
        {"a readout run sets and restores both counters: the frame's budget is as it was",
         [] {
             Sandbox box(true);
             EXPECT_EQ(box.load(kSpin + std::string("function readout() spin(90000) end\n")), "");
             scripts_call_budget  = 12345;
             scripts_frame_budget = 777777;
             int64_t savedCall    = scripts_call_budget;
             int64_t savedFrame   = scripts_frame_budget;
             scripts_call_budget  = kScriptsReadoutSteps;
             scripts_frame_budget = kScriptsReadoutSteps;
             ++scripts_hook_depth;  // so that hook() keeps the readout's own counters
             std::string error = box.hook("readout");
             --scripts_hook_depth;
             // The readout spins 90,000 times; a drop of more than 80,000 proves that it ran on
             // the counters set above, without fixing its overhead.
             bool spent           = scripts_frame_budget < kScriptsReadoutSteps - 80000;
             scripts_call_budget  = savedCall;
             scripts_frame_budget = savedFrame;
             return "[" + error + "] " + (spent ? "spent" : "unspent") + " " +
                    std::to_string(scripts_frame_budget);
         },
         "[] spent 777777"},
        {"collector calls never count as steps",
         [] {
             Sandbox box;
             scripts_call_budget  = 0;
             scripts_frame_budget = 0;
             for (int i = 0; i < 100; ++i) {
                 // The second argument is the collector's state when it is 0 or more, and -1 for a
                 // step of a script. With both counters at 0, a single counted step would show in
                 // the result.
                 scripts_step_hook(box.L, 0);
                 scripts_step_hook(box.L, 1);
             }
             lua_gc(box.L, LUA_GCCOLLECT, 0);
             return std::to_string(scripts_call_budget) + " " + std::to_string(scripts_frame_budget);
         },
         "0 0"},
        {"tostring of a table is its type's name; print writes one line",
         [] {
             Sandbox     box;
             std::string out = box.eval("tostring({}) .. ' ' .. tostring(print) .. ' ' .. tostring(1.5)");
             EXPECT_EQ(box.load("print(1, true, nil)"), "");
             return out + " | " + std::to_string(scripts_log_state.lines.size()) + " " +
                    scripts_log_state.lines.back();
         },
         "table function 1.5 | 1 frame 0: 1 true nil"},
        {"math.pow and math.exp refuse; so do the readout's math.random and all while the game has no random",
         [] {
             Sandbox     box;
             Sandbox     readout(true);
             std::string out;
             out += box.load("local x = math.pow(2, 3)") + "\n";
             out += box.load("local x = math.exp(1)") + "\n";
             out += readout.load("local x = math.random(3)") + "\n";
             out += box.load("local x = math.random(3)");
             return out;
         },
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same on every machine\n"
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same on every machine\n"
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same on every machine\n"
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same on every machine"},
        {"a readout state has vq.readout; the game's has none",
         [] {
             Sandbox box;
             Sandbox readout(true);
             return box.eval("type(vq) .. ' ' .. type(vq.readout) .. ' ' .. type(vq.kill)") + " | " +
                    readout.eval("type(vq) .. ' ' .. type(vq.readout) .. ' ' .. type(vq.kill)");
         },
         "table nil nil | table table nil"},
        {"a hook that writes a table made at a script's top fails with the read-only error",
         [] {
             Sandbox box;
             EXPECT_EQ(box.load("local speeds = {walk = 1}\n"
                                "function poke()\n"
                                "  speeds.walk = 2\n"
                                "end\n"
                                "function poke_global() rawset(_G, 'x', 1) end\n"),
                       "");
             std::unordered_set<const void*> seen;
             // "speeds" is a local that no global holds. Freezing reaches it through the upvalues
             // of poke. The second message has no file and line because the error is raised inside
             // rawset, a C function.
             scripts_freeze(box.L, LUA_GLOBALSINDEX, seen);
             end_frame();
             return box.hook("poke") + " | " + box.hook("poke_global");
         },
         "scripts/a.lua:3: attempt to modify a readonly table | attempt to modify a readonly table"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.observe(), c.expected) << c.what;
        // Called by hand because the framework runs it once per test, not once per row. Without
        // it, counters and log lines would carry over, and the print case expects a log of exactly
        // one line.
        TearDown();
    }
}

// The scripts' file belongs to the game and the data folder it was made in: once the program points at
// another folder, lines logged outside a game (a tool's sandbox, a check) stay in memory.
TEST_F(ScriptsSandbox, TheScriptsFileIsWrittenOnlyInTheFolderOfTheGame) {
    {
        // The inner block ends the folder's life while the log still counts itself as belonging to
        // the game made in it.
        test_support::TestDataFolder game;
        scripts_log_new_game();
    }
    // The game's folder is gone; a sandbox run in the program's own folder prints.
    test_support::TestDataFolder after;
    // The flag tells an error line from an ordinary one.
    scripts_log("after the game", false);
    EXPECT_FALSE(std::filesystem::exists(after / "vantrell_scripts.log"));
    EXPECT_EQ(scripts_log_state.lines.back(), "frame 0: after the game");
}

TEST_F(ScriptsSandbox, ErrorLinesPastTheGamesTwoHundredthReachOnlyTheScriptsLog) {
    test_support::TestDataFolder data;
    scripts_log_state.frame = 7;
    // One more than the limit of 200, so that exactly one error has to be held back.
    for (int i = 1; i <= 201; ++i) {
        scripts_log("error " + std::to_string(i), true);
    }
    for (int i = 1; i <= 250; ++i) {
        scripts_log("note " + std::to_string(i), false);
    }
    std::ifstream     in(data.path() + "vantrell_mods.log");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> logged;
    for (std::string line; std::getline(text, line);) {
        logged.push_back(line);
    }
    // Stops the test here on a wrong count, since front() and back() on an empty vector are
    // undefined. The count also shows that none of the 250 notes went to this file.
    ASSERT_EQ(logged.size(), 200u);
    EXPECT_EQ(logged.front(), "scripts: frame 7: error 1");
    EXPECT_EQ(logged.back(), "scripts: frame 7: error 200");
    // The list keeps the last 400 of the 451 lines.
    EXPECT_EQ(scripts_log_state.total, 451u);
    ASSERT_EQ(scripts_log_state.lines.size(), kScriptsLogLines);
    // 451 lines less 400 leaves 51 dropped from the front, so the oldest one kept is error 52.
    EXPECT_EQ(scripts_log_state.lines.front(), "frame 7: error 52");
    EXPECT_EQ(scripts_log_state.lines.back(), "frame 7: note 250");
    // A new game empties the list and counts its errors afresh.
    scripts_log_new_game();
    scripts_log("error again", true);
    EXPECT_EQ(scripts_log_state.lines.size(), 1u);
    EXPECT_EQ(scripts_log_state.game_errors, 1);
}

TEST_F(ScriptsSandbox, TheTrigonometryGivesTheSameBitsAsItsSums) {
    const double pi       = 3.141592653589793;
    const double hp       = 1.5707963267948966;
    const double inf      = INFINITY;
    const double nan      = NAN;
    // The values stand on both sides of each branch: the neighbours of pi/2 and -pi/2 for the
    // fold, 1e15 and 1e16 for the limit. The cosine shifts its argument first, so 1e15 + pi/2 is
    // already past the limit and gives 0.
    const double inputs[] = {0,
                             -0.0,
                             1,
                             -1,
                             0.5,
                             hp,
                             -hp,
                             std::nextafter(hp, 0),
                             std::nextafter(hp, 4),
                             std::nextafter(-hp, 0),
                             std::nextafter(-hp, -4),
                             pi,
                             -pi,
                             2 * pi,
                             3,
                             -3,
                             10,
                             -10,
                             100.25,
                             1000,
                             12345.678,
                             1e-300,
                             1e15,
                             -1e15,
                             1e16,
                             -1e16,
                             1e300,
                             inf,
                             -inf,
                             nan,
                             0.1,
                             0.7853981633974483,
                             2.356194490192345,
                             4.71238898038469,
                             6.283185307179586,
                             1e6 + 0.5,
                             -123.456,
                             7};
    Sandbox      box;
    // Looks the function up by name at run time, so one script function serves all four.
    ASSERT_EQ(box.load("function f(name, x, y) return math[name](x, y) end"), "");
    auto call = [&](const char* name, double x, double y, bool withY) {
        // Refilled for every call, so that the count of inputs cannot use up a budget.
        scripts_call_budget  = kScriptsHookSteps;
        scripts_frame_budget = kScriptsFrameSteps;
        lua_getglobal(box.L, "f");
        lua_pushstring(box.L, name);
        lua_pushnumber(box.L, x);
        if (withY) {
            lua_pushnumber(box.L, y);
        } else {
            // The function is called with three arguments either way; a nil stands for the missing
            // second one.
            lua_pushnil(box.L);
        }
        // The streamed text is evaluated only when the check fails. On success pop_error must not
        // run, as it would take the result off the stack.
        EXPECT_EQ(lua_pcall(box.L, 3, 1, 0), LUA_OK) << box.pop_error();
        double r = lua_tonumber(box.L, -1);
        lua_pop(box.L, 1);
        return r;
    };
    // Compared as integers because == takes 0.0 and -0.0 for equal and says that a NaN differs
    // from itself.
    auto bits = [](double d) { return std::bit_cast<uint64_t>(d); };
    for (double x : inputs) {
        double s = call("sin", x, 0, false);
        double c = call("cos", x, 0, false);
        double t = call("tan", x, 0, false);
        double a = call("atan2", x, 1.25, true);
        EXPECT_EQ(bits(s), bits(reference_sin(x))) << "sin " << x;
        // The cosine is defined as the sine of x + pi/2, and the tangent as the quotient of the
        // two, so the rounding of that sum is part of the expected bits.
        EXPECT_EQ(bits(c), bits(reference_sin(x + hp))) << "cos " << x;
        EXPECT_EQ(bits(t), bits(reference_sin(x) / reference_sin(x + hp))) << "tan " << x;
        EXPECT_EQ(bits(a), bits(reference_atan2(x, 1.25))) << "atan2 " << x;
        EXPECT_EQ(bits(call("atan2", -1.25, x, true)), bits(reference_atan2(-1.25, x))) << "atan2 y " << x;
        // The C library is a fair measure only for moderate values: the error of the rounded 2 pi
        // is multiplied by the number of turns taken off. Larger inputs are checked for equal bits
        // alone; 1e6 + 0.5 is just outside.
        if (std::isfinite(x) && std::fabs(x) <= 1e6) {
            EXPECT_NEAR(s, std::sin(x), 1e-9) << x;
            EXPECT_NEAR(c, std::cos(x), 1e-9) << x;
            EXPECT_NEAR(a, std::atan2(x, 1.25), 1e-12) << x;
            // Near a zero of the cosine a tiny error in it changes the quotient enormously, so
            // those inputs are left out, and elsewhere the tolerance grows with the tangent.
            if (std::fabs(std::cos(x)) > 1e-3) {
                EXPECT_NEAR(t, std::tan(x), 1e-9 * (1 + std::fabs(std::tan(x)))) << x;
            }
        }
    }
    // The cases the rules name.
    EXPECT_EQ(bits(call("sin", 0, 0, false)), bits(0.0));
    EXPECT_EQ(call("sin", 1e16, 0, false), 0.0);
    EXPECT_TRUE(std::isnan(call("sin", inf, 0, false)));
    EXPECT_TRUE(std::isnan(call("sin", nan, 0, false)));
    EXPECT_EQ(bits(call("atan2", 0, 0, true)), bits(0.0));
    // With nil as its second argument atan2 takes 1, so the result is atan2(1, 1), a quarter of
    // pi.
    EXPECT_EQ(bits(call("atan2", 1, 0, false)), bits(reference_atan2(1, 1)));
    EXPECT_NEAR(call("atan2", 1, 0, false), pi / 4, 1e-15);
}

TEST_F(ScriptsSandbox, NothingOfTheMachineReachesAScript) {
    struct Case {
        const char* source;
        const char* error;
    };
    // The messages tell three kinds of absence apart: "index nil" means that the whole library
    // table is missing, "call a nil value" that one function is, and the long text that the
    // function exists but refuses.
    const Case cases[] = {
        {"local t = os.time()", "scripts/a.lua:1: attempt to index nil with 'time'"},
        {"local f = io.open('x')", "scripts/a.lua:1: attempt to index nil with 'open'"},
        {"local m = require('x')", "scripts/a.lua:1: attempt to call a nil value"},
        {"local f = load('return 1')", "scripts/a.lua:1: attempt to call a nil value"},
        {"local f = loadstring('return 1')", "scripts/a.lua:1: attempt to call a nil value"},
        {"local e = getfenv(1)", "scripts/a.lua:1: attempt to call a nil value"},
        {"setfenv(1, {})", "scripts/a.lua:1: attempt to call a nil value"},
        {"local n = collectgarbage('count')", "scripts/a.lua:1: attempt to call a nil value"},
        {"local n = gcinfo()", "scripts/a.lua:1: attempt to call a nil value"},
        {"local p = newproxy(true)", "scripts/a.lua:1: attempt to call a nil value"},
        {"local c = coroutine.create(print)", "scripts/a.lua:1: attempt to index nil with 'create'"},
        {"local d = debug.traceback()", "scripts/a.lua:1: attempt to index nil with 'traceback'"},
        {"local s = math.sinh(1)",
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same "
         "on every machine"},
        {"math.randomseed(1)",
         "scripts/a.lua:1: this function is not in a mod's scripts: it is not the same "
         "on every machine"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        EXPECT_EQ(box.load(c.source), c.error) << c.source;
    }
    // No text a script can make tells one object from another.
    struct Text {
        const char* expression;
        const char* text;
    };
    // Plain Lua would print an address after "table" or "function", which differs from run to run.
    // A script's own __tostring is not used either, NaN has no sign in its text, and lower and
    // upper change ASCII letters alone.
    const Text texts[] = {
        {"string.format('%s %s', print, {})", "function table"},
        {"tostring(setmetatable({}, {__tostring = function() return 'x' end}))", "table"},
        {"select(2, pcall(error, {}))", "table"},
        {"select(2, pcall(function() return {} .. 'x' end))",
         "scripts/eval.lua:1: attempt to concatenate table "
         "with string"},
        {"tostring(nil) .. tostring(false) .. tostring(-0.0) .. tostring(1 / 0) .. tostring(0 / 0)",
         "nilfalse-0infnan"},
        {"string.format('%g %d %.2f %x', 0.1, 42, 2.345, 255)", "0.1 42 2.35 ff"},
        {"tostring(tonumber('0x1A')) .. ' ' .. tostring(tonumber(' 1e2 '))", "26 100"},
        {"('ÄB'):lower() .. ('äb'):upper()", "ÄbäB"},
    };
    for (const Text& t : texts) {
        Sandbox box;
        EXPECT_EQ(box.eval(t.expression), t.text) << t.expression;
    }
}

TEST_F(ScriptsSandbox, LibraryWorkEndsAtTheHooksBudget) {
    struct Case {
        const char* what;
        const char* source;
        bool        bigTable;
    };
    // Nearly all of the work in each row happens inside library functions, so a count of the
    // script's own instructions alone would let it run on.
    const Case cases[] = {
        {"a backtracking pattern",
         "function work()\n  local s = ('a'):rep(4e4)\n  return s:find('.-.-.-.-b')\nend\n", false},
        {"a sort of a million", "function work()\n  local t = big\n  table.sort(t)\nend\n", true},
        {"a sort with a comparator",
         "function work()\n  local t = big\n  table.sort(t, function(a, b) return a > b end)\nend\n", true},
        {"making a long text", "function work()\n  local t = {}\n  return ('x'):rep(3e7)\nend\n", false},
        {"inserting at the front",
         "function work()\n  local t = big\n  for i = 1, 100 do table.insert(t, 1, i) end\nend\n", true},
        {"joining a long list",
         "function work()\n  local t = big\n  return table.concat(t, '------------------------')\nend\n",
         true},
        {"replacing in a long text",
         "function work()\n  local s = ('ab'):rep(1e6)\n  return s:gsub('a', 'xyz')\nend\n", false},
    };
    for (const Case& c : cases) {
        Sandbox box;
        ASSERT_EQ(box.load(c.source), "") << c.what;
        if (c.bigTable) {
            // Built from C++ because filling a million entries in a script would use up the steps
            // of its load. The size is given at once, so the table does not grow by copying.
            lua_createtable(box.L, 1000000, 0);
            for (int i = 1; i <= 1000000; ++i) {
                // Scatters the values so that sorting has real work: they climb by 7919 up to i =
                // 126 (997794), then wrap to 5710 at i = 127. The modulus is prime, so no value
                // repeats. The product reaches 7.9e9, hence the 64-bit type.
                lua_pushnumber(box.L, static_cast<double>((int64_t(i) * 7919) % 1000003));
                lua_rawseti(box.L, -2, i);
            }
            lua_setglobal(box.L, "big");
        }
        end_frame();
        std::string error = box.hook("work");
        // The first 14 characters are "scripts/a.lua:", which shows that an error raised within a
        // library call still names the script. The line number is left open.
        EXPECT_EQ(error.substr(0, 14), "scripts/a.lua:") << c.what << ": " << error;
        EXPECT_NE(error.find(": ran past its budget of steps"), std::string::npos) << c.what << ": " << error;
        // Stopped at the budget's end, not far beyond it.
        EXPECT_LT(scripts_call_budget, 0) << c.what;
        // The overshoot is bounded: library code may charge several steps together, but less than
        // a thousand past the end.
        EXPECT_GT(scripts_call_budget, -1000) << c.what;
    }
}

// Work charged at once ends as the same number of single steps would: the same error at the same line, and
// the budgets left where the single steps leave them, whichever budget runs out and however far.
TEST_F(ScriptsSandbox, ACountOfStepsChargedAtOnceEndsAsThatManySingleSteps) {
    // The rows cover no steps, a budget used up exactly, one step too many, either counter running
    // out first, and counters that are already spent or negative before the work begins.
    const struct {
        int64_t call, frame, steps;
    } cases[] = {
        {10, 10, 0},  {10, 10, 10}, {10, 20, 11}, {20, 10, 11}, {10, 10, 11},
        {5, 50, 400}, {50, 5, 400}, {0, 0, 1},    {-1, 7, 3},   {7, -1, 3},
        {-1, -1, 1},  {1, 1, 2},    {3, 2, 3},    {2, 3, 3},    {1000000, 1000000, 999999},
    };
    // The budgets the work starts from (set inside it, past the script's own steps) and ends with.
    static int64_t      start_call = 0, start_frame = 0, end_call = 0, end_frame = 0;
    // The yardstick: one call of the step hook for each step. The functions have no captures, as
    // lua_CFunction requires, and so share their numbers with the test through statics.
    const lua_CFunction single = [](lua_State* L) {
        const auto n         = static_cast<int64_t>(lua_tonumber(L, 1));
        scripts_call_budget  = start_call;
        scripts_frame_budget = start_frame;
        for (int64_t i = 0; i < n; ++i) {
            // May raise the error and leave the function at once; the two end values are then not
            // written.
            scripts_step_hook(L, -1);
        }
        end_call  = scripts_call_budget;
        end_frame = scripts_frame_budget;
        return 0;
    };
    const lua_CFunction at_once = [](lua_State* L) {
        const auto n         = static_cast<int64_t>(lua_tonumber(L, 1));
        scripts_call_budget  = start_call;
        scripts_frame_budget = start_frame;
        lua_chargesteps(L, n);
        end_call  = scripts_call_budget;
        end_frame = scripts_frame_budget;
        return 0;
    };
    int failed = 0;
    for (const auto& c : cases) {
        // One text per way: 0 for the single steps, 1 for the charge at once. Each way gets a
        // state of its own, so nothing of the first run can affect the second.
        std::string seen[2];
        for (int way = 0; way < 2; ++way) {
            Sandbox box;
            lua_pushcfunction(box.L, way == 0 ? single : at_once, "work");
            lua_setglobal(box.L, "work");
            ASSERT_EQ(box.load("function go(n)\n  work(n)\nend\n"), "");
            start_call           = c.call;
            start_frame          = c.frame;
            // Enough for the script to reach the work, which then replaces both counters with
            // those of the row.
            scripts_call_budget  = kScriptsHookSteps;
            scripts_frame_budget = kScriptsHookSteps;
            lua_getglobal(box.L, "go");
            lua_pushnumber(box.L, static_cast<double>(c.steps));
            if (lua_pcall(box.L, 1, 0, 0) == LUA_OK) {
                // Uses the values saved inside the work, because the script takes further steps on
                // its way back and the live counters have moved on.
                seen[way] = std::to_string(end_call) + " " + std::to_string(end_frame);
            } else {
                // After an error nothing more of the script runs, so the live counters still stand
                // where the failure left them.
                seen[way] = box.pop_error() + " " + std::to_string(scripts_call_budget) + " " +
                            std::to_string(scripts_frame_budget);
                // Adds 0 for the single steps and 1 for the charge at once, so each failing row is
                // counted once.
                failed += way;
            }
        }
        EXPECT_EQ(seen[1], seen[0]) << "call " << c.call << " frame " << c.frame << " steps " << c.steps;
    }
    // Both endings are among the cases: work within the budgets, and work past one.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, static_cast<int>(std::size(cases)));
}

TEST_F(ScriptsSandbox, AStateStopsNear64MiBAndRunsItsNextHook) {
    Sandbox box;
    // The number joined to each text makes the texts distinct; equal ones would be interned and
    // share one copy. The global "count" records the rows finished, so the test can read it after
    // the error.
    ASSERT_EQ(box.load("function hoard()\n"
                       "  local t = {}\n"
                       "  local i = 0\n"
                       "  while true do i += 1 t[i] = ('x'):rep(1000) .. i count = i end\n"
                       "end\n"
                       "function big_text() return ('y'):rep(1e8) end\n"
                       "function small() local t = {1, 2, 3} return #t end\n"),
              "");
    // A larger budget, so that memory runs out before the steps do. The raised depth keeps hook()
    // from replacing it with 100,000.
    scripts_call_budget  = kScriptsGenerateSteps;
    scripts_frame_budget = kScriptsGenerateSteps;
    ++scripts_hook_depth;
    std::string hoard = box.hook("hoard");
    EXPECT_EQ(hoard, "not enough memory");
    // About a kilobyte a row: the state stopped close to its 64 MiB.
    lua_getglobal(box.L, "count");
    double rows = lua_tonumber(box.L, -1);
    lua_pop(box.L, 1);
    // 64 MiB is 67,108,864 bytes and a row takes over 1,000 of them, so 67,108 rows could not be
    // passed. The bounds leave room for string headers, the table's slots and its growth.
    EXPECT_GT(rows, 55000);
    EXPECT_LT(rows, 64000);
    // A single text of 100,000,000 bytes is over the cap by itself, so one large request is
    // refused as well as many small ones.
    EXPECT_EQ(box.hook("big_text"), "not enough memory");
    --scripts_hook_depth;
    end_frame();
    EXPECT_EQ(box.hook("small"), "");
    // The hoard was a local of a hook that has ended, so a full collection frees it, and the byte
    // count has to fall with it.
    lua_gc(box.L, LUA_GCCOLLECT, 0);
    EXPECT_LT(box.bytes, 4 * 1024 * 1024);
}

TEST_F(ScriptsSandbox, FreezingReachesEverythingAndNestsAMillionDeep) {
    Sandbox box;
    // Each number tries another way to a table: 1 and 3 nested values, 4 an upvalue, 5 a
    // metatable, 6 a table used as a key, 7 a library and 8 a new global. Number 2 only reads, and
    // 9 writes a table made during the call.
    ASSERT_EQ(
        box.load(
            "local inner = {n = 1}\n"
            "local keyed = {}\n"
            "local meta = {}\n"
            "config = setmetatable({inner = inner, [keyed] = true, list = {{1}, {2}}}, meta)\n"
            "local hidden = {x = 1}\n"
            "function get() return hidden.x end\n"
            "function poke(what)\n"
            "  if what == 1 then config.inner.n = 2 end\n"
            "  if what == 2 then next(config, nil) end\n"
            "  if what == 3 then config.list[2][1] = 0 end\n"
            "  if what == 4 then hidden.x = 2 end\n"
            "  if what == 5 then meta.__index = {} end\n"
            "  if what == 6 then for k in pairs(config) do if type(k) == 'table' then k.y = 1 end end end\n"
            "  if what == 7 then string.upper = nil end\n"
            "  if what == 8 then fresh = 1 end\n"
            "  if what == 9 then local mine = {} mine.x = 1 end\n"
            "end\n"),
        "");
    std::unordered_set<const void*> seen;
    scripts_freeze(box.L, LUA_GLOBALSINDEX, seen);
    const std::string readonly = "attempt to modify a readonly table";
    for (int what = 1; what <= 9; ++what) {
        lua_getglobal(box.L, "poke");
        lua_pushinteger(box.L, what);
        // Only the call's counter is refilled; the frame's stays as load() left it, which is ample
        // for nine short calls.
        scripts_call_budget = kScriptsHookSteps;
        int         status  = lua_pcall(box.L, 1, 0, 0);
        std::string error   = status == LUA_OK ? "" : box.pop_error();
        // Searched for within the text, because an error raised in script code carries its file
        // and line in front.
        bool        refused = error.find(readonly) != std::string::npos;
        EXPECT_EQ(refused, what != 2 && what != 9) << what << ": " << error;
    }
    // A chain a million tables deep freezes without a deep stack (in a state without the cap: a million
    // tables take more than 64 MiB).
    lua_State* L = lua_newstate(
        [](void*, void* block, size_t, size_t newSize) -> void* {
            // Lua's allocator contract: a new size of 0 means free the block and return null. Any
            // other size can go to realloc, which allocates afresh when the block is null.
            if (newSize == 0) {
                std::free(block);
                return nullptr;
            }
            return std::realloc(block, newSize);
        },
        nullptr);
    ASSERT_NE(L, nullptr);
    lua_createtable(L, 1, 0);
    // Index 1 keeps the root for the whole test; the copy above it is the current end of the
    // chain.
    lua_pushvalue(L, 1);
    for (int i = 0; i < 1000000; ++i) {
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, -1);
        // The stack is root, end, new, new: this stores the new table in the end's slot 1 and pops
        // one copy. Removing the old end then leaves root and new, so the stack stays the same
        // size for all million rounds, and the root keeps the chain from the collector.
        lua_rawseti(L, -3, 1);
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    std::unordered_set<const void*> seenDeep;
    scripts_freeze(L, 1, seenDeep);
    // The root and the million tables below it, each entered once.
    EXPECT_EQ(seenDeep.size(), 1000001u);
    // Looks at the root's child, since a freeze that stopped at the root would pass a check of the
    // root alone.
    lua_rawgeti(L, 1, 1);
    EXPECT_TRUE(lua_getreadonly(L, -1));
    lua_close(L);
}

TEST_F(ScriptsSandbox, JsonValuesBecomeScriptValues) {
    struct Case {
        const char* run;
        const char* expression;
        const char* text;
    };
    // A repeated key takes its last value, and pairs gives the keys in the order of the text. A
    // null inside a list keeps its place: item 4 reads as nil while the length stays 5, the last
    // digit of "1truexnil2.55". Broken or empty text gives nil, not an error.
    const Case cases[] = {
        {"{\"a\": [1, true, \"x\", null, {\"b\": 2}], \"n\": null, \"a\": \"later\"}",
         "tostring(vq.run.a) .. ' ' .. tostring(vq.run.n)", "later nil"},
        {"[1, true, \"x\", null, {\"b\": 2.5}]",
         "tostring(vq.run[1]) .. tostring(vq.run[2]) .. vq.run[3] .. tostring(vq.run[4]) .. vq.run[5].b .. "
         "#vq.run",
         "1truexnil2.55"},
        {"{\"first\": 1, \"second\": 2, \"third\": 3}",
         "(function() local s = '' for k, v in pairs(vq.run) do s = s .. k .. v end return s end)()",
         "first1second2third3"},
        {"\"just text\"", "vq.run", "just text"},
        {"false", "tostring(vq.run)", "false"},
        {"null", "tostring(vq.run)", "nil"},
        {"{not json", "tostring(vq.run)", "nil"},
        {"", "tostring(vq.run)", "nil"},
    };
    for (const Case& c : cases) {
        // Set before the sandbox is made, because the value is put into the state as it opens.
        scripts_mode_run_text = c.run;
        Sandbox box;
        EXPECT_EQ(box.eval(c.expression), c.text) << c.run;
    }
}

TEST_F(ScriptsSandbox, CompilingNamesThePathAndLeavesNoMathBuiltIn) {
    struct Case {
        const char* source;
        bool        ok;
        const char* error;
    };
    const Case cases[] = {
        {"local x = 1", true, ""},
        {"local x = \n  = 2", false, "scripts/units/a.lua:2: "},
        {"function f(", false, "scripts/units/a.lua:1: "},
    };
    for (const Case& c : cases) {
        std::string bytecode;
        std::string error;
        EXPECT_EQ(compile_script("scripts/units/a.lua", c.source, &bytecode, &error), c.ok) << c.source;
        // Compares only the path and line in front; the wording after them is the parser's.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.source << ": " << error;
        EXPECT_EQ(c.ok, !bytecode.empty()) << c.source;
    }
    // compile_script tells the compiler that math.sin is no built-in: even in a state whose math.sin is the
    // VM's own, the call is an ordinary call (a safepoint), where plain compiling fast-calls it.
    int64_t    counter = 0;
    // The counter is declared before the state that writes to it and lives until after lua_close.
    lua_State* L       = scripts_new_state(&counter);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char* source = "local x = math.sin(1) + math.floor(1.5)";
    std::string ours;
    std::string error;
    ASSERT_TRUE(compile_script("scripts/a.lua", source, &ours, &error)) << error;
    std::string plain = Luau::compile(source);
    int64_t     steps[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& code = i == 0 ? ours : plain;
        // The same start for both runs, so the two differences can be compared.
        scripts_call_budget     = 1000;
        scripts_frame_budget    = 1000;
        ASSERT_EQ(luau_load(L, "=scripts/a.lua", code.data(), code.size(), 0), 0);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
        steps[i] = 1000 - scripts_call_budget;
    }
    // One step more for the ordinary call of math.sin. The line also calls math.floor, so a
    // difference of exactly one means that math.floor costs the same in both.
    EXPECT_EQ(steps[0], steps[1] + 1);
    lua_close(L);
}

}  // namespace
