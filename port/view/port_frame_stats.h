// What the presents cost, once a second: a line in "vantrell_perf.log" and, while a tool's perf view or the
// debug overlay watches, a record in a ring of the newest 600 (ten minutes at one a second) that the live
// channel reads as JSON. While nobody asks for the statistics each present costs only a flag check here.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kFrameStatsParts  = 11;
inline constexpr int kFrameStatsRing   = 600;
inline constexpr int kFrameStatsValues = 3 + kFrameStatsParts;

struct FrameStatsRecord {
    uint64_t i;
    double   at;
    double   fps;
    double   gfps;
    int64_t  units;
    double   parts[kFrameStatsParts];
    double   present_ms;
    double   scene_ms;
    double   passes;
    uint32_t frame;
    int32_t  speed;
    bool     active;
    bool     replay;
};

// perf_log_on: statistics are gathered (VANTRELL_PERF starting with "1", or a viewer on). The first time in a
// run their window starts and the old perf log is deleted.
bool perf_log_on();
// set_perf_viewers_on: the live channel's perf view or the debug overlay wants per-second records.
void set_perf_viewers_on(bool on);
// perf_count_present: one present of `present_ms`, with the GPU scene's time (negative: no GPU scene).
void perf_count_present(double present_ms, double scene_ms);
// perf_step: once a second, or at a final call with a present in the window: the perf line and a record.
void perf_step(bool final);
// perf_bench_mark: a benchmark's start (false) or end (true).
void perf_bench_mark(bool final);
// frame_stats_json: the records from index `first` on, in ring order; the next index to ask for.
std::string frame_stats_json(uint64_t first, uint64_t* next);
// recent_frame_stats: fps, gfps, units and the parts of the newest records (oldest first), 14 values each;
// the newest present_ms into the holder when given. The number of records copied.
int recent_frame_stats(double* values, double* newest_present_ms, int count);
// reset_frame_stats: off, the switch read again, the ring emptied (tests).
void reset_frame_stats();
