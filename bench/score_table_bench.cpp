// The score screen's frame at 1,920 x 1,080 on the 32-player preview (four teams of eight): the count-up's
// step, the head, the tabs, the table (the By Team list in two columns, 36 rows with their badges, bars and
// status lines) and the foot, laid out and drawn into the draw list. Goal: below 4 ms a frame, so that the
// count-up runs smoothly at 144 frames a second; the reference is the shell's 300-element test screen laid
// out by the kit alone, timed beside it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_kit_screen.h"
#include "bench/bench_reference.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_score.h"
#include "port/shell/port_front_shell.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

void score_pass() {
    bench_support::shell_screen_pass(kW, kH, &score_layout);
}

void BM_ScoreFrame32Cpu(benchmark::State& state) {
    front_shell_reset();
    theme_palette() = theme_designed_palette();
    PortGameRecord record;
    make_preview_record(record, "4x8");
    score_open(record, true);
    score_pass();  // the glyphs made before timing
    bench_support::PairTimes times;
    int64_t                  passes = 0;
    bench_support::time_passes_beside_kit(state, times, passes, kW, kH, [] { score_pass(); });
    int32_t items = 0;
    draw_items(&items);
    const double pass_seconds  = times.ours / static_cast<double>(passes);
    state.counters["frame_ms"] = pass_seconds * 1000.0;
    state.counters["goal_ms"]  = 4.0;
    state.counters["rows"]     = static_cast<double>(score_rows_shown().size());
    state.counters["items"]    = items;
    bench_support::report_time(state, times, "kit");
    score_close();
    score_reset();
    front_shell_reset();
}
BENCHMARK(BM_ScoreFrame32Cpu)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
