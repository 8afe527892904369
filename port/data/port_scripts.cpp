#include "port/data/port_scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "luau/Compiler.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"

using namespace Luau;

int64_t            scripts_call_budget       = 0;
int64_t            scripts_frame_budget      = 0;
int32_t            scripts_hook_depth        = 0;
uint8_t            scripts_no_game_yet       = 0;
uint8_t            scripts_inside_on_damaged = 0;
ScriptsCurrentHook scripts_current_hook;
ScriptsLog         scripts_log_state;
std::string        scripts_mode_run_text;

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};
// Every line of the scripts' log, print's and vq.log's as well as the errors, for whoever reads a run later;
// a script that prints every frame is held to a number of lines a game, so that it cannot fill the disk.
const PortLogChannel kScriptsFileLog         = {"vantrell_scripts.log", kLogFresh, ""};
constexpr uint64_t   kScriptsFileLinesInGame = 100000;
uint64_t             scripts_file_lines      = 0;
// The file is a game's, in the data folder that game was made with: scripts run outside one (a tool's
// sandbox, a check), or after the program has moved to another data folder, keep their lines in memory.
bool        scripts_file_in_game = false;
std::string scripts_file_folder;

// The math functions whose results differ between machines or runtime libraries: the sandbox replaces or
// refuses each, and the compiler is told that none of them is built in, so a call always reaches the
// replacement. One list serves both, so they cannot drift apart.
constexpr const char* kMachineDependentMath[] = {
    "sin", "cos",  "tan",  "asin", "acos",  "atan",  "atan2", "exp",    "log",        "log10",
    "pow", "sinh", "cosh", "tanh", "noise", "ldexp", "frexp", "random", "randomseed",
};
constexpr size_t kMachineDependentCount = sizeof kMachineDependentMath / sizeof kMachineDependentMath[0];

// The 32 rows a readout state installs, in the API table's terms.
constexpr const char* kReadoutNames[] = {
    "units",      "alive",    "type",    "is",       "owner",   "position",    "is_building", "can_target",
    "can_reach",  "enemies",  "life",    "max_life", "shields", "max_shields", "energy",      "max_energy",
    "has_status", "statuses", "get",     "game_get", "frame",   "seconds",     "distance",    "isqrt",
    "pow",        "id",       "toggled", "charges",  "setting", "owned",       "log",         "minimap",
};

bool in_readout_list(const char* name) {
    for (const char* readout : kReadoutNames) {
        if (std::strcmp(readout, name) == 0) {
            return true;
        }
    }
    return false;
}

