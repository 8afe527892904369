// The Luau virtual machine's public face: a state made with the caller's allocation callback, its stack of
// values, loading compiled bytecode under a chunk name, protected calls, errors, and the interrupt that the
// VM calls at its safepoints. The names are the language's usual C API names, kept in namespace Luau so that
// they never meet the classic Lua library that the benchmarks link beside us.
//
// Determinism is the design's first rule, since every copy of a game runs the same scripts to the same
// result: tables iterate in insertion order (the array part by index, then the other keys in the order they
// were first set), tables and functions hash by a serial given at creation, arithmetic is plain IEEE doubles
// with our own power, and the collector paces itself by allocated bytes only (no finalizers, no weak tables),
// so collection never changes what a script sees.
//
// Errors are C++ exceptions inside the VM; every entry point that runs script code (lua_pcall) catches them,
// so no exception leaves this API except through lua_error/luaL_error raised inside a protected call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Luau {

struct lua_State;

using lua_CFunction = int (*)(lua_State* L);
// The allocation callback: a new size of 0 frees the block; otherwise the block (null for a new one) is
// resized from its old size, and null is returned when the request is refused.
using lua_Alloc = void* (*)(void* ud, void* block, size_t oldSize, size_t newSize);

enum lua_Status {
    LUA_OK        = 0,
    LUA_YIELD     = 1,
    LUA_ERRRUN    = 2,
    LUA_ERRSYNTAX = 3,
    LUA_ERRMEM    = 4,
    LUA_ERRERR    = 5,
};

enum lua_Type {
    LUA_TNONE     = -1,
    LUA_TNIL      = 0,
    LUA_TBOOLEAN  = 1,
    LUA_TNUMBER   = 2,
    LUA_TSTRING   = 3,
    LUA_TTABLE    = 4,
    LUA_TFUNCTION = 5,
    LUA_TUSERDATA = 6,
};

inline constexpr int LUA_MULTRET       = -1;
inline constexpr int LUA_REGISTRYINDEX = -10000;
inline constexpr int LUA_GLOBALSINDEX  = -10002;
// The pseudo-index of a C closure's upvalue i (from 1).
constexpr int lua_upvalueindex(int i) {
    return LUA_GLOBALSINDEX - i;
}

// The most C calls (C functions and the metamethods and protected calls they start) that nest at once.
inline constexpr int kMaxCCalls = 200;

struct lua_Callbacks {
    void* userdata = nullptr;
    // Called with a negative argument at every safepoint (a loop's jump back, a call other than a built-in's
    // successful fast call, a return) and with 0 before each collection; it may raise an error.
    void (*interrupt)(lua_State* L, int gc) = nullptr;
    // When set, host work counted as many safepoints at once (lua_chargesteps, a library's work) comes here
    // as one call with the count, in place of that many calls of the interrupt; it must end as they would
    // have, raising the error and leaving the state they would. Nothing is charged without an interrupt.
    void (*charge)(lua_State* L, int64_t steps) = nullptr;
    // Called when a protected call ends in an error, before its frames are unwound, so that a host can walk
    // them with lua_getinfo (a traceback); it must neither call into the state nor raise.
    void (*debugprotectederror)(lua_State* L) = nullptr;
};

struct lua_Debug {
    const char* source         = "";
    char        short_src[256] = {};
    int         currentline    = -1;
    const char* name           = nullptr;
    const char* what           = "";
};

// --- state
// ----------------------------------------------------------------------------------------------------
// lua_newstate: a state using the allocator, or null when it refuses the first blocks.
lua_State*     lua_newstate(lua_Alloc allocator, void* ud);
void           lua_close(lua_State* L);
lua_Callbacks* lua_callbacks(lua_State* L);

