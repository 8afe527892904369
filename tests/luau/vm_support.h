// Running scripts in a state for the tests: an allocator that counts the bytes the state holds (and may
// refuse past a cap), an interrupt that counts the steps (and may stop the script past a budget), and a
// `print` that writes into the test's own text instead of standard output.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "luau/Compiler.h"
#include "luau/VM.h"

namespace luau_test {

struct Memory {
    int64_t held    = 0;
    int64_t cap     = -1;  // -1: no cap
    int64_t refused = 0;
};

inline void* counting_alloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* memory = static_cast<Memory*>(ud);
    if (newSize == 0) {
        std::free(block);
        memory->held -= static_cast<int64_t>(oldSize);
        return nullptr;
    }
    if (memory->cap >= 0 &&
        memory->held - static_cast<int64_t>(oldSize) + static_cast<int64_t>(newSize) > memory->cap) {
        memory->refused++;
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result != nullptr) {
        memory->held += static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
    }
    return result;
}

struct Outcome {
    bool        ok = false;
    std::string output;  // what the script printed
    std::string error;   // the error text when not ok
};

class ScriptState {
public:
    explicit ScriptState(int64_t cap = -1) {
        memory.cap                        = -1;
        L                                 = Luau::lua_newstate(counting_alloc, &memory);
        Luau::lua_callbacks(L)->userdata  = this;
        Luau::lua_callbacks(L)->interrupt = count_step;
        Luau::luaL_openlibs(L);
        Luau::lua_pushcfunction(L, capture_print, "print");
        Luau::lua_setglobal(L, "print");
        memory.cap = cap;
    }
    ~ScriptState() { Luau::lua_close(L); }
    ScriptState(const ScriptState&)            = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // Compiles and runs the source under the chunk name (shown in messages as it stands).
    Outcome run(std::string_view source, const std::string& chunk = "test",
                const Luau::lua_CompileOptions& options = {}) {
        output.clear();
        std::string bytecode = Luau::compile(source, options);
        std::string name     = "=" + chunk;
        Outcome     outcome;
        int         top = Luau::lua_gettop(L);
        if (Luau::luau_load(L, name.c_str(), bytecode.data(), bytecode.size(), 0) != 0 ||
            Luau::lua_pcall(L, 0, 0, 0) != 0) {
            const char* text = Luau::lua_tostring(L, -1);
            outcome.error    = text != nullptr ? text
                                               : std::string("(error object is a ") +
                                                  Luau::lua_typename(L, Luau::lua_type(L, -1)) + " value)";
        } else {
            outcome.ok = true;
        }
        Luau::lua_settop(L, top);
        outcome.output = output;
        return outcome;
    }

    Luau::lua_State* L = nullptr;
    Memory           memory;
    std::string      output;
    int64_t          steps   = 0;
    int64_t          budget  = -1;  // steps allowed; -1: no budget
    int64_t          gcCalls = 0;

private:
    static ScriptState* of(Luau::lua_State* L) {
        return static_cast<ScriptState*>(Luau::lua_callbacks(L)->userdata);
    }

    static void count_step(Luau::lua_State* L, int gc) {
        ScriptState* self = of(L);
        if (gc >= 0) {
            self->gcCalls++;
            return;
        }
        self->steps++;
        if (self->budget >= 0 && self->steps > self->budget) {
            Luau::lua_Debug ar;
            if (Luau::lua_getinfo(L, 0, "sl", &ar) != 0 && ar.currentline > 0) {
                Luau::lua_pushfstring(L, "%s:%d: ran past its budget of steps", ar.short_src, ar.currentline);
            } else {
                Luau::lua_pushstring(L, "ran past its budget of steps");
            }
            Luau::lua_error(L);
        }
    }

    static int capture_print(Luau::lua_State* L) {
        ScriptState* self = of(L);
        int          n    = Luau::lua_gettop(L);
        for (int i = 1; i <= n; ++i) {
            size_t      len = 0;
            const char* s   = Luau::luaL_tolstring(L, i, &len);
            if (i > 1) {
                self->output.push_back('\t');
            }
            self->output.append(s, len);
            Luau::lua_pop(L, 1);
        }
        self->output.push_back('\n');
        return 0;
    }
};

}  // namespace luau_test
