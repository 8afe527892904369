#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "port/formats/port_formats.h"
#include "port/view/port_frame_clock.h"

namespace {

using bench_support::open_demo_game;

constexpr uint32_t kSaveFrame = 30;

int32_t still_clock() {
    return 1000;
}

// The save opened and restored into the tables its game sets up, as the program's load does, and the
// restored game ended at once.
bool load_save(const std::string& path) {
    multiplayer_game         = false;
    const int16_t menu_state = program_state;
    bool          loaded     = open_saved_game_path(path.c_str()) == 1;
    if (loaded) {
        enable_game_random(true);
        loaded = start_game() == 1;
        enable_game_random(false);
        if (loaded) {
            set_game_clock(&still_clock);
            begin_game_run();
            if (game_running) {
                stop_game_loop(4);
            }
        }
        set_game_clock(nullptr);
        end_game(0);
        close_saved_game();
        clear_restoring_flag();
    }
    program_state = menu_state;
    return loaded;
}

// The save of the great map's extended game (1,024 x 1,024, tables for 262,144 units of which its eight
// computers use a few hundred) loaded in the current layout, beside the same game's save in the layout before
// the records still as reset were left out; bytes and bytes_older_layout are the two files' sizes.
void BM_ExtendedGameLoadAgainstTheOlderLayout(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kGreatMapName, &options)) {
        return;
    }
    const std::string root  = bench_support::demo_folder().root;
    const std::string ours  = root + "/spans.snx";
    const std::string older = root + "/older.snx";
    options.watcher         = false;
    options.frame_cap       = kSaveFrame + 1;
    bool saved              = false;
    options.after_frame     = [&](uint32_t frame) {
        if (frame != kSaveFrame) {
            return;
        }
        // The eight seats are the computers': the save is made as the first would make it as a human.
        const uint8_t type   = player_slots[0].type;
        player_slots[0].type = kSlotHumanOccupied;
        saved                = true;
        for (const auto& [path, layout] : {std::pair{ours, kSaveLayoutVersion}, std::pair{older, 3u}}) {
            const uint32_t before = set_written_save_layout_version(layout);
            set_save_path_override(path.c_str());
            saved = saved && save_game(1, "Mire", 0) == 1;
            set_save_path_override(nullptr);
            set_written_save_layout_version(before);
        }
        player_slots[0].type = type;
    };
    const DemoGameResult game = play_demo_game(options);
    if (!game.ready || !saved) {
        state.SkipWithError(game.error.empty() ? saved_game_error() : game.error.c_str());
        return;
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bool loaded = false;
        bench_support::time_pair(
            state, times, [&] { loaded = load_save(ours); }, [&] { loaded = load_save(older) && loaded; });
        if (!loaded) {
            state.SkipWithError(saved_game_error());
            break;
        }
    }
    std::vector<uint8_t> bytes;
    if (plat::read_file(ours, bytes)) {
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
    if (plat::read_file(older, bytes)) {
        state.counters["bytes_older_layout"] = static_cast<double>(bytes.size());
    }
    bench_support::report_time(state, times, "older_layout");
    plat::remove_file(ours);
    plat::remove_file(older);
}
BENCHMARK(BM_ExtendedGameLoadAgainstTheOlderLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
