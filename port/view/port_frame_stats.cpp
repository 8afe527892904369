/*
 * Presents are summed into a time window, and once the window is a second old its sums become
 * averages, a log line and sometimes a ring record. The switch check, perf_log_on, opens the first
 * window, and perf_count_present ignores presents until that has happened. From then on perf_step
 * closes each window and opens the next. The two readers, frame_stats_json and recent_frame_stats,
 * only look at the ring and never touch the running window. All of it shares the one stats object,
 * which has no lock in this code.
 */
#include "port/view/port_frame_stats.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/svc/svc_missing.h"
#include "engine/video/vidblit.h"
#include "platform/folders.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_string.h"
#include "port/view/port_frame_clock.h"

namespace {

const PortLogChannel kPerfLog = {"vantrell_perf.log", kLogAppend, ""};

struct Stats {
    int8_t                       environment  = -1;  // VANTRELL_PERF: -1 unread, 0 off, 1 on
    bool                         viewers      = false;
    bool                         started      = false;
    uint64_t                     window_start = 0;
    uint32_t                     presents     = 0;
    uint32_t                     scenes       = 0;
    double                       scene_sum    = 0;
    double                       present_sum  = 0;
    // Goes on counting when old records leave the ring, so an index names the same record for as
    // long as the statistics are not reset.
    uint64_t                     next_index   = 0;
    uint64_t                     first_start  = 0;
    std::deque<FrameStatsRecord> ring;
};
Stats stats;

double ms_since(uint64_t start) {
    return static_cast<double>(clock_counter() - start) * 1000.0 / static_cast<double>(clock_frequency());
}

void start_window() {
    stats.window_start = clock_counter();
    stats.presents = stats.scenes = 0;
    stats.scene_sum = stats.present_sum = 0;
}

}  // namespace

bool perf_log_on() {
    if (stats.environment < 0) {
        auto text         = plat::get_env("VANTRELL_PERF");
        // Only the first character counts: "1" and "10" switch the log on, while "0", "true" and
        // an empty value leave it off.
        stats.environment = text && !text->empty() && (*text)[0] == '1' ? 1 : 0;
    }
    // The benchmark runs and the profiler's per-frame timing would switch them on too; neither is built.
    const bool on = stats.environment == 1 || stats.viewers;
    // Runs once until a reset, so viewers that go off and come back neither delete the log nor
    // restart the window. Presents are still counted in between.
    if (on && !stats.started) {
        stats.started = true;
        start_window();
        std::error_code ignored;
        std::filesystem::remove(data_path(kPerfLog.file), ignored);
    }
    return on;
}

void set_perf_viewers_on(bool on) {
    stats.viewers = on;
}

void perf_count_present(double present_ms, double scene_ms) {
    if (!stats.started) {
        return;
    }
    ++stats.presents;
    stats.present_sum += present_ms;
    // A present without a GPU scene stays out of the scene average: scene times of 4, -1 and 6 ms
    // give 5 over two scenes, not 3 over three presents.
    if (scene_ms >= 0) {
        ++stats.scenes;
        stats.scene_sum += scene_ms;
    }
}

