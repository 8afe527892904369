// The replays screen's scan: a folder of 2,000 own-form replays walked, each file's header and extension
// block read once, and the list sorted, beside a bare walk of the same folder that reads every file whole.
// The goal is a scan under a second on this machine; the ratio says what the reading of the blocks costs
// over the reading of the bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/replay/port_replay_list.h"
#include "tests/port/replay/replay_files.h"

namespace {

constexpr int kReplayCount = 2000;

// The folder of replays, made once for the program's run and removed at its end.
struct ReplayFolder {
    std::string path;
    ReplayFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "replay_list_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path = pattern + "/";
        replay_files::Replay r;
        r.own          = true;
        r.state_checks = 40;
        r.players      = {{"Orla", 0, 2, 0, 0}, {"Brann", 1, 1, 1, 1}};
        for (int i = 0; i < kReplayCount; ++i) {
            // A hundred per subfolder, as the kept games of a long season lie.
            const std::string folder = path + (i < 100 ? "" : "AutoSave/" + std::to_string(i / 100) + "/");
            std::filesystem::create_directories(folder);
            r.title = "Ridge " + std::to_string(i);
            replay_files::write(folder + "game" + std::to_string(i) + ".rep", r);
        }
    }
    ~ReplayFolder() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
};

const ReplayFolder& replay_folder() {
    static const ReplayFolder folder;
    return folder;
}

void BM_ReplayListScan(benchmark::State& state) {
    const std::string&       folder = replay_folder().path;
    bench_support::PairTimes times;
    size_t                   listed = 0, bytes = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::vector<PortReplayEntry> entries;
                replays_scan_folder(folder, "", 0, entries);
                for (PortReplayEntry& e : entries) {
                    replay_entry_read(e);
                }
                std::stable_sort(entries.begin(), entries.end(), replay_entry_before);
                listed = entries.size();
                benchmark::DoNotOptimize(entries.data());
            },
            [&] {
                bytes = 0;
                std::vector<char> buffer(1 << 16);
                for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
                    if (!item.is_regular_file()) {
                        continue;
                    }
                    FILE* f = std::fopen(item.path().c_str(), "rb");
                    if (f == nullptr) {
                        continue;
                    }
                    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) {
                        bytes += n;
                    }
                    std::fclose(f);
                }
                benchmark::DoNotOptimize(bytes);
            });
    }
    if (listed != static_cast<size_t>(kReplayCount)) {
        state.SkipWithError("the scan did not list every replay");
        return;
    }
    state.counters["replays"] = static_cast<double>(listed);
    state.counters["ms_per_scan"] =
        state.iterations() > 0 ? 1000 * times.ours / static_cast<double>(state.iterations()) : 0;
    bench_support::report_time(state, times, "bare_walk_and_read");
}
BENCHMARK(BM_ReplayListScan)->Unit(benchmark::kMillisecond);

}  // namespace
