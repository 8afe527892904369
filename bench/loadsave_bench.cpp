// The Load Game and Save Game dialog over a folder of 2,000 saves: one scan (the folder walked, each file's
// time and header read, the list sorted) and one frame laid out at 1,920 x 1,080, as its share of a 60 Hz
// period (goal below 1, the opening's frame on time). The reference is the bare walk of the same folder
// with a stat of each file, timed beside it, so the header reading and the layout show as time_vs_walk.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_loadsave.h"

namespace {

constexpr int32_t kSaves = 2000;

// The folder of saves, made once for the run and removed at its end.
struct SaveFolder {
    std::string path;
    SaveFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "loadsave_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path = pattern + "/";
        for (int32_t i = 0; i < kSaves; ++i) {
            const std::string name = path + "save " + std::to_string(i) + ".sng";
            if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
                std::fprintf(
                    f, "****\r\n Game Type:  Melee\r\n KXM Title:  Map %d\r\n  KXM Path:  %s\\x.kxm\r\n\x1A",
                    int(i), i % 3 == 0 ? "campaign" : "maps");
                std::fclose(f);
            }
        }
    }
    ~SaveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void layout_frame() {
    ui_frame_reset();
    ui_draw_begin(1920, 1080);
    ui_begin_frame(0, 0, false);
    front_layout_begin(nullptr);
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    load_save_dialog();
    ui_close();
    front_layout_end();
    ui_end_layout();
    ui_input_clear();
}

void BM_LoadSaveScanAndLayout2000(benchmark::State& state) {
    static SaveFolder folder;
    if (folder.path.empty()) {
        state.SkipWithError("the folder of saves could not be made");
        return;
    }
    theme_palette() = theme_designed_palette();
    load_save_reset();
    bench_support::PairTimes times;
    size_t                   listed = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                LoadSaveDialog& d = load_save_state();
                d.entries         = scan_saves_in(folder.path, ".sng");
                d.open            = true;
                d.selection       = int32_t(d.entries.size()) - 1;
                listed            = d.entries.size();
                layout_frame();
            },
            [&] {
                size_t found = 0;
                for (const plat::DirEntry& e : plat::list_directory(folder.path)) {
                    struct stat st {};
                    found += ::stat((folder.path + e.name).c_str(), &st) == 0 ? 1 : 0;
                }
                benchmark::DoNotOptimize(found);
            });
    }
    load_save_reset();
    if (listed != size_t(kSaves)) {
        state.SkipWithError("not every save was listed");
        return;
    }
    const double per_pass           = times.ours / double(state.iterations());
    state.counters["share_of_60hz"] = per_pass * 60;
    if (times.reference > 0) {
        state.counters["time_vs_walk"] = times.ours / times.reference;
    }
    std::printf(
        "loadsave: scan and layout of %d saves %.2f ms, %.2f of a 60 Hz period, %.1f times the bare walk\n",
        kSaves, per_pass * 1000, per_pass * 60, times.reference > 0 ? times.ours / times.reference : 0.0);
}
BENCHMARK(BM_LoadSaveScanAndLayout2000)->Unit(benchmark::kMillisecond);

}  // namespace
