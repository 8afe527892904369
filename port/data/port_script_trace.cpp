/*
 * Keeps a bounded, in-memory record of what scripts do and turns it into JSON on request.
 * scripts_record_act builds a row while the trace is on, and scripts_set_trace hooks the same path
 * into the scripts' log, so log lines and acts share one numbering. control_cmd_script_trace
 * applies the switch first, then writes out the kept rows and the decision records from the
 * numbers the caller gives.
 */
#include "port/data/port_script_trace.h"

#include <cstdarg>
#include <cstdio>

#include "port/base/port_json.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_scripts.h"

namespace {

std::deque<TraceRow> rows;
// Also the number the next row gets. Clearing the rows leaves it alone, so a number a reader holds
// stays valid.
uint64_t             rows_traced = 0;

// The game's own frame when there is a header area, otherwise the counter the log keeps.
uint32_t scripts_frame() {
    const ScriptHeaderArea* header = script_state().header_area;
    return header != nullptr ? header->header.frame : scripts_log_state.frame;
}

// A text of a script or a mod as a JSON string: the channel's text frames must be UTF-8.
std::string quoted(std::string_view text) {
    return json_quote(text_to_utf8(text));
}

// Each member starts with a comma, so this must follow at least one member already written. A unit
// of -1 leaves out all three.
void append_unit(std::string& out, int32_t unit, int32_t type, int32_t player) {
    if (unit != -1) {
        out += ",\"unit\":" + std::to_string(unit) + ",\"type\":" + std::to_string(type) +
               ",\"player\":" + std::to_string(player);
    }
}

std::string row_json(const TraceRow& row) {
    std::string out = "{\"at\":" + std::to_string(row.at) + ",\"frame\":" + std::to_string(row.frame) +
                      ",\"act\":" + quoted(row.act);
    append_unit(out, row.unit, row.type, row.player);
    if (!row.from.empty()) {
        out += ",\"from\":" + quoted(row.from);
    }
    if (!row.detail.empty()) {
        out += ",\"detail\":" + quoted(row.detail);
    }
    return out + "}";
}

std::string decision_json(const ScriptDecision& d) {
    // Sent one below sequence, so sequence 1 becomes 0, on the same scale as ai_since.
    std::string out = "{\"at\":" + std::to_string(d.sequence - 1) + ",\"frame\":" + std::to_string(d.frame) +
                      ",\"kind\":" + quoted(d.what) + ",\"fn\":" + quoted(d.function) +
                      ",\"chose\":" + (d.acted != 0 ? "true" : "false");
    append_unit(out, d.unit, d.type, d.owner);
    if (d.order != -1) {
        out += ",\"order\":" + std::to_string(d.order);
    }
    if (d.order_target != -1) {
        out += ",\"target\":" + std::to_string(d.order_target);
    }
    if (d.order_x != -1) {
        out += ",\"x\":" + std::to_string(d.order_x) + ",\"y\":" + std::to_string(d.order_y);
    }
    if (!d.text.empty()) {
        out += ",\"why\":" + quoted(d.text);
    }
    return out + "}";
}

// since: a request's count member, 0 when it is no number or below 0.
uint64_t since(const PortJson& request, const char* name) {
    const PortJson& value = json_member(request, name);
    // Written as a negated test so that NaN also gives 0.
    if (value.kind != kJsonNumber || !(value.number > 0)) {
        return 0;
    }
    // Converting a double of 2^64 (about 1.845e19) or more to uint64_t is undefined, so the value
    // is capped before that. A fraction is dropped: 2.9 gives 2.
    return value.number >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(value.number);
}

}  // namespace

