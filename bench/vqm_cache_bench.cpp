// The .vqm compile cache and the map checker, each beside the work it stands for.
//
// BM_VqmCachedOpen: opening an unchanged .vqm through the file layer (the cache is fresh: two stats and the
// cached archive opened) beside opening it just after its file changed (a whole compile and archive
// written first). time_vs_fresh_compile is how little of a compile a later open costs (goal: far below 1).
//
// BM_VqmCheckOfAManyUnitMap: --vqm-check's work on a map of 10^5 units and 10^3 triggers beside compiling
// it (vqm_convert_file). The checks walk every unit once and look their links up in a hash set, so
// time_vs_compile stays near 1 (goal: below 1.2); a link test that searched the units would grow with
// their square.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_vqm_check.h"
#include "port/data/port_vqm_convert.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_zip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A map of `units` units (each linked to the one before it) and `triggers` triggers naming its one location,
// with a full tiles layer.
Bytes many_unit_map(int side, int units, int triggers) {
    std::string json = R"({"format": "vantrell-map", "version": 1, "size": [)" + std::to_string(side) + ", " +
                       std::to_string(side) +
                       R"(], "players": [{"slot": "human", "race": "velkar"}, {"slot": "computer"}],)" +
                       R"( "locations": [{"id": 1}], "units": [)";
    const int span = side * 32 - 32;
    for (int i = 0; i < units; ++i) {
        json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i + 1) + R"(, "x": )" +
                std::to_string(16 + (i * 37) % span) + R"(, "y": )" + std::to_string(16 + (i * 91) % span) +
                R"(, "type": )" + (i < 2 ? "214" : "0") + R"(, "owner": )" + std::to_string(i % 2) +
                R"(, "link": )" + std::to_string(i) + "}";
    }
    json += R"(], "triggers": [)";
    for (int i = 0; i < triggers; ++i) {
        json += (i ? "," : "") +
                std::string(R"({"players": [0], "conditions": [{"type": "always", "location": 1}],)") +
                R"( "actions": [{"type": "victory", "location": 1}]})";
    }
    json += R"(], "layers": {"tiles": {"file": "tiles.bin"}}})";
    return fixture::write_zip({{"map.json", Bytes(json.begin(), json.end())},
                               {"tiles.bin", Bytes(static_cast<size_t>(side) * side * 2, 0)}});
}

// A temporary folder holding the map and the data folder its cache goes to, removed at the end.
class BenchFolder {
public:
    BenchFolder() {
        root_ = (std::filesystem::temp_directory_path() / "vantrell-vqm-bench.XXXXXX").string();
        if (::mkdtemp(root_.data()) == nullptr) {
            root_.clear();
            return;
        }
        earlier_ = get_data_folder();
        set_data_folder(root_ + "/data/");
    }
    ~BenchFolder() {
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
        if (!earlier_.empty()) {
            set_data_folder(earlier_);
        }
    }
    bool               made() const { return !root_.empty(); }
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string earlier_;
};

bool open_and_close(const std::string& map) {
    KovelArchive* archive = nullptr;
    if (kovel_archive_open(map.c_str(), 0, 0, &archive) != 1) {
        return false;
    }
    kovel_archive_close(archive);
    return true;
}

void BM_VqmCachedOpen(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string map   = folder.root() + "/Fen.vqm";
    const Bytes       bytes = many_unit_map(256, 2000, 100);
    if (!plat::write_file_atomic(map, bytes.data(), bytes.size()) || !open_and_close(map)) {
        state.SkipWithError("the map does not compile");
        return;
    }
    bench_support::PairTimes times;
    long                     change = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { benchmark::DoNotOptimize(open_and_close(map)); },
            [&] {
                // Another last-write time: the cache no longer matches and the open compiles again.
                const struct timespec when[2] = {{1700000000, ++change}, {1700000000, change}};
                ::utimensat(AT_FDCWD, map.c_str(), when, 0);
                benchmark::DoNotOptimize(open_and_close(map));
            });
    }
    bench_support::report_time(state, times, "fresh_compile");
}
BENCHMARK(BM_VqmCachedOpen)->Unit(benchmark::kMicrosecond);

void BM_VqmCheckOfAManyUnitMap(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string map   = folder.root() + "/Many.vqm";
    const Bytes       bytes = many_unit_map(1024, 100000, 1000);
    if (!plat::write_file_atomic(map, bytes.data(), bytes.size())) {
        state.SkipWithError("the map cannot be written");
        return;
    }
    {
        PortVqmCheckReport report;
        if (vqm_check_map(map, true, report) != 0) {
            state.SkipWithError(report.errors.empty() ? "the map is refused" : report.errors[0].c_str());
            return;
        }
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                PortVqmCheckReport report;
                benchmark::DoNotOptimize(vqm_check_map(map, true, report));
            },
            [&] {
                std::vector<uint8_t> scenario;
                PortVqmMap           opened;
                std::string          error;
                benchmark::DoNotOptimize(vqm_convert_file(map, scenario, opened, error));
            });
    }
    bench_support::report_time(state, times, "compile");
}
BENCHMARK(BM_VqmCheckOfAManyUnitMap)->Unit(benchmark::kMillisecond);

}  // namespace
