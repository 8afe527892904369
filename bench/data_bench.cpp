/*
 * Times whole-file reads from two kinds of archive, each holding one file that the benchmark
 * writes itself. Both benchmarks start from an emptied temporary folder and open the archive
 * before the timed loop, so only the repeated read is measured. Throughput is the file's size
 * times the iterations.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/data/port_cascstore.h"
#include "port/data/port_kovelfile.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// A fixed seed gives the same bytes in every run, and the mask keeps them within 0 to 31. The
// first seed becomes 1103527590, whose upper half is 16838, so the first byte is 6.
std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> out(n);
    uint32_t             seed = 1;
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b    = static_cast<uint8_t>((seed >> 16) & 0x1F);
    }
    return out;
}

// Empties the folder first, so files left by a broken-off run can't mix with the new ones. The
// result ends in a slash because callers append file names directly.
std::string bench_folder(const char* name) {
    auto folder = std::filesystem::temp_directory_path() / ("vantrell-bench-" + std::string(name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

// A 4 MiB file read whole from a storage, as the HD art and the name mapping read theirs.
void BM_CascReadWhole(benchmark::State& state) {
    const std::string  folder = bench_folder("casc");
    fixture::CascBuild build;
    build.files.push_back({"SD/big.bin", sample(4 << 20), {}});
    fixture::write_casc_storage(folder, build, nullptr);
    std::string error;
    auto        store = CascStore::open(folder, &error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> out;
    for (auto _ : state) {
        store->read(0, out, &error);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (4 << 20));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CascReadWhole);

// A 1 MiB file loaded whole through the file layer from an MPQ archive.
void BM_KovelFileLoadFromMpq(benchmark::State& state) {
    const std::string folder = bench_folder("mpq");
    fixture::write_mpq(folder + "a.mpq", {{"data\\big.bin", sample(1 << 20)}}, nullptr);
    KovelArchive* archive = nullptr;
    if (!kovel_archive_open((folder + "a.mpq").c_str(), 1, 0, &archive)) {
        state.SkipWithError("the archive does not open");
        return;
    }
    for (auto _ : state) {
        void*    block = nullptr;
        uint32_t size  = 0;
        kovel_file_load_ex(archive, "data\\big.bin", &block, &size, 0, 0, nullptr);
        benchmark::DoNotOptimize(block);
        // Unloading inside the loop keeps one block alive at a time; its cost is part of the
        // figure.
        kovel_file_unload(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
    kovel_archive_close(archive);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_KovelFileLoadFromMpq);

}  // namespace
