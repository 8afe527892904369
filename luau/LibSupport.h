// What the library files share: the argument checks behind luaL_check* and the registration of a library's
// functions. Only luau/ files include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "luau/State.h"

namespace Luau {

// The debug name of the running C function, for argument errors.
const char* running_name(lua_State* L);

[[noreturn]] void arg_error(lua_State* L, int arg, const char* message);
[[noreturn]] void type_error(lua_State* L, int arg, const char* expected);
double            check_number(lua_State* L, int arg);
double            opt_number(lua_State* L, int arg, double fallback);
int32_t           check_int(lua_State* L, int arg);
int32_t           opt_int(lua_State* L, int arg, int32_t fallback);
std::string_view  check_string(lua_State* L, int arg);
Table*            check_table(lua_State* L, int arg);
void              check_any(lua_State* L, int arg);
void              check_writable(lua_State* L, Table* t);
// A text a library builds for a script: charges the bytes added since the last charge and, as it doubles,
// asks the state's allocator for its size, so that the state's memory cap holds while it grows.
void grow_work(lua_State* L, const std::string& out, size_t& charged, size_t& probed);

// A string index from 1, negative from the end, as sub, byte, find and match take it.
inline long string_index(long i, long len) {
    return i < 0 ? len + i + 1 : i;
}

// The most values one library call returns on the stack.
inline constexpr long kMaxResults = 8000;

struct Reg {
    const char*   name;
    lua_CFunction f;
};

// Sets the functions as fields of the table at the top; `library` is null for the base functions.
void set_functions(lua_State* L, const char* library, const Reg* regs);
// Makes the library's table with the functions, sets it as the global of its name and leaves it on top.
void open_library(lua_State* L, const char* name, const Reg* regs);

// The string library's pattern functions (find, match, gmatch, gsub, split), in LibString.cpp.
extern const Reg kStringPatternFunctions[];
// string.pack, unpack and packsize, in LibPack.cpp.
extern const Reg kStringPackFunctions[];

}  // namespace Luau
