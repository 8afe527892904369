#include <benchmark/benchmark.h>

#include "platform/files.h"

namespace {

// Name resolution runs for every loose-file lookup; it must stay cheap on a folder of ordinary size.
void BM_FindInFolder(benchmark::State& state) {
    const std::string folder = "/usr/include/";
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::find_in_folder(folder, "STDIO.H"));
    }
}
BENCHMARK(BM_FindInFolder);

}  // namespace
