/*
 * Times scripts run by the Luau VM against the same scripts under classic Lua 5.1, the price of a
 * counting interrupt hook, and the start of a whole runner process. The script benchmarks load a
 * state for each side before the timed loop and leave the compiled function at stack index 1, so
 * that a pass measures execution alone. Each pass runs both sides as a pair and compares what they
 * gave, and a mismatch stops the benchmark with an error. The start-up benchmark spawns both
 * interpreters on one temporary script and checks only their exit status.
 */
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_reference.h"
#include "bench/luau_bench_lua51.h"
#include "luau/Compiler.h"
#include "luau/VM.h"

namespace {

using bench_support::PairTimes;

// The workloads, in the syntax both languages share, each returning one number both must agree on.
struct Workload {
    const char* name;
    // One chunk whose single return value is the number that the two sides are checked by.
    const char* source;
};

// The results are whole numbers small enough for a double to hold exactly, so the two sides can be
// compared with plain equality. For example, numeric_loops sums 285,714 full cycles of 21 and then
// 1 + 2, giving 5,999,997, and table_reads_writes gives 5 x 20,000,100,000 = 100,000,500,000,
// beyond 32 bits but far below 2^53.
const Workload kWorkloads[] = {
    {"recursive_calls",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(24)"},
    {"numeric_loops", "local s = 0 for i = 1, 2000000 do s = s + i % 7 end return s"},
    {"table_reads_writes",
     "local t = {} for i = 1, 200000 do t[i] = i end local s = 0 "
     "for r = 1, 5 do for i = 1, #t do s = s + t[i] end end return s"},
    {"method_calls",
     "local P = {} P.__index = P function P.new(x) return setmetatable({x = x}, P) end "
     "function P:get() return self.x end function P:add(v) self.x = self.x + v end "
     "local p = P.new(0) local y = 0 for i = 1, 300000 do p:add(1) y = p:get() end return y"},
    {"closures",
     "local function counter() local n = 0 return function(d) n = n + d return n end end "
     "local s = 0 for i = 1, 20000 do local c = counter() for k = 1, 10 do s = s + c(k) end end "
     "local function apply(f, x) return f(x) end "
     "for i = 1, 200000 do s = s + apply(function(v) return v + i end, 1) end return s"},
    {"string_building",
     "local parts = {} for i = 1, 50000 do parts[#parts + 1] = 'item' .. i end "
     "local s = table.concat(parts, ',') local t = '' for i = 1, 2000 do t = t .. 'x' end return #s + #t"},
    {"string_format",
     "local n = 0 for i = 1, 100000 do n = n + #string.format('%d:%s:%5.2f:%x:%g', i, 'name', i / 7, i, i / "
     "3) end "
     "return n"},
    {"gsub",
     "local s = string.rep('the quick brown fox jumps ', 2000) local n = 0 "
     "for r = 1, 10 do local t, c = string.gsub(s, '(%w+)', '<%1>') n = n + c + #t "
     "t, c = string.gsub(s, '%s+', function(w) return '_' end) n = n + c end return n"},
    {"table_sort",
     "local t = {} for i = 1, 100000 do t[i] = (i * 7919) % 100003 end table.sort(t) "
     "local u = {} for i = 1, 50000 do u[i] = (i * 104729) % 50021 end table.sort(u, function(a, b) return a "
     "> b end) "
     "return t[1] + t[100000] + u[1] + u[50000]"},
};
constexpr int kWorkloadCount = static_cast<int>(sizeof kWorkloads / sizeof kWorkloads[0]);

// The allocator contract of Lua: a new size of 0 means free and must return null, and a null block
// with a size means a fresh allocation, which realloc already does. Zero is handled apart because
// realloc with size 0 does not behave the same everywhere.
void* plain_alloc(void*, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

long long g_steps = 0;
// Luau passes a negative gc when running code reaches an interrupt point, such as a call or a
// loop's back edge, and a value of 0 or more when the collector calls, so collector work is left
// out of the count.
void      count_steps(Luau::lua_State*, int gc) {
         if (gc < 0) {
             ++g_steps;
    }
}

// Our state with the script loaded; the function stays at stack index 1.
Luau::lua_State* our_state(const char* source, bool counting) {
    Luau::lua_State* L = Luau::lua_newstate(plain_alloc, nullptr);
    Luau::luaL_openlibs(L);
    if (counting) {
        Luau::lua_callbacks(L)->interrupt = count_steps;
    }
    // A script that does not compile still yields a string here, one that carries the error.
    // Loading it leaves a message at index 1 instead of a function, and run_ours then returns -1.
    std::string bytecode = Luau::compile(source);
    Luau::luau_load(L, "=bench", bytecode.data(), bytecode.size(), 0);
    return L;
}

// Calls a copy of the function at index 1, because lua_pcall takes the called value off the stack.
// Cutting the stack back to one slot afterwards drops the result and keeps the function for the
// next pass.
double run_ours(Luau::lua_State* L) {
    Luau::lua_pushvalue(L, 1);
    if (Luau::lua_pcall(L, 0, 1, 0) != 0) {
        // The classic side reports failure as -2, so a script that fails on both sides still shows
        // as a difference.
        return -1;
    }
    double r = Luau::lua_tonumber(L, -1);
    Luau::lua_settop(L, 1);
    return r;
}

// Ours against liblua5.1 running the same script: "time_vs_lua51" is our time over theirs.
void BM_LuauRunBesideLua51(benchmark::State& state) {
    // The benchmark's argument is an index into kWorkloads, kept in range by the DenseRange of the
    // registration.
    const Workload&      w  = kWorkloads[state.range(0)];
    Luau::lua_State*     L  = our_state(w.source, false);
    bench_lua51::Script* RL = bench_lua51::load(w.source);
    PairTimes            times;
    for (auto _ : state) {
        double ours      = 0;
        double reference = 0;
        bench_support::time_pair(
            state, times, [&] { ours = run_ours(L); }, [&] { reference = bench_lua51::run(RL); });
        if (ours != reference) {
            state.SkipWithError("the two results differ");
            // Leaves only the loop, so both states are still closed below.
            break;
        }
    }
    state.SetLabel(w.name);
    Luau::lua_close(L);
    bench_lua51::close(RL);
    bench_support::report_time(state, times, "lua51");
}
BENCHMARK(BM_LuauRunBesideLua51)->DenseRange(0, kWorkloadCount - 1)->Unit(benchmark::kMillisecond);

// The counting interrupt's cost: ours with the step hook over ours without ("time_vs_no_interrupt").
void BM_LuauInterruptCost(benchmark::State& state) {
    const Workload&  w       = kWorkloads[state.range(0)];
    // The interrupt belongs to a state, so the hooked and the plain runs need a state each.
    Luau::lua_State* hooked  = our_state(w.source, true);
    Luau::lua_State* without = our_state(w.source, false);
    PairTimes        times;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        bench_support::time_pair(
            state, times, [&] { a = run_ours(hooked); }, [&] { b = run_ours(without); });
        if (a != b) {
            state.SkipWithError("the two results differ");
            break;
        }
    }
    state.SetLabel(w.name);
    Luau::lua_close(hooked);
    Luau::lua_close(without);
    bench_support::report_time(state, times, "no_interrupt");
}
// Covers just the first four workloads, recursive_calls to method_calls, so the order of
// kWorkloads decides which scripts are measured here.
BENCHMARK(BM_LuauInterruptCost)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// POSIX leaves the declaration of this variable to the program; passing it on gives the child this
// process's environment.
extern "C" char** environ;

// Starts a program on the given script and waits for it; false when it did not run to a clean exit.
bool run_program(const char* program, const std::string& script) {
    const char* argv[] = {program, script.c_str(), nullptr};
    pid_t       pid    = 0;
    // posix_spawn returns an error number rather than -1, hence the test against 0. It does not
    // search PATH, so the program must be given as a path.
    if (posix_spawn(&pid, program, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    // A signal can interrupt waitpid while the child still runs, so the wait is taken up again.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // The exit code has a meaning only after a normal exit; a child ended by a signal counts as a
    // failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The runner's start-up: `vantrell-luau` on a short script, beside `lua5.1` on the same
// script ("time_vs_lua51"), each a whole process from its start to its exit.
void BM_LuauRunnerStartBesideLua51(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("vantrell-luau-bench-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    std::string script = (folder / "start.lua").string();
    {
        // The stream lives in a block of its own so that it is flushed and closed before a child
        // reads the script.
        std::ofstream out(script, std::ios::binary);
        out << "local t = {} for i = 1, 10 do t[i] = i end\n";
    }
    PairTimes times;
    for (auto _ : state) {
        bool ours      = false;
        bool reference = false;
        bench_support::time_pair(
            state, times, [&] { ours = run_program(VANTRELL_LUAU_RUNNER, script); },
            [&] { reference = run_program("/usr/bin/lua5.1", script); });
        if (!ours || !reference) {
            state.SkipWithError("a runner failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    bench_support::report_time(state, times, "lua51");
}
BENCHMARK(BM_LuauRunnerStartBesideLua51)->Unit(benchmark::kMillisecond);

}  // namespace
