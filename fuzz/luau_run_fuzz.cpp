// Feeds arbitrary bytes to the Luau compiler and VM as a script, run in a fresh state under a small step
// budget and memory cap, as the game runs mod scripts. Whatever the script does, it compiles or gives one
// error, and it ends, by its end, its error, its budget or its memory; the state closes with nothing held.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "luau/Compiler.h"
#include "luau/VM.h"

namespace {

struct Limits {
    int64_t held  = 0;
    int64_t steps = 0;
};

constexpr int64_t kMemoryCap = 8 * 1024 * 1024;
constexpr int64_t kBudget    = 20000;

void* capped_alloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* limits = static_cast<Limits*>(ud);
    if (newSize == 0) {
        std::free(block);
        limits->held -= static_cast<int64_t>(oldSize);
        return nullptr;
    }
    if (limits->held - static_cast<int64_t>(oldSize) + static_cast<int64_t>(newSize) > kMemoryCap) {
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result != nullptr) {
        limits->held += static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
    }
    return result;
}

void count_step(Luau::lua_State* L, int gc) {
    auto* limits = static_cast<Limits*>(Luau::lua_callbacks(L)->userdata);
    if (gc < 0 && ++limits->steps > kBudget) {
        Luau::lua_pushstring(L, "ran past its budget of steps");
        Luau::lua_error(L);
    }
}

int quiet_print(Luau::lua_State*) {
    return 0;
}

int open_libraries(Luau::lua_State* L) {
    Luau::luaL_openlibs(L);
    Luau::lua_pushcfunction(L, quiet_print, "print");
    Luau::lua_setglobal(L, "print");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    std::string      bytecode = Luau::compile(source);
    if (bytecode.empty() || (bytecode[0] == '\0' && bytecode.size() < 4)) {
        std::abort();
    }
    Limits           limits;
    Luau::lua_State* L = Luau::lua_newstate(capped_alloc, &limits);
    if (L == nullptr) {
        std::abort();
    }
    Luau::lua_callbacks(L)->userdata  = &limits;
    Luau::lua_callbacks(L)->interrupt = count_step;
    Luau::lua_pushcfunction(L, open_libraries, "open");
    if (Luau::lua_pcall(L, 0, 0, 0) == Luau::LUA_OK) {
        int loaded = Luau::luau_load(L, "=fuzz", bytecode.data(), bytecode.size(), 0);
        if ((loaded != 0) != (bytecode[0] == '\0')) {
            std::abort();
        }
        if (loaded == 0) {
            Luau::lua_pcall(L, 0, 0, 0);
        }
    }
    Luau::lua_close(L);
    if (limits.held != 0) {
        std::abort();
    }
    return 0;
}
