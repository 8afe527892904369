/*
 * Keeps two Luau states alive between calls, one for the game's hooks and one for the unit panel.
 * Both are built from the hook table's files by scripts_load_states; scripts_call_hook then runs
 * functions in the first and run_readout_script in the second, and each puts the stack back to the
 * height it found. The step budgets are globals shared by the two paths, so each path sets them
 * before its protected call. The decision trace is a small sequence of its own: open a record, let
 * orders or actions fill it, then close it into the bounded list.
 */
#include "port/data/port_script_calls.h"

#include <cstring>
#include <unordered_set>

#include "port/base/port_json.h"
#include "port/data/port_script_files.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_json.h"
#include "port/data/port_scripts.h"

using namespace Luau;

uint8_t scripts_trace_on = 0;

namespace {

// The address of counter is handed to scripts_new_state, so the struct has to stay in place for as
// long as L is open. Both instances are file-level variables for that reason.
struct LongLivedState {
    lua_State* L       = nullptr;
    int64_t    counter = 0;
};
LongLivedState game_state;
LongLivedState readout_state;

std::string mode_id;
PortJson    mode_settings;
bool        mode_settings_is_object = false;

std::deque<ScriptDecision> decisions;
// There is one record under construction at a time, and its contents count only while record_open
// is set.
ScriptDecision             open_record;
bool                       record_open       = false;
bool                       order_taken       = false;
uint32_t                   decision_sequence = 0;

// Clearing L matters as much as closing it: the other functions take a null L to mean that no
// state exists, and a second close then does nothing.
void close_state(LongLivedState& state) {
    if (state.L != nullptr) {
        lua_close(state.L);
        state.L = nullptr;
    }
}

// load_state: a fresh state with every file's top run; a file that fails is logged and the others go on.
bool load_state(LongLivedState& state, bool readout) {
    state.L = scripts_new_state(&state.counter);
    if (state.L == nullptr) {
        return false;
    }
    std::string error;
    if (!scripts_open_sandbox(state.L, readout, &error)) {
        scripts_log(error, true);
        close_state(state);
        return false;
    }
    for (const ScriptFile& file : hook_table().files) {
        if (!run_script_file_top(state.L, "scripts/" + file.name, file.code, &error)) {
            scripts_log(error, true);
        }
    }
    // Freezing waits until the last top has run, because the tops are what define the globals and
    // a later file may add to what an earlier one built.
    std::unordered_set<const void*> seen;
    scripts_freeze(state.L, LUA_GLOBALSINDEX, seen);
    return true;
}

}  // namespace

// The names stand in the order of ScriptReason, so a new reason needs its name at the same
// position. For example, 3 gives "moved", while 7, which is kReasonCount itself, gives the empty
// text.
const char* script_reason_name(uint8_t reason) {
    static const char* const kNames[kReasonCount] = {"cast",    "energy", "script", "moved",
                                                     "ordered", "died",   "ended"};
    return reason < kReasonCount ? kNames[reason] : "";
}

HookField hook_number(const char* name, double number) {
    return HookField{name, kFieldNumber, number, {}};
}

// Unit ids travel as doubles, which hold every 32-bit value exactly.
HookField hook_unit(const char* name, uint32_t unit) {
    return unit != 0 ? HookField{name, kFieldUnit, static_cast<double>(unit), {}} : hook_nil(name);
}

HookField hook_text(const char* name, std::string_view text) {
    return HookField{name, kFieldText, 0, std::string(text)};
}

HookField hook_nil(const char* name) {
    return HookField{name, kFieldNil, 0, {}};
}

