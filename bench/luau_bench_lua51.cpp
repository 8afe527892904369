/*
 * Runs a script on classic Lua 5.1 through its C API, with the compiled function kept at stack
 * index 1 so that it can be called repeatedly.
 */
#include "bench/luau_bench_lua51.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace bench_lua51 {

struct Script {
    lua_State* L;
};

Script* load(const char* source) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, source, std::strlen(source), "bench") != 0) {
        // No Script exists yet to own the state, so it is closed here.
        lua_close(L);
        return nullptr;
    }
    return new Script{L};
}

double run(Script* script) {
    lua_State* L = script->L;
    lua_pushvalue(L, 1);
    double result = lua_pcall(L, 0, 1, 0) == 0 ? lua_tonumber(L, -1) : -2;
    lua_settop(L, 1);
    return result;
}

void close(Script* script) {
    lua_close(script->L);
    delete script;
}

}  // namespace bench_lua51
