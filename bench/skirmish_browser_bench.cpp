// The skirmish set-up's map browser over a folder of 2,000 maps of the fixture's in the demo install: one
// rescan of the folder (the classic list over every place maps are stored, the folder counts) and the first
// frame's layout at 1,920 x 1,080 (which opens the first three maps shown), as a share of a 60 Hz period
// (goal below 0.5). The reference beside it is the platform's plain listing of the same folder, sorted
// (time_vs_listing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_kit_screen.h"
#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_builtin_dialogs.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/setup/port_front_skirmish.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_maps_folder.h"
#include "tools/fixture/fixture_menus.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080, kMaps = 2000;

void BM_SkirmishBrowserRescan(benchmark::State& state) {
    // The demo install with the menus' texts, which the map list reads, beside the demo folder's.
    bench_support::DemoFolder& demo  = bench_support::demo_folder();
    const std::string          root  = demo.root + "/skirmish";
    std::string                error = demo.error;
    if (error.empty() && !plat::directory_exists(root)) {
        fixture::ClassicInstall           install = fixture::demo_install();
        std::vector<fixture::ArchiveFile> screens;
        for (const std::string& name : fixture::glue_dialog_names()) {
            if (const BuiltinDialog* row = find_builtin_dialog_row(name.c_str())) {
                screens.push_back({name, builtin_dialog_bytes(*row)});
            }
        }
        for (fixture::ArchiveFile& f : fixture::glue_files(screens)) {
            install.marrdat.push_back(std::move(f));
        }
        fixture::write_classic_install(root, install, &error);
    }
    DemoInstallSession session;
    if (error.empty() && !session.open(root, &error) && error.empty()) {
        error = "the install does not open";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The maps lie in the base folder, the first place the list looks in.
    const std::string base = demo.root + "/data";
    kovel_set_base_path(base.c_str());
    const std::string folder = plat::join_path(base, "maps/bench");
    if (!plat::directory_exists(folder)) {
        std::vector<fixture::MapsFolderFile> maps;
        for (int32_t i = 0; i < kMaps; ++i) {
            fixture::MapsFolderFile file;
            file.path    = "maps/bench/(2)Bench " + std::to_string(i) + ".kxm";
            file.players = 2 + i % 7;
            maps.push_back(std::move(file));
        }
        if (!fixture::write_maps_folder(base, maps, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    font_load_all();
    theme_palette() = theme_designed_palette();
    skirmish_reset();
    skirmish_open(6, nullptr);
    skirmish_state_mutable().browsed_folder = "maps\\bench";
    bench_support::PairTimes times;
    int64_t                  passes = 0;
    size_t                   listed = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                map_browser_rescan();
                bench_support::shell_screen_pass(kW, kH, &skirmish_layout);
            },
            [&] {
                std::vector<plat::DirEntry> entries = plat::list_directory(folder);
                std::sort(entries.begin(), entries.end(),
                          [](const plat::DirEntry& a, const plat::DirEntry& b) { return a.name < b.name; });
                listed = entries.size();
            });
        ++passes;
    }
    const double pass_seconds         = times.ours / static_cast<double>(std::max<int64_t>(1, passes));
    state.counters["share_of_period"] = pass_seconds * 60.0;
    state.counters["pass_ms"]         = pass_seconds * 1000.0;
    state.counters["entries"]         = static_cast<double>(map_browser_entries().size());
    state.counters["listed"]          = static_cast<double>(listed);
    bench_support::report_time(state, times, "listing");
    state.SetLabel(folder);
    skirmish_reset();
}
BENCHMARK(BM_SkirmishBrowserRescan)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