std::string cut_on_character(std::string_view text, size_t most) {
    if (text.size() <= most) {
        return std::string(text);
    }
    // text[end] is the first byte left out; if it starts a character, the cut is already clean.
    // For the bytes 61 C3 A9 with most 2, text[2] is a continuation byte, so end drops to 1 and
    // only 61 stays.
    size_t end = most;
    // Back over continuation bytes to the start of the sequence the cut would split.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

void scripts_record_act(std::string_view act, TraceUnit unit, const char* format, ...) {
    if (scripts_trace_on == 0) {
        return;
    }
    TraceRow row;
    if (format != nullptr) {
        // Room for 1020 bytes, well past the limit, so cut_on_character can see the byte after the
        // cut. A buffer of just the limit could end in half a character unnoticed.
        char    detail[kScriptsDetailBytes * 4 + 1];
        va_list values;
        va_start(values, format);
        const int n = std::vsnprintf(detail, sizeof detail, format, values);
        va_end(values);
        if (n > 0) {
            row.detail = cut_on_character(detail, kScriptsDetailBytes);
        }
    }
    row.at    = rows_traced++;
    row.frame = scripts_frame();
    if (unit.place >= 0) {
        row.unit   = unit.place;
        row.type   = unit.type;
        row.player = unit.player;
    }
    row.act = std::string(act);
    // Function "f" in event "e" gives "f (e)"; with no function, the event stands alone.
    if (!scripts_current_hook.event.empty() || !scripts_current_hook.function.empty()) {
        row.from = scripts_current_hook.function.empty()
                       ? scripts_current_hook.event
                       : scripts_current_hook.function + " (" + scripts_current_hook.event + ")";
    }
    rows.push_back(std::move(row));
    // One row came in, so dropping one is enough to hold the limit.
    if (rows.size() > kScriptsTraceRoom) {
        rows.pop_front();
    }
    // Log lines change nothing in the game, so they do not count as a choice. The row has been
    // moved from by now, hence the test on act.
    if (act != "log" && act != "error") {
        scripts_decision_acted();
    }
}

void scripts_set_trace(bool on) {
    scripts_log_row = [](std::string_view text, bool error) {
        // The text goes through "%s" because a percent sign in a script's line would otherwise be
        // read as a format.
        scripts_record_act(error ? "error" : "log", TraceUnit{}, "%s", std::string(text).c_str());
    };
    scripts_trace_on = on ? 1 : 0;
    if (!on) {
        rows.clear();
        scripts_clear_decisions();
    }
}

void scripts_clear_trace_rows() {
    rows.clear();
}

const std::deque<TraceRow>& trace_rows() {
    return rows;
}

uint64_t trace_rows_traced() {
    return rows_traced;
}

bool control_cmd_script_trace(const PortJson& request, std::string& reply) {
    // Without a boolean here the switch stays as it is, so a request can simply read.
    const PortJson& on = json_member(request, "on");
    if (on.kind == kJsonBool) {
        scripts_set_trace(on.flag);
    }
    const uint64_t rows_since = since(request, "since");
    const uint64_t ai_since   = since(request, "ai_since");
    reply                     = "\"on\":" + std::string(scripts_trace_on != 0 ? "true" : "false") +
            ",\"traced\":" + std::to_string(rows_traced) + ",\"kept\":" + std::to_string(kScriptsTraceRoom) +
            ",\"mode\":" + quoted(scripts_mode_id()) + ",\"frame\":" + std::to_string(scripts_frame()) +
            ",\"rows\":[";
    bool first = true;
    for (const TraceRow& row : rows) {
        // Passing the last reply's "traced" as since gives just the newer rows: after 10 rows,
        // numbered 0 to 9, since 10 starts at the next one.
        if (row.at >= rows_since) {
            reply += (first ? "" : ",") + row_json(row);
            first = false;
        }
    }
    reply += "],\"ai_called\":" + std::to_string(script_decisions_opened()) +
             ",\"ai_kept\":" + std::to_string(kScriptsDecisionRoom) + ",\"ai\":[";
    first = true;
    for (const ScriptDecision& d : script_decisions()) {
        if (d.sequence - 1 >= ai_since) {
            reply += (first ? "" : ",") + decision_json(d);
            first = false;
        }
    }
    reply += "]";
    if (json_member(request, "run").kind == kJsonBool && json_member(request, "run").flag) {
        // The run is the JSON text generate gave; a text that does not read stays a text, so the reply
        // is JSON whatever the mode kept.
        PortJson parsed;
        reply += ",\"run\":";
        reply += scripts_mode_run_text.empty()               ? std::string("{}")
                 : json_parse(scripts_mode_run_text, parsed) ? scripts_mode_run_text
                                                             : quoted(scripts_mode_run_text);
    }
    return true;
}