const PortScriptFunction* api_row(const char* name) {
    for (const PortScriptFunction& row : script_api_table()) {
        if (std::strcmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

constexpr double kTwoPi  = 6.283185307179586;
constexpr double kPi     = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// The arctangent of 0 <= t <= 1: the angle halved twice, then the series to the power 25, times 4.
double arctangent_unit(double t) {
    t            = t / (std::sqrt(t * t + 1) + 1);
    t            = t / (std::sqrt(t * t + 1) + 1);
    double u     = t;
    double s     = u * u;
    double e     = u;
    double power = u;
    for (int n = 1; n <= 12; ++n) {
        power       = power * s;
        double term = power / (2 * n + 1);
        e           = (n % 2 == 1) ? e - term : e + term;
    }
    return e * 4;
}

int refuse(lua_State* L) {
    luaL_error(L, "%s", kScriptsNotSameEverywhere);
}

int script_sin(lua_State* L) {
    lua_pushnumber(L, scripts_sin(luaL_checknumber(L, 1)));
    return 1;
}
int script_cos(lua_State* L) {
    lua_pushnumber(L, scripts_cos(luaL_checknumber(L, 1)));
    return 1;
}
int script_tan(lua_State* L) {
    lua_pushnumber(L, scripts_tan(luaL_checknumber(L, 1)));
    return 1;
}
int script_atan2(lua_State* L) {
    lua_pushnumber(L, scripts_atan2(luaL_checknumber(L, 1), luaL_optnumber(L, 2, 1)));
    return 1;
}

int script_print(lua_State* L) {
    scripts_log(scripts_log_text(L, 1), false);
    return 0;
}

// With the state's plain objects on, the one value-to-text routine gives a table or function its type's
// name alone; this is that routine, under the global's name.
int script_tostring(lua_State* L) {
    luaL_checkany(L, 1);
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

void set_function(lua_State* L, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f, name);
    lua_setfield(L, -2, name);
}

int open_sandbox(lua_State* L) {
    bool readout = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    // 1. The six libraries; the base library's functions are globals.
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_bit32(L);
    luaopen_utf8(L);
    luaopen_math(L);
    lua_settop(L, 0);
    // 2. What would reach the collector, the environments or a loader.
    for (const char* name : {"collectgarbage", "gcinfo", "getfenv", "setfenv", "loadstring", "newproxy"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // 3. print writes to the scripts' log; no text of a value tells one object from another.
    lua_setplainobjects(L, 1);
    lua_pushcfunction(L, script_print, "print");
    lua_setglobal(L, "print");
    lua_pushcfunction(L, script_tostring, "tostring");
    lua_setglobal(L, "tostring");
    // 4. The math table's nineteen.
    lua_getglobal(L, "math");
    for (const char* name : kMachineDependentMath) {
        lua_CFunction f = refuse;
        if (std::strcmp(name, "sin") == 0) {
            f = script_sin;
        } else if (std::strcmp(name, "cos") == 0) {
            f = script_cos;
        } else if (std::strcmp(name, "tan") == 0) {
            f = script_tan;
        } else if (std::strcmp(name, "atan2") == 0) {
            f = script_atan2;
        } else if (std::strcmp(name, "random") == 0 && !readout) {
            // The game's synchronised random, the same function as vq.random; refused while the API has none.
            const PortScriptFunction* row = api_row("random");
            f                             = row != nullptr ? row->handler : refuse;
        }
        set_function(L, name, f);
    }
    lua_pop(L, 1);
    // 5. vq, from the API table's rows (the readout list's only, in readout mode).
    lua_createtable(L, 0, 66);
    for (const PortScriptFunction& row : script_api_table()) {
        if (readout && !in_readout_list(row.name)) {
            continue;
        }
        lua_pushcfunction(L, row.handler, row.name);
        lua_setfield(L, -2, row.name);
    }
    if (readout) {
        lua_createtable(L, 0, 1);
        if (script_readout_fx != nullptr) {
            lua_pushcfunction(L, script_readout_fx, "fx");
            lua_setfield(L, -2, "fx");
        }
        lua_setfield(L, -2, "readout");
    }
    // 6. The mode's run value; a text that does not read leaves vq.run unset.
    if (!scripts_mode_run_text.empty()) {
        PortJson run;
        if (json_parse(std::string_view(scripts_mode_run_text), run) && run.kind != kJsonAbsent) {
            json_to_script(L, run);
            lua_setfield(L, -2, "run");
        }
    }
    // 7.
    lua_setglobal(L, "vq");
    return 0;
}

struct JsonCharge {
    size_t bytes = 0;
};

void push_json(lua_State* L, const PortJson& value, JsonCharge& charge) {
    // One step for each 256 bytes made: a value's slot, and a text's bytes.
    charge.bytes += 16 + value.text.size();
    if (charge.bytes >= 256) {
        lua_chargesteps(L, static_cast<int64_t>(charge.bytes / 256));
        charge.bytes %= 256;
    }
    switch (value.kind) {
        case kJsonBool:
            lua_pushboolean(L, value.flag ? 1 : 0);
            return;
        case kJsonNumber:
            lua_pushnumber(L, value.number);
            return;
        case kJsonString:
            lua_pushlstring(L, value.text.data(), value.text.size());
            return;
        case kJsonArray: {
            lua_checkstack(L, 2);
            lua_createtable(L, static_cast<int>(value.elements.size()), 0);
            int i = 0;
            for (const PortJson& element : value.elements) {
                push_json(L, element, charge);
                lua_rawseti(L, -2, ++i);
            }
            return;
        }
        case kJsonObject: {
            lua_checkstack(L, 2);
            lua_createtable(L, 0, static_cast<int>(value.members.size()));
            for (const PortJsonMember& member : value.members) {
                lua_pushlstring(L, member.name.data(), member.name.size());
                push_json(L, member.value, charge);
                lua_rawset(L, -3);
            }
            return;
        }
        default:
            lua_pushnil(L);
            return;
    }
}

}  // namespace

Luau::lua_CFunction script_readout_fx = nullptr;

namespace {
std::span<const PortScriptFunction> api_rows;
}  // namespace

std::span<const PortScriptFunction> script_api_table() {
    return api_rows;
}

void set_script_api_table(std::span<const PortScriptFunction> rows, Luau::lua_CFunction readout_fx) {
    api_rows          = rows;
    script_readout_fx = readout_fx;
}

double scripts_sin(double x) {
    if (x != x || std::fabs(x) > 1e15) {
        return x - x;
    }
    x = x - std::floor(x / kTwoPi + 0.5) * kTwoPi;
    if (x > kHalfPi) {
        x = kPi - x;
    } else if (x < -kHalfPi) {
        x = -kPi - x;
    }
    double s   = x * x;
    double t   = x;
    double sum = x;
    for (int k = 1; k <= 11; ++k) {
        t   = (-t * s) / (static_cast<double>(2 * k) * static_cast<double>(2 * k + 1));
        sum = sum + t;
    }
    return sum;
}

double scripts_cos(double x) {
    return scripts_sin(x + kHalfPi);
}

double scripts_tan(double x) {
    return scripts_sin(x) / scripts_sin(x + kHalfPi);
}

double scripts_atan2(double y, double x) {
    if (y == 0 && x == 0) {
        return 0;
    }
    double a = std::fabs(x);
    double b = std::fabs(y);
    double g = a >= b ? arctangent_unit(b / a) : kHalfPi - arctangent_unit(a / b);
    double h = x < 0 ? kPi - g : g;
    return y < 0 ? -h : h;
}

void* scripts_alloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* counter = static_cast<int64_t*>(ud);
    if (newSize == 0) {
        std::free(block);
        *counter -= static_cast<int64_t>(oldSize);
        return nullptr;
    }
    if (*counter - static_cast<int64_t>(oldSize) + static_cast<int64_t>(newSize) > kScriptsStateBytes) {
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result != nullptr) {
        *counter += static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
    }
    return result;
}

namespace {

// Raises the budget's error at the script's place: the running function's, or for library work the script
// function that called it.
[[noreturn]] void ran_past_budget(lua_State* L) {
    lua_Debug ar;
    int       line = -1;
    for (int level = 0; lua_getinfo(L, level, "sl", &ar) != 0; ++level) {
        if (ar.currentline > 0) {
            line = ar.currentline;
            break;
        }
    }
    std::string message = "ran past its budget of steps";
    if (line > 0) {
        message = std::string(ar.short_src) + ":" + std::to_string(line) + ": " + message;
    }
    // At most 255 characters, as every copy of the game writes it.
    if (message.size() > 255) {
        message.resize(255);
    }
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
}

}  // namespace

void scripts_step_hook(lua_State* L, int gc) {
    if (gc >= 0) {
        return;
    }
    if (--scripts_call_budget >= 0 && --scripts_frame_budget >= 0) {
        return;
    }
    ran_past_budget(L);
}

void scripts_charge_hook(lua_State* L, int64_t steps) {
    if (steps <= 0) {
        return;
    }
    if (scripts_call_budget >= steps && scripts_frame_budget >= steps) {
        scripts_call_budget -= steps;
        scripts_frame_budget -= steps;
        return;
    }
    // The steps run out at the first one either budget has no room for; the budgets are left as that many
    // single steps leave them: the call's lowered by each, the frame's by each the call's had room for.
    const int64_t room = std::max<int64_t>(1, std::min(scripts_call_budget, scripts_frame_budget) + 1);
    const int64_t last = std::min(steps, room);
    scripts_call_budget -= last;
    scripts_frame_budget -= scripts_call_budget >= 0 ? last : last - 1;
    if (scripts_call_budget >= 0 && scripts_frame_budget >= 0) {
        return;
    }
    ran_past_budget(L);
}

lua_State* scripts_new_state(int64_t* counter) {
    *counter     = 0;
    lua_State* L = lua_newstate(scripts_alloc, counter);
    if (L != nullptr) {
        lua_callbacks(L)->interrupt = scripts_step_hook;
        lua_callbacks(L)->charge    = scripts_charge_hook;
    }
    return L;
}

bool scripts_open_sandbox(lua_State* L, bool readout, std::string* error) {
    // Opening is the program's work, not a script's: no budget counts it.
    auto interrupt              = lua_callbacks(L)->interrupt;
    lua_callbacks(L)->interrupt = nullptr;
    int top                     = lua_gettop(L);
    lua_pushcfunction(L, open_sandbox, "sandbox");
    lua_pushboolean(L, readout ? 1 : 0);
    int status = lua_pcall(L, 1, 0, 0);
    if (status != LUA_OK && error != nullptr) {
        const char* text = lua_tostring(L, -1);
        *error           = text != nullptr ? text : "not enough memory";
    }
    lua_settop(L, top);
    lua_callbacks(L)->interrupt = interrupt;
    return status == LUA_OK;
}

bool compile_script(std::string_view path, std::string_view source, std::string* bytecode,
                    std::string* error) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* name : kMachineDependentMath) {
            out.push_back(std::string("math.") + name);
        }
        return out;
    }();
    static const std::vector<const char*> disabled = [] {
        std::vector<const char*> out;
        for (const std::string& name : names) {
            out.push_back(name.c_str());
        }
        out.push_back(nullptr);
        return out;
    }();
    static_assert(kMachineDependentCount == 19);
    lua_CompileOptions options;
    options.optimizationLevel = 1;
    options.debugLevel        = 1;
    options.typeInfoLevel     = 0;
    options.coverageLevel     = 0;
    options.disabledBuiltins  = disabled.data();
    std::string out           = compile(source, options);
    if (out.empty()) {
        *error = std::string(path) + ": does not compile";
        return false;
    }
    if (out[0] == '\0') {
        *error = std::string(path) + out.substr(1);
        return false;
    }
    *bytecode = std::move(out);
    return true;
}

