// The classic Lua's side of the Luau benchmarks, in a file of its own: its headers' macros (lua_pop,
// lua_pushcfunction, LUA_TNIL...) would rewrite the names of our own VM's header.
#pragma once

namespace bench_lua51 {

struct Script;

// A state with the standard libraries and the script loaded, or null when it does not load.
Script* load(const char* source);
// Runs the script once; its first result as a number, or -2 when it failed.
double run(Script* script);
void   close(Script* script);

}  // namespace bench_lua51
