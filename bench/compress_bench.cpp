/*
 * Times writing and reading one compressed block through a temporary file, and a CRC-32 over the
 * same kind of data in memory. All three report throughput in uncompressed bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/base/compress.h"

namespace {

// A saved game writes several megabytes of records as compressed blocks; text-like bytes stand in for
// tables of records, which implode shrinks much as it shrinks these.
std::vector<uint8_t> record_like_bytes(size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) {
        // Each 64-byte record is 40 zeros, then 24 bytes taken from bits 24 to 31 of the product;
        // byte 40 comes out as 184.
        out[i] = static_cast<uint8_t>((i % 64) < 40 ? 0 : (i * 2654435761u) >> 24);
    }
    return out;
}

void BM_WriteCompressedBlock(benchmark::State& state) {
    const auto data = record_like_bytes(static_cast<size_t>(state.range(0)));
    FILE*      file = std::tmpfile();
    for (auto _ : state) {
        // Without this each pass would append, and the file would grow with the iteration count.
        std::rewind(file);
        benchmark::DoNotOptimize(write_compressed_block(data.data(), data.size(), file));
    }
    std::fclose(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteCompressedBlock)->Arg(1 << 20);

void BM_ReadCompressedBlock(benchmark::State& state) {
    const auto data = record_like_bytes(static_cast<size_t>(state.range(0)));
    FILE*      file = std::tmpfile();
    // Written once, outside the timed loop, so only reading is measured.
    write_compressed_block(data.data(), data.size(), file);
    std::vector<uint8_t> back(data.size());
    for (auto _ : state) {
        // Returns to the block's start; C also requires repositioning between writing and reading
        // one stream.
        std::rewind(file);
        benchmark::DoNotOptimize(read_compressed_block(back.data(), back.size(), file));
    }
    std::fclose(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadCompressedBlock)->Arg(1 << 20);

void BM_Crc32(benchmark::State& state) {
    const auto data = record_like_bytes(1 << 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32_update(0, data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Crc32);

}  // namespace