void json_to_script(lua_State* L, const PortJson& value) {
    JsonCharge charge;
    push_json(L, value, charge);
}

std::string scripts_log_text(lua_State* L, int from) {
    std::string text;
    int         n = lua_gettop(L);
    for (int i = from; i <= n; ++i) {
        if (i > from) {
            text.push_back(' ');
        }
        int t = lua_type(L, i);
        if (t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TBOOLEAN || t == LUA_TNIL) {
            size_t      len = 0;
            const char* s   = luaL_tolstring(L, i, &len);
            text.append(s, len);
            lua_pop(L, 1);
        } else {
            text += lua_typename(L, t);
        }
    }
    lua_chargesteps(L, static_cast<int64_t>(text.size() / 256));
    return text;
}

void (*scripts_log_row)(std::string_view text, bool error) = nullptr;

void scripts_log(std::string_view text, bool error) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "frame %u: ", scripts_log_state.frame);
    std::string line = prefix;
    line.append(text);
    scripts_log_state.lines.push_back(line);
    if (scripts_log_state.lines.size() > kScriptsLogLines) {
        scripts_log_state.lines.pop_front();
    }
    scripts_log_state.total++;
    if (scripts_log_row != nullptr) {
        scripts_log_row(text, error);
    }
    if (scripts_file_in_game && get_data_folder() == scripts_file_folder) {
        if (scripts_file_lines < kScriptsFileLinesInGame) {
            log_write_line(kScriptsFileLog, line);
        } else if (scripts_file_lines == kScriptsFileLinesInGame) {
            log_write_line(kScriptsFileLog, "the scripts' further lines of this game are not written here");
        }
        ++scripts_file_lines;
    }
    if (error && ++scripts_log_state.game_errors <= kScriptsLoggedErrors) {
        log_printf(kModsLog, "scripts: %s", line.c_str());
    }
}

