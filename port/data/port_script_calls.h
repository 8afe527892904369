// The game's script states and the calls into them: the long-lived states made from the hook table when a
// game is made (and again when a push changes the scripts), a hook function called with its event table
// under the step budgets, the frame's queue of events the engine raises in the middle of its own work, and
// the records of the computer's decisions for the script trace.
//
// Hooks that the engine raises while it steps (a unit hit, a unit dying, a toggle, a channel ending) are
// queued as fixed-size events in the game's script state block and run at fixed points of the frame, so
// every copy of the game runs them in the same order. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_script_state.h"

struct PortJson;

// Hooks nest at most this deep; a deeper call is skipped without a message.
inline constexpr int32_t kScriptsHookDepth = 4;
// The trace keeps this many decision records.
inline constexpr size_t kScriptsDecisionRoom = 512;

// The reasons an event carries (its byte 14), given to the scripts as text.
enum ScriptReason : uint8_t {
    kReasonCast,
    kReasonEnergy,
    kReasonScript,
    kReasonMoved,
    kReasonOrdered,
    kReasonDied,
    kReasonEnded,
    kReasonCount
};
// script_reason_name: "cast", "energy", ...; "" outside the list.
const char* script_reason_name(uint8_t reason);

// The queue's message for an event that found it full.
inline constexpr const char* kScriptsQueueFull = "an event was passed over: the frame's queue holds 1024";

// One field of an event table. Numbers and units both reach the script as numbers; a nil field is not set.
enum HookFieldKind : uint8_t { kFieldNumber, kFieldUnit, kFieldText, kFieldNil };
struct HookField {
    const char*   name;
    HookFieldKind kind;
    double        number = 0;
    std::string   text;
};
HookField hook_number(const char* name, double number);
// hook_unit: a unit field, nil when the id is 0.
HookField hook_unit(const char* name, uint32_t unit);
HookField hook_text(const char* name, std::string_view text);
HookField hook_nil(const char* name);

// scripts_call_hook
// Calls the global function of the game's state with one table of the fields, asking for two results: true
// when it ran without error, with the numbers it gave in *first and *second (when asked for) and their
// count in *count. Nothing runs without a state, a name, or at depth 4; a name that is no function, and a
// call that fails, log their error line.
bool scripts_call_hook(std::string_view function, std::string_view event,
                       const std::vector<HookField>& fields, double* first = nullptr,
                       double* second = nullptr, int* count = nullptr);

// scripts_queue_event: appends the event to the frame's queue, or logs kScriptsQueueFull when it holds 1,024.
void scripts_queue_event(const ScriptEvent& event);

// scripts_load_states
// The hook lookups built anew from the hook table, the scripts on, and the game's state (and the readout's,
// when the scripts give a global readout) made fresh: every file's top run in list order, a file that fails
// logged and passed over, then everything the tops built frozen. The state block is left as it is.
void scripts_load_states();
// scripts_close_states: the game's and the readout's states closed, when open.
void scripts_close_states();
// scripts_have_game_state / scripts_have_readout: whether the game's or the readout's state exists.
bool scripts_have_game_state();
// scripts_game_heap: the bytes the game's script state holds (its allocation counter); 0 without one.
int64_t scripts_game_heap();
bool    scripts_have_readout();

/*
==========
run_readout_script

Asks the readout state's `readout(unit)` for the panel of a unit: `unit` is none when no unit is shown, else
its UnitId (0: the unit has none, passed as nil). True when a table came back and became JSON in `out`. False
otherwise, `out` absent: without a readout state, a unit or a readout function, or when it gave nil (the
classic panel), `error` is left alone; else it holds the script's message ("readout(unit): an error" when
there is none), "readout(unit) gives a table, or nil for the classic panel" or "readout(unit): " and why the
table is no data. The call runs under 100,000 steps; the budgets are put back afterwards.
==========
*/
bool run_readout_script(std::optional<uint32_t> unit, PortJson& out, std::string* error);

// scripts_set_mode
// The mode of the game to be made: its id, its run text (vq.run) and its settings, held when they read as
// a JSON object (mode_settings_object says whether they did). Empty texts for a game without a mode.
void               scripts_set_mode(std::string_view mode, std::string_view settings, std::string_view run);
const std::string& scripts_mode_id();
bool               scripts_mode_settings_object();
// scripts_mode_settings: the settings object held (absent when they were no object).
const PortJson& scripts_mode_settings();

// The script trace's switch (set for each game from --mode-trace).
extern uint8_t scripts_trace_on;

// A brain or cast-ai call as the trace keeps it.
struct ScriptDecision {
    uint32_t    sequence = 0;
    uint32_t    frame    = 0;
    int32_t     unit     = -1;  // the unit's table index, -1 for none
    int32_t     type     = -1;
    int32_t     owner    = -1;
    std::string what;  // "brain" or "cast"
    std::string function;
    uint8_t     acted        = 0;
    int32_t     order        = -1;
    int32_t     order_target = -1;
    int32_t     order_x      = -1;
    int32_t     order_y      = -1;
    std::string text;
};
const std::deque<ScriptDecision>& script_decisions();
// scripts_open_decision
// Starts a record while the trace is on: the next sequence number, the scripts' frame, the unit's table
// index, type and owner (-1 when the index is negative), what and the function.
void scripts_open_decision(std::string_view what, int32_t unit_index, int32_t type, int32_t owner,
                           std::string_view function);
// scripts_decision_order: the first order a script gives while a record is open fills it; later ones do not.
void scripts_decision_order(int32_t order, int32_t target, int32_t x, int32_t y);
// scripts_close_decision: appends the open record with the text, or "it did nothing" when none is given
// and nothing acted; nothing without an open record.
void scripts_close_decision(const char* text);
// scripts_decision_acted: the open record, when one is, marked as having chosen (a script changed the game).
void scripts_decision_acted();
// script_decisions_opened: the records opened since the program started (a new game goes on counting).
uint64_t script_decisions_opened();
// scripts_clear_decisions: no records and none open, as a new game and a trace switched off have.
void scripts_clear_decisions();
