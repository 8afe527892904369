// The script trace: what the game's scripts did, one row for each change a script makes to the game and for
// each line of the scripts' log, kept in a ring while the trace is on, beside the decision records of the
// computer's brain and cast calls (port_script_calls.h). The counts of rows and decisions run from the
// program's start, so a tool that asks "since" a number never sees a row twice, game after game.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct PortJson;

inline constexpr size_t kScriptsTraceRoom   = 4000;
inline constexpr size_t kScriptsDetailBytes = 255;

struct TraceRow {
    uint64_t    at     = 0;   // rows traced before it since the program started
    uint32_t    frame  = 0;   // the scripts' frame counter
    int32_t     unit   = -1;  // the unit's table place, -1 when the act concerns no unit
    int32_t     type   = -1;
    int32_t     player = -1;
    std::string act;
    std::string from;    // "function (event)" of the hook call that ran, empty when none
    std::string detail;  // at most kScriptsDetailBytes, cut on a character
};

// The unit an act concerns: its table place, type and owner; place -1 for none.
struct TraceUnit {
    int32_t place  = -1;
    int32_t type   = -1;
    int32_t player = -1;
};

// scripts_record_act: a row while the trace is on, its detail from the printf format (null: none); while a
// decision is open an act other than "log" and "error" marks it as having chosen.
void scripts_record_act(std::string_view act, TraceUnit unit, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// scripts_set_trace: the switch; off empties the rows and the decisions and drops the open one.
void scripts_set_trace(bool on);
// scripts_clear_trace_rows: no rows kept, as a new game starts; the count goes on.
void                        scripts_clear_trace_rows();
const std::deque<TraceRow>& trace_rows();
uint64_t                    trace_rows_traced();

// cut_on_character: the text's first bytes, at most `most`, ending before a UTF-8 sequence it would split.
std::string cut_on_character(std::string_view text, size_t most);

// control_cmd_script_trace: the "script_trace" command ("on", "since", "ai_since", "run" read): the switch
// set when "on" is a boolean, then the members "on", "traced", "kept", "mode", "frame", "rows",
// "ai_called", "ai_kept", "ai" and, when "run" is true, "run". Never fails.
bool control_cmd_script_trace(const PortJson& request, std::string& reply);