void scripts_log_new_game() {
    scripts_file_in_game = true;
    scripts_file_folder  = get_data_folder();
    scripts_file_lines   = 0;
    scripts_log_state.lines.clear();
    scripts_log_state.game_errors = 0;
}

void scripts_freeze(lua_State* L, int index, std::unordered_set<const void*>& seen) {
    luaL_sandbox(L);
    int top = lua_gettop(L);
    lua_pushvalue(L, index);
    // A work list of values still to visit, in a table of the state: a structure nested a million deep
    // needs no deeper stack than a flat one.
    lua_createtable(L, 0, 0);
    int  work  = top + 2;
    int  count = 0;
    auto visit = [&](int at) {
        int t = lua_type(L, at);
        if (t != LUA_TTABLE && t != LUA_TFUNCTION) {
            return;
        }
        if (!seen.insert(lua_topointer(L, at)).second) {
            return;
        }
        lua_pushvalue(L, at);
        lua_rawseti(L, work, ++count);
    };
    visit(top + 1);
    while (count > 0) {
        lua_rawgeti(L, work, count);
        lua_pushnil(L);
        lua_rawseti(L, work, count);
        --count;
        int item = lua_gettop(L);
        if (lua_type(L, item) == LUA_TTABLE) {
            if (!lua_getreadonly(L, item)) {
                lua_setreadonly(L, item, 1);
            }
            lua_pushnil(L);
            while (lua_next(L, item)) {
                visit(-2);
                visit(-1);
                lua_pop(L, 1);
            }
            if (lua_getmetatable(L, item)) {
                visit(-1);
                lua_pop(L, 1);
            }
        } else {
            for (int n = 1; lua_getupvalue(L, item, n) != nullptr; ++n) {
                visit(-1);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}
