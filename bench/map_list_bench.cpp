/*
 * Times the engine's sorted listing of a folder of maps beside a plain directory walk with a sort.
 * It builds a temporary root with a maps folder inside, points the engine's base path at that root
 * for the timed loop, then restores the old path and removes the folder.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cstdlib>
#include "bench/bench_reference.h"
#include "engine/menus/gluMap.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "tools/fixture/fixture_map.h"

namespace {

// The user pointer is the caller's counter, which goes up by one for each call. The returned value
// wraps at 254: the calls that find 0 to 253 return just that, and the one that finds 254 returns
// 0 again.
uint8_t add_item(MapListEntry*, const char*, uint8_t, void* user) {
    int& n = *static_cast<int*>(user);
    return static_cast<uint8_t>(n++ % 254);
}

// The create screen's listing of a folder of 1,000 maps (names only: no map is opened), beside a plain
// directory walk that sorts the same names without regard to case.
void BM_MapListOfAThousandMaps(benchmark::State& state) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vantrell-maplist.XXXXXX";
    // mkdtemp writes the chosen name over the six X's in place, so the string must be writable and
    // holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = pattern;
    const std::string maps = root + "/maps";
    plat::create_directories(maps);
    fixture::ScenarioPlan plan;
    plan.version = 63;
    std::string                error;
    const std::vector<uint8_t> scenario = fixture::write_scenario(plan);
    // One archive is built and then copied, which is enough since the listing needs only distinct
    // names.
    const std::string          first    = maps + "/Map0000.kxm";
    fixture::write_map_archive(first, scenario, {}, &error);
    // Starts at 1 because Map0000 is the source of the copies; the last is Map0999, a thousand in
    // all.
    for (int i = 1; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/Map%04d.kxm", i);
        plat::copy_file(first, maps + name);
    }
    // The base path is shared by the whole process, so it is saved for the benchmarks that run
    // after this one.
    char old_base[1024];
    kovel_get_base_path(old_base, sizeof old_base, 0);
    kovel_set_base_path(root.c_str());
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [] {
                // A new counter for each pass, so that each listing numbers its items from 0.
                int n = 0;
                benchmark::DoNotOptimize(
                    map_list_build(kMapListFolders | kMapListSorted, "maps", true, &add_item, &n, nullptr));
            },
            [&] {
                std::vector<std::string> names;
                for (const auto& e : std::filesystem::directory_iterator(maps)) {
                    names.push_back(e.path().filename().string());
                }
                std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                    return std::lexicographical_compare(
                        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                            // tolower is undefined for negative values other than EOF, which a
                            // plain char can hold for non-ASCII bytes.
                            return std::tolower(static_cast<unsigned char>(x)) <
                                   std::tolower(static_cast<unsigned char>(y));
                        });
                });
                benchmark::DoNotOptimize(names.data());
            });
    }
    bench_support::report_time(state, times, "directory_walk");
    map_select_free();
    kovel_set_base_path(old_base);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_MapListOfAThousandMaps)->Unit(benchmark::kMillisecond);

}  // namespace
