// The libraries the VM opens: the base functions, table, string and math. Their texts follow Luau's own
// ("invalid argument #1 to 'insert' (table expected, got nil)").
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "luau/Compiler.h"
#include "luau/LibSupport.h"
#include "luau/State.h"

namespace Luau {

// --- argument checks
// ------------------------------------------------------------------------------------------

const char* running_name(lua_State* L) {
    // The function slot of the current call frame. Only a C closure with a debug name gives one,
    // so error texts raised elsewhere fall back to "?".
    const TValue& f = L->stack[L->cis[L->ci].func];
    if (f.tt == LUA_TFUNCTION && as_closure(f)->isC && as_closure(f)->debugname != nullptr) {
        return as_closure(f)->debugname;
    }
    return "?";
}

// Does not return, which lets the check functions below use their value straight after a failed
// test.
[[noreturn]] void arg_error(lua_State* L, int arg, const char* message) {
    luaL_error(L, "invalid argument #%d to '%s' (%s)", arg, running_name(L), message);
}

[[noreturn]] void type_error(lua_State* L, int arg, const char* expected) {
    int         t       = lua_type(L, arg);
    const char* got     = t == LUA_TNONE ? "no value" : lua_typename(L, t);
    std::string message = std::string(expected) + " expected, got " + got;
    // An argument that was not passed at all gets its own wording, as opposed to one that is
    // present with the wrong type, such as an explicit nil.
    if (t == LUA_TNONE) {
        luaL_error(L, "missing argument #%d to '%s' (%s expected)", arg, running_name(L), expected);
    }
    arg_error(L, arg, message.c_str());
}

// The test is on isnum and not on n, because 0 is also a valid number.
double check_number(lua_State* L, int arg) {
    int    isnum = 0;
    double n     = lua_tonumberx(L, arg, &isnum);
    if (!isnum) {
        type_error(L, arg, "number");
    }
    return n;
}

double opt_number(lua_State* L, int arg, double fallback) {
    // LUA_TNONE and LUA_TNIL are the two lowest type codes, so "<= LUA_TNIL" covers an argument
    // left out and one passed as nil. The other optional checks use the same comparison.
    return lua_type(L, arg) <= LUA_TNIL ? fallback : check_number(L, arg);
}

// Numbers outside the 32-bit range are clamped rather than refused, so callers see INT32_MIN or
// INT32_MAX and must check their own ranges.
int32_t check_int(lua_State* L, int arg) {
    return double_to_int_clamped(check_number(L, arg));
}

int32_t opt_int(lua_State* L, int arg, int32_t fallback) {
    return lua_type(L, arg) <= LUA_TNIL ? fallback : check_int(L, arg);
}

// The view points into the string on the Lua stack, so it holds while that value stays there.
// Callers that change the bytes copy them first.
std::string_view check_string(lua_State* L, int arg) {
    if (!lua_isstring(L, arg)) {
        type_error(L, arg, "string");
    }
    size_t      len = 0;
    const char* s   = lua_tolstring(L, arg, &len);
    return std::string_view(s, len);
}

Table* check_table(lua_State* L, int arg) {
    TValue* v = index_to_value(L, arg);
    // The tag alone does not decide: the lua_type test also turns away an index beyond the
    // arguments, whatever slot index_to_value gives for it.
    if (v->tt != LUA_TTABLE || lua_type(L, arg) == LUA_TNONE) {
        type_error(L, arg, "table");
    }
    return as_table(*v);
}

// Accepts nil but not a missing argument, which is how type(nil) works while type() raises an
// error.
void check_any(lua_State* L, int arg) {
    if (lua_type(L, arg) == LUA_TNONE) {
        luaL_error(L, "missing argument #%d", arg);
    }
}

// Needed before code that writes to the table's storage directly, as table_clear does, since such
// writes do not pass through the API.
void check_writable(lua_State* L, Table* t) {
    if (t->readonly) {
        luaL_error(L, "attempt to modify a readonly table");
    }
}

// Keeps a growing result paid for. charged is the length already charged as steps and probed the
// length last checked against memory. Both start at 0, and out may only grow, or the subtraction
// would wrap. Callers charge what is left, under 256 bytes, when they finish.
void grow_work(lua_State* L, const std::string& out, size_t& charged, size_t& probed) {
    if (out.size() - charged >= 256) {
        charge_steps(L, byte_steps(out.size() - charged));
        charged = out.size();
    }
    // The threshold doubles with the text: after a probe at 5000 bytes the next comes past 14096.
    // A long result is therefore probed a handful of times and not at each piece.
    if (out.size() > 2 * probed + 4096) {
        check_room(L, out.size());
        probed = out.size();
    }
}

// --- the C API's argument checks
// ------------------------------------------------------------------------------

void luaL_argerror(lua_State* L, int arg, const char* extramsg) {
    arg_error(L, arg, extramsg);
}

void luaL_typeerror(lua_State* L, int arg, const char* tname) {
    type_error(L, arg, tname);
}

// Compares exact type codes, so a numeral string does not pass for a number here, and nil differs
// from a missing argument.
void luaL_checktype(lua_State* L, int arg, int type) {
    if (lua_type(L, arg) != type) {
        type_error(L, arg, lua_typename(L, type));
    }
}

void luaL_checkany(lua_State* L, int arg) {
    check_any(L, arg);
}

double luaL_checknumber(lua_State* L, int arg) {
    return check_number(L, arg);
}

double luaL_optnumber(lua_State* L, int arg, double def) {
    return opt_number(L, arg, def);
}

int luaL_checkinteger(lua_State* L, int arg) {
    return check_int(L, arg);
}

int luaL_optinteger(lua_State* L, int arg, int def) {
    return opt_int(L, arg, def);
}

const char* luaL_checklstring(lua_State* L, int arg, size_t* len) {
    std::string_view s = check_string(L, arg);
    if (len != nullptr) {
        *len = s.size();
    }
    return s.data();
}

const char* luaL_optlstring(lua_State* L, int arg, const char* def, size_t* len) {
    // The default is returned as it is and may be null, in which case the length is 0.
    if (lua_type(L, arg) <= LUA_TNIL) {
        if (len != nullptr) {
            *len = def != nullptr ? std::strlen(def) : 0;
        }
        return def;
    }
    return luaL_checklstring(L, arg, len);
}

namespace {

// --- base
// -----------------------------------------------------------------------------------------------------

int base_print(lua_State* L) {
    int         n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        size_t      len = 0;
        // The string is pushed on the stack, and its bytes are copied into line before the pop,
        // while the value is still held there.
        const char* s   = luaL_tolstring(L, i, &len);
        if (i > 1) {
            line.push_back('\t');
        }
        line.append(s, len);
        lua_pop(L, 1);
    }
    line.push_back('\n');
    // The line goes out in one write with its length, so zero bytes inside a string are printed
    // too.
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}

int base_type(lua_State* L) {
    check_any(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

// As type, but a userdata whose metatable names its type in "__type" gives that name.
int base_typeof(lua_State* L) {
    check_any(L, 1);
    const TValue& v = *index_to_value(L, 1);
    if (v.tt == LUA_TUSERDATA && as_udata(v)->metatable != nullptr) {
        const TValue* name = table_get_str(as_udata(v)->metatable, new_string(L, "__type"));
        // A "__type" that is not a string is ignored, and the plain type name is given instead.
        if (name->tt == LUA_TSTRING) {
            push_value(L, *name);
            return 1;
        }
    }
    lua_pushstring(L, lua_typename(L, v.tt));
    return 1;
}

int base_tostring(lua_State* L) {
    check_any(L, 1);
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

int base_tonumber(lua_State* L) {
    int base = opt_int(L, 2, 10);
    // Base 10 follows the language's own reading of numbers and accepts whatever lua_tonumberx
    // converts. The other bases need a string and are read digit by digit below.
    if (base == 10) {
        check_any(L, 1);
        int    isnum = 0;
        double n     = lua_tonumberx(L, 1, &isnum);
        if (isnum) {
            lua_pushnumber(L, n);
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
    if (base < 2 || base > 36) {
        arg_error(L, 2, "base out of range");
    }
    std::string_view s = check_string(L, 1);
    // ASCII's white space and letters, whatever the locale.
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && is_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_space(s.back())) {
        s.remove_suffix(1);
    }
    // One minus sign is accepted directly before the digits: "-ff" in base 16 gives -255. If
    // nothing follows it, the answer is nil.
    bool negative = !s.empty() && s.front() == '-';
    if (negative) {
        s.remove_prefix(1);
    }
    if (s.empty()) {
        lua_pushnil(L);
        return 1;
    }
    double value = 0;
    for (char c : s) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                           : 99;
        // 99 stands for "not a digit" and is above the largest base, 36, so one comparison covers
        // stray characters and digits too big for the base. "12" in base 2 gives nil.
        if (digit >= base) {
            lua_pushnil(L);
            return 1;
        }
        // Gathered in a double: long inputs lose low digits past 2^53 but do not wrap.
        value = value * base + digit;
    }
    lua_pushnumber(L, negative ? -value : value);
    return 1;
}

int base_rawget(lua_State* L) {
    check_table(L, 1);
    check_any(L, 2);
    // Cuts extra arguments away, because lua_rawget takes the key from the top of the stack.
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int base_rawset(lua_State* L) {
    check_table(L, 1);
    check_any(L, 2);
    check_any(L, 3);
    // lua_rawset takes the key and value from the top, so the stack must hold exactly the three
    // arguments. After it the table is left alone and returned.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    lua_settop(L, 1);
    return 1;
}

int base_rawequal(lua_State* L) {
    check_any(L, 1);
    check_any(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

int base_rawlen(lua_State* L) {
    int t = lua_type(L, 1);
    if (t != LUA_TTABLE && t != LUA_TSTRING) {
        arg_error(L, 1, "table or string expected");
    }
    lua_pushinteger(L, lua_objlen(L, 1));
    return 1;
}

int base_setmetatable(lua_State* L) {
    Table* t  = check_table(L, 1);
    // The second argument has to be there: a missing one is neither nil nor a table, so
    // setmetatable(t) is an error while setmetatable(t, nil) removes the metatable.
    int    mt = lua_type(L, 2);
    if (mt != LUA_TNIL && mt != LUA_TTABLE) {
        type_error(L, 2, "nil or table");
    }
    // A "__metatable" field with a value other than nil locks the metatable against change;
    // getmetatable hands out that same field in place of the table.
    if (t->metatable != nullptr && table_get_str(t->metatable, L->tmname[TM_METATABLE])->tt != LUA_TNIL) {
        luaL_error(L, "cannot change a protected metatable");
    }
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

int base_getmetatable(lua_State* L) {
    check_any(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    Table*        mt         = as_table(L->stack[L->top - 1]);
    const TValue* protected_ = table_get_str(mt, L->tmname[TM_METATABLE]);
    if (protected_->tt != LUA_TNIL) {
        // Pushed above the metatable. With one result returned, the caller gets the top value, so
        // the real metatable stays hidden.
        push_value(L, *protected_);
    }
    return 1;
}

int base_collectgarbage(lua_State* L) {
    std::string_view option = lua_type(L, 1) <= LUA_TNIL ? std::string_view("collect") : check_string(L, 1);
    if (option == "collect") {
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_pushinteger(L, 0);
        return 1;
    }
    if (option == "count") {
        // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over: 2560 bytes are 2
        // + 512 / 1024 = 2.5.
        lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
        return 1;
    }
    luaL_error(L, "collectgarbage must be called with 'count' or 'collect'");
}

int base_gcinfo(lua_State* L) {
    lua_pushinteger(L, lua_gc(L, LUA_GCCOUNT, 0));
    return 1;
}

// The function or level getfenv and setfenv name: a level must be a running frame.
void check_env_target(lua_State* L) {
    if (lua_type(L, 1) == LUA_TFUNCTION) {
        return;
    }
    // A missing first argument means level 1. Level 0 is accepted without asking for a frame.
    int level = lua_type(L, 1) <= LUA_TNIL ? 1 : check_int(L, 1);
    if (level < 0) {
        arg_error(L, 1, "level must be non-negative");
    }
    lua_Debug ar;
    if (level > 0 && lua_getinfo(L, level, "f", &ar) == 0) {
        arg_error(L, 1, "invalid level");
    }
}

// Every function of a state reads the one table of globals: that table is each function's environment.
int base_getfenv(lua_State* L) {
    check_env_target(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return 1;
}

int base_setfenv(lua_State* L) {
    check_env_target(L);
    check_table(L, 2);
    // Since one table of globals serves the whole state, setfenv can succeed only when given that
    // very table, and then there is nothing to change. Any other table is refused with an error.
    if (!lua_rawequal(L, 2, LUA_GLOBALSINDEX)) {
        luaL_error(L, "'setfenv' cannot change environment of given object");
    }
    if (lua_type(L, 1) == LUA_TFUNCTION) {
        lua_pushvalue(L, 1);
        return 1;
    }
    return 0;
}

int base_loadstring(lua_State* L) {
    std::string_view source = check_string(L, 1);
    // Without a second argument the source text itself becomes the chunk's name.
    std::string name     = lua_type(L, 2) <= LUA_TNIL ? std::string(source) : std::string(check_string(L, 2));
    std::string bytecode = compile(source);
    if (luau_load(L, name.c_str(), bytecode.data(), bytecode.size(), 0) == 0) {
        return 1;
    }
    // When loading fails the message is on top; nil is slipped under it, which gives the usual
    // pair of nil and message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// newproxy([withMetatable]): a fresh userdata, with an empty metatable of its own when asked.
int base_newproxy(lua_State* L) {
    int t = lua_type(L, 1);
    if (t != LUA_TNONE && t != LUA_TNIL && t != LUA_TBOOLEAN) {
        type_error(L, 1, "nil or boolean");
    }
    Table* mt = nullptr;
    if (lua_toboolean(L, 1)) {
        // The metatable stays on the stack while the userdata is allocated, so it remains
        // reachable. The userdata is pushed last and is the one value returned.
        lua_createtable(L, 0, 0);
        mt = as_table(L->stack[L->top - 1]);
    }
    TValue u;
    u.v.gc = new_udata(L, mt);
    u.tt   = LUA_TUSERDATA;
    push_value(L, u);
    return 1;
}

int base_assert(lua_State* L) {
    check_any(L, 1);
    if (lua_toboolean(L, 1)) {
        // On success the arguments are all still on the stack, and returning their count passes
        // them through unchanged.
        return lua_gettop(L);
    }
    // The second argument is raised as it stands, whatever its type, with no position added.
    if (lua_gettop(L) >= 2) {
        lua_pushvalue(L, 2);
        lua_error(L);
    }
    luaL_error(L, "assertion failed!");
}

int base_error(lua_State* L) {
    int level = opt_int(L, 2, 1);
    lua_settop(L, 1);
    // A position is put in front of string messages only. Tables and other values are raised
    // unchanged, as is a string when level is 0 or below.
    if (lua_type(L, 1) == LUA_TSTRING && level > 0) {
        luaL_where(L, level);
        lua_pushvalue(L, 1);
        TValue      where = L->stack[L->top - 2];
        TValue      msg   = L->stack[L->top - 1];
        // The text is joined outside the Lua stack first. The two pieces can then be dropped and
        // the result pushed in their place, ready for lua_error to take from the top.
        std::string text(as_string(where)->data, as_string(where)->len);
        text.append(as_string(msg)->data, as_string(msg)->len);
        L->top -= 2;
        lua_pushlstring(L, text.data(), text.size());
    }
    lua_error(L);
}

int base_pcall(lua_State* L) {
    check_any(L, 1);
    // The function sits at 1 and the rest are its arguments. Afterwards the stack holds its
    // results, or the one error value, and the status is inserted below them.
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == LUA_OK);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int base_xpcall(lua_State* L) {
    if (lua_type(L, 2) != LUA_TFUNCTION) {
        type_error(L, 2, "function");
    }
    // f, handler, args... becomes handler, f, args...: the handler stays below the call.
    lua_pushvalue(L, 2);
    lua_insert(L, 1);
    lua_remove(L, 3);
    int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 1);
    lua_pushboolean(L, status == LUA_OK);
    lua_insert(L, 1);
    // The status was inserted at 1, so the handler is now at 2 and must go before the results are
    // returned.
    lua_remove(L, 2);
    return lua_gettop(L);
}

int base_select(lua_State* L) {
    int n = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING) {
        size_t      len = 0;
        const char* s   = lua_tolstring(L, 1, &len);
        if (len == 1 && s[0] == '#') {
            lua_pushinteger(L, n - 1);
            return 1;
        }
    }
    int i = check_int(L, 1);
    // n counts the selector too. For select(-1, a, b, c), n is 4, i becomes 3, and n - i = 1
    // returns c alone. select(2, a, b, c) returns the top two values, b and c.
    if (i < 0) {
        i = n + i;
    } else if (i > n) {
        // An index past the last value is not an error; it gives no results. Index 0, or a
        // negative one reaching before the first value, fails the test below.
        i = n;
    }
    if (i < 1) {
        arg_error(L, 1, "index out of range");
    }
    return n - i;
}

int base_next(lua_State* L) {
    check_table(L, 1);
    // Fills a missing key with nil, which asks lua_next for the first entry.
    lua_settop(L, 2);
    if (lua_next(L, 1)) {
        return 2;
    }
    lua_pushnil(L);
    return 1;
}

int base_pairs(lua_State* L) {
    check_table(L, 1);
    // Upvalue 1 is the base_next function bound by luaopen_base, so a script that replaces the
    // global next does not change pairs.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int ipairs_step(lua_State* L) {
    int i = check_int(L, 2) + 1;
    lua_pushinteger(L, i);
    lua_rawgeti(L, 1, i);
    // At the end one result is returned, the top of the stack, which is the nil just read. That
    // nil ends the for loop, so iteration stops at the first hole.
    return lua_type(L, -1) == LUA_TNIL ? 1 : 2;
}

int base_ipairs(lua_State* L) {
    check_table(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

int table_unpack(lua_State* L) {
    check_table(L, 1);
    int i = opt_int(L, 2, 1);
    int e = lua_type(L, 3) <= LUA_TNIL ? lua_objlen(L, 1) : check_int(L, 3);
    if (i > e) {
        return 0;
    }
    // Computed as long because the distance between two ints may not fit in an int. The count is
    // capped before stack space is asked for.
    long n = static_cast<long>(e) - i + 1;
    if (n >= kMaxResults) {
        luaL_error(L, "too many results to unpack");
    }
    lua_checkstack(L, static_cast<int>(n));
    for (int k = i; k <= e; ++k) {
        lua_rawgeti(L, 1, k);
    }
    return static_cast<int>(n);
}

// --- table
// ----------------------------------------------------------------------------------------------------

int table_insert(lua_State* L) {
    Table* t = check_table(L, 1);
    int    n = lua_objlen(L, 1);
    check_writable(L, t);
    int args = lua_gettop(L);
    if (args == 2) {
        // With two arguments the value is already on top, and lua_rawseti pops it into the slot
        // after the last entry.
        lua_rawseti(L, 1, n + 1);
        return 0;
    }
    if (args != 3) {
        luaL_error(L, "wrong number of arguments to 'insert'");
    }
    int pos = check_int(L, 2);
    if (pos < 1 || pos > n + 1) {
        arg_error(L, 2, "position out of bounds");
    }
    // Charged before the entries move, by the number that will: inserting at 2 in a table of 3
    // moves two entries, and appending moves none.
    charge_steps(L, byte_steps(sizeof(TValue) * static_cast<size_t>(n - pos + 1)));
    // Goes from the end down, so each entry is read before its slot is overwritten: 3 goes to 4,
    // then 2 to 3, and slot 2 is free.
    for (int i = n; i >= pos; --i) {
        lua_rawgeti(L, 1, i);
        lua_rawseti(L, 1, i + 1);
    }
    lua_pushvalue(L, 3);
    lua_rawseti(L, 1, pos);
    return 0;
}

int table_remove(lua_State* L) {
    Table* t   = check_table(L, 1);
    int    n   = lua_objlen(L, 1);
    int    pos = opt_int(L, 2, n);
    // Removing from an empty table is quiet, both with no position and with position 0; it returns
    // no value.
    if (lua_gettop(L) >= 2 && n == 0 && pos == 0) {
        return 0;
    }
    if (n == 0 && lua_gettop(L) < 2) {
        return 0;
    }
    // Position n + 1 is allowed: the entry there is read and returned, and the table is left as it
    // was.
    if (pos < 1 || pos > n + 1) {
        arg_error(L, 2, "position out of bounds");
    }
    check_writable(L, t);
    if (pos < n) {
        charge_steps(L, byte_steps(sizeof(TValue) * static_cast<size_t>(n - pos)));
    }
    // Pushed first and left at the bottom while the others move, so it is the value on top again
    // when the function returns. For {a, b, c} and position 1, b and c move down, slot 3 becomes
    // nil and a is returned.
    lua_rawgeti(L, 1, pos);
    for (int i = pos; i < n; ++i) {
        lua_rawgeti(L, 1, i + 1);
        lua_rawseti(L, 1, i);
    }
    if (pos <= n) {
        lua_pushnil(L);
        lua_rawseti(L, 1, n);
    }
    return 1;
}

int table_concat(lua_State* L) {
    check_table(L, 1);
    std::string_view sep = lua_type(L, 2) <= LUA_TNIL ? std::string_view() : check_string(L, 2);
    // Copied once, before the loop starts pushing and popping elements.
    std::string      separator(sep);
    int              i = opt_int(L, 3, 1);
    int              e = lua_type(L, 4) <= LUA_TNIL ? lua_objlen(L, 1) : check_int(L, 4);
    std::string      out;
    size_t           charged = 0;
    size_t           probed  = 0;
    for (int k = i; k <= e; ++k) {
        lua_rawgeti(L, 1, k);
        int t = lua_type(L, -1);
        // Raw reads and no conversion through metamethods: a hole, a boolean or a table raises an
        // error that names its index.
        if (t != LUA_TSTRING && t != LUA_TNUMBER) {
            luaL_error(L, "invalid value (at index %d) in table for 'concat'", k);
        }
        // A number's text is made here, not as a string of the state: a long list would otherwise leave
        // a string for each element until the next collection.
        if (t == LUA_TNUMBER) {
            out += number_to_text(lua_tonumber(L, -1));
        } else {
            size_t      len = 0;
            const char* s   = lua_tolstring(L, -1, &len);
            out.append(s, len);
        }
        lua_pop(L, 1);
        if (k < e) {
            out += separator;
        }
        // Each element read counts as the 16 bytes of its slot moved.
        if ((k - i) % 16 == 15) {
            // One step for sixteen elements, so even a long list of empty strings, which adds
            // nothing to out, is paid for.
            charge_steps(L, 1);
        }
        if (out.size() > kMaxStringLength) {
            luaL_error(L, "string length overflow");
        }
        grow_work(L, out, charged, probed);
    }
    // The remainder that grow_work had not yet charged.
    charge_steps(L, byte_steps(out.size() - charged));
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int table_pack(lua_State* L) {
    int n = lua_gettop(L);
    lua_createtable(L, n, 1);
    // The table goes below the arguments, and each lua_rawseti then pops the top one. That is why
    // the loop counts down: the last argument is on top.
    lua_insert(L, 1);
    for (int i = n; i >= 1; --i) {
        lua_rawseti(L, 1, i);
    }
    // The count is stored because nil arguments leave holes that the length operator cannot be
    // relied on to count.
    lua_pushinteger(L, n);
    lua_setfield(L, 1, "n");
    return 1;
}

int table_freeze(lua_State* L) {
    Table* t = check_table(L, 1);
    // A table whose metatable is protected cannot be frozen, just as its metatable cannot be
    // replaced.
    if (t->metatable != nullptr && table_get_str(t->metatable, L->tmname[TM_METATABLE])->tt != LUA_TNIL) {
        arg_error(L, 1, "table has a protected metatable");
    }
    // Marks this table alone; tables held inside it can still be changed.
    t->readonly = 1;
    lua_settop(L, 1);
    return 1;
}

int table_isfrozen(lua_State* L) {
    Table* t = check_table(L, 1);
    lua_pushboolean(L, t->readonly);
    return 1;
}

int table_clear(lua_State* L) {
    Table* t = check_table(L, 1);
    check_writable(L, t);
    // Writes nil over the values in both parts and leaves their sizes alone, so the table keeps
    // its storage for refilling. These direct writes are why check_writable comes first.
    for (int32_t i = 0; i < t->sizearray; ++i) {
        t->array[i] = make_nil();
    }
    for (int32_t i = 0; i < t->nodecount; ++i) {
        t->nodes[i].val = make_nil();
    }
    return 0;
}

int table_find(lua_State* L) {
    check_table(L, 1);
    check_any(L, 2);
    int init = opt_int(L, 3, 1);
    if (init < 1) {
        arg_error(L, 3, "index out of range");
    }
    // Has no upper bound: the search ends at the first nil, so values after a hole are not found.
    // The comparison is raw and runs no "__eq".
    for (int i = init;; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        bool same = lua_rawequal(L, -1, 2) != 0;
        lua_pop(L, 1);
        if (same) {
            lua_pushinteger(L, i);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int table_create(lua_State* L) {
    int n = check_int(L, 1);
    if (n < 0 || n > (1 << 26)) {
        arg_error(L, 1, "size out of range");
    }
    // Charged before the allocation, in proportion to the slots asked for.
    charge_steps(L, byte_steps(sizeof(TValue) * static_cast<size_t>(n)));
    lua_createtable(L, n, 0);
    // The new table is already on the stack and counts: 3 or more means that a fill value was
    // passed. With only a size, index 2 would be the table itself, which is why the count is
    // tested first.
    if (lua_gettop(L) >= 3 && lua_type(L, 2) != LUA_TNIL) {
        for (int i = 1; i <= n; ++i) {
            lua_pushvalue(L, 2);
            lua_rawseti(L, -2, i);
        }
    }
    return 1;
}

int table_clone(lua_State* L) {
    Table* t = check_table(L, 1);
    if (t->metatable != nullptr && table_get_str(t->metatable, L->tmname[TM_METATABLE])->tt != LUA_TNIL) {
        arg_error(L, 1, "table has a protected metatable");
    }
    charge_steps(L, byte_steps(sizeof(TValue) * static_cast<size_t>(t->sizearray + t->nodecount)));
    Table* copy = new_table(L, t->sizearray, t->nodecount);
    // On the stack before it is filled, so the copy is reachable while table_set allocates.
    push_value(L, make_gc(copy));
    // In the source's order, so the copy walks as the source does.
    TValue  key;
    TValue  value;
    int32_t at = 0;
    while ((at = table_next_index(t, at, &key, &value)) != 0) {
        *table_set(L, copy, key) = value;
    }
    // The metatable is shared and not copied, and so are tables held as values. The readonly mark
    // is not carried over here.
    copy->metatable = t->metatable;
    return 1;
}

// move(a1, f, e, t [, a2]): a1[f..e] into a2[t..], in the order that leaves overlapping ranges right.
int table_move(lua_State* L) {
    check_table(L, 1);
    int f  = check_int(L, 2);
    int e  = check_int(L, 3);
    int t  = check_int(L, 4);
    int tt = lua_type(L, 5) <= LUA_TNIL ? 1 : 5;
    // Checked even when the range is empty, so a frozen destination raises in that case too.
    check_writable(L, check_table(L, tt));
    if (e >= f) {
        // Widened first, since e - f may not fit in 32 bits. Once count is below INT32_MAX, the
        // int arithmetic on e - f below is in range.
        int64_t count = static_cast<int64_t>(e) - f;
        if (count >= INT32_MAX) {
            arg_error(L, 3, "too many elements to move");
        }
        if (t > INT32_MAX - count) {
            arg_error(L, 4, "destination wrap around");
        }
        charge_steps(L, byte_steps(sizeof(TValue) * static_cast<size_t>(e - f + 1)));
        // Copying forward is right when the target starts past the source's end, at or before its
        // start, or in another table. Passing the same table again as the fifth argument is
        // noticed by the raw comparison.
        if (t > e || t <= f || (tt != 1 && !lua_rawequal(L, 1, tt))) {
            for (int i = 0; i <= e - f; ++i) {
                lua_rawgeti(L, 1, f + i);
                lua_rawseti(L, tt, t + i);
            }
        } else {
            // For move(a, 1, 3, 2) a forward copy would overwrite a[2] before reading it. Going
            // backward moves 3 to 4, 2 to 3 and 1 to 2.
            for (int i = e - f; i >= 0; --i) {
                lua_rawgeti(L, 1, f + i);
                lua_rawseti(L, tt, t + i);
            }
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

int table_getn(lua_State* L) {
    check_table(L, 1);
    lua_pushinteger(L, lua_objlen(L, 1));
    return 1;
}

// foreach and foreachi call f(key, value) for each entry and stop at the first result that is not nil.
int table_foreach(lua_State* L) {
    check_table(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        // From key, value the stack becomes key, value, f. Index -3 is then the key, and after
        // that push it is the value, so the same index twice gives the arguments in order.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        // Drops the result and the value but keeps the key, which lua_next needs to find the
        // following entry.
        lua_pop(L, 2);
    }
    return 0;
}

int table_foreachi(lua_State* L) {
    check_table(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The length is read once; entries the callback adds at the end are not visited.
    int n = lua_objlen(L, 1);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, 2);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) {
            return 1;
        }
        lua_pop(L, 1);
    }
    return 0;
}

int table_maxn(lua_State* L) {
    Table*  t = check_table(L, 1);
    double  m = 0;
    TValue  key;
    TValue  value;
    int32_t at = 0;
    while ((at = table_next_index(t, at, &key, &value)) != 0) {
        // Looks at numeric keys in the whole table, fractions included, and not at the length.
        // Without a positive one the result is 0.
        if (key.tt == LUA_TNUMBER && key.v.n > m) {
            m = key.v.n;
        }
    }
    lua_pushnumber(L, m);
    return 1;
}

// The sort's comparison: the comparator's answer, or x < y. The values are copies: the comparator may
// move the stack or change the table.
bool sort_less(lua_State* L, TValue x, TValue y) {
    // Comparisons are charged only when an interrupt callback is set, one step for each.
    if (L->callbacks.interrupt != nullptr) {
        charge_steps(L, 1);
    }
    // The comparator is argument 2 of the sort's own frame.
    const TValue& comparator = L->stack[L->cis[L->ci].base + 1];
    if (comparator.tt == LUA_TFUNCTION) {
        ensure_stack(L, 3);
        // An index, not a pointer, because the call may move the stack.
        int32_t func       = L->top;
        // Read again from the frame: ensure_stack may have moved the stack, and the reference
        // taken above could then point to old memory.
        L->stack[func]     = L->stack[L->cis[L->ci].base + 1];
        L->stack[func + 1] = x;
        L->stack[func + 2] = y;
        L->top             = func + 3;
        call_value(L, func, 1);
        // The call leaves its one result where the function was. Nil and false mean "not less";
        // top is then reset so that the stack is level for the next comparison.
        bool less = !is_falsy(L->stack[func]);
        L->top    = func;
        return less;
    }
    if (x.tt == LUA_TNUMBER && y.tt == LUA_TNUMBER) {
        return x.v.n < y.v.n;
    }
    return vm_less(L, x, y);
}

// Swaps entries i and j as two raw writes would: in place when both are in the array part of a writable
// table, else through the API, which raises for a table the comparator froze.
void sort_swap(lua_State* L, Table* t, int i, int j) {
    // Tested at each swap, since a comparator may have resized or frozen the table since the last
    // one.
    if (!t->readonly && i >= 1 && j >= 1 && i <= t->sizearray && j <= t->sizearray) {
        TValue held     = t->array[i - 1];
        t->array[i - 1] = t->array[j - 1];
        t->array[j - 1] = held;
        return;
    }
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, j);
    // The top value is the old entry j, so it goes to i first, and the old entry i is then on top
    // for j.
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Quicksort in place through the table (the values stay reachable while the comparator runs: each one
// compared is in the table or on the stack), with the middle element as pivot and insertion sort below 8
// elements: a fixed algorithm, so the same order everywhere for comparators that call equal elements
// unordered. Reads are raw and go straight to the table.
void sort_range(lua_State* L, Table* t, int lo, int hi) {
    while (hi - lo >= 8) {
        // Written as an offset from lo so that the sum of two large indices cannot overflow.
        int mid = lo + (hi - lo) / 2;
        lua_rawgeti(L, 1, mid);  // the pivot, at the top
        // Its absolute slot, which stays right when a comparator moves the stack.
        int32_t pivot = L->top - 1;
        int     i     = lo;
        int     j     = hi;
        while (i <= j) {
            while (sort_less(L, *table_get_int(t, i), L->stack[pivot])) {
                // A consistent comparator stops at the pivot or at an entry already swapped. One
                // that calls equal elements less could run off the range, which is reported
                // instead of reading beyond it.
                if (++i > hi) {
                    luaL_error(L, "invalid order function for sorting");
                }
            }
            while (sort_less(L, L->stack[pivot], *table_get_int(t, j))) {
                if (--j < lo) {
                    luaL_error(L, "invalid order function for sorting");
                }
            }
            if (i <= j) {
                // Entries equal to the pivot are swapped too, and both indices move on, so the
                // loop makes progress even when the elements are all the same.
                sort_swap(L, t, i, j);
                ++i;
                --j;
            }
        }
        lua_pop(L, 1);
        // Recurses into the smaller part and loops on the larger, which keeps the recursion depth
        // near the logarithm of the length even for unlucky pivots.
        if (j - lo < hi - i) {
            sort_range(L, t, lo, j);
            lo = i;
        } else {
            sort_range(L, t, i, hi);
            hi = j;
        }
    }
    // Handles up to eight entries, where hi - lo is at most 7. Each one sinks while it is less
    // than its left neighbour, so equal neighbours are not swapped.
    for (int i = lo + 1; i <= hi; ++i) {
        for (int j = i; j > lo; --j) {
            if (!sort_less(L, *table_get_int(t, j), *table_get_int(t, j - 1))) {
                break;
            }
            sort_swap(L, t, j, j - 1);
        }
    }
}

int table_sort(lua_State* L) {
    Table* t = check_table(L, 1);
    check_writable(L, t);
    int n = lua_objlen(L, 1);
    if (lua_type(L, 2) > LUA_TNIL && lua_type(L, 2) != LUA_TFUNCTION) {
        type_error(L, 2, "function");
    }
    // Leaves exactly two slots, with nil as the comparator when none was given. sort_less reads
    // the second slot of this frame, and pivots are pushed above it.
    lua_settop(L, 2);
    sort_range(L, t, 1, n);
    return 0;
}

// --- string
// ---------------------------------------------------------------------------------------------------

int str_len(lua_State* L) {
    lua_pushinteger(L, static_cast<int>(check_string(L, 1).size()));
    return 1;
}

int str_sub(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    long             len = static_cast<long>(s.size());
    long             i   = string_index(check_int(L, 2), len);
    long             j   = string_index(opt_int(L, 3, -1), len);
    // Positions are clamped to the string rather than refused. For "hello" with 2 and 3, the copy
    // starts at offset 1 and takes 3 - 2 + 1 = 2 bytes, "el"; a range that ends up empty gives "".
    if (i < 1) {
        i = 1;
    }
    if (j > len) {
        j = len;
    }
    if (i > j) {
        lua_pushstring(L, "");
    } else {
        lua_pushlstring(L, s.data() + i - 1, static_cast<size_t>(j - i + 1));
    }
    return 1;
}

int str_upper(lua_State* L) {
    // A copy, as strings of the state must not be changed in place. Only ASCII letters are mapped;
    // other bytes, including those of UTF-8 sequences, pass through.
    std::string s(check_string(L, 1));
    charge_steps(L, byte_steps(s.size()));
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

int str_lower(lua_State* L) {
    std::string s(check_string(L, 1));
    charge_steps(L, byte_steps(s.size()));
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

int str_rep(lua_State* L) {
    std::string_view text = check_string(L, 1);
    int              n    = check_int(L, 2);
    if (n <= 0) {
        lua_pushstring(L, "");
        return 1;
    }
    // Refused before any allocation is tried, as Luau refuses a text past its longest string.
    if (text.size() > kMaxStringLength / static_cast<size_t>(n)) {
        luaL_error(L, "resulting string too large");
    }
    size_t total = text.size() * static_cast<size_t>(n);
    // Asked of the state's allocator first, so that a size past the state's limit fails as memory.
    void* probe = mem_realloc(L, nullptr, 0, total + 1);
    // The block only tested whether the size is allowed. It is given back with the same size it
    // was asked for, which the allocator's accounting needs.
    mem_free(L, probe, total + 1);
    charge_steps(L, byte_steps(total));
    std::string out;
    out.reserve(total);
    for (int i = 0; i < n; ++i) {
        out.append(text);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int str_reverse(lua_State* L) {
    std::string s(check_string(L, 1));
    charge_steps(L, byte_steps(s.size()));
    // Reverses bytes, not characters, so a multi-byte UTF-8 sequence comes out with its bytes in
    // the opposite order.
    std::string r(s.rbegin(), s.rend());
    lua_pushlstring(L, r.data(), r.size());
    return 1;
}

int str_byte(lua_State* L) {
    std::string_view s   = check_string(L, 1);
    long             len = static_cast<long>(s.size());
    long             i   = string_index(opt_int(L, 2, 1), len);
    // The end defaults to the start, so byte(s) gives the first byte alone. An empty string leaves
    // i above j and returns nothing.
    long             j   = string_index(opt_int(L, 3, static_cast<int32_t>(i)), len);
    if (i < 1) {
        i = 1;
    }
    if (j > len) {
        j = len;
    }
    if (i > j) {
        return 0;
    }
    if (j - i >= kMaxResults) {
        luaL_error(L, "string slice too long");
    }
    lua_checkstack(L, static_cast<int>(j - i + 1));
    for (long k = i; k <= j; ++k) {
        // The cast to unsigned char keeps bytes from 128 up positive: 0xC8 gives 200, not -56.
        lua_pushinteger(L, static_cast<unsigned char>(s[k - 1]));
    }
    return static_cast<int>(j - i + 1);
}

int str_char(lua_State* L) {
    int         n = lua_gettop(L);
    std::string out;
    for (int i = 1; i <= n; ++i) {
        int c = check_int(L, i);
        // check_int clamps large numbers, so they too land outside 0 to 255 and are refused here.
        if (c < 0 || c > 255) {
            arg_error(L, i, "value out of range");
        }
        out.push_back(static_cast<char>(c));
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Formats a double by std::to_chars, which no locale changes.
std::string format_double(double n, char conversion, int precision) {
    // One text for every NaN: its sign bit differs between processors for the same expression.
    if (n != n) {
        return "nan";
    }
    if (std::isinf(n)) {
        return n > 0 ? "inf" : "-inf";
    }
    char              buffer[512];
    std::chars_format fmt = conversion == 'f' || conversion == 'F'   ? std::chars_format::fixed
                            : conversion == 'e' || conversion == 'E' ? std::chars_format::scientific
                                                                     : std::chars_format::general;
    if (precision < 0) {
        precision = 6;
    }
    // Also keeps the text inside the buffer: the largest double in fixed form has 309 digits
    // before the point, and with a sign, the point and 99 decimals that makes 410 of the 512
    // bytes.
    if (precision > 99) {
        precision = 99;
    }
    // In the general form the precision counts significant digits, and at least one is needed, as
    // in printf.
    if (fmt == std::chars_format::general && precision == 0) {
        precision = 1;
    }
    auto        result = std::to_chars(buffer, buffer + sizeof buffer, n, fmt, precision);
    std::string out(buffer, result.ptr);
    if (fmt == std::chars_format::general) {
        // %g drops trailing zeros; to_chars already does, as printf does.
    }
    if (conversion == 'E' || conversion == 'G') {
        for (char& c : out) {
            if (c == 'e') {
                c = 'E';
            }
        }
    }
    return out;
}

// Walks the format once, copying plain text and building each item in piece: flags, width,
// precision, conversion, then padding. arg starts at 1, the format itself, and is raised before an
// item is read. "%%" uses no argument.
int str_format(lua_State* L) {
    std::string format(check_string(L, 1));
    std::string out;
    size_t      charged = 0;
    size_t      probed  = 0;
    int         arg     = 1;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            out.push_back('%');
            continue;
        }
        // As Luau: the item's argument must be there before its form is read.
        if (++arg > lua_gettop(L)) {
            luaL_error(L, "missing argument #%d", arg);
        }
        if (i + 1 < format.size() && format[i + 1] == '*') {
            ++i;
            size_t      len = 0;
            const char* s   = luaL_tolstring(L, arg, &len);
            out.append(s, len);
            lua_pop(L, 1);
            grow_work(L, out, charged, probed);
            continue;
        }
        ++i;
        // From here i moves past the item part by part, and stays on the conversion letter for the
        // loop's own step to pass.
        std::string flags;
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) {
            flags.push_back(format[i++]);
        }
        if (flags.size() >= 6) {
            luaL_error(L, "invalid format (repeated flags)");
        }
        // At most two digits of width and two of precision.
        auto two_digits = [&]() {
            int value = 0;
            for (int d = 0; d < 2 && i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]));
                 ++d) {
                value = value * 10 + (format[i++] - '0');
            }
            return value;
        };
        int width     = two_digits();
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = two_digits();
        }
        // A third digit in a row is still unread at this point and is refused, which limits width
        // and precision to 99.
        if (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            luaL_error(L, "invalid format (width or precision too long)");
        }
        if (i >= format.size()) {
            luaL_error(L, "invalid option '%%' to 'format'");
        }
        char        conversion = format[i];
        std::string piece;
        switch (conversion) {
            case 'd':
            case 'i': {
                double n = check_number(L, arg);
                double t = std::trunc(n);
                // Written as a negated range so that NaN fails it too. The bounds lie just inside
                // 64 bits, so the cast and the negation of v below cannot overflow. A fraction is
                // dropped: 3.7 prints as 3.
                if (!(t >= -9.2e18 && t <= 9.2e18)) {
                    arg_error(L, arg, "number has no integer representation");
                }
                long long v = static_cast<long long>(t);
                piece       = std::to_string(v < 0 ? -v : v);
                // The precision is a minimum count of digits and is applied before the sign:
                // "%.3d" of -7 gives "-007".
                if (precision >= 0 && static_cast<int>(piece.size()) < precision) {
                    piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
                }
                if (v < 0) {
                    piece.insert(0, "-");
                } else if (flags.find('+') != std::string::npos) {
                    piece.insert(0, "+");
                } else if (flags.find(' ') != std::string::npos) {
                    piece.insert(0, " ");
                }
                break;
            }
            case 'x':
            case 'X':
            case 'o': {
                double n = check_number(L, arg);
                double t = std::trunc(n);
                if (!(t >= -9.2e18 && t <= 1.8e19)) {
                    arg_error(L, arg, "number has no integer representation");
                }
                // A negative number goes through a signed cast, so -1 prints as sixteen "f"s, its
                // two's complement. The unsigned range allows values up to 1.8e19.
                unsigned long long v = t < 0 ? static_cast<unsigned long long>(static_cast<long long>(t))
                                             : static_cast<unsigned long long>(t);
                char               buffer[64];
                auto result = std::to_chars(buffer, buffer + sizeof buffer, v, conversion == 'o' ? 8 : 16);
                piece.assign(buffer, result.ptr);
                if (conversion == 'X') {
                    for (char& ch : piece) {
                        if (ch >= 'a' && ch <= 'f') {
                            ch = static_cast<char>(ch - 'a' + 'A');
                        }
                    }
                }
                if (precision >= 0 && static_cast<int>(piece.size()) < precision) {
                    piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
                }
                // The alternative form, as printf's: 0x or 0X before a hexadecimal other than zero, a leading
                // zero on an octal.
                if (flags.find('#') != std::string::npos) {
                    if (conversion != 'o' && v != 0) {
                        piece.insert(0, conversion == 'X' ? "0X" : "0x");
                    } else if (conversion == 'o' && piece[0] != '0') {
                        piece.insert(0, "0");
                    }
                }
                break;
            }
            case 'c':
                piece.push_back(static_cast<char>(check_int(L, arg)));
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G': {
                double n = check_number(L, arg);
                piece    = format_double(n, conversion, precision);
                if (n >= 0 && flags.find('+') != std::string::npos) {
                    piece.insert(0, "+");
                }
                break;
            }
            case '*':
                // luaL_error does not return, so control does not run on into the next case.
                luaL_error(L, "'%%*' does not take a form");
            case 's': {
                size_t      len = 0;
                const char* s   = luaL_tolstring(L, arg, &len);
                piece.assign(s, len);
                lua_pop(L, 1);
                // For a string the precision is a maximum, counted in bytes: "%.2s" of "hello"
                // gives "he".
                if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) {
                    piece.resize(static_cast<size_t>(precision));
                }
                break;
            }
            case 'q': {
                std::string_view s = check_string(L, arg);
                piece.push_back('"');
                for (char ch : s) {
                    if (ch == '"' || ch == '\\') {
                        piece.push_back('\\');
                        piece.push_back(ch);
                    } else if (ch == '\n') {
                        // A backslash before the line feed itself, which reads back as the same string.
                        piece += "\\\n";
                    } else if (ch == '\r') {
                        piece += "\\r";
                    } else if (ch == '\0') {
                        // All three digits are written, so that a digit following the zero byte is
                        // not taken as part of the escape when the text is read back.
                        piece += "\\000";
                    } else {
                        piece.push_back(ch);
                    }
                }
                piece.push_back('"');
                break;
            }
            default:
                luaL_error(L, "invalid option '%%%c' to 'format'", conversion);
        }
        if (static_cast<int>(piece.size()) < width) {
            size_t pad = static_cast<size_t>(width) - piece.size();
            // "-" wins over "0". Strings are padded with spaces even under the "0" flag.
            if (flags.find('-') != std::string::npos) {
                piece.append(pad, ' ');
            } else if (flags.find('0') != std::string::npos && conversion != 's') {
                // The zeros go after a sign or a 0x prefix.
                size_t at = !piece.empty() && (piece[0] == '-' || piece[0] == '+' || piece[0] == ' ') ? 1 : 0;
                if (piece.size() > 1 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) {
                    at = 2;
                }
                // "%05d" of -42 puts two zeros after the sign and gives "-0042"; "%#06x" of 255
                // puts them after the prefix and gives "0x00ff".
                piece.insert(at, pad, '0');
            } else {
                piece.insert(0, pad, ' ');
            }
        }
        out += piece;
        grow_work(L, out, charged, probed);
    }
    charge_steps(L, byte_steps(out.size() - charged));
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// --- math
// -----------------------------------------------------------------------------------------------------

int math_deg(lua_State* L) {
    lua_pushnumber(L, check_number(L, 1) * (180.0 / 3.141592653589793));
    return 1;
}
int math_rad(lua_State* L) {
    lua_pushnumber(L, check_number(L, 1) * (3.141592653589793 / 180.0));
    return 1;
}
int math_map(lua_State* L) {
    double x      = check_number(L, 1);
    double inMin  = check_number(L, 2);
    double inMax  = check_number(L, 3);
    double outMin = check_number(L, 4);
    double outMax = check_number(L, 5);
    // x is not held to the input range: map(5, 0, 10, 0, 100) is 50, and 20 in place of 5 gives
    // 200.
    lua_pushnumber(L, outMin + (x - inMin) * (outMax - outMin) / (inMax - inMin));
    return 1;
}
int math_lerp(lua_State* L) {
    double a = check_number(L, 1);
    double b = check_number(L, 2);
    double t = check_number(L, 3);
    // Exact at both ends.
    lua_pushnumber(L, t == 1 ? b : a + (b - a) * t);
    return 1;
}
int math_isnan(lua_State* L) {
    double x = check_number(L, 1);
    // NaN is the one value that is not equal to itself.
    lua_pushboolean(L, x != x);
    return 1;
}
int math_isinf(lua_State* L) {
    lua_pushboolean(L, std::isinf(check_number(L, 1)));
    return 1;
}
int math_isfinite(lua_State* L) {
    lua_pushboolean(L, std::isfinite(check_number(L, 1)));
    return 1;
}

// Perlin's improved gradient noise in three dimensions, over his permutation; 0 at every whole point.
const unsigned char kNoisePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The curve 6t^5 - 15t^4 + 10t^3. It runs from 0 to 1 with level ends, which hides the seams
// between cells; at 0.5 it gives 0.5.
float noise_fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
float noise_lerp(float t, float a, float b) {
    return a + t * (b - a);
}
// The low four bits of the hash choose a gradient, and the result is its dot product with the
// offset from the corner. Hash 0 gives x + y, and hash 5 gives -x + z.
float noise_grad(unsigned char hash, float x, float y, float z) {
    int   h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
// Finds the unit cell holding the point, hashes its eight corners through the permutation, and
// blends their gradients along x, then y, then z. The pattern repeats every 256 units on each
// axis.
float perlin(float x, float y, float z) {
    // The mask keeps the index in the table, as sums such as A + 1 or AA + 1 go past 255.
    auto  p  = [](int i) { return static_cast<int>(kNoisePermutation[i & 255]); };
    float fx = std::floor(x);
    float fy = std::floor(y);
    float fz = std::floor(z);
    int   X  = static_cast<int>(fx) & 255;
    int   Y  = static_cast<int>(fy) & 255;
    int   Z  = static_cast<int>(fz) & 255;
    // What is left is the offset within the cell, from 0 up to 1. For x = -0.25 the floor is -1,
    // so the cell index is 255 and the offset 0.75.
    x -= fx;
    y -= fy;
    z -= fz;
    float u  = noise_fade(x);
    float v  = noise_fade(y);
    float w  = noise_fade(z);
    int   A  = p(X) + Y;
    int   AA = p(A) + Z;
    int   AB = p(A + 1) + Z;
    int   B  = p(X + 1) + Y;
    int   BA = p(B) + Z;
    int   BB = p(B + 1) + Z;
    auto  g  = [&](int i, float gx, float gy, float gz) {
        return noise_grad(static_cast<unsigned char>(p(i)), gx, gy, gz);
    };
    return noise_lerp(w,
                      noise_lerp(v, noise_lerp(u, g(AA, x, y, z), g(BA, x - 1, y, z)),
                                 noise_lerp(u, g(AB, x, y - 1, z), g(BB, x - 1, y - 1, z))),
                      noise_lerp(v, noise_lerp(u, g(AA + 1, x, y, z - 1), g(BA + 1, x - 1, y, z - 1)),
                                 noise_lerp(u, g(AB + 1, x, y - 1, z - 1), g(BB + 1, x - 1, y - 1, z - 1))));
}
int math_noise(lua_State* L) {
    double x = check_number(L, 1);
    double y = opt_number(L, 2, 0.0);
    double z = opt_number(L, 3, 0.0);
    lua_pushnumber(
        L, static_cast<double>(perlin(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z))));
    return 1;
}

int math_abs(lua_State* L) {
    lua_pushnumber(L, std::fabs(check_number(L, 1)));
    return 1;
}
int math_floor(lua_State* L) {
    lua_pushnumber(L, std::floor(check_number(L, 1)));
    return 1;
}
int math_ceil(lua_State* L) {
    lua_pushnumber(L, std::ceil(check_number(L, 1)));
    return 1;
}
int math_sqrt(lua_State* L) {
    lua_pushnumber(L, std::sqrt(check_number(L, 1)));
    return 1;
}
int math_fmod(lua_State* L) {
    // The result takes the sign of the first argument, as C's fmod: -5 and 3 give -2.
    lua_pushnumber(L, std::fmod(check_number(L, 1), check_number(L, 2)));
    return 1;
}
int math_modf(lua_State* L) {
    double n  = check_number(L, 1);
    // Rounds toward zero, so -3.75 splits into -3 and -0.75. Infinity is handled apart because
    // subtracting it from itself would make the fraction NaN.
    double ip = std::isinf(n) ? n : std::trunc(n);
    lua_pushnumber(L, ip);
    lua_pushnumber(L, std::isinf(n) ? 0.0 : n - ip);
    return 2;
}
int math_max(lua_State* L) {
    int    n = lua_gettop(L);
    double r = check_number(L, 1);
    for (int i = 2; i <= n; ++i) {
        double v = check_number(L, i);
        // A comparison with NaN is false, so a NaN among the later arguments is passed over, while
        // one in first place stays the result. math_min behaves alike.
        if (v > r) {
            r = v;
        }
    }
    lua_pushnumber(L, r);
    return 1;
}
int math_min(lua_State* L) {
    int    n = lua_gettop(L);
    double r = check_number(L, 1);
    for (int i = 2; i <= n; ++i) {
        double v = check_number(L, i);
        if (v < r) {
            r = v;
        }
    }
    lua_pushnumber(L, r);
    return 1;
}
int math_clamp(lua_State* L) {
    double v  = check_number(L, 1);
    double lo = check_number(L, 2);
    double hi = check_number(L, 3);
    // Checked first, because with crossed limits the answer would depend on which one is compared
    // first.
    if (lo > hi) {
        arg_error(L, 3, "max must be greater than or equal to min");
    }
    lua_pushnumber(L, v < lo ? lo : (v > hi ? hi : v));
    return 1;
}
int math_sign(lua_State* L) {
    double v = check_number(L, 1);
    // NaN is neither above nor below 0 and gives 0.
    lua_pushnumber(L, v > 0 ? 1 : (v < 0 ? -1 : 0));
    return 1;
}
int math_round(lua_State* L) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    lua_pushnumber(L, std::round(check_number(L, 1)));
    return 1;
}
int math_pow(lua_State* L) {
    lua_pushnumber(L, vm_pow(check_number(L, 1), check_number(L, 2)));
    return 1;
}

// The functions of the C library whose results may differ between machines; a sandbox replaces them.
#define LUAU_MATH_1(name, fn)                      \
    int math_##name(lua_State* L) {                \
        lua_pushnumber(L, fn(check_number(L, 1))); \
        return 1;                                  \
    }
// Each use defines one function by joining its name to "math_": this one becomes math_sin, which
// pushes std::sin of its argument. The table in luaopen_math refers to them by those names.
LUAU_MATH_1(sin, std::sin)
LUAU_MATH_1(cos, std::cos)
LUAU_MATH_1(tan, std::tan)
LUAU_MATH_1(asin, std::asin)
LUAU_MATH_1(acos, std::acos)
LUAU_MATH_1(exp, std::exp)
LUAU_MATH_1(log10, std::log10)
LUAU_MATH_1(sinh, std::sinh)
LUAU_MATH_1(cosh, std::cosh)
LUAU_MATH_1(tanh, std::tanh)
#undef LUAU_MATH_1
int math_atan(lua_State* L) {
    lua_pushnumber(L, std::atan(check_number(L, 1)));
    return 1;
}
int math_atan2(lua_State* L) {
    // Without a second argument this is the plain arc tangent, as x is then 1.
    lua_pushnumber(L, std::atan2(check_number(L, 1), opt_number(L, 2, 1)));
    return 1;
}
int math_log(lua_State* L) {
    double x = check_number(L, 1);
    if (lua_type(L, 2) > LUA_TNIL) {
        // With a base the result is a quotient of two natural logarithms, so it may be off in the
        // last digit even where the exact answer is whole.
        lua_pushnumber(L, std::log(x) / std::log(check_number(L, 2)));
    } else {
        lua_pushnumber(L, std::log(x));
    }
    return 1;
}
int math_ldexp(lua_State* L) {
    lua_pushnumber(L, std::ldexp(check_number(L, 1), check_int(L, 2)));
    return 1;
}
int math_frexp(lua_State* L) {
    int e = 0;
    // Splits the number into a fraction and a power of two: 8 gives 0.5 and 4, since 0.5 * 2^4 =
    // 8.
    lua_pushnumber(L, std::frexp(check_number(L, 1), &e));
    lua_pushinteger(L, e);
    return 2;
}

// math.random's generator: a 32-bit permuted congruential generator, seeded alike in every state.
uint32_t next_random(lua_State* L) {
    // The output is made from the state before the step. Its top five bits give the rotation, and
    // the bits mixed above it are what is rotated.
    uint64_t old    = L->rngstate;
    L->rngstate     = old * 6364136223846793005ull + 105ull;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot        = static_cast<uint32_t>(old >> 59u);
    // The mask matters when rot is 0: a shift by 32 would be undefined, while (0 - 0) & 31 shifts
    // by 0 and leaves the value as it is.
    return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

void seed_random(lua_State* L, uint64_t seed) {
    // The old state is wiped first, so a seed gives the same sequence whatever was drawn before.
    // The steps before and after the addition spread the seed through the state.
    L->rngstate = 0;
    next_random(L);
    L->rngstate += seed;
    next_random(L);
}

int math_random(lua_State* L) {
    // Drawn before the arguments are looked at, so a call that then raises an error has still
    // moved the generator.
    uint32_t r = next_random(L);
    switch (lua_gettop(L)) {
        case 0: {
            // 53 bits from two draws, a number from 0 to just below 1.
            uint32_t r2 = next_random(L);
            // 27 bits of the first draw are shifted up by 26 (67108864 is 2^26), 26 bits of the
            // second fill the gap, and the sum is scaled by 2^-53.
            lua_pushnumber(L, std::ldexp(static_cast<double>(r >> 5) * 67108864.0 + (r2 >> 6), -53));
            return 1;
        }
        case 1:
        case 2: {
            int lo = lua_gettop(L) == 1 ? 1 : check_int(L, 1);
            int hi = check_int(L, lua_gettop(L));
            if (lo > hi) {
                arg_error(L, lua_gettop(L), "interval is empty");
            }
            // Widened because hi - lo may not fit in 32 bits. The span is at most 2^32, so its
            // product with a 32-bit draw stays within 64 bits.
            uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
            // Takes the high half of the product, which lies from 0 to span - 1. For 1 to 6 and a
            // draw of 2^31, 6 * 2^31 >> 32 is 3 and the result is 4.
            lua_pushnumber(L, static_cast<double>(lo + static_cast<int64_t>((uint64_t(r) * span) >> 32)));
            return 1;
        }
        default:
            luaL_error(L, "wrong number of arguments");
    }
}

int math_randomseed(lua_State* L) {
    // The fraction is dropped, so seeds 1.2 and 1.9 start the same sequence.
    seed_random(L, static_cast<uint64_t>(static_cast<int64_t>(check_number(L, 1))));
    return 0;
}

// --- bit32
// ----------------------------------------------------------------------------------------------------

// A number as 32 bits: its whole part modulo 2^32, as the library reads every operand (NaN and the infinities
// are 0, never undefined behaviour).
uint32_t check_bits(lua_State* L, int arg) {
    double n = std::trunc(check_number(L, arg));
    if (!std::isfinite(n)) {
        return 0;
    }
    double m = std::fmod(n, 4294967296.0);
    // fmod keeps the sign of its first operand, so a negative remainder is brought into range by
    // adding 2^32: -1 becomes 0xFFFFFFFF.
    if (m < 0) {
        m += 4294967296.0;
    }
    return static_cast<uint32_t>(m);
}

int bit_and(lua_State* L) {
    // Starts with the bits all set, the neutral value for "and", which is also the answer when no
    // argument is given. bit_or and bit_xor start from 0 for the same reason.
    uint32_t r = 0xffffffffu;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        r &= check_bits(L, i);
    }
    lua_pushnumber(L, r);
    return 1;
}
int bit_or(lua_State* L) {
    uint32_t r = 0;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        r |= check_bits(L, i);
    }
    lua_pushnumber(L, r);
    return 1;
}
int bit_xor(lua_State* L) {
    uint32_t r = 0;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        r ^= check_bits(L, i);
    }
    lua_pushnumber(L, r);
    return 1;
}
int bit_test(lua_State* L) {
    // Calls the "and" as a plain function: it pushes its result on this frame, which is read from
    // the top and then covered by the boolean.
    bit_and(L);
    lua_pushboolean(L, lua_tonumber(L, -1) != 0);
    return 1;
}
int bit_not(lua_State* L) {
    lua_pushnumber(L, static_cast<uint32_t>(~check_bits(L, 1)));
    return 1;
}

// Shifts right by a displacement: a negative one shifts left; 32 or more leaves no bits (arithmetic: the
// sign's).
uint32_t shift_bits(uint32_t x, int32_t disp, bool arithmetic) {
    if (disp < 0) {
        // Displacements of 32 and more are answered without shifting, because C++ leaves such a
        // shift of a 32-bit value undefined.
        return disp <= -32 ? 0 : x << -disp;
    }
    bool negative = arithmetic && (x & 0x80000000u) != 0;
    if (disp >= 32) {
        return negative ? 0xffffffffu : 0;
    }
    if (negative && disp > 0) {
        // Fills the vacated high bits with ones. For 0x80000000 and 4, the shift gives 0x08000000,
        // the fill is 0xF0000000, and the result 0xF8000000.
        return (x >> disp) | ~(0xffffffffu >> disp);
    }
    return x >> disp;
}
int bit_lshift(lua_State* L) {
    int32_t disp = check_int(L, 2);
    // A left shift is a right shift by the negated amount. INT32_MIN has no positive counterpart
    // in 32 bits, so INT32_MAX stands in for it; both are past 32 and give 0.
    lua_pushnumber(L, shift_bits(check_bits(L, 1), disp == INT32_MIN ? INT32_MAX : -disp, false));
    return 1;
}
int bit_rshift(lua_State* L) {
    lua_pushnumber(L, shift_bits(check_bits(L, 1), check_int(L, 2), false));
    return 1;
}
int bit_arshift(lua_State* L) {
    lua_pushnumber(L, shift_bits(check_bits(L, 1), check_int(L, 2), true));
    return 1;
}
uint32_t rotate_left(uint32_t x, uint32_t disp) {
    uint32_t d = disp & 31u;
    // With d equal to 0 the right shift would be by 32, which is undefined, so the value is
    // returned unchanged.
    return d == 0 ? x : (x << d) | (x >> (32 - d));
}
int bit_lrotate(lua_State* L) {
    lua_pushnumber(L, rotate_left(check_bits(L, 1), static_cast<uint32_t>(check_int(L, 2))));
    return 1;
}
int bit_rrotate(lua_State* L) {
    // Rotating right is rotating left by the negated amount, taken modulo 32: 8 to the right
    // becomes 24 to the left.
    lua_pushnumber(L, rotate_left(check_bits(L, 1), 0u - static_cast<uint32_t>(check_int(L, 2))));
    return 1;
}
// The field and width of extract and replace, checked to lie within the 32 bits.
void check_field(lua_State* L, int fieldArg, int32_t* field, int32_t* width) {
    *field = check_int(L, fieldArg);
    *width = opt_int(L, fieldArg + 1, 1);
    // The checks build on one another: with field at least 0 and width at least 1, comparing field
    // with 32 - width bounds both without an addition that could overflow. What passes is a width
    // from 1 to 32 and a field from 0 to 31.
    if (*field < 0) {
        arg_error(L, fieldArg, "field cannot be negative");
    }
    if (*width <= 0) {
        arg_error(L, fieldArg + 1, "width must be positive");
    }
    if (*field > 32 - *width) {
        luaL_error(L, "trying to access non-existent bits");
    }
}
uint32_t field_mask(int32_t width) {
    // A width of 32 is answered apart because shifting 1 by 32 is undefined; a width of 8 gives
    // 0xFF.
    return width == 32 ? 0xffffffffu : ((1u << width) - 1u);
}
int bit_extract(lua_State* L) {
    uint32_t n = check_bits(L, 1);
    int32_t  field, width;
    check_field(L, 2, &field, &width);
    // For 0xABCD with field 4 and width 8, the shift gives 0xABC and the mask leaves 0xBC.
    lua_pushnumber(L, (n >> field) & field_mask(width));
    return 1;
}
int bit_replace(lua_State* L) {
    uint32_t n = check_bits(L, 1);
    uint32_t v = check_bits(L, 2);
    int32_t  field, width;
    check_field(L, 3, &field, &width);
    uint32_t mask = field_mask(width);
    // Clears the field in n and puts the low bits of v there. 0xABCD with 0x12, field 4 and width
    // 8 becomes 0xA00D and then 0xA12D. Bits of v beyond the width are dropped.
    lua_pushnumber(L, (n & ~(mask << field)) | ((v & mask) << field));
    return 1;
}
int bit_countlz(lua_State* L) {
    uint32_t n = check_bits(L, 1);
    // __builtin_clz is undefined for 0, so the full 32 is given here; bit_countrz treats
    // __builtin_ctz the same way.
    lua_pushinteger(L, n == 0 ? 32 : __builtin_clz(n));
    return 1;
}
int bit_countrz(lua_State* L) {
    uint32_t n = check_bits(L, 1);
    lua_pushinteger(L, n == 0 ? 32 : __builtin_ctz(n));
    return 1;
}
int bit_byteswap(lua_State* L) {
    lua_pushnumber(L, __builtin_bswap32(check_bits(L, 1)));
    return 1;
}

}  // namespace

// --- registration
// ---------------------------------------------------------------------------------------------

namespace {

// A null library stands for the globals and matches only entries whose library is null too.
// Testing that first keeps strcmp from being handed a null pointer.
Builtin builtin_id(const char* library, const char* name) {
    for (const BuiltinName& b : kBuiltinNames) {
        bool sameLibrary = (b.library == nullptr) == (library == nullptr) &&
                           (library == nullptr || std::strcmp(b.library, library) == 0);
        if (sameLibrary && std::strcmp(b.name, name) == 0) {
            return b.id;
        }
    }
    return Builtin::None;
}

}  // namespace

// Sets the functions as fields of the table at the top, marking the built-ins the compiler fast-calls.
void set_functions(lua_State* L, const char* library, const Reg* regs) {
    // The array ends with an entry whose name is null. It may be called again on the same table,
    // as luaopen_string does to add the pattern and pack functions.
    for (const Reg* r = regs; r->name != nullptr; ++r) {
        lua_pushcfunction(L, r->f, r->name);
        Builtin id = builtin_id(library, r->name);
        if (id != Builtin::None) {
            // The closure just pushed is recorded in two places: its own builtin number, and the
            // state's array under that number.
            Closure* c                        = as_closure(L->stack[L->top - 1]);
            c->builtin                        = static_cast<uint8_t>(id);
            L->builtins[static_cast<int>(id)] = c;
        }
        lua_setfield(L, -2, r->name);
    }
}

// Leaves the library's table on the stack for the luaopen function to return; the second reference
// pushed here is the one that becomes the global.
void open_library(lua_State* L, const char* name, const Reg* regs) {
    lua_createtable(L, 0, 32);
    set_functions(L, name, regs);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

const char* luaL_tolstring(lua_State* L, int index, size_t* len) {
    // The value is copied out of its slot before the conversion runs. The resulting string is
    // pushed, so the caller must pop it, and the pointer returned is into that string.
    TValue v = *index_to_value(L, index);
    TValue s = vm_tostring(L, v);
    push_value(L, s);
    if (len != nullptr) {
        *len = as_string(s)->len;
    }
    return as_string(s)->data;
}

int luaopen_base(lua_State* L) {
    static const Reg base[] = {
        {"print", base_print},
        {"type", base_type},
        {"typeof", base_typeof},
        {"tostring", base_tostring},
        {"tonumber", base_tonumber},
        {"rawget", base_rawget},
        {"rawset", base_rawset},
        {"rawequal", base_rawequal},
        {"rawlen", base_rawlen},
        {"setmetatable", base_setmetatable},
        {"getmetatable", base_getmetatable},
        {"assert", base_assert},
        {"error", base_error},
        {"pcall", base_pcall},
        {"xpcall", base_xpcall},
        {"select", base_select},
        {"next", base_next},
        {"unpack", table_unpack},
        {"collectgarbage", base_collectgarbage},
        {"gcinfo", base_gcinfo},
        {"getfenv", base_getfenv},
        {"setfenv", base_setfenv},
        {"loadstring", base_loadstring},
        {"newproxy", base_newproxy},
        {nullptr, nullptr},
    };
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    set_functions(L, nullptr, base);
    // pairs and ipairs are not in the list above because each needs an upvalue: the iterator
    // pushed here is bound into the closure, which takes it off the stack.
    lua_pushcfunction(L, base_next, "next");
    lua_pushcclosurek(L, base_pairs, "pairs", 1, nullptr);
    lua_setfield(L, -2, "pairs");
    lua_pushcfunction(L, ipairs_step, "ipairs");
    lua_pushcclosurek(L, base_ipairs, "ipairs", 1, nullptr);
    lua_setfield(L, -2, "ipairs");
    // The globals table holds itself under "_G", and stays on the stack as the result.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
    lua_pushstring(L, "Luau");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

int luaopen_table(lua_State* L) {
    static const Reg table[] = {
        {"insert", table_insert},   {"remove", table_remove},     {"concat", table_concat},
        {"sort", table_sort},       {"unpack", table_unpack},     {"pack", table_pack},
        {"freeze", table_freeze},   {"isfrozen", table_isfrozen}, {"clear", table_clear},
        {"find", table_find},       {"create", table_create},     {"clone", table_clone},
        {"move", table_move},       {"maxn", table_maxn},         {"getn", table_getn},
        {"foreach", table_foreach}, {"foreachi", table_foreachi}, {nullptr, nullptr},
    };
    open_library(L, "table", table);
    return 1;
}

int luaopen_string(lua_State* L) {
    static const Reg string[] = {
        {"len", str_len},       {"sub", str_sub},   {"upper", str_upper}, {"lower", str_lower},
        {"rep", str_rep},       {"byte", str_byte}, {"char", str_char},   {"reverse", str_reverse},
        {"format", str_format}, {nullptr, nullptr},
    };
    open_library(L, "string", string);
    set_functions(L, "string", kStringPatternFunctions);
    set_functions(L, "string", kStringPackFunctions);
    // Strings index the string table, so that ("x"):upper() works.
    Table* meta = new_table(L, 0, 2);
    // Pushed so that the metatable is reachable while its field is set. At that moment the string
    // table is at -2, and once the state points at the metatable it can be popped.
    push_value(L, make_gc(meta));
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    L->stringMeta = meta;
    lua_pop(L, 1);
    return 1;
}

int luaopen_math(lua_State* L) {
    static const Reg math[] = {
        {"abs", math_abs},
        {"floor", math_floor},
        {"ceil", math_ceil},
        {"sqrt", math_sqrt},
        {"fmod", math_fmod},
        {"modf", math_modf},
        {"max", math_max},
        {"min", math_min},
        {"clamp", math_clamp},
        {"sign", math_sign},
        {"round", math_round},
        {"pow", math_pow},
        {"sin", math_sin},
        {"cos", math_cos},
        {"tan", math_tan},
        {"asin", math_asin},
        {"acos", math_acos},
        {"atan", math_atan},
        {"atan2", math_atan2},
        {"exp", math_exp},
        {"log", math_log},
        {"log10", math_log10},
        {"sinh", math_sinh},
        {"cosh", math_cosh},
        {"tanh", math_tanh},
        {"ldexp", math_ldexp},
        {"frexp", math_frexp},
        {"random", math_random},
        {"randomseed", math_randomseed},
        {"deg", math_deg},
        {"rad", math_rad},
        {"noise", math_noise},
        {"map", math_map},
        {"lerp", math_lerp},
        {"isnan", math_isnan},
        {"isinf", math_isinf},
        {"isfinite", math_isfinite},
        {nullptr, nullptr},
    };
    // Puts the generator in a fixed state, so math.random gives the same sequence in each new
    // state until a script seeds it.
    seed_random(L, 0);
    open_library(L, "math", math);
    lua_pushnumber(L, HUGE_VAL);
    lua_setfield(L, -2, "huge");
    lua_pushnumber(L, 3.141592653589793);
    lua_setfield(L, -2, "pi");
    return 1;
}

int luaopen_bit32(lua_State* L) {
    static const Reg bit32[] = {
        {"band", bit_and},        {"bor", bit_or},          {"bxor", bit_xor},
        {"btest", bit_test},      {"bnot", bit_not},        {"lshift", bit_lshift},
        {"rshift", bit_rshift},   {"arshift", bit_arshift}, {"lrotate", bit_lrotate},
        {"rrotate", bit_rrotate}, {"extract", bit_extract}, {"replace", bit_replace},
        {"countlz", bit_countlz}, {"countrz", bit_countrz}, {"byteswap", bit_byteswap},
        {nullptr, nullptr},
    };
    open_library(L, "bit32", bit32);
    return 1;
}

void luaL_openlibs(lua_State* L) {
    // Each opener leaves a table on the stack; restoring the height drops them, as they are by
    // then held as globals.
    int top = lua_gettop(L);
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    luaopen_bit32(L);
    luaopen_utf8(L);
    lua_settop(L, top);
}

void luaL_sandbox(lua_State* L) {
    // Each table the globals hold, then the globals themselves, so a later script can change none of them.
    TValue  key;
    TValue  value;
    int32_t at = 0;
    while ((at = table_next_index(L->globals, at, &key, &value)) != 0) {
        // Goes one level deep: a table inside a library table is not marked. Only what the globals
        // hold at this moment is reached, so libraries must be opened before this call.
        if (value.tt == LUA_TTABLE) {
            as_table(value)->readonly = 1;
        }
    }
    // The metatable of strings is held by the state and not by a global, so the walk above does
    // not meet it.
    if (L->stringMeta != nullptr) {
        L->stringMeta->readonly = 1;
    }
    L->globals->readonly = 1;
}

}  // namespace Luau