// --- stack
// ----------------------------------------------------------------------------------------------------
int         lua_gettop(lua_State* L);
void        lua_settop(lua_State* L, int index);
void        lua_pushvalue(lua_State* L, int index);
void        lua_remove(lua_State* L, int index);
void        lua_insert(lua_State* L, int index);
int         lua_checkstack(lua_State* L, int size);
inline void lua_pop(lua_State* L, int n) {
    lua_settop(L, -n - 1);
}

void lua_pushnil(lua_State* L);
void lua_pushnumber(lua_State* L, double n);
void lua_pushinteger(lua_State* L, int n);
void lua_pushboolean(lua_State* L, int b);
void lua_pushlstring(lua_State* L, const char* s, size_t len);
void lua_pushstring(lua_State* L, const char* s);
// The text made from a printf format, pushed; returns it.
const char* lua_pushfstring(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
void        lua_pushcclosurek(lua_State* L, lua_CFunction fn, const char* debugname, int nup, void* cont);
inline void lua_pushcfunction(lua_State* L, lua_CFunction fn, const char* debugname) {
    lua_pushcclosurek(L, fn, debugname, 0, nullptr);
}

int         lua_type(lua_State* L, int index);
const char* lua_typename(lua_State* L, int type);
int         lua_isnumber(lua_State* L, int index);
int         lua_isstring(lua_State* L, int index);
double      lua_tonumberx(lua_State* L, int index, int* isnum);
int         lua_tointegerx(lua_State* L, int index, int* isnum);
int         lua_toboolean(lua_State* L, int index);
const char* lua_tolstring(lua_State* L, int index, size_t* len);
int         lua_objlen(lua_State* L, int index);
int         lua_rawequal(lua_State* L, int a, int b);
// lua_topointer: the object's identity for the host (sets of values seen); null for values that are no
// object. Never shown to a script.
const void* lua_topointer(lua_State* L, int index);
inline bool lua_isnil(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TNIL;
}
inline bool lua_istable(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TTABLE;
}
inline bool lua_isfunction(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TFUNCTION;
}
inline bool lua_isnoneornil(lua_State* L, int index) {
    return lua_type(L, index) <= LUA_TNIL;
}
inline double lua_tonumber(lua_State* L, int index) {
    return lua_tonumberx(L, index, nullptr);
}
inline const char* lua_tostring(lua_State* L, int index) {
    return lua_tolstring(L, index, nullptr);
}

// --- tables
// ---------------------------------------------------------------------------------------------------
void        lua_createtable(lua_State* L, int narray, int nhash);
inline void lua_newtable(lua_State* L) {
    lua_createtable(L, 0, 0);
}
int  lua_gettable(lua_State* L, int index);
int  lua_getfield(lua_State* L, int index, const char* key);
int  lua_rawget(lua_State* L, int index);
int  lua_rawgeti(lua_State* L, int index, int n);
void lua_settable(lua_State* L, int index);
void lua_setfield(lua_State* L, int index, const char* key);
void lua_rawset(lua_State* L, int index);
void lua_rawseti(lua_State* L, int index, int n);
int  lua_next(lua_State* L, int index);
int  lua_getmetatable(lua_State* L, int index);
int  lua_setmetatable(lua_State* L, int index);
void lua_setreadonly(lua_State* L, int index, int enabled);
int  lua_getreadonly(lua_State* L, int index);
// lua_rawiter: pushes the key and value of the table's first entry at or after place `iter` of the walk
// (0 to begin; the walk's order is lua_next's) and returns the place after it, or -1, pushing nothing, at
// the end. The entry at a returned place p is found again as lua_rawiter(L, index, p - 1) while the table
// is not changed, without looking its key up.
int lua_rawiter(lua_State* L, int index, int iter);
// lua_getupvalue: pushes upvalue n (from 1) of the function at the index and returns its name ("" when the
// function keeps none); null, pushing nothing, when there is no such upvalue. lua_setupvalue pops the value
// into it.
const char* lua_getupvalue(lua_State* L, int funcindex, int n);
const char* lua_setupvalue(lua_State* L, int funcindex, int n);
inline int  lua_getglobal(lua_State* L, const char* name) {
     return lua_getfield(L, LUA_GLOBALSINDEX, name);
}
inline void lua_setglobal(lua_State* L, const char* name) {
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// --- loading and calling
// -------------------------------------------------------------------------------------- luau_load: pushes
// the function of the bytecode (as luau_compile made it) or, returning 1, the error text: a compile error
// carried in the bytecode becomes "CHUNK:LINE: message". env 0 is the globals.
int  luau_load(lua_State* L, const char* chunkname, const char* data, size_t size, int env);
void lua_call(lua_State* L, int nargs, int nresults);
// lua_pcall: calls in protected mode; on an error the stack holds the error value (after errfunc's handling
// when errfunc is a stack index) and the status is returned.
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);

[[noreturn]] void lua_error(lua_State* L);
// luaL_error: raises the formatted text, prefixed with the position of the script function that called the
// running C function ("chunk:line: ").
[[noreturn]] void luaL_error(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
// luaL_where: pushes "chunk:line: " of the function at the level (1: the caller of the running C function).
void luaL_where(lua_State* L, int level);

// lua_getinfo: fills source, short_src and currentline ('s', 'l') of the function at the level (0 the
// running one); 0 when there is no such level.
int lua_getinfo(lua_State* L, int level, const char* what, lua_Debug* ar);

// lua_setplainobjects: with it on, the one value-to-text routine (tostring, print, string.format's %s, the
// error texts) shows a table or function as its type's name alone, so that a script sees nothing that tells
// one object from another.
void lua_setplainobjects(lua_State* L, int enabled);
// lua_chargesteps: counts host work done for a script as that many safepoints of the interrupt.
void lua_chargesteps(lua_State* L, int64_t steps);

enum lua_GCOp { LUA_GCCOLLECT = 2, LUA_GCCOUNT = 3, LUA_GCCOUNTB = 4 };
int lua_gc(lua_State* L, int what, int data);

// --- libraries
// ------------------------------------------------------------------------------------------------ The base
// library's functions become globals; the others are tables of the same names.
int  luaopen_base(lua_State* L);
int  luaopen_table(lua_State* L);
int  luaopen_string(lua_State* L);
int  luaopen_math(lua_State* L);
int  luaopen_bit32(lua_State* L);
int  luaopen_utf8(lua_State* L);
void luaL_openlibs(lua_State* L);
// luaL_sandbox: every table among the globals, the strings' metatable and the globals table itself made
// read-only, so that nothing shared can be changed by the code that runs after.
void luaL_sandbox(lua_State* L);

// --- argument checks for C functions
// --------------------------------------------------------------------------- Their errors name the
// argument and the running function as Luau does: "invalid argument #1 to 'f' (number expected, got nil)".
[[noreturn]] void  luaL_argerror(lua_State* L, int arg, const char* extramsg);
[[noreturn]] void  luaL_typeerror(lua_State* L, int arg, const char* tname);
void               luaL_checktype(lua_State* L, int arg, int type);
void               luaL_checkany(lua_State* L, int arg);
double             luaL_checknumber(lua_State* L, int arg);
double             luaL_optnumber(lua_State* L, int arg, double def);
int                luaL_checkinteger(lua_State* L, int arg);
int                luaL_optinteger(lua_State* L, int arg, int def);
const char*        luaL_checklstring(lua_State* L, int arg, size_t* len);
const char*        luaL_optlstring(lua_State* L, int arg, const char* def, size_t* len);
inline const char* luaL_checkstring(lua_State* L, int arg) {
    return luaL_checklstring(L, arg, nullptr);
}

// luaL_tolstring: pushes the text tostring would give the value (through __tostring) and returns it.
const char* luaL_tolstring(lua_State* L, int index, size_t* len);

}  // namespace Luau
