// The sandbox every script state of the program runs in: the libraries a state gets and loses, the
// mathematics that gives the same bits on every machine, the `vq` table, the 64 MiB a state may hold, the
// step budgets that stop a script that runs too long, the compile options, freezing what a script built at
// its top, and the scripts' log through which every script error is reported.
//
// Scripts are untrusted and must run to the same result on every copy of a game: no file, clock, system or
// address reaches them, the budgets and the memory cap hold inside library calls too, and no floating-point
// function of the runtime library is reachable. Everything here is used on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "luau/VM.h"

struct PortJson;

// The most bytes one state's allocator holds.
inline constexpr int64_t kScriptsStateBytes = 64 * 1024 * 1024;

// The budgets of the runs that set the counters.
inline constexpr int64_t kScriptsHookSteps     = 100000;
inline constexpr int64_t kScriptsFrameSteps    = 1000000;
inline constexpr int64_t kScriptsTopSteps      = 1000000;
inline constexpr int64_t kScriptsReadoutSteps  = 100000;
inline constexpr int64_t kScriptsGenerateSteps = 10000000;

// The scripts' log keeps this many lines; this many error lines of a game also reach the mods log.
inline constexpr size_t  kScriptsLogLines     = 400;
inline constexpr int32_t kScriptsLoggedErrors = 200;

// The refused functions' error.
inline constexpr const char* kScriptsNotSameEverywhere =
    "this function is not in a mod's scripts: it is not the same on every machine";

// Steps left to the current call and to the current game frame; below 0 once spent, until set anew.
extern int64_t scripts_call_budget;
extern int64_t scripts_frame_budget;
// Hook calls in progress (the frame driver raises and lowers it).
extern int32_t scripts_hook_depth;
// 1 while a script's top runs at load and while generate runs: the `vq` functions that act on the game
// refuse then.
extern uint8_t scripts_no_game_yet;
// 1 while a unit type's on_damaged hook runs: the `vq` functions that change the game refuse then.
extern uint8_t scripts_inside_on_damaged;

// The hook call in progress, so that what a script does can be traced to its hook.
struct ScriptsCurrentHook {
    std::string event;
    std::string function;
};
extern ScriptsCurrentHook scripts_current_hook;

// The scripts' log: the last lines, the count of all lines ever added and the error lines of this game.
struct ScriptsLog {
    std::deque<std::string> lines;
    uint64_t                total       = 0;
    int32_t                 game_errors = 0;
    // The scripts' frame counter, which begins every line; the frame driver keeps it.
    uint32_t frame = 0;
};
extern ScriptsLog scripts_log_state;

// One row of the script API table behind `vq`.
struct PortScriptFunction {
    const char*         name;  // under `vq`, without the prefix
    Luau::lua_CFunction handler;
    const char*         signature;
    const char*         description;
};

// The API table's rows in their order: the game's script functions, which live with the engine, hand them
// over before a game's states are made (set_script_api_table); until then there is none.
std::span<const PortScriptFunction> script_api_table();
// set_script_api_table: the rows every state opened after it installs, and vq.readout.fx of a readout state.
void set_script_api_table(std::span<const PortScriptFunction> rows, Luau::lua_CFunction readout_fx);

// The readout effect function set as vq.readout.fx in a readout state; null until the game's script
// functions provide it.
extern Luau::lua_CFunction script_readout_fx;

// The run value of the mode, as JSON text: when it reads as a value, scripts see it as `vq.run`.
extern std::string scripts_mode_run_text;

// scripts_alloc
// The allocator of every script state: `ud` is the state's byte counter (an int64_t, 0 before the state is
// opened). A request that would take the counter to more than 64 MiB is refused.
void* scripts_alloc(void* ud, void* block, size_t oldSize, size_t newSize);

// scripts_step_hook
// The interrupt of every script state: each safepoint (a negative gc argument) lowers the call's budget
// and then the frame's; when one runs out it raises "PATH:LINE: ran past its budget of steps".
void scripts_step_hook(Luau::lua_State* L, int gc);

// scripts_charge_hook
// The charge of every script state: `steps` safepoints of host work at once, ending as that many calls of
// scripts_step_hook would (the same error, the budgets left as they would be), in one call.
void scripts_charge_hook(Luau::lua_State* L, int64_t steps);

// scripts_new_state
// A new state on scripts_alloc with the counter (set to 0 here), scripts_step_hook and scripts_charge_hook;
// null when there is no memory for it.
Luau::lua_State* scripts_new_state(int64_t* counter);

// scripts_open_sandbox
// Prepares a new state: the six libraries, the unsafe globals removed, the scripts' print and tostring, the
// machine-independent and refused math functions, `vq` (the readout's smaller one in readout mode) and
// `vq.run`. False with the error text when the state had no memory for it.
bool scripts_open_sandbox(Luau::lua_State* L, bool readout, std::string* error = nullptr);

// compile_script
// Compiles one script: true with the bytecode, or false with "PATH:LINE: message" (or "PATH: does not
// compile").
bool compile_script(std::string_view path, std::string_view source, std::string* bytecode,
                    std::string* error);

// json_to_script
// Pushes the value as a script value: arrays and objects become tables, null and absent nil.
void json_to_script(Luau::lua_State* L, const PortJson& value);

// scripts_log
// Adds "frame N: TEXT" to the scripts' log and to its file in the data folder, vantrell_scripts.log (up to
// 100,000 lines a game); an error line also goes to the mods log while it is one of the game's first 200.
void scripts_log(std::string_view text, bool error);
// scripts_log_row: the script trace's writer of a row for each line, set once the trace is first switched
// (scripts_set_trace); null in a program without the trace, such as the scripts' command-line runner.
extern void (*scripts_log_row)(std::string_view text, bool error);
// scripts_log_new_game: empties the list and the game's error count, as a new game does.
void scripts_log_new_game();
// scripts_log_text
// The line that print and vq.log make of the arguments from `from` on: texts and numbers as the VM writes
// them, booleans as "true" and "false", any other value its type's name, joined by one blank.
std::string scripts_log_text(Luau::lua_State* L, int from);

// scripts_freeze
// Makes the value at the index and every table and function reachable from it read-only (a function
// through its upvalues, a table through its keys, values and metatable), after Luau's own sandboxing of the
// state. `seen` holds the objects visited, by identity.
void scripts_freeze(Luau::lua_State* L, int index, std::unordered_set<const void*>& seen);

// The machine-independent sine, cosine, tangent and arctangent of the sandbox's math table.
double scripts_sin(double x);
double scripts_cos(double x);
double scripts_tan(double x);
double scripts_atan2(double y, double x);
