/*
 * Answers two requests of the live channel by appending JSON members to a reply string, without
 * the braces round them. One request only reads: it walks the hook table, the script state block,
 * the visible units and the log. The other runs a script function through call_function, which
 * replay_script_call uses too, so that a live call and its replay take the same path. For that to
 * hold, the live call turns its units into table places before anything runs, and call_unit turns
 * the same places back into units on replay.
 */
#include "game/script_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/game_random.h"
#include "base/local_player.h"
#include "game/game_direct.h"
#include "game/game_loop.h"
#include "game/script_frame.h"
#include "game/script_units.h"
#include "game/tool_acts.h"
#include "port/base/port_json.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"
#include "port/svc/svc_control.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"

namespace {

// A text of a script or a mod as a JSON string: the channel's text frames must be UTF-8.
std::string quoted(std::string_view text) {
    return json_quote(text_to_utf8(text));
}

// Without a header area there is no frame counter in the state, so the log's own copy of the frame
// number stands in.
uint32_t scripts_frame_count() {
    const ScriptHeaderArea* header = script_state().header_area;
    return header != nullptr ? header->header.frame : scripts_log_state.frame;
}

// Names are numbered from 1 and 0 means no name, so name 1 is names[0]. A number past the table
// gives an empty text instead of a read outside it.
std::string value_name(uint16_t name) {
    const ScriptHeaderArea* header = script_state().header_area;
    if (header == nullptr || name == 0 || name > kScriptNameRoom) {
        return std::string();
    }
    const char* text = header->names[name - 1];
    size_t      n    = 0;
    // A name that fills its whole slot has no zero byte after it, so the scan must also stop at
    // the slot's size.
    while (n < static_cast<size_t>(kScriptNameBytes) && text[n] != '\0') {
        ++n;
    }
    return std::string(text, n);
}

// The values in use of a list, as an object's members.
std::string values_json(const KeptValue* values, int room) {
    std::string out   = "{";
    bool        first = true;
    for (int i = 0; i < room; ++i) {
        // A name of 0 marks a free slot. Used slots may follow it, so the walk goes on instead of
        // stopping.
        if (values[i].name == 0) {
            continue;
        }
        out += (first ? "" : ",") + quoted(value_name(values[i].name)) + ":" +
               script_value_json(values[i].kind, kept_value_number(values[i]));
        first = false;
    }
    return out + "}";
}

// Turns "since" into a line number. A missing member, another kind, a negative number or NaN gives
// 0, which asks for every kept line; the negated comparison is what catches NaN.
uint64_t since_of(const PortJson& request) {
    const PortJson& value = json_member(request, "since");
    if (value.kind != kJsonNumber || !(value.number > 0)) {
        return 0;
    }
    // Converting a double of 2^64 (about 1.845e19) or more to uint64_t is undefined, so large
    // values are cut off a little below that. Fractions are dropped: 2.7 becomes 2.
    return value.number >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(value.number);
}

// The kept log lines numbered at least `from`, as a JSON array.
std::string log_json(uint64_t from) {
    const ScriptsLog& log   = scripts_log_state;
    // The total counts every line ever logged while the list holds just the latest ones. With a
    // total of 120 and 100 lines kept, the first kept line is number 20, and a request from 50
    // starts at index 30.
    const uint64_t    first = log.total - log.lines.size();
    std::string       out   = "[";
    bool              none  = true;
    for (size_t i = 0; i < log.lines.size(); ++i) {
        if (first + i >= from) {
            out += (none ? "" : ",") + quoted(log.lines[i]);
            none = false;
        }
    }
    return out + "]";
}

// The living unit at a table place, or null.
CUnit* unit_at_place(double place) {
    // The negated test turns away NaN as well as negative numbers, and the range is checked while
    // the value is still a double, before the cast. Places count from 0 and unit indexes from 1,
    // so place 0 is index 1.
    if (!(place >= 0) || place >= static_cast<double>(unit_table.capacity)) {
        return nullptr;
    }
    CUnit* unit = unit_by_index(static_cast<uint32_t>(place) + 1);
    return unit != nullptr && unit->sprite != nullptr && !unit_is_dead(unit) ? unit : nullptr;
}

// script_call_unit: a number is a table place; "selected" and "second" the local selection's first and
// second units; the living unit there, or null.
CUnit* call_unit(const PortJson& value) {
    if (value.kind == kJsonNumber) {
        return unit_at_place(value.number);
    }
    if (value.kind == kJsonString && (value.text == "selected" || value.text == "second")) {
        // The selection must hold more units than the wanted position: "second" needs at least
        // two. Any other text or kind ends in null, which callers take as no unit.
        const int wanted = value.text == "selected" ? 0 : 1;
        if (local_selection_count() <= wanted) {
            return nullptr;
        }
        CUnit* unit = local_selection_unit(wanted);
        return unit != nullptr && unit->sprite != nullptr && !unit_is_dead(unit) ? unit : nullptr;
    }
    return nullptr;
}

// What a call gave back. The count says how many of first and second are real results, as both
// stay 0 otherwise; called stays false when no function was named.
struct CallOutcome {
    bool     called = false;
    uint32_t unit   = 0;
    int      count  = 0;
    double   first  = 0;
    double   second = 0;
};

CallOutcome call_function(const std::string& function, CUnit* unit, CUnit* target, const PortJson& request) {
    CallOutcome outcome;
    // The id is taken before the hook runs, so the reply still names the unit if the function
    // kills it.
    outcome.unit        = unit != nullptr ? unit_to_id(unit) : 0;
    const uint32_t  aim = target != nullptr ? unit_to_id(target) : 0;
    const PortJson& x   = json_member(request, "x");
    const PortJson& y   = json_member(request, "y");
    // Each coordinate falls back on its own, first to the unit's position and then to 0. A request
    // with only x = 100 for a unit at (640, 480) calls the function with (100, 480).
    const int32_t at_x = x.kind == kJsonNumber ? json_int32_or(x, 0) : unit != nullptr ? unit->position_x : 0;
    const int32_t at_y = y.kind == kJsonNumber ? json_int32_or(y, 0) : unit != nullptr ? unit->position_y : 0;
    // Set afresh before the hook, so that the call does not start with whatever earlier hooks left
    // of the budget. scripts_frame puts the usual figure back at its end.
    scripts_frame_budget = 1000000;
    // The call is game logic wherever it runs, between two frames live or among a frame's commands in the
    // replay: the synced generator draws in both alike.
    const bool random_was = enable_game_random(true);
    // An empty name skips the hook but not the flush below. The unit's id goes out as both "unit"
    // and "caster", so functions written for either kind of event can be called.
    if (!function.empty()) {
        outcome.called = scripts_call_hook(
            function, "script_call",
            {hook_unit("unit", outcome.unit), hook_unit("caster", outcome.unit), hook_unit("target", aim),
             hook_number("x", at_x), hook_number("y", at_y),
             hook_number("player", unit != nullptr ? unit->owner : 0), hook_number("test", 1)},
            &outcome.first, &outcome.second, &outcome.count);
    }
    // Events the function queued are delivered at once instead of waiting for the next frame. This
    // must come before the random setting is restored, as their hooks are game logic too.
    scripts_flush_events();
    enable_game_random(random_was);
    return outcome;
}

}  // namespace

