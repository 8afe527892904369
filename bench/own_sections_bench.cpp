#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/base/player_slot.h"
#include "engine/game/saveload.h"
#include "engine/net/net_slots.h"
#include "port/formats/port_formats.h"
#include "port/replay/port_extended_blocks.h"
#include "port/replay/port_saved_sections.h"

namespace {

using bench_support::open_demo_game;

constexpr uint32_t kSaveFrame = 30;

// The own sections of the great map's extended game (1,024 x 1,024), written and read back as a save and
// its load do (the state hash of the moment of saving, the rule record with its game data digest, the list
// tables), beside the save of the same game whole: what the own sections add to a save in the time of the
// classic sections it stands among.
void BM_OwnSectionsSaveAndLoad(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kGreatMapName, &options)) {
        return;
    }
    const std::string whole = bench_support::demo_folder().root + "/whole.snx";
    options.watcher         = false;
    options.frame_cap       = kSaveFrame + 1;
    bench_support::PairTimes times;
    bool                     ran = false;
    options.after_frame          = [&](uint32_t frame) {
        if (frame != kSaveFrame) {
            return;
        }
        ran = true;
        // The eight seats are the computers': the save is made as the first would make it as a human.
        const uint8_t type   = player_slots[0].type;
        player_slots[0].type = kSlotHumanOccupied;
        for (auto _ : state) {
            bench_support::time_pair(
                         state, times,
                         [&] {
                    FILE* file = std::tmpfile();
                    capture_own_state_record();
                    bool ok = write_save_format_tag(file) == 1 && write_own_pre_sections(file) &&
                              write_own_state_section(file) && end_save_section(file) == 1;
                    std::rewind(file);
                    bool carried = false;
                    ok = ok && read_save_format_tag(file) == 1 && read_own_pre_sections(file, &carried) &&
                         read_own_state_section(file);
                    std::fclose(file);
                    forget_own_sections();
                    if (!ok) {
                        state.SkipWithError(own_sections_error().c_str());
                    }
                },
                         [&] {
                    set_save_path_override(whole.c_str());
                    if (save_game(1, "Mire", 0) != 1) {
                        state.SkipWithError(saved_game_error());
                    }
                    set_save_path_override(nullptr);
                });
        }
        player_slots[0].type = type;
    };
    const DemoGameResult game = play_demo_game(options);
    if (!game.ready || !ran) {
        state.SkipWithError(game.error.empty() ? "the game ended before its save" : game.error.c_str());
        return;
    }
    bench_support::report_time(state, times, "classic_sections");
}
BENCHMARK(BM_OwnSectionsSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The eighteen blocks of the players beyond the classic slots of the 64-player map's game (63 computers and
// the local player), written and read back as a save and its load do, beside the save of the same game whole
// (its classic sections and the program's own, these blocks among them); bytes_written is the blocks' size
// in the file.
void BM_ExtendedStateSaveAndLoad(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kSixtyFourMapName, &options)) {
        return;
    }
    const std::string whole = bench_support::demo_folder().root + "/wide.snx";
    options.melee_computers = 63;
    options.seed            = 5;
    options.frame_cap       = kSaveFrame + 1;
    bench_support::PairTimes times;
    bool                     ran     = false;
    long                     written = 0;
    options.after_frame              = [&](uint32_t frame) {
        if (frame != kSaveFrame) {
            return;
        }
        ran = true;
        for (auto _ : state) {
            bench_support::time_pair(
                             state, times,
                             [&] {
                    FILE*       file = std::tmpfile();
                    std::string why;
                    bool        ok = save_extended_state(file);
                    written        = std::ftell(file);
                    std::rewind(file);
                    ok = ok && load_extended_state(file, &why);
                    std::fclose(file);
                    if (!ok) {
                        state.SkipWithError(why.empty() ? "the blocks could not be written" : why.c_str());
                    }
                },
                             [&] {
                    set_save_path_override(whole.c_str());
                    if (save_game(1, "Wide", 0) != 1) {
                        state.SkipWithError(saved_game_error());
                    }
                    set_save_path_override(nullptr);
                });
        }
    };
    const DemoGameResult game = play_demo_game(options);
    if (!game.ready || !ran) {
        state.SkipWithError(game.error.empty() ? "the game ended before its save" : game.error.c_str());
        return;
    }
    bench_support::report_time(state, times, "classic_sections");
    state.counters["bytes_written"] = static_cast<double>(written);
}
BENCHMARK(BM_ExtendedStateSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
