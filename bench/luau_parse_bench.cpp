#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/bench_reference.h"
#include "luau/Parser.h"

namespace {

using bench_support::PairTimes;

// About 1 MB of source in the syntax both languages share, shaped like a mod's scripts: functions with
// locals, tables, loops, branches, string building, calls and closures, and comments. Each function is a
// field of one table: the classic compiler allows only 200 locals in a function, the chunk's among them.
const std::string& one_megabyte_script() {
    static const std::string text = [] {
        std::string out = "local M = {}\n";
        for (int n = 0; out.size() < 1024u * 1024u; ++n) {
            const std::string k = std::to_string(n);
            out += "-- the handler of case " + k + "\n";
            out += "function M.on_case_" + k + "(a, b, ...)\n";
            out += "  local t = {a, b, x = " + k + ", [\"key\"] = \"text " + k + "\", {1, 2, 3}}\n";
            out += "  for i = 1, #t do\n";
            out += "    if t[i] and i % 2 == 0 then\n";
            out += "      t[i] = t[i] .. \"s\" .. tostring(i * 3 + 1)\n";
            out += "    elseif i > " + k + " then\n";
            out += "      break\n";
            out += "    else\n";
            out += "      b = (a + b) * 2 - i / 3\n";
            out += "    end\n";
            out += "  end\n";
            out += "  while b > 0 and not t.done do b = b - 1 end\n";
            out += "  for key, value in pairs(t) do M.count = (M.count or 0) + 1 end\n";
            out += "  local s = string.format(\"%d:%s\", " + k + ", tostring(a)) -- a note\n";
            out += "  return function(x) return x + a + " + k + " end, select('#', ...), s:upper()\n";
            out += "end\n";
        }
        out += "return M\n";
        return out;
    }();
    return text;
}

// Ours builds the whole syntax tree and resolves every name; the classic luaL_loadbuffer parses and compiles
// to bytecode in one pass without a tree, so a ratio near 1 or 2 is what to expect.
void BM_LuauParseBesideLua51(benchmark::State& state) {
    const std::string& source = one_megabyte_script();
    lua_State*         L      = luaL_newstate();
    PairTimes          times;
    for (auto _ : state) {
        bool ours_ok      = false;
        bool reference_ok = false;
        bench_support::time_pair(
            state, times,
            [&] {
                Luau::Allocator    allocator;
                Luau::AstNameTable names(allocator);
                Luau::ParseResult  result = Luau::Parser::parse(source, names, allocator);
                ours_ok                   = result.root != nullptr;
                benchmark::DoNotOptimize(result.root);
            },
            [&] {
                reference_ok = luaL_loadbuffer(L, source.data(), source.size(), "bench") == 0;
                lua_settop(L, 0);
                lua_gc(L, LUA_GCCOLLECT, 0);
            });
        if (!ours_ok || !reference_ok) {
            state.SkipWithError("the script did not parse");
            break;
        }
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
    bench_support::report_time(state, times, "lua51");
}
BENCHMARK(BM_LuauParseBesideLua51)->Unit(benchmark::kMillisecond);

}  // namespace
