// The host console's machine load panel: the processor and memory of this machine as the room server
// counts them (from the room state's "load"), the places of the graphics card, the upload and the video
// streams that players in a browser will need (idle until those players are offered), and a chart of the
// processor's last half minute, sampled here about once a second while the console is live.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The chart's samples, oldest first, and the tick (ms) the last one was taken at; not cleared when the
// server stops, so the chart carries on from its old loads.
inline constexpr size_t   kLanLoadSamplesKept = 30;
inline constexpr uint64_t kLanLoadSampleMs    = 1000;
struct LanLoadHistory {
    std::vector<float> loads;  // processor load in percent
    uint64_t           sampledAt = 0;
};
LanLoadHistory& lan_load_history();
// lan_load_history_reset: empty, as at the program's start (tests).
void lan_load_history_reset();

// The figures the panel shows, from the room state: a member that is absent or not a finite number is 0.
struct LanLoadFigures {
    double cpuPercent = 0;  // "cpu" is in tenths of a percent
    double memory     = 0;  // megabytes in use
    double memoryAll  = 0;  // megabytes in all
};
LanLoadFigures lan_load_figures();
// "%.0f%%" of the processor's percent, and "{0} of {1} GB" of the memory.
std::string lan_load_cpu_text(const LanLoadFigures& figures);
std::string lan_load_memory_text(const LanLoadFigures& figures);

// lan_machine_load: the panel "lnload" at (x, y) of that size.
void lan_machine_load(float x, float y, float width, float height);
// lan_load_row: one meter row: its label, the meter at the fraction and the value, all dim when dimmed.
void lan_load_row(const std::string& label, float fraction, const std::string& value, bool dimmed);
// lan_meter_bar: a meter that wide (0: growing) filled to the fraction (clamped to 0..1), orange when
// warning.
void lan_meter_bar(float width, float fraction, bool warning);