std::string script_value_json(unsigned kind, double number) {
    if (kind == kKeptBoolean) {
        return number != 0 ? "true" : "false";
    }
    if (!std::isfinite(number)) {
        return "null";
    }
    // As "%.10g" writes it, whatever locale the process runs in: JSON's decimal point is a full stop.
    char       text[40];
    // Ten significant digits: 1234567.891234 is written 1234567.891. The longest such text is far
    // shorter than the buffer, and to_chars writes no closing zero, so the length comes from
    // end.ptr.
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 10);
    return std::string(text, end.ptr);
}

bool control_cmd_scripts(const PortJson& request, std::string& reply) {
    const bool on              = scripts_on != 0 && scripts_have_game_state();
    reply                      = std::string("\"on\":") + (on ? "true" : "false") + ",\"files\":[";
    const PortHookTable& table = hook_table();
    for (size_t i = 0; i < table.files.size(); ++i) {
        reply += (i == 0 ? "" : ",") + quoted(table.files[i].name);
    }
    reply += "],\"functions\":[";
    for (size_t i = 0; i < table.functions.size(); ++i) {
        const ScriptFunctionInfo& f = table.functions[i];
        reply += (i == 0 ? "{\"name\":" : ",{\"name\":") + quoted(f.name) + ",\"file\":" + quoted(f.file) +
                 ",\"line\":" + std::to_string(f.line) + "}";
    }
    const ScriptStateBlock& block = script_state();
    reply += "],\"frame\":" + std::to_string(scripts_frame_count()) +
             ",\"errors\":" + std::to_string(scripts_log_state.game_errors) +
             ",\"heap\":" + std::to_string(static_cast<uint64_t>(scripts_game_heap())) + ",\"channels\":[";
    // Without a header area the count is 0 and the list stays empty, which keeps the reply well
    // formed before any game state exists.
    const int channels = block.header_area != nullptr ? block.header_area->header.channel_count : 0;
    for (int i = 0; i < channels && i < kScriptChannelRoom; ++i) {
        const ScriptChannel& c = block.channels[i];
        reply += (i == 0 ? "{\"caster\":" : ",{\"caster\":") + std::to_string(c.caster) +
                 ",\"order\":" + std::to_string(c.order) + ",\"ticks\":" + std::to_string(c.ticks) +
                 ",\"left\":" + std::to_string(c.frames_left) + "}";
    }
    reply += "],\"game\":" + (block.header_area != nullptr
                                  ? values_json(block.header_area->header.game_values, kScriptGameValueRoom)
                                  : std::string("{}"));
    if (scripts_on != 0) {
        reply += ",\"units\":[";
        bool first = true;
        for (const CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
            const uint32_t          index  = unit_index(unit);
            // The record is looked up by index and id together. Units that have none are left out
            // of the list.
            const ScriptUnitRecord* record = scripts_find_unit_record(index, unit_to_id(unit));
            if (record == nullptr) {
                continue;
            }
            // "id" is the table place counted from 0, the number script_call takes as its "unit";
            // "unit" is the id stored in the record.
            reply += (first ? "{\"id\":" : ",{\"id\":") + std::to_string(index - 1) +
                     ",\"unit\":" + std::to_string(record->unit) +
                     ",\"type\":" + std::to_string(unit->unit_type) +
                     ",\"values\":" + values_json(record->values, kScriptUnitValueRoom) + ",\"orders\":[";
            first          = false;
            bool any_order = false;
            for (const ScriptOrderEntry& entry : record->orders) {
                if (entry.order == 0) {
                    continue;
                }
                reply += (any_order ? ",{\"order\":" : "{\"order\":") + std::to_string(entry.order) +
                         ",\"on\":" + ((entry.flags & kScriptOrderToggleOn) != 0 ? "true" : "false") +
                         ",\"charges\":" + std::to_string(entry.charges) +
                         ",\"recharge\":" + std::to_string(entry.next_charge) + "}";
                any_order = true;
            }
            reply += "]}";
        }
        reply += "]";
    }
    reply +=
        ",\"logged\":" + std::to_string(scripts_log_state.total) + ",\"log\":" + log_json(since_of(request));
    return true;
}

