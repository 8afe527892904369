// Script values as JSON: lists and objects, member names in byte order, number names as "%.17g", texts cut
// at their zero byte, the depth of sixteen, what is no data, and the steps the work is charged.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/data/port_script_json.h"
#include "port/data/port_scripts.h"

using namespace Luau;

namespace {

// A sandboxed state that evaluates one expression and converts its value in a protected call, as every
// caller converts: the JSON text, or "error: " and the reason.
class ScriptJson : public ::testing::Test {
protected:
    ScriptJson() : call_budget_(scripts_call_budget), frame_budget_(scripts_frame_budget) {
        L = scripts_new_state(&bytes_);
        std::string error;
        EXPECT_TRUE(scripts_open_sandbox(L, false, &error)) << error;
    }
    ~ScriptJson() override {
        lua_close(L);
        scripts_call_budget  = call_budget_;
        scripts_frame_budget = frame_budget_;
    }

    // convert: the value of the script's top (a chunk that returns it), converted under `budget` steps.
    std::string convert(const std::string& chunk, int64_t budget = kScriptsGenerateSteps) {
        std::string bytecode, error;
        if (!compile_script("scripts/v.lua", chunk, &bytecode, &error)) {
            return "compile: " + error;
        }
        scripts_call_budget  = kScriptsTopSteps;
        scripts_frame_budget = kScriptsTopSteps;
        const int top        = lua_gettop(L);
        if (luau_load(L, "=v", bytecode.data(), bytecode.size(), 0) != 0 || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            const std::string message = lua_tostring(L, -1);
            lua_settop(L, top);
            return "script: " + message;
        }
        scripts_call_budget  = budget;
        scripts_frame_budget = budget;
        Conversion run;
        current_ = &run;
        lua_pushcfunction(L, convert_top, "convert");
        lua_insert(L, -2);
        const int status = lua_pcall(L, 1, 0, 0);
        current_         = nullptr;
        if (status != LUA_OK) {
            const std::string raised = std::string("raised: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return raised;
        }
        lua_settop(L, top);
        EXPECT_EQ(run.stack_after, 1) << "the conversion leaves the stack as it was";
        return run.converted ? json_write(run.out) : "error: " + run.error;
    }

    lua_State* L = nullptr;

private:
    struct Conversion {
        PortJson    out;
        std::string error;
        bool        converted   = false;
        int         stack_after = -1;
    };
    static int convert_top(lua_State* L) {
        current_->converted   = scripts_table_to_json(L, 1, current_->out, 0, &current_->error);
        current_->stack_after = lua_gettop(L);
        return 0;
    }
    static inline Conversion* current_ = nullptr;
    int64_t                   bytes_   = 0;
    int64_t                   call_budget_;
    int64_t                   frame_budget_;
};

TEST_F(ScriptJson, EachValueHasOneFixedForm) {
    const struct {
        const char* chunk;
        std::string json;
    } cases[] = {
        {"return {10, 20, 30}", "[10,20,30]"},
        {"return {}", "[]"},
        {"return {x = 1, [1] = 5}", R"({"1":5,"x":1})"},
        {"return {[1] = true, [3] = false}", R"({"1":true,"3":false})"},
        {"local t = {1, 2, 3} t[2] = nil return t", R"({"1":1,"3":3})"},
        {"return {[0.5] = true}", R"({"0.5":true})"},
        {"return {[1e20] = 1}", R"({"1e+20":1})"},
        {"return {[-3] = 'a', [0] = 'b', [0.1] = 'c'}", R"({"-3":"a","0":"b","0.10000000000000001":"c"})"},
        {"return {a = 1, B = 2}", R"({"B":2,"a":1})"},
        {"return {[9] = 'nine', [10] = 'ten'}", R"({"10":"ten","9":"nine"})"},
        {"return {ab = 1, a = 2, b = 3}", R"({"a":2,"ab":1,"b":3})"},
        {"return {['1'] = 'text', [1] = 'number'}", R"({"1":"text","1":"number"})"},
        {"return 'ab\\0cd'", R"("ab")"},
        {"return {['k\\0x'] = 'v\\0w'}", R"({"k":"v"})"},
        {"return nil", "null"},
        {"return true", "true"},
        {"return -0.25", "-0.25"},
        {"return 1e300", "1.0000000000000001e+300"},
        {"return {{}, {n = {false}}}", R"([[],{"n":[false]}])"},
        {"return function() end", "error: a function, which is not data"},
        {"return {f = print}", "error: a function, which is not data"},
        {"return {1, 2, function() end}", "error: a function, which is not data"},
        {"return 0/0", "error: a number that is not a number"},
        {"return {n = 1e301}", "error: a number that is not a number"},
        {"return -1e301", "error: a number that is not a number"},
        {"return math.huge", "error: a number that is not a number"},
        {"return {[true] = 1}", "error: a table whose key is neither a name nor a number"},
        {"return {[{}] = 1}", "error: a table whose key is neither a name nor a number"},
        // The first refusal in the names' order is the one given, whatever order the keys were set in.
        {"local t = {} t.b = print t.a = 0/0 return t", "error: a number that is not a number"},
        {"local t = {} t.b = 0/0 t.a = print return t", "error: a function, which is not data"},
        {"local t = {} t.c = 1 t.b = {f = print} t.a = {n = 1e301} return t",
         "error: a number that is not a number"},
        {"local t = {} t.z = true t.y = 'short' t.x = string.rep('x', 300) t.w = {2} t.v = -0.5 return t",
         R"({"v":-0.5,"w":[2],"x":")" + std::string(300, 'x') + R"(","y":"short","z":true})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.chunk), c.json) << c.chunk;
    }
}

TEST_F(ScriptJson, SixteenTablesDeepConvertAndSeventeenDoNot) {
    // The value handed in is at depth 0: wrapping an empty table k times puts it at depth k.
    auto nested = [](int wraps, const char* innermost) {
        return std::string("local t = ") + innermost + " for i = 1, " + std::to_string(wraps) +
               " do t = {t} end return t";
    };
    const std::string sixteen = convert(nested(16, "{}"));
    EXPECT_EQ(sixteen, std::string(16, '[') + "[]" + std::string(16, ']'));
    EXPECT_EQ(convert(nested(17, "{}")), "error: a table inside a table more than sixteen deep");
    EXPECT_EQ(convert(nested(16, "{1}")), "error: a table inside a table more than sixteen deep");
    EXPECT_EQ(convert(nested(15, "{1}")), std::string(16, '[') + "1" + std::string(16, ']'));
    EXPECT_EQ(convert(nested(16, "{x = true}")), "error: a table inside a table more than sixteen deep");
    EXPECT_EQ(convert(nested(15, "{x = 'y'}")), std::string(15, '[') + R"({"x":"y"})" + std::string(15, ']'));
}

// The work is charged to the budget: a step for each pair, and an object's sort by its names.
TEST_F(ScriptJson, TheWorkIsChargedToTheBudget) {
    const std::string list   = "local t = {} for i = 1, 200 do t[i] = i end return t";
    const std::string object = "local t = {} for i = 1, 200 do t['k' .. i] = i end return t";
    EXPECT_EQ(convert(list, 300).substr(0, 6), "[1,2,3") << "200 elements are 200 steps";
    EXPECT_EQ(convert(object, 300), "raised: ran past its budget of steps")
        << "200 names sorted cost more than 100 steps beyond their walk";
    EXPECT_EQ(convert(object, 2000).substr(0, 9), R"({"k1":1,")");
    const std::string text = "return string.rep('x', 256 * 400)";
    EXPECT_EQ(convert(text, 300), "raised: ran past its budget of steps") << "400 steps of text";
    EXPECT_EQ(convert(text, 500).size(), 256u * 400 + 2);
}

}  // namespace