bool scripts_call_hook(std::string_view function, std::string_view event,
                       const std::vector<HookField>& fields, double* first, double* second, int* count) {
    // The count is cleared ahead of the early returns, so a caller that ignores the result still
    // reads 0. The numbers behind first and second are not touched unless the script gives them.
    if (count != nullptr) {
        *count = 0;
    }
    lua_State* L = game_state.L;
    if (L == nullptr || function.empty() || scripts_hook_depth >= kScriptsHookDepth) {
        return false;
    }
    const int         top = lua_gettop(L);
    // lua_getglobal needs a terminated string, which a string_view does not promise, hence the
    // copy.
    const std::string name(function);
    lua_getglobal(L, name.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        scripts_log(name + " (" + std::string(event) + ") is no function of the scripts", true);
        return false;
    }
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const HookField& field : fields) {
        switch (field.kind) {
            case kFieldNumber:
            case kFieldUnit:
                lua_pushnumber(L, field.number);
                break;
            case kFieldText:
                lua_pushlstring(L, field.text.data(), field.text.size());
                break;
            case kFieldNil:
                // Nothing was pushed for a nil field, so lua_setfield must be skipped too: it
                // would take the event table itself off the stack as the value.
                continue;
        }
        lua_setfield(L, -2, field.name);
    }
    // Only the outermost hook fills the budget. A hook raised from inside another spends what is
    // left of the outer one's steps, so nesting cannot win extra time.
    if (scripts_hook_depth == 0) {
        scripts_call_budget = kScriptsHookSteps;
    }
    ++scripts_hook_depth;
    // The outer hook's identity is set aside and put back after the protected call, which returns
    // here on an error as well, so the outer script continues under its own name.
    ScriptsCurrentHook outer = std::move(scripts_current_hook);
    scripts_current_hook     = ScriptsCurrentHook{std::string(event), name};
    const int status         = lua_pcall(L, 1, 2, 0);
    scripts_current_hook     = std::move(outer);
    --scripts_hook_depth;
    if (status != LUA_OK) {
        // A script can raise any value, a table or nil included. The type is checked first, and
        // other kinds get the general wording.
        const int   kind    = lua_type(L, -1);
        const char* message = kind == LUA_TSTRING || kind == LUA_TNUMBER ? lua_tostring(L, -1) : nullptr;
        std::string line    = message != nullptr ? message : "an error";
        line += " (" + std::string(event) + ", " + name + ")";
        // The message pointer belongs to a string on the Lua stack, so the line is complete before
        // the stack is cut back.
        lua_settop(L, top);
        scripts_log(line, true);
        return false;
    }
    // lua_pcall pads to two results, so both slots exist even when the script returns nothing. The
    // second counts only after a numeric first: returning 7 and 9 gives a count of 2, 7 and a text
    // gives 1, and nil and 9 gives 0.
    if (first != nullptr && lua_type(L, top + 1) == LUA_TNUMBER) {
        *first = lua_tonumber(L, top + 1);
        if (count != nullptr) {
            *count = 1;
        }
        if (second != nullptr && lua_type(L, top + 2) == LUA_TNUMBER) {
            *second = lua_tonumber(L, top + 2);
            if (count != nullptr) {
                *count = 2;
            }
        }
    }
    lua_settop(L, top);
    return true;
}

void scripts_queue_event(const ScriptEvent& event) {
    // The count doubles as the next free slot. When the queue is full the new event is dropped and
    // those already queued keep their places.
    ScriptStateHeader& header = script_state().header_area->header;
    if (header.event_count >= kScriptEventRoom) {
        scripts_log(kScriptsQueueFull, true);
        return;
    }
    script_state().events[header.event_count++] = event;
}

void scripts_close_states() {
    close_state(game_state);
    close_state(readout_state);
}

void scripts_load_states() {
    scripts_close_states();
    build_hook_lookups();
    // Scripts count as on even when the table lists no files; the states then stay null and hook
    // calls return false.
    scripts_on = 1;
    if (hook_table().files.empty()) {
        return;
    }
    if (!load_state(game_state, false)) {
        if (game_state.L == nullptr) {
            scripts_log("no memory for the scripts", true);
        }
        return;
    }
    // The readout gets a state of its own, so nothing its script does to Lua values reaches the
    // game's state. If it cannot be made, the game's state remains in use.
    if (scripts_has_function("readout") && !load_state(readout_state, true) && readout_state.L == nullptr) {
        scripts_log("no memory for the readout's scripts", true);
    }
}

int64_t scripts_game_heap() {
    return game_state.L != nullptr ? game_state.counter : 0;
}

bool scripts_have_game_state() {
    return game_state.L != nullptr;
}

bool scripts_have_readout() {
    return readout_state.L != nullptr;
}

namespace {

// The readout's table as JSON, in a protected call: the conversion charges the budgets and may raise.
struct ReadoutRead {
    PortJson*   out = nullptr;
    std::string reason;
    bool        read = false;
};
// The C function is pushed without upvalues, so it finds its target through this pointer, which is
// set just for the length of that protected call.
ReadoutRead* current_readout = nullptr;
int          read_readout_table(lua_State* L) {
             current_readout->read = scripts_table_to_json(L, 1, *current_readout->out, 0, &current_readout->reason);
             return 0;
}

}  // namespace