// The order matters: refusals first, then the units resolved, the replay's record built and
// measured, and only then the call. When it returns false the reply is a plain sentence instead of
// members, and no function has run.
bool control_cmd_script_call(const PortJson& request, std::string& reply) {
    if (!game_running || !game_started_directly() || replay_playing) {
        reply =
            "script_call is for Debug Tools' canvas game, as a call outside the game's frame is no replay's";
        return false;
    }
    if (!scripts_have_game_state()) {
        reply = "the game has no scripts";
        return false;
    }
    const PortJson&   name     = json_member(request, "function");
    const std::string function = name.kind == kJsonString ? name.text : std::string();
    CUnit*            unit     = call_unit(json_member(request, "unit"));
    CUnit*            target   = call_unit(json_member(request, "target"));
    // The replay's call names its units by place: the viewer's selection is not the player's.
    PortJson carried;
    carried.kind = kJsonObject;
    auto add     = [&](const char* member, const PortJson& value) {
        carried.members.push_back(PortJsonMember{member, json_copy(value)});
    };
    // The inverse of unit_at_place: index 1 is written as place 0. No unit is written as null,
    // which call_unit reads back as no unit.
    auto place = [](CUnit* u) {
        PortJson value;
        value.kind   = u != nullptr ? kJsonNumber : kJsonNull;
        value.number = u != nullptr ? static_cast<double>(unit_index(u) - 1) : 0;
        return value;
    };
    add("function", name);
    add("unit", place(unit));
    add("target", place(target));
    add("x", json_member(request, "x"));
    add("y", json_member(request, "y"));
    // Members the request did not have are dropped, so the replay finds x and y missing as well
    // and falls back to the unit's position just as the live call does.
    for (auto it = carried.members.begin(); it != carried.members.end();) {
        it = it->value.kind == kJsonAbsent ? carried.members.erase(it) : it + 1;
    }
    const std::string recorded = json_write(carried);
    // Tested before the function runs, since a call that changed the game without fitting the
    // record would make the replay part from the game.
    if (!tool_act_fits("script_call", recorded)) {
        reply = "the call is more than this frame's replay can carry (" + std::to_string(recorded.size()) +
                " bytes)";
        return false;
    }
    // The line count before the call marks where its own output starts, including lines logged by
    // the events it flushed.
    const uint64_t    from    = scripts_log_state.total;
    const CallOutcome outcome = call_function(function, unit, target, request);
    mark_game_changed();
    record_tool_act("script_call", recorded);
    reply = std::string("\"called\":") + (outcome.called ? "true" : "false") +
            ",\"unit\":" + std::to_string(outcome.unit);
    if (outcome.count >= 1) {
        reply += ",\"result\":" + script_value_json(kKeptNumber, outcome.first);
    }
    if (outcome.count >= 2) {
        reply += ",\"result2\":" + script_value_json(kKeptNumber, outcome.second);
    }
    reply += ",\"log\":" + log_json(from);
    return true;
}

// The recorded units are numbers or null, so call_unit never reaches the local selection here. The
// outcome is dropped, as nobody waits for a reply, and nothing is recorded again.
void replay_script_call(const PortJson& request) {
    if (!scripts_have_game_state()) {
        return;
    }
    const PortJson& name = json_member(request, "function");
    call_function(name.kind == kJsonString ? name.text : std::string(),
                  call_unit(json_member(request, "unit")), call_unit(json_member(request, "target")),
                  request);
}
