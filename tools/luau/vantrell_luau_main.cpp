// vantrell-luau [options] FILE... [-a ARG...]: runs each script in a fresh state with the six libraries
// (base, table, string, bit32, utf8, math) and `print`, as Luau's own command-line runner does, so that mod
// authors can try their scripts outside the game. By default a file runs within the game's limits for a
// script's top: 1,000,000 steps and 64 MiB. Exit 0 when every file ran to its end; 1 when one did not, each
// failure on standard error as "FILE:LINE: message" followed by its stack trace; 2 on a wrong call.
//
//   --budget N|none   stop a file after N steps (the safepoints the game's step budgets count), or never
//   --memory N|none   refuse allocations past N bytes held by one file's state, or set no cap
//   --sandbox         run each file as the game runs a mod script's top: in the scripts' sandbox, compiled
//                     as the game compiles it, within 64 MiB and 1,000,000 steps (or --budget's); what it
//                     prints goes to the scripts' log, whose lines are written to standard output
//   --readout         as --sandbox, in the readout's smaller sandbox and its budget of 100,000 steps
//   -a, --program-args  the words after it are the scripts' arguments, their `...`
//   -h, --help        this text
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

constexpr const char* kUsage =
    "usage: vantrell-luau [--budget N|none] [--memory N|none] [--sandbox | --readout] FILE... [-a ARG...]\n";

constexpr int64_t kUnset = -2;  // not given: the game's limit
constexpr int64_t kNone  = -1;  // lifted

struct Limits {
    int64_t                  budget  = kUnset;  // steps a file may take
    int64_t                  memory  = kUnset;  // bytes a file's state may hold
    bool                     sandbox = false;
    bool                     readout = false;
    std::vector<std::string> args;  // the scripts' `...`
};

// The frames of the last protected call that failed, innermost first, as Luau's runner prints them.
std::string last_trace;

void record_trace(Luau::lua_State* L) {
    last_trace.clear();
    Luau::lua_Debug ar;
    for (int level = 0; Luau::lua_getinfo(L, level, "sln", &ar) != 0; ++level) {
        std::string line = ar.short_src;
        if (ar.currentline > 0) {
            line += ":" + std::to_string(ar.currentline);
        }
        if (ar.name != nullptr) {
            line += std::string(" function ") + ar.name;
        }
        last_trace += line + "\n";
    }
}

// The failure's text: its message, then the stack trace when the frames were seen.
std::string with_trace(const std::string& message) {
    if (last_trace.empty()) {
        return message;
    }
    std::string text = message + "\nstacktrace:\n" + last_trace;
    text.pop_back();
    return text;
}

int push_args(Luau::lua_State* L, const Limits& limits) {
    for (const std::string& arg : limits.args) {
        Luau::lua_pushlstring(L, arg.data(), arg.size());
    }
    return static_cast<int>(limits.args.size());
}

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
    if (std::strcmp(text, "none") == 0) {
        *out = kNone;
        return true;
    }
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
    int64_t budget       = limits.budget == kNone ? INT64_MAX
                           : limits.budget >= 0   ? limits.budget
                           : limits.readout       ? kScriptsReadoutSteps
                                                  : kScriptsTopSteps;
    scripts_call_budget  = budget;
    scripts_frame_budget = budget;
    scripts_no_game_yet  = limits.readout ? 0 : 1;
    scripts_log_state    = ScriptsLog{};
    std::string failure;
    std::string bytecode;
    Luau::lua_callbacks(L)->debugprotectederror = record_trace;
    last_trace.clear();
    if (!scripts_open_sandbox(L, limits.readout, &failure)) {
        failure = path + ": " + failure;
    } else if (compile_script(path, source, &bytecode, &failure)) {
        std::string chunk = "=" + path;
        if (Luau::luau_load(L, chunk.c_str(), bytecode.data(), bytecode.size(), 0) != 0) {
            failure = error_text(L, path);
        } else if (Luau::lua_pcall(L, push_args(L, limits), 0, 0) != 0) {
            failure = with_trace(error_text(L, path));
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
    run.cap            = limits.memory == kUnset ? kScriptsStateBytes : limits.memory;
    run.counting       = limits.budget != kNone;
    run.stepsLeft      = limits.budget == kUnset ? kScriptsTopSteps : limits.budget;
    Luau::lua_State* L = Luau::lua_newstate(run_alloc, &run);
    if (L == nullptr) {
        return path + ": not enough memory";
    }
    Luau::lua_callbacks(L)->userdata = &run;
    // Without a budget no step is counted, so none pays for the call.
    Luau::lua_callbacks(L)->interrupt           = run.counting ? run_interrupt : nullptr;
    Luau::lua_callbacks(L)->debugprotectederror = record_trace;
    last_trace.clear();
    std::string failure;
    Luau::lua_pushcfunction(L, open_libraries, "openlibs");
    if (Luau::lua_pcall(L, 0, 0, 0) != 0) {
        failure = path + ": not enough memory";
    } else {
        std::string bytecode = Luau::compile(source);
        std::string chunk    = "=" + path;
        if (Luau::luau_load(L, chunk.c_str(), bytecode.data(), bytecode.size(), 0) != 0) {
            failure = error_text(L, path);
        } else if (Luau::lua_pcall(L, push_args(L, limits), 0, 0) != 0) {
            failure = with_trace(error_text(L, path));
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
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(
                "Runs each Luau script in a fresh state with the base, table, string, bit32, utf8 and math\n"
                "libraries, within the game's limits for a script's top unless told otherwise.\n"
                "  --budget N|none   the steps a file may take (default 1000000)\n"
                "  --memory N|none   the bytes a file's state may hold (default 67108864)\n"
                "  --sandbox         in the game's scripts' sandbox, as the game runs a mod script\n"
                "  --readout         in the readout's smaller sandbox (100000 steps)\n"
                "  -a, --program-args ARG...  the scripts' arguments, their `...`\n"
                "Exit 0 when every file ran to its end, 1 when one failed, 2 on a wrong call.\n",
                stdout);
            return 0;
        }
        if (arg == "-a" || arg == "--program-args") {
            limits.args.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--budget" || arg == "--memory") {
            int64_t value = 0;
            if (i + 1 >= argc || !parse_count(argv[i + 1], &value)) {
                std::fprintf(stderr, "vantrell-luau: %s takes a whole number of %s or none\n%s", arg.c_str(),
                             arg == "--budget" ? "steps" : "bytes", kUsage);
                return 2;
            }
            (arg == "--budget" ? limits.budget : limits.memory) = value;
            ++i;
        } else if (arg == "--sandbox" || arg == "--readout") {
            limits.sandbox = true;
            limits.readout = limits.readout || arg == "--readout";
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vantrell-luau: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (limits.sandbox && limits.memory != kUnset) {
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