bool run_readout_script(std::optional<uint32_t> unit, PortJson& out, std::string* error) {
    // 1.
    out = PortJson();
    // 2.
    lua_State* L = readout_state.L;
    if (L == nullptr || !unit) {
        return false;
    }
    // 3.
    const int top = lua_gettop(L);
    lua_getglobal(L, "readout");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    // 4.
    if (*unit != 0) {
        lua_pushnumber(L, *unit);
    } else {
        lua_pushnil(L);
    }
    // Both budgets also serve the game's hooks. Without saving them, showing a panel would change
    // how many steps the game's scripts have left.
    const int64_t call_budget  = scripts_call_budget;
    const int64_t frame_budget = scripts_frame_budget;
    scripts_call_budget        = kScriptsReadoutSteps;
    scripts_frame_budget       = kScriptsReadoutSteps;
    const int   status         = lua_pcall(L, 1, 1, 0);
    bool        answer         = false;
    std::string reason;
    if (status != LUA_OK) {
        // 5.
        const int   kind = lua_type(L, -1);
        const char* text = kind == LUA_TSTRING || kind == LUA_TNUMBER ? lua_tostring(L, -1) : nullptr;
        reason           = text != nullptr ? std::string(text) : "readout(unit): an error";
    } else if (lua_isnil(L, -1)) {
        // 6. The classic panel.
    } else if (lua_type(L, -1) == LUA_TTABLE) {
        // 7.
        ReadoutRead read;
        read.out = &out;
        lua_pushcfunction(L, read_readout_table, "readout");
        // With the function pushed on top, the table sits at -2; the copy becomes argument 1, the
        // index read_readout_table reads.
        lua_pushvalue(L, -2);
        current_readout   = &read;
        const bool called = lua_pcall(L, 1, 0, 0) == LUA_OK;
        current_readout   = nullptr;
        if (!called) {
            const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            read.reason      = text != nullptr ? text : "the table does not read";
        }
        answer = called && read.read;
        if (!answer) {
            // A conversion that stops halfway may have filled part of the output, so it is emptied
            // before the failure is reported.
            out    = PortJson();
            reason = "readout(unit): " + read.reason;
        }
    } else {
        // 8.
        reason = "readout(unit) gives a table, or nil for the classic panel";
    }
    // Restored after the conversion rather than after the script, so that running the script and
    // reading its table share one allowance.
    scripts_call_budget  = call_budget;
    scripts_frame_budget = frame_budget;
    lua_settop(L, top);
    if (!reason.empty() && error != nullptr) {
        *error = reason;
    }
    return answer;
}

void scripts_set_mode(std::string_view mode, std::string_view settings, std::string_view run) {
    mode_id               = std::string(mode);
    scripts_mode_run_text = std::string(run);
    PortJson parsed;
    // Valid JSON is not enough: "[1,2]" parses but is no object, so the flag is false and the held
    // settings are reset, dropping those of the previous mode.
    mode_settings_is_object = !settings.empty() && json_parse(settings, parsed) && parsed.kind == kJsonObject;
    mode_settings           = mode_settings_is_object ? std::move(parsed) : PortJson();
}

const std::string& scripts_mode_id() {
    return mode_id;
}

bool scripts_mode_settings_object() {
    return mode_settings_is_object;
}

const PortJson& scripts_mode_settings() {
    return mode_settings;
}

const std::deque<ScriptDecision>& script_decisions() {
    return decisions;
}

void scripts_open_decision(std::string_view what, int32_t unit_index, int32_t type, int32_t owner,
                           std::string_view function) {
    if (scripts_trace_on == 0) {
        return;
    }
    // Closing moves the record away, so a fresh one is assigned here to clear leftovers such as an
    // earlier order. Opening again before a close replaces the unfinished record, though its
    // sequence number stays used.
    open_record          = ScriptDecision{};
    open_record.sequence = ++decision_sequence;
    open_record.frame    = script_state().header_area->header.frame;
    if (unit_index >= 0) {
        open_record.unit  = unit_index;
        open_record.type  = type;
        open_record.owner = owner;
    }
    open_record.what     = std::string(what);
    open_record.function = std::string(function);
    record_open          = true;
    order_taken          = false;
}

void scripts_decision_order(int32_t order, int32_t target, int32_t x, int32_t y) {
    // order_taken is kept apart from acted, since scripts_decision_acted may already have marked
    // the record and the first order must still be stored.
    if (!record_open || order_taken) {
        return;
    }
    order_taken              = true;
    open_record.acted        = 1;
    open_record.order        = order;
    open_record.order_target = target;
    open_record.order_x      = x;
    open_record.order_y      = y;
}

void scripts_close_decision(const char* text) {
    if (!record_open) {
        return;
    }
    record_open = false;
    if (text != nullptr) {
        // With no text given, a record that acted keeps its text empty; the stock sentence is for
        // one that did not.
        open_record.text = text;
    } else if (open_record.acted == 0) {
        open_record.text = "it did nothing";
    }
    decisions.push_back(std::move(open_record));
    // The 513th record pushes out the oldest, so the list holds the latest 512 in closing order.
    if (decisions.size() > kScriptsDecisionRoom) {
        decisions.pop_front();
    }
}

void scripts_decision_acted() {
    if (record_open) {
        open_record.acted = 1;
    }
}

uint64_t script_decisions_opened() {
    // This is the last sequence number given out, so it also counts records that have left the
    // list or were cleared.
    return decision_sequence;
}

void scripts_clear_decisions() {
    decisions.clear();
    record_open = false;
}
