// vantrell-luau FILE...: runs each script in a fresh state with the VM's libraries and `print`, as Luau's own
// command-line runner does, so that mod authors can try their scripts outside the game. Exit 0 when every
// file ran to its end; otherwise 1, each failure reported on standard error as "FILE:LINE: message".
//
//   --budget N   stop a file after N steps (the safepoints the game's step budgets count)
//   --memory N   refuse allocations past N bytes held by one file's state
//   --sandbox    run each file as the game runs a mod script's top: in the scripts' sandbox, compiled as the
//                game compiles it, within 64 MiB and 1,000,000 steps (or --budget's); what it prints goes to
//                the scripts' log, whose lines are written to standard output as the game logs them
//   --readout    as --sandbox, in the readout's smaller sandbox and its budget of 100,000 steps
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "luau/Compiler.h"
#include "luau/VM.h"
#include "port/data/port_scripts.h"

namespace {

struct Limits {
    int64_t budget  = -1;  // steps left; below 0 from the start: no budget
    int64_t memory  = -1;  // bytes a state may hold; -1: no cap
    bool    sandbox = false;
    bool    readout = false;
};

struct Run {
    int64_t stepsLeft = 0;
    bool    counting  = false;
    int64_t held      = 0;
    int64_t cap       = -1;
};

void* run_alloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* run = static_cast<Run*>(ud);
    if (newSize == 0) {
        std::free(block);
        run->held -= static_cast<int64_t>(oldSize);
        return nullptr;
    }
    if (run->cap >= 0 &&
        run->held - static_cast<int64_t>(oldSize) + static_cast<int64_t>(newSize) > run->cap) {
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result != nullptr) {
        run->held += static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
    }
    return result;
}

void run_interrupt(Luau::lua_State* L, int gc) {
    auto* run = static_cast<Run*>(Luau::lua_callbacks(L)->userdata);
    if (gc >= 0 || !run->counting) {
        return;
    }
    if (--run->stepsLeft < 0) {
        Luau::lua_Debug ar;
        if (Luau::lua_getinfo(L, 0, "sl", &ar) != 0 && ar.currentline > 0) {
            Luau::lua_pushfstring(L, "%s:%d: ran past its budget of steps", ar.short_src, ar.currentline);
        } else {
            Luau::lua_pushstring(L, "ran past its budget of steps");
        }
        Luau::lua_error(L);
    }
}

// Opening the libraries allocates, so it runs protected: a cap too small for them is a clean failure.
int open_libraries(Luau::lua_State* L) {
    Luau::luaL_openlibs(L);
    return 0;
}

bool parse_count(const char* text, int64_t* out) {
    char* end   = nullptr;
    errno       = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0) {
        return false;
    }
    *out = v;
    return true;
}

std::string error_text(Luau::lua_State* L, const std::string& path) {
    if (Luau::lua_type(L, -1) == Luau::LUA_TSTRING) {
        return Luau::lua_tostring(L, -1);
    }
    return path + ": (error object is a " + Luau::lua_typename(L, Luau::lua_type(L, -1)) + " value)";
}

// Runs one file's source as a mod script's top in the game's sandbox.
std::string run_sandboxed(const std::string& path, const std::string& source, const Limits& limits) {
    int64_t          bytes = 0;
    Luau::lua_State* L     = scripts_new_state(&bytes);
    if (L == nullptr) {
        return path + ": not enough memory";
    }
    int64_t budget       = limits.budget >= 0 ? limits.budget
                           : limits.readout   ? kScriptsReadoutSteps
                                              : kScriptsTopSteps;
    scripts_call_budget  = budget;
    scripts_frame_budget = budget;
    scripts_no_game_yet  = limits.readout ? 0 : 1;
    scripts_log_state    = ScriptsLog{};
    std::string failure;
    std::string bytecode;
    if (!scripts_open_sandbox(L, limits.readout, &failure)) {
        failure = path + ": " + failure;
    } else if (compile_script(path, source, &bytecode, &failure)) {
        std::string chunk = "=" + path;
        if (Luau::luau_load(L, chunk.c_str(), bytecode.data(), bytecode.size(), 0) != 0 ||
            Luau::lua_pcall(L, 0, 0, 0) != 0) {
            failure = error_text(L, path);
        }
    }
    for (const std::string& line : scripts_log_state.lines) {
        std::fprintf(stdout, "%s\n", line.c_str());
    }
    std::fflush(stdout);
    scripts_no_game_yet = 0;
    Luau::lua_close(L);
    return failure;
}

// Runs one file; its failure text, or empty when it ran to its end.
std::string run_file(const std::string& path, const Limits& limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return path + ": cannot open the file";
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string source = buffer.str();
    if (limits.sandbox) {
        return run_sandboxed(path, source, limits);
    }

    Run run;
    run.cap            = limits.memory;
    run.counting       = limits.budget >= 0;
    run.stepsLeft      = limits.budget;
    Luau::lua_State* L = Luau::lua_newstate(run_alloc, &run);
    if (L == nullptr) {
        return path + ": not enough memory";
    }
    Luau::lua_callbacks(L)->userdata  = &run;
    Luau::lua_callbacks(L)->interrupt = run_interrupt;
    std::string failure;
    Luau::lua_pushcfunction(L, open_libraries, "openlibs");
    if (Luau::lua_pcall(L, 0, 0, 0) != 0) {
        failure = path + ": not enough memory";
    } else {
        std::string bytecode = Luau::compile(source);
        std::string chunk    = "=" + path;
        if (Luau::luau_load(L, chunk.c_str(), bytecode.data(), bytecode.size(), 0) != 0 ||
            Luau::lua_pcall(L, 0, 0, 0) != 0) {
            failure = error_text(L, path);
        }
    }
    std::fflush(stdout);
    Luau::lua_close(L);
    return failure;
}

}  // namespace

int main(int argc, char** argv) {
    Limits                   limits;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--budget" || arg == "--memory") {
            int64_t value = 0;
            if (i + 1 >= argc || !parse_count(argv[i + 1], &value)) {
                std::fprintf(stderr, "vantrell-luau: %s takes a whole number of %s\n", arg.c_str(),
                             arg == "--budget" ? "steps" : "bytes");
                return 2;
            }
            (arg == "--budget" ? limits.budget : limits.memory) = value;
            ++i;
        } else if (arg == "--sandbox" || arg == "--readout") {
            limits.sandbox = true;
            limits.readout = limits.readout || arg == "--readout";
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: vantrell-luau [--budget N] [--memory N] [--sandbox | --readout] FILE...\n");
        return 2;
    }
    if (limits.sandbox && limits.memory >= 0) {
        std::fprintf(stderr,
                     "vantrell-luau: a sandboxed script has the game's 64 MiB; --memory does not apply\n");
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        std::string failure = run_file(file, limits);
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            status = 1;
        }
    }
    return status;
}
