// A measuring instrument for the smoothness of scrolling and of the camera, driven from the live channel:
// while the trace is on, every camera update appends a row (the classic view's centre and movement, the
// camera's mode and drawn position, the zoom, the ease factor), and every move of the classic view marks the
// next row with the routine that moved it and the position it asked for. A run of resting rows shrinks to its
// first row, except while a scroll-key test runs and for 400 ms after it. Stopping writes the rows to a CSV
// file in the data folder's "traces" folder and answers with a summary of jumps, eases and the scroll's
// evenness.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CameraTraceRow {
    double      ms;
    uint32_t    frame;
    double      centre_x, centre_y;
    double      dx, dy;
    const char* mode;
    double      camera_x, camera_y;
    double      offset_x, offset_y;
    double      zoom, zoom_target;
    double      ease_k;
    int32_t     cursor_x, cursor_y;
    const void* set_by;
    int32_t     set_x, set_y;
    bool        held;
};

inline constexpr size_t kCameraTraceRows = 200000;

void camera_trace_start();
void camera_trace_row(double centre_x, double centre_y, double dx, double dy, const char* mode,
                      double camera_x, double camera_y, double offset_x, double offset_y, double zoom,
                      double zoom_target, double ease_k);
// trace_mark_view_set: the routine at `caller` asks the classic view to move to (x, y).
void                  trace_mark_view_set(const void* caller, int32_t x, int32_t y);
bool                  camera_trace_on();
size_t                camera_trace_row_count();
const CameraTraceRow& camera_trace_row_at(size_t index);
// camera_trace_rows_json: the rows from `start` (at most the last `count` of them) as a JSON array.
std::string camera_trace_rows_json(size_t start, size_t count);
// camera_trace_stop: off, the CSV written, and the summary's JSON members.
std::string camera_trace_stop();
std::string scroll_summary_json();
// trace_hold_key: the trace's key driver holds a virtual key for `ms` (the trace starts when off).
void trace_hold_key(uint32_t virtual_key, double ms);
struct MinimapPoint {
    double u;
    double v;
};
void trace_set_minimap_path(const std::vector<MinimapPoint>& points, double interval_ms);
// trace_tick: once per pass: releases a held key when its time is up, steps the minimap path.
void trace_tick();
// The symbol name of a code address, when one can be found (empty otherwise).
using SymbolLookup = std::string (*)(const void* address);
void set_trace_symbol_lookup(SymbolLookup lookup);
// register_trace_commands: "trace", "trace_rows", "scroll" and "minimap" in the live channel's table.
void register_trace_commands();
// reset_camera_trace: off, no rows, no held key, no path (tests).
void reset_camera_trace();
