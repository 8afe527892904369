// The C API as the program's script functions use it: fields through metatables and raw integer keys,
// walks, lengths, types and conversions, C functions with their debug names and upvalues, read-only tables
// and the sandboxing of a state, the running function's place, raised errors and argument errors, and
// library work charged to the interrupt. Each row drives the API from C and prints what it saw.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/luau/vm_support.h"

using namespace Luau;

namespace {

// The text of the value at the top, which it pops.
std::string top_text(lua_State* L) {
    // luaL_tolstring pushes the text as a new value above the original, so two values are popped.
    // The bytes belong to that pushed string, so they are copied by length before the pop lets it
    // go.
    size_t      len  = 0;
    const char* text = luaL_tolstring(L, -1, &len);
    std::string out(text, len);
    lua_pop(L, 2);
    return out;
}

// Calls the C function as a script would, with the arguments the source gives: "ok" or the error text.
std::string call_from_script(luau_test::ScriptState& state, lua_CFunction f, const char* name,
                             const char* args) {
    // The debug name and the global are separate: the script calls f whatever the name is, so an
    // error that says 'weigh' can only have taken it from the closure.
    lua_pushcfunction(state.L, f, name);
    lua_setglobal(state.L, "f");
    // The chunk name and the one-line source give errors their "api.lua:1:" prefix. What a
    // successful call prints or returns is dropped; a row that needs the output runs its own
    // script.
    luau_test::Outcome outcome = state.run(std::string("f(") + args + ")", "api.lua");
    return outcome.ok ? "ok" : outcome.error;
}

// A table of rows, where each observer works on a script state, folds what it saw into one string
// and has that compared with the expected text. A new row has to leave the stack in the order its
// own later relative indexes count on, since most of them address the table as -1 or -2.
TEST(LuauCApi, EachCallDoesWhatItsNameSays) {
    struct Case {
        const char*                                         what;
        std::function<std::string(luau_test::ScriptState&)> observe;
        const char*                                         expected;
    };
    const Case cases[] = {
        {"fields go through __index and __newindex; raw access does not",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             // Both metamethods leave a mark. __index adds '!', so a field read of "a" gives "a!";
             // __newindex doubles, so setting "b" to 5 stores 10. The raw reads then show the
             // stored 10, and nil for "c" where __index would have given "c!".
             EXPECT_TRUE(s.run("t = setmetatable({}, {__index = function(_, k) return k .. '!' end, "
                               "__newindex = function(t, k, v) rawset(t, k, v * 2) end})")
                             .ok);
             lua_getglobal(L, "t");
             lua_getfield(L, -1, "a");
             std::string out = top_text(L);
             lua_pushnumber(L, 5);
             // The number lies on top of the table, hence -2. The call pops the number, which
             // leaves the table at -1 again for the steps that follow.
             lua_setfield(L, -2, "b");
             lua_pushstring(L, "b");
             lua_rawget(L, -2);
             out += " " + top_text(L);
             lua_pushstring(L, "c");
             lua_rawget(L, -2);
             out += " " + top_text(L);
             lua_pop(L, 1);
             return out;
         },
         "a! 10 nil"},
        {"raw integer keys: the array, zero, negatives and far keys",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             // Room is made for two array slots only, so key 3 has to grow the table, and 0, -5
             // and 1000000 lie outside the run from 1. The length stays 3: those far keys don't
             // count towards it.
             lua_createtable(L, 2, 0);
             const int keys[] = {1, 2, 3, 0, -5, 1000000};
             for (int k : keys) {
                 // Key 0 stores the number 0, which prints as "0"; a lost entry would print as
                 // "nil", so the two can't be mistaken for each other.
                 lua_pushinteger(L, k * 10);
                 lua_rawseti(L, -2, k);
             }
             std::string out;
             for (int k : keys) {
                 lua_rawgeti(L, -1, k);
                 out += top_text(L) + " ";
             }
             out += std::to_string(lua_objlen(L, -1));
             lua_pop(L, 1);
             return out;
         },
         "10 20 30 0 -50 10000000 3"},
        {"lua_next walks the array, then the other keys in the order first set",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             // Clearing a after m was added leaves a hole in the walk: a must not show up, while
             // m, the last key set, comes last.
             EXPECT_TRUE(s.run("w = {10, 20, z = 1, a = 2, [5.5] = 3} w.m = 4 w.a = nil").ok);
             lua_getglobal(L, "w");
             std::string out;
             // A nil key starts the walk. Each lua_next pops the key it is given and pushes the
             // next key and value, or pushes nothing at the end, so afterwards only the table is
             // left to pop.
             lua_pushnil(L);
             while (lua_next(L, -2)) {
                 // The key is copied because top_text pops what it reads, and lua_next needs the
                 // original key to go on from. The second top_text removes the value and leaves
                 // that key on top.
                 lua_pushvalue(L, -2);
                 std::string key = top_text(L);
                 out += key + "=" + top_text(L) + " ";
             }
             lua_pop(L, 1);
             return out;
         },
         "1=10 2=20 z=1 5.5=3 m=4 "},
        {"lua_rawiter walks as lua_next does, and the place before an entry's finds it again",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             // The nil in the third slot is a gap inside the array part: the walk has to step over
             // it from 2 to 4 instead of stopping there.
             EXPECT_TRUE(s.run("w = {10, 20, nil, 40, z = 1, a = 2, [5.5] = 3} w.m = 4 w.a = nil").ok);
             lua_getglobal(L, "w");
             const int        top = lua_gettop(L);
             std::string      out;
             std::vector<int> places;
             // The place is an integer held here and not a key on the stack, so both the value and
             // the key are popped in the body. A negative result ends the walk with nothing
             // pushed, which the 0 after the entries confirms.
             for (int place = 0; (place = lua_rawiter(L, top, place)) >= 0;) {
                 places.push_back(place);
                 const std::string value = top_text(L);
                 out += top_text(L) + "=" + value + " ";
             }
             out += std::to_string(lua_gettop(L) - top) + " |";
             // Going backwards shows that a place doesn't depend on the step before it: asking
             // from one less than a saved place gives the same place and entry. The values come
             // out reversed, 4 3 1 40 20 10, and the key under each is dropped.
             for (auto p = places.rbegin(); p != places.rend(); ++p) {
                 EXPECT_EQ(lua_rawiter(L, top, *p - 1), *p);
                 out += " " + top_text(L);
                 lua_pop(L, 1);
             }
             // A start of -1 gives -1 and leaves the stack as it was, so it is no way to begin a
             // walk; 0 is.
             out += " " + std::to_string(lua_rawiter(L, top, -1)) + " " + std::to_string(lua_gettop(L) - top);
             lua_pop(L, 1);
             return out;
         },
         "1=10 2=20 4=40 z=1 5.5=3 m=4 0 | 4 3 1 40 20 10 -1 0"},
        {"types, their names and lengths",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             // The stack is emptied so that the values pushed next have the absolute indexes 1 to
             // 6, and index 7 is a slot that holds nothing.
             lua_settop(L, 0);
             lua_pushnil(L);
             lua_pushboolean(L, 0);
             lua_pushnumber(L, 2.5);
             lua_pushstring(L, "four");
             lua_newtable(L);
             lua_pushcfunction(
                 L, [](lua_State*) { return 0; }, "noop");
             std::string out;
             // Index 7 is read on purpose: an empty slot has the type name "no value", not "nil",
             // and a length of 0.
             for (int i = 1; i <= 7; ++i) {
                 out += std::string(lua_typename(L, lua_type(L, i))) + ":" +
                        std::to_string(lua_objlen(L, i)) + " ";
             }
             // A number also passes lua_isstring, since it can be converted to text, and
             // lua_isnoneornil accepts the empty slot 7.
             out += std::to_string(lua_isnumber(L, 3)) + std::to_string(lua_isstring(L, 3)) +
                    std::to_string(lua_isfunction(L, 6)) + std::to_string(lua_istable(L, 5)) +
                    std::to_string(lua_isnoneornil(L, 7));
             lua_settop(L, 0);
             return out;
         },
         "nil:0 boolean:0 number:0 string:4 table:0 function:0 no value:0 11111"},
        {"conversions: numbers from texts, whole numbers, truth and a number's text",
         [](luau_test::ScriptState& s) {
             lua_State*  L = s.L;
             std::string out;
             // Hexadecimal, surrounding spaces and exponents are accepted. "x" and the empty text
             // give 0 as well, so only isnum tells a failed conversion from a real zero.
             for (const char* text : {"0x10", " 5 ", "1e2", "x", ""}) {
                 lua_pushstring(L, text);
                 int    isnum = 0;
                 double n     = lua_tonumberx(L, -1, &isnum);
                 out += std::to_string(isnum) + ":" + std::to_string(static_cast<int>(n)) + " ";
                 lua_pop(L, 1);
             }
             lua_pushnumber(L, -7.9);
             // The conversion cuts towards zero, so -7.9 gives -7 and not -8.
             out += std::to_string(lua_tointegerx(L, -1, nullptr)) + " ";
             out += std::to_string(lua_toboolean(L, -1));
             size_t      len  = 0;
             // lua_tolstring changes the number on the stack into a string in place, which is why
             // the type read afterwards is "string". The integer and truth checks come first so
             // that they still see a number.
             std::string text = lua_tolstring(L, -1, &len);
             out += " " + text + ":" + std::to_string(len) + ":" + lua_typename(L, lua_type(L, -1));
             lua_pop(L, 1);
             lua_pushnil(L);
             out += " " + std::to_string(lua_toboolean(L, -1)) +
                    (lua_tostring(L, -1) == nullptr ? " null" : " text");
             lua_pop(L, 1);
             return out;
         },
         "1:16 1:5 1:100 0:0 0:0 -7 1 -7.9:4:string 0 null"},
        {"a C function's debug name is in its argument errors",
         [](luau_test::ScriptState& s) {
             auto f = [](lua_State* L) {
                 luaL_checknumber(L, 1);
                 return 0;
             };
             // An explicit nil and an absent argument give different texts: "got nil" for the
             // first, "missing argument" for the second.
             return call_from_script(s, f, "weigh", "nil") + " | " + call_from_script(s, f, "weigh", "");
         },
         "api.lua:1: invalid argument #1 to 'weigh' (number expected, got nil) | api.lua:1: missing argument "
         "#1 "
         "to 'weigh' (number expected)"},
        {"argument checks: strings, integers, optional values, types and custom texts",
         [](luau_test::ScriptState& s) {
             auto f = [](lua_State* L) {
                 size_t len = 0;
                 // The checks run in argument order and the first failure ends the call. A number
                 // is accepted as a string, so the call with 12 gives "ok" while the one with a
                 // table fails at argument 1.
                 luaL_checklstring(L, 1, &len);
                 int n = luaL_optinteger(L, 2, 7);
                 luaL_checktype(L, 3, LUA_TTABLE);
                 if (n > 100) {
                     luaL_argerror(L, 2, "too big");
                 }
                 lua_pushinteger(L, n + static_cast<int>(len) + static_cast<int>(luaL_optnumber(L, 4, 0)));
                 return 1;
             };
             std::string out;
             out += call_from_script(s, f, "g", "{}, 1, {}") + " | ";
             out += call_from_script(s, f, "g", "12, nil, {}") + " | ";
             out += call_from_script(s, f, "g", "'ab', 1000, {}") + " | ";
             out += call_from_script(s, f, "g", "'ab', 1, 'x'");
             lua_pushcfunction(s.L, f, "g");
             lua_setglobal(s.L, "g");
             // In the first call nil takes the default, so 7 + 3 + 0 = 10, with 0.5 cut to 0. In
             // the second, 2.9 is cut to 2 and the empty text adds 0, which gives 2.
             out += " | " + s.run("print(g('abc', nil, {}, 0.5), g('', 2.9, {}))").output;
             return out;
         },
         "api.lua:1: invalid argument #1 to 'g' (string expected, got table) | ok | api.lua:1: invalid "
         "argument #2 to 'g' (too big) | api.lua:1: invalid argument #3 to 'g' (table expected, got string) "
         "| "
         "10\t2\n"},
        {"C closures keep upvalues; a script closure's upvalues are read and written",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             lua_pushstring(L, "first");
             // The closure takes "first" off the stack as its single upvalue, and the function
             // reads it back through the pseudo-index for upvalue 1.
             lua_pushcclosurek(
                 L,
                 [](lua_State* L) {
                     lua_pushvalue(L, lua_upvalueindex(1));
                     return 1;
                 },
                 "kept", 1, nullptr);
             // lua_setglobal pops the copy and the closure stays on the stack. Both refer to the
             // same closure, so the upvalue set through the stack is what the script's kept()
             // returns.
             lua_pushvalue(L, -1);
             lua_setglobal(L, "kept");
             lua_pushstring(L, "second");
             lua_setupvalue(L, -2, 1);
             lua_pop(L, 1);
             std::string kept = s.run("print(kept())").output;
             EXPECT_TRUE(s.run("local base = 10 function add(x) return base + x end").ok);
             lua_getglobal(L, "add");
             // On success the value is pushed and its name returned; top_text pops that value, so
             // the function is back at -1 for the write.
             const char* name = lua_getupvalue(L, -1, 1);
             std::string out  = std::string(name != nullptr ? "named " : "none ") + top_text(L);
             lua_pushnumber(L, 100);
             lua_setupvalue(L, -2, 1);
             // An index past the last upvalue returns null and pushes nothing, so one pop is
             // enough to remove the function.
             out += std::string(lua_getupvalue(L, -1, 2) == nullptr ? " no second" : " second");
             lua_pop(L, 1);
             out += " " + s.run("print(add(1))").output;
             return kept + out;
         },
         "second\nnamed 10 no second 101\n"},
        {"read-only tables refuse writes from scripts and the API reports them",
         [](luau_test::ScriptState& s) {
             lua_State* L = s.L;
             EXPECT_TRUE(s.run("ro = {1}").ok);
             lua_getglobal(L, "ro");
             // The flag sits on the table itself, so it still holds after the pop, when scripts
             // reach the table through the global. Plain assignment and table.insert are both
             // refused.
             lua_setreadonly(L, -1, 1);
             std::string out = std::to_string(lua_getreadonly(L, -1));
             lua_pop(L, 1);
             out += " " + s.run("ro[1] = 2", "api.lua").error;
             out += " | " + s.run("table.insert(ro, 3)", "api.lua").error;
             return out;
         },
         "1 api.lua:1: attempt to modify a readonly table | api.lua:1: attempt to modify a readonly table"},
        {"luaL_sandbox makes the globals, their tables and the strings' metatable read-only",
         [](luau_test::ScriptState& s) {
             luaL_sandbox(s.L);
             std::string out;
             // The first three sources each try one protected place: the globals, a library table
             // and the strings' metatable. The last shows what still works: a script's own new
             // table takes writes and string methods are found.
             for (const char* source : {"x = 1", "string.upper = nil", "getmetatable('').__index = {}",
                                        "local t = {} t.x = 1 print(t.x, ('a'):upper())"}) {
                 luau_test::Outcome o = s.run(source, "api.lua");
                 out += (o.ok ? o.output : o.error + "\n");
             }
             return out;
         },
         "api.lua:1: attempt to modify a readonly table\napi.lua:1: attempt to modify a readonly "
         "table\napi.lua:1: attempt to modify a readonly table\n1\tA\n"},
        {"lua_getinfo gives the running C function and the script line that called it",
         [](luau_test::ScriptState& s) {
             lua_pushcfunction(
                 s.L,
                 [](lua_State* L) {
                     lua_Debug c;
                     lua_Debug script;
                     // Level 0 is the running C function, which has no script line and so gives
                     // "[C]" and -1. Level 1 is its caller: the call stands on the chunk's third
                     // line, and source keeps the leading "=" that short_src drops. Level 50 lies
                     // beyond the call stack and gives 0.
                     lua_getinfo(L, 0, "sl", &c);
                     lua_getinfo(L, 1, "sl", &script);
                     lua_pushfstring(L, "%s %d | %s %s %d %d", c.short_src, c.currentline, script.source,
                                     script.short_src, script.currentline, lua_getinfo(L, 50, "sl", &c));
                     return 1;
                 },
                 "where");
             lua_setglobal(s.L, "where");
             return s.run("local a = 1\n\nprint(where())", "units/place.lua").output;
         },
         "[C] -1 | =units/place.lua units/place.lua 3 0\n"},
        {"lua_error raises any value; pcall hands it back unchanged",
         [](luau_test::ScriptState& s) {
             lua_pushcfunction(
                 s.L,
                 [](lua_State* L) -> int {
                     lua_createtable(L, 0, 1);
                     lua_pushstring(L, "raised");
                     lua_setfield(L, -2, "code");
                     lua_error(L);
                 },
                 "raise");
             lua_setglobal(s.L, "raise");
             // Under pcall the script gets the table itself and can read its code field. Uncaught,
             // the same value has no text of its own, so the run reports only its type.
             return s.run("local ok, e = pcall(raise) print(ok, type(e), e.code)").output +
                    s.run("raise()").error;
         },
         "false\ttable\traised\n(error object is a table value)"},
        {"work charged by a C function counts as steps of the interrupt",
         [](luau_test::ScriptState& s) {
             lua_pushcfunction(
                 s.L,
                 [](lua_State* L) {
                     lua_chargesteps(L, luaL_checkinteger(L, 1));
                     return 0;
                 },
                 "work");
             lua_setglobal(s.L, "work");
             // The counter starts from zero, so 1002 is the 1000 charged plus two steps counted in
             // the run besides. With the budget at 500 the same call ends in an error.
             s.steps         = 0;
             bool        ok  = s.run("work(1000)").ok;
             std::string out = std::to_string(ok) + " " + std::to_string(s.steps);
             s.steps         = 0;
             s.budget        = 500;
             out += " " + s.run("work(1000)", "api.lua").error;
             return out;
         },
         "1 1002 ran past its budget of steps"},
        {"a charge callback takes the charged work as one count, and nothing is charged without an interrupt",
         [](luau_test::ScriptState& s) {
             // The callback is a plain function pointer and can't capture, so the text it adds to
             // has to be static. It is cleared first because a static outlives a single run of
             // this row.
             static std::string charges;
             charges.clear();
             lua_pushcfunction(
                 s.L,
                 [](lua_State* L) {
                     lua_chargesteps(L, luaL_checkinteger(L, 1));
                     return 0;
                 },
                 "work");
             lua_setglobal(s.L, "work");
             lua_callbacks(s.L)->charge = [](lua_State*, int64_t steps) {
                 charges += std::to_string(steps) + " ";
             };
             s.steps         = 0;
             // The charges 1000 and 7 each reach the callback as one count, and a charge of 0
             // isn't reported. The step counter shows 4, so the charged work no longer goes into
             // it.
             std::string out = std::to_string(s.run("work(1000) work(0) work(7)").ok);
             out += " " + std::to_string(s.steps) + " [" + charges + "]";
             // Without an interrupt the charge of 5 never reaches the callback: the list is the
             // same as before though the script runs to its end.
             lua_callbacks(s.L)->interrupt = nullptr;
             out += " " + std::to_string(s.run("work(5)").ok) + " [" + charges + "]";
             return out;
         },
         "1 4 [1000 7 ] 1 [1000 7 ]"},
        {"plain objects: a table or function is its type's name in every text",
         [](luau_test::ScriptState& s) {
             // The setting outranks __tostring: t would print as "x" but comes out as "table".
             // Other values keep their usual text, as the 1 in the format shows.
             lua_setplainobjects(s.L, 1);
             return s
                 .run(
                     "local t = setmetatable({}, {__tostring = function() return 'x' end}) "
                     "print(tostring({}), tostring(print), string.format('%s|%s', t, 1), {})")
                 .output;
         },
         "table\tfunction\ttable|1\ttable\n"},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh state, because rows set globals, make tables read-only, swap
        // callbacks and change budgets, which would leak into the next one. The expectation
        // doesn't stop the loop, so one run reports every row that differs.
        luau_test::ScriptState state;
        EXPECT_EQ(c.observe(state), c.expected) << c.what;
    }
}

}  // namespace
