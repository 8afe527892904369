// Script tables as JSON beside the JSON writer: converting a table of 100,000 members into a PortJson (its
// walk, the sort of its names, the values found again by their place in the walk) against json_write of the
// same PortJson, in one run. The conversion is the price of the fixed form; it should cost at most three
// writes of the result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_reference.h"
#include "luau/VM.h"
#include "port/base/port_json.h"
#include "port/data/port_script_json.h"
#include "port/data/port_scripts.h"

namespace {

using bench_support::PairTimes;
using namespace Luau;

constexpr int kMembers = 100000;

PortJson* converted = nullptr;

int convert_table(lua_State* L) {
    std::string error;
    if (!scripts_table_to_json(L, 1, *converted, 0, &error)) {
        luaL_error(L, "%s", error.c_str());
    }
    return 0;
}

// The table: named members ("m" and the number, in an order that is not sorted) holding numbers with
// fractions (range 0), or a plain list of the same numbers (range 1).
void push_table(lua_State* L, bool named) {
    lua_createtable(L, named ? 0 : kMembers, named ? kMembers : 0);
    for (int i = 0; i < kMembers; ++i) {
        const int shuffled = static_cast<int>((static_cast<int64_t>(i) * 7919) % kMembers);
        lua_pushnumber(L, shuffled / 8.0);
        if (named) {
            lua_setfield(L, -2, ("m" + std::to_string(shuffled)).c_str());
        } else {
            lua_rawseti(L, -2, i + 1);
        }
    }
}

void BM_ScriptTableToJsonBesideJsonWrite(benchmark::State& state) {
    int64_t     bytes = 0;
    lua_State*  L     = scripts_new_state(&bytes);
    std::string error;
    if (L == nullptr || !scripts_open_sandbox(L, false, &error)) {
        state.SkipWithError("no script state");
        return;
    }
    push_table(L, state.range(0) == 0);
    const int table = lua_gettop(L);
    // The equal PortJson the reference writes: the conversion's own result, made once.
    PortJson reference;
    converted            = &reference;
    scripts_call_budget  = INT64_MAX / 2;
    scripts_frame_budget = INT64_MAX / 2;
    lua_pushcfunction(L, convert_table, "convert");
    lua_pushvalue(L, table);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    PairTimes times;
    size_t    written = 0;
    for (auto _ : state) {
        PortJson out;
        converted            = &out;
        scripts_call_budget  = INT64_MAX / 2;
        scripts_frame_budget = INT64_MAX / 2;
        bench_support::time_pair(
            state, times,
            [&] {
                lua_pushcfunction(L, convert_table, "convert");
                lua_pushvalue(L, table);
                if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
                    state.SkipWithError(lua_tostring(L, -1));
                    lua_pop(L, 1);
                }
            },
            [&] { written = json_write(reference).size(); });
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(written);
    }
    converted = nullptr;
    bench_support::report_time(state, times, "json_write");
    lua_close(L);
}
BENCHMARK(BM_ScriptTableToJsonBesideJsonWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
