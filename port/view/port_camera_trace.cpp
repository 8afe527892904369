/*
 * Records camera updates as rows while a trace is on, then writes them to a CSV file and sums them
 * up as JSON members for a control command's reply. update_camera delivers the rows through
 * camera_trace_row; trace_mark_view_set leaves a note of who asked to move the view, which the
 * next stored row takes along. The code can also play input: trace_tick, which has to be called
 * repeatedly, lets go of a held scroll key when its time is up and walks a minimap path point by
 * point. All this shares one trace object, whose rows outlive a stop and are cleared by the next
 * start.
 */
#include "port/view/port_camera_trace.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "engine/base/input_events.h"
#include "engine/console/minimap_panel.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/map/map_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_string.h"
#include "port/svc/svc_control.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"

namespace {

// Rest rows are kept this long after a held key's time is up, so that the trace shows how the view
// settles.
constexpr double kKeepRestAfterKeyMs = 400;

// A request to move the view that no row has taken yet; a null routine means there is none.
struct Mark {
    const void* routine = nullptr;
    int32_t     x = 0, y = 0;
};

struct Trace {
    bool                        on    = false;
    uint64_t                    start = 0;
    std::vector<CameraTraceRow> rows;
    Mark                        pending;
    // In trace_ms time. Up to this moment repeated rest rows are stored too; -1 lies before any
    // row.
    double                      keep_rest_until = -1;
    // 0 stands for no key held.
    uint32_t                    held_key        = 0;
    double                      hold_ms         = 1;
    double                      hold_start      = 0;
    std::vector<MinimapPoint>   path;
    size_t                      next_point = 0;
    // In plain clock milliseconds, not trace_ms, because a path can run without a trace and a new
    // trace moves the zero of trace_ms. 0 means that no point has been played.
    double                      last_step  = 0;
    double                      step_ms    = 1;
};
Trace trace;

std::string no_symbol(const void*) {
    return {};
}
// Never null, since the setter replaces null by no_symbol; csv_text calls it without a check.
SymbolLookup symbol_lookup = &no_symbol;

double trace_ms() {
    return static_cast<double>(clock_counter() - trace.start) * 1000.0 /
           static_cast<double>(clock_frequency());
}

// Clears both the key state and the record of it. Calling it with no key held does nothing.
void release_held_key() {
    if (trace.held_key != 0) {
        key_state[trace.held_key & 0xFF] = 0;
        trace.held_key                   = 0;
    }
}

bool held_row(const CameraTraceRow& row) {
    return row.held;
}

// The file name from the local time, in the data folder's "traces" folder.
std::string trace_file_path() {
    const plat::LocalTime t = plat::local_time();
    char                  name[64];
    std::snprintf(name, sizeof name, "%04u%02u%02u_%02u%02u%02u_camera.csv", static_cast<unsigned>(t.year),
                  static_cast<unsigned>(t.month), static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                  static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
    return data_path("traces") + "/" + name;
}

std::string csv_text() {
    std::string text =
        "ms,frame,game_x,game_y,dx,dy,mode,cam_x,cam_y,off_x,off_y,zoom,zoom_target,ease_k,cursor_x,"
        "cursor_y,held,moved_by,set_x,set_y\r\n";
    for (const CameraTraceRow& row : trace.rows) {
        text += string_printf("%.2f,%u,%.1f,%.1f,%.1f,%.1f,%s,%.2f,%.2f,%.2f,%.2f,%.4f,%.4f,%.4f,%ld,%ld,%s,",
                              row.ms, row.frame, row.centre_x, row.centre_y, row.dx, row.dy, row.mode,
                              row.camera_x, row.camera_y, row.offset_x, row.offset_y, row.zoom,
                              row.zoom_target, row.ease_k, static_cast<long>(row.cursor_x),
                              static_cast<long>(row.cursor_y), row.held ? "scroll" : "");
        // The last three columns name who asked for the move and where to. Without a known routine
        // a moved view is put down as "scroll" and the coordinates stay empty; without a name the
        // routine's address is printed.
        if (row.set_by != nullptr) {
            std::string name = symbol_lookup(row.set_by);
            if (name.empty()) {
                name = string_printf("%p", row.set_by);
            }
            text += string_printf("%s,%d,%d\r\n", name.c_str(), row.set_x, row.set_y);
        } else {
            text += string_printf("%s,,\r\n", row.dx != 0 || row.dy != 0 ? "scroll" : "");
        }
    }
    return text;
}

// --- the live commands ---

bool trace_command(const ControlRequest& request, std::string& reply) {
    const std::string what = json_string_or(json_member(request, "what"), "camera");
    if (what != "camera") {
        reply = "the traces are: camera";
        return false;
    }
    const PortJson& on = json_member(request, "on");
    // Only a boolean true starts a trace. A request with "on" missing, false or of another kind
    // stops it and writes the file.
    if (on.kind == kJsonBool && on.flag) {
        camera_trace_start();
        reply = "\"tracing\":\"camera\"";
        return true;
    }
    reply = camera_trace_stop();
    return true;
}

bool trace_rows_command(const ControlRequest& request, std::string& reply) {
    const double since = json_number_or(json_member(request, "since"), 0);
    const double count = json_number_or(json_member(request, "count"), 500);
    const size_t start = since > 0 ? static_cast<size_t>(since) : 0;
    // Capped before the cast, because converting a double too large for size_t is undefined. A
    // negative or zero count asks for no rows.
    const size_t most  = count > 0 ? static_cast<size_t>(std::min(count, 1e9)) : 0;
    reply              = "\"rows\":" + camera_trace_rows_json(start, most) +
            string_printf(",\"count\":%u,\"on\":%s", static_cast<unsigned>(trace.rows.size()),
                          trace.on ? "true" : "false");
    return true;
}

bool scroll_command(const ControlRequest& request, std::string& reply) {
    static constexpr struct {
        const char* name;
        uint32_t    key;
    } kDirections[]             = {{"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}};
    const std::string direction = json_string_or(json_member(request, "direction"), "");
    for (const auto& d : kDirections) {
        if (direction == d.name) {
            const double ms = json_number_or(json_member(request, "ms"), 1000);
            trace_hold_key(d.key, ms);
            // Reports the time trace_hold_key really uses, which is at least 1 ms.
            reply = string_printf("\"held\":\"%s\",\"ms\":%.0f", d.name, std::max(ms, 1.0));
            return true;
        }
    }
    reply = "\"direction\" is left, up, right or down";
    return false;
}

// Points are fractions of the minimap picture, with 0.5, the middle, for a missing value. Without
// a "path" array the request's own u and v make a path of one point; an empty array replaces the
// present path by none.
bool minimap_command(const ControlRequest& request, std::string& reply) {
    std::vector<MinimapPoint> points;
    const PortJson&           path     = json_member(request, "path");
    auto                      point_of = [](const PortJson& p) {
        return MinimapPoint{json_number_or(json_member(p, "u"), 0.5),
                            json_number_or(json_member(p, "v"), 0.5)};
    };
    if (path.kind == kJsonArray) {
        for (const PortJson& p : path.elements) {
            points.push_back(point_of(p));
        }
    } else {
        points.push_back(point_of(request));
    }
    trace_set_minimap_path(points, json_number_or(json_member(request, "step_ms"), 16));
    reply = string_printf("\"points\":%u", static_cast<unsigned>(points.size()));
    return true;
}

}  // namespace

// A held key and a minimap path are left running; only the recording starts afresh.
void camera_trace_start() {
    trace.rows.clear();
    trace.pending         = {};
    trace.start           = clock_counter();
    trace.keep_rest_until = -1;
    trace.on              = true;
}

void camera_trace_row(double centre_x, double centre_y, double dx, double dy, const char* mode,
                      double camera_x, double camera_y, double offset_x, double offset_y, double zoom,
                      double zoom_target, double ease_k) {
    if (!trace.on) {
        return;
    }
    // A waiting mark makes a row worth keeping even if the view did not move, and so does a zoom
    // still on its way.
    const bool resting = dx == 0 && dy == 0 && trace.pending.routine == nullptr &&
                         std::string_view(mode) == "rest" && zoom == zoom_target;
    const double t = trace_ms();
    // Of a run of rest rows only the first is stored, which keeps an idle camera from filling the
    // trace. The row's time still shows when the rest began.
    if (resting && t > trace.keep_rest_until && !trace.rows.empty() &&
        std::string_view(trace.rows.back().mode) == "rest") {
        return;
    }
    // A full trace keeps its earliest rows and ignores what follows.
    if (trace.rows.size() >= kCameraTraceRows) {
        return;
    }
    int cursor_x = 0, cursor_y = 0;
    dialog_cursor_position(&cursor_x, &cursor_y);
    // The mode is stored as the pointer it came as, so the caller has to pass text that outlives
    // the trace; the camera passes string literals.
    trace.rows.push_back({t,
                          frame_counter,
                          centre_x,
                          centre_y,
                          dx,
                          dy,
                          mode,
                          camera_x,
                          camera_y,
                          offset_x,
                          offset_y,
                          zoom,
                          zoom_target,
                          ease_k,
                          cursor_x,
                          cursor_y,
                          trace.pending.routine,
                          trace.pending.x,
                          trace.pending.y,
                          trace.held_key != 0});
    // Cleared only once a row has taken it, so each mark appears in one row at most.
    trace.pending = {};
}

void trace_mark_view_set(const void* caller, int32_t x, int32_t y) {
    if (trace.on) {
        // A second request before the next stored row replaces the first.
        trace.pending = {caller, x, y};
    }
}

bool camera_trace_on() {
    return trace.on;
}

size_t camera_trace_row_count() {
    return trace.rows.size();
}

const CameraTraceRow& camera_trace_row_at(size_t index) {
    // An index past the end throws std::out_of_range.
    return trace.rows.at(index);
}

std::string camera_trace_rows_json(size_t start, size_t count) {
    const size_t total = trace.rows.size();
    // When more rows remain than asked for, the newest ones win: of 1000 rows, start 200 and count
    // 500 give rows 500 to 999. The field "i" holds the real index, so a reader can tell what was
    // skipped. A start at or past the end gives an empty array.
    if (start < total && total - start > count) {
        start = total - count;
    }
    std::string text = "[";
    for (size_t i = start; i < total; ++i) {
        const CameraTraceRow& row = trace.rows[i];
        text += string_printf(
            "%s{\"i\":%u,\"ms\":%.1f,\"frame\":%u,\"gx\":%.0f,\"gy\":%.0f,\"mode\":\"%s\",\"cx\":%.1f,"
            "\"cy\":%.1f,\"zoom\":%.3f,\"set\":%s}",
            i == start ? "" : ",", static_cast<unsigned>(i), row.ms, row.frame, row.centre_x, row.centre_y,
            row.mode, row.camera_x, row.camera_y, row.zoom, row.set_by != nullptr ? "true" : "false");
    }
    return text + "]";
}

// Judges how evenly the picture moved while a scroll key was held. A pass is the step between two
// neighbouring held rows, a view step is a row in which the classic view moved. The text begins
// with a comma because it is appended to other JSON members.
std::string scroll_summary_json() {
    int                   passes = 0, still = 0, view_steps = 0;
    double                step_least = 0, step_most = 0, camera_sum = 0, camera_squares = 0;
    double                ms_sum = 0, ms_least = 0, ms_most = 0, last_step_ms = 0;
    int                   ms_count = 0;
    const CameraTraceRow* previous = nullptr;
    for (const CameraTraceRow& row : trace.rows) {
        if (!held_row(row)) {
            // Breaks the chain, so that the distance between two separate holds is not counted as
            // a pass.
            previous = nullptr;
            continue;
        }
        if (previous != nullptr) {
            const double step =
                std::hypot(row.camera_x - previous->camera_x, row.camera_y - previous->camera_y);
            ++passes;
            // The camera did not visibly move in this pass, which shows as a stutter during a
            // scroll.
            if (step < 0.01) {
                ++still;
            }
            camera_sum += step;
            camera_squares += step * step;
        }
        if (row.dx != 0 || row.dy != 0) {
            const double size = std::hypot(row.dx, row.dy);
            // The first step sets the minimum; starting from the initial 0 would keep it at 0.
            step_least        = view_steps == 0 ? size : std::min(step_least, size);
            step_most         = std::max(step_most, size);
            if (view_steps > 0) {
                const double between = row.ms - last_step_ms;
                ms_least             = ms_count == 0 ? between : std::min(ms_least, between);
                ms_most              = std::max(ms_most, between);
                ms_sum += between;
                ++ms_count;
            }
            last_step_ms = row.ms;
            ++view_steps;
        }
        previous = &row;
    }
    const double mean   = passes > 0 ? camera_sum / passes : 0;
    // Standard deviation from the running sums: steps of 4 and 8 give a mean of 6, 80 / 2 - 36 = 4
    // and so 2, which makes varies 0.33. Rounding can push the difference just below zero, hence
    // the max before the root.
    const double sd     = passes > 0 ? std::sqrt(std::max(0.0, camera_squares / passes - mean * mean)) : 0;
    const double varies = mean > 0 ? sd / mean : 0;
    return string_printf(
        ",\"scroll\":{\"passes\":%d,\"still_passes\":%d,\"view_steps\":%d,\"step_ms_mean\":%.1f,"
        "\"step_ms_least\":%.1f,\"step_ms_most\":%.1f,\"step_px_least\":%.0f,\"step_px_most\":%.0f,"
        "\"camera_px_a_pass\":%.2f,\"camera_px_varies\":%.2f}",
        passes, still, view_steps, ms_count > 0 ? ms_sum / ms_count : 0.0, ms_least, ms_most, step_least,
        step_most, mean, varies);
}

// Stops recording but keeps the rows, so trace_rows can still read them afterwards.
std::string camera_trace_stop() {
    trace.on               = false;
    const std::string path = trace_file_path();
    std::error_code   error;
    // The error code form does not throw on a file system failure; its result is not looked at.
    std::filesystem::create_directories(data_path("traces"), error);
    // Written through a temporary name: a reader never sees half a trace.
    plat::write_file_atomic(path, csv_text());
    int    view_sets = 0, scrolls = 0, jumps = 0, eases = 0;
    double largest = 0, longest_ease = 0, jump_ms = -1;
    for (const CameraTraceRow& row : trace.rows) {
        const std::string_view mode(row.mode);
        view_sets += row.set_by != nullptr ? 1 : 0;
        if (mode == "scroll") {
            ++scrolls;
            largest = std::max({largest, std::fabs(row.dx), std::fabs(row.dy)});
        } else if (mode == "jump") {
            ++jumps;
            jump_ms = row.ms;
        } else if (mode == "ease") {
            ++eases;
        } else if (mode == "rest" && jump_ms >= 0) {
            longest_ease = std::max(longest_ease, row.ms - jump_ms);
            jump_ms      = -1;
        }
    }
    return "\"file\":" + json_quote(path) +
           string_printf(
               ",\"rows\":%u,\"view_sets\":%d,\"scrolls\":%d,\"largest_scroll\":%.0f,\"jumps\":%d,"
               "\"ease_rows\":%d,\"longest_ease_ms\":%.0f",
               static_cast<unsigned>(trace.rows.size()), view_sets, scrolls, largest, jumps, eases,
               longest_ease) +
           scroll_summary_json();
}

void trace_hold_key(uint32_t virtual_key, double ms) {
    if (!trace.on) {
        // Has to come before hold_start is taken, because it moves the zero of trace_ms.
        camera_trace_start();
    }
    // Without this a second call would overwrite held_key and leave the earlier key down.
    release_held_key();
    trace.held_key            = virtual_key & 0xFF;
    key_state[trace.held_key] = 1;
    trace.hold_ms             = std::max(ms, 1.0);
    trace.hold_start          = trace_ms();
    // A key pressed at 200 ms for 1000 ms keeps rest rows until 200 + 1000 + 400 = 1600.
    trace.keep_rest_until     = trace.hold_start + trace.hold_ms + kKeepRestAfterKeyMs;
}

void trace_set_minimap_path(const std::vector<MinimapPoint>& points, double interval_ms) {
    trace.path       = points;
    trace.next_point = 0;
    // 0 lets the next tick play the first point without waiting.
    trace.last_step  = 0;
    trace.step_ms    = std::max(interval_ms, 1.0);
}

void trace_tick() {
    if (trace.held_key != 0) {
        // Stopping the trace also lets the key go, at the next tick.
        if (!trace.on || trace_ms() - trace.hold_start >= trace.hold_ms) {
            release_held_key();
        }
    }
    if (trace.next_point >= trace.path.size()) {
        return;
    }
    const double now = static_cast<double>(clock_counter()) * 1000.0 / static_cast<double>(clock_frequency());
    if (trace.last_step != 0 && now - trace.last_step < trace.step_ms) {
        return;
    }
    trace.last_step = now;
    if (trace.next_point == 0) {
        // Marks the press ahead of the first point, so that the next minimap_input_moved reports a
        // press and later ones a drag.
        minimap_input_pressed();
    }
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    if (minimap_picture_rect(&left, &top, &right, &bottom)) {
        const MinimapPoint& p = trace.path[trace.next_point];
        // With left 10 and right 138, u = 0.5 gives 10 + 64 = 74.
        minimap_move_view(left + static_cast<int>(std::lround(p.u * (right - left))),
                          top + static_cast<int>(std::lround(p.v * (bottom - top))));
    }
    // Advances even when there was no minimap picture to aim at, so such a point is skipped, not
    // retried.
    ++trace.next_point;
}

void set_trace_symbol_lookup(SymbolLookup lookup) {
    symbol_lookup = lookup != nullptr ? lookup : &no_symbol;
}

void register_trace_commands() {
    register_control_command("trace", &trace_command);
    register_control_command("trace_rows", &trace_rows_command);
    register_control_command("scroll", &scroll_command);
    register_control_command("minimap", &minimap_command);
}

void reset_camera_trace() {
    // Comes first, because overwriting trace forgets which key is down and would leave it set in
    // key_state.
    release_held_key();
    trace = Trace{};
}

namespace {

// The map's terrain view below this folder tells of each move of the view asked for: the trace names the
// routine that asked.
void trace_move(const ViewMoveAsked& asked, void*) {
    trace_mark_view_set(asked.caller, asked.x, asked.y);
}
// The comma expression exists to place the listener during static initialisation; marks made while
// no trace is on are ignored.
[[maybe_unused]] const bool kViewMoveListenerPlaced =
    (view_move_asked.listen(ViewMoveAskedPlace::camera_trace, trace_move), true);

}  // namespace