void perf_step(bool final) {
    if (!perf_log_on()) {
        return;
    }
    const double t = ms_since(stats.window_start);
    // The t > 0 test keeps a final call from dividing by zero below. A full second without
    // presents still gets its line, with 0 frames.
    if (!(t >= 1000 || (final && t > 0 && stats.presents > 0))) {
        return;
    }
    // The scene recorder's times and the game-frame profile's figures come from subsystems not built yet:
    // their fields stay 0 and the line says so.
    SVC_NOT_BUILT_ONCE(NOT_BUILT(31),
                       "the game-frame profile and the scene recorder's times in the perf statistics");
    // Divides by the time that really passed, so a late step does not inflate the rate: 90
    // presents in 1500 ms are 60 a second.
    const double fps        = stats.presents * 1000.0 / t;
    const double present_ms = stats.presents > 0 ? stats.present_sum / stats.presents : 0;
    const double scene_ms   = stats.scenes > 0 ? stats.scene_sum / stats.scenes : 0;
    if (stats.viewers) {
        // The first record fixes the zero point of every later `at`. The ring is not emptied again
        // except by a reset.
        if (stats.ring.empty()) {
            stats.first_start = stats.window_start;
        }
        // The braces zero the fields that are not filled below: gfps, units, parts and passes.
        FrameStatsRecord record{};
        record.i          = stats.next_index++;
        record.at         = static_cast<double>(clock_counter() - stats.first_start) / clock_frequency();
        record.fps        = fps;
        record.present_ms = present_ms;
        record.scene_ms   = scene_ms;
        record.frame      = frame_counter;
        record.speed      = game_speed;
        record.active     = program_active;
        record.replay     = replay_playing;
        stats.ring.push_back(record);
        if (stats.ring.size() > kFrameStatsRing) {
            stats.ring.pop_front();
        }
    }
    log_printf(
        kPerfLog,
        "frames/s=%.1f passes/s=%.1f pass_ms=%.2f gpu_scene_ms=%.2f present_ms=%.2f view=%dx%d renderer=%s "
        "scene=%d%s%s",
        fps, 0.0, 0.0, scene_ms, present_ms, static_cast<int>(screen_bitmap.width),
        static_cast<int>(screen_bitmap.height), "sdl", 0, "", " game_frames/s=not built");  // NOT_BUILT(31)
    start_window();
}

void perf_bench_mark(bool final) {
    if (!perf_log_on()) {
        return;
    }
    if (final) {
        perf_step(true);
        return;
    }
    // Drops the partly filled window, so that presents from before the benchmark do not count in
    // its first figures.
    start_window();
}

// A caller hands the returned index back as `first` to get only newer records: with 5 to 9 in the
// ring, 8 yields records 8 and 9 and a next index of 10.
std::string frame_stats_json(uint64_t first, uint64_t* next) {
    *next            = stats.next_index;
    std::string text = "[";
    bool        any  = false;
    for (const FrameStatsRecord& r : stats.ring) {
        if (r.i < first) {
            continue;
        }
        std::string one = string_printf(
            "%s{\"i\":%u,\"at\":%.1f,\"fps\":%.1f,\"gfps\":%.1f,\"units\":%u,\"frame\":%u,"
            "\"speed\":%d,\"active\":%s,\"replay\":%s,\"present_ms\":%.2f,\"scene_ms\":%.2f,"
            "\"passes\":%.1f,\"parts\":[",
            any ? "," : "", static_cast<unsigned>(r.i), r.at, r.fps, r.gfps, static_cast<unsigned>(r.units),
            r.frame, r.speed, r.active ? "true" : "false", r.replay ? "true" : "false", r.present_ms,
            r.scene_ms, r.passes);
        // A record is built in 768 characters: parts that no longer fit are left out, the close kept.
        for (int p = 0; p < kFrameStatsParts; ++p) {
            const std::string part = string_printf("%s%.3f", p == 0 ? "" : ",", r.parts[p]);
            // The 2 keeps room for the closing "]}", which is added after the loop.
            if (one.size() + part.size() + 2 > 767) {
                break;
            }
            one += part;
        }
        text += one + "]}";
        any = true;
    }
    return text + "]";
}

// `values` needs room for count times kFrameStatsValues doubles. With 600 records and a count of
// 100, ring entries 500 to 599 are copied.
int recent_frame_stats(double* values, double* newest_present_ms, int count) {
    const int have  = static_cast<int>(stats.ring.size());
    const int taken = count < have ? count : have;
    for (int k = 0; k < taken; ++k) {
        const FrameStatsRecord& r = stats.ring[static_cast<size_t>(have - taken + k)];
        double*                 v = values + static_cast<ptrdiff_t>(k) * kFrameStatsValues;
        v[0]                      = r.fps;
        v[1]                      = r.gfps;
        v[2]                      = static_cast<double>(r.units);
        for (int p = 0; p < kFrameStatsParts; ++p) {
            v[3 + p] = r.parts[p];
        }
    }
    if (newest_present_ms != nullptr) {
        *newest_present_ms = stats.ring.empty() ? 0 : stats.ring.back().present_ms;
    }
    return taken;
}

void reset_frame_stats() {
    stats = Stats{};
}
