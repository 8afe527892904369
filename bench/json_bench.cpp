/*
 * Measures json_parse and json_write against RapidJSON on generated documents, both sides working
 * on the same input in the same iteration. The texts are built once, outside the timed loops, from
 * fixed arithmetic, so that runs can be compared. The warm read and write cases hand both sides to
 * time_pair, while the cold-heap case keeps its own clocks because it must trim the heap between
 * them. In each case PairTimes collects the two totals for report_speed, and the bytes handled
 * give the throughput.
 */
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/base/port_json.h"

namespace {

using bench_support::PairTimes;

// A document of about 10 MB shaped like the program's larger ones (lab records, mod tables): many small
// objects with names, whole and fractional numbers, flags, short arrays and an escape now and then.
const std::string& ten_megabyte_document() {
    static const std::string text = [] {
        std::string out = "{\"records\":[";
        // The size is tested before each record, so the array closes after a whole record,
        // slightly past 10 MiB.
        for (int i = 0; out.size() < 10u * 1024 * 1024; ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            out += "{\"id\":" + std::to_string(i) + ",\"name\":\"unit \\\"" + std::to_string(i % 228) +
                   "\\\" of player\",\"hp\":" + std::to_string(i % 500) + "." + std::to_string(i % 256) +
                   ",\"ratio\":0.1" + std::to_string(i % 97) + "e-2,\"alive\":" + (i % 3 ? "true" : "false") +
                   ",\"pos\":[" + std::to_string(i * 7 % 8192) + "," + std::to_string(i * 13 % 8192) +
                   "],\"tags\":[\"ground\",\"mech\\u00e9\"],\"order\":null}";
        }
        out += "]}";
        return out;
    }();
    return text;
}

// About 10 MB of numbers in rows of eight, as a height map or a replay's sample table stores them: whole
// ones, fractions and exponents.
const std::string& numbers_document() {
    static const std::string text = [] {
        std::string out = "[";
        uint32_t    s   = 1;
        for (int i = 0; out.size() < 10u * 1024 * 1024; ++i) {
            out += i > 0 ? ",[" : "[";
            for (int k = 0; k < 8; ++k) {
                // The unsigned product wraps modulo 2^32, which is well defined and gives the same
                // digits on each run.
                s = s * 1664525u + 1013904223u;
                if (k > 0) {
                    out.push_back(',');
                }
                // Eight values over four cases put each form in a row twice.
                switch (k % 4) {
                    case 0:
                        // The cast comes before the subtraction so that small values go negative
                        // instead of wrapping. The first s is 1015568748; shifted by 12 it is
                        // 247941, which is written as -252059.
                        out += std::to_string(static_cast<int32_t>(s >> 12) - 500000);
                        break;
                    case 1:
                        out += std::to_string(s >> 22) + "." + std::to_string(s % 100000);
                        break;
                    case 2:
                        // The exponent runs from e-0 to e-29, and all of these are valid JSON.
                        out += "-" + std::to_string(s % 1000) + "." + std::to_string(s >> 20) + "e-" +
                               std::to_string(s % 30);
                        break;
                    default:
                        out += std::to_string(s % 65536);
                        break;
                }
            }
            out.push_back(']');
        }
        out += "]";
        return out;
    }();
    return text;
}

// Reading: ours builds its tree and frees it; RapidJSON builds its document (strings copied, as ours are) and
// frees it, in the same iteration.
void read_beside_rapidjson(benchmark::State& state, const std::string& text) {
    PairTimes times;
    for (auto _ : state) {
        bool ok        = false;
        bool reference = false;
        bench_support::time_pair(
            state, times,
            [&] {
                // Declared inside the timed lambda, so the tree's destruction is part of the
                // measured time; moving it out would leave the freeing uncounted.
                PortJson doc;
                ok = json_parse(text, doc);
                benchmark::DoNotOptimize(doc.kind);
            },
            [&] {
                rapidjson::Document doc;
                doc.Parse(text.data(), text.size());
                reference = !doc.HasParseError();
                benchmark::DoNotOptimize(doc.IsArray());
            });
        // Both results are checked, since a parser that stops early at an error would show a
        // meaningless speed.
        if (!ok || !reference) {
            state.SkipWithError("the document does not parse");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    bench_support::report_speed(state, times, "rapidjson");
}

void BM_JsonRead10MB(benchmark::State& state) {
    read_beside_rapidjson(state, ten_megabyte_document());
}
BENCHMARK(BM_JsonRead10MB)->Unit(benchmark::kMillisecond);

void BM_JsonReadNumbers(benchmark::State& state) {
    read_beside_rapidjson(state, numbers_document());
}
BENCHMARK(BM_JsonReadNumbers)->Unit(benchmark::kMillisecond);

// A hundred documents of 10 to 500 KB in three shapes the program reads (tables of records, rows of numbers,
// nested settings with escapes), as a start reads a mod's files: each is read once and dropped at once.
std::vector<std::string> mixed_documents() {
    std::vector<std::string> documents;
    uint32_t                 s    = 9;
    // Taking bits from the eighth up matters for small ranges: the lowest bit of this generator
    // simply alternates, so next(2) without the shift would give true and false in strict turn.
    // The argument must not be zero.
    auto                     next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % below;
    };
    for (int d = 0; d < 100; ++d) {
        // Multiplying before dividing makes the ends exact: d = 0 gives 10240 bytes, d = 50 gives
        // 263654 and d = 99 gives 512000. It is a lower bound, as the last entry runs past it.
        const size_t size = 10u * 1024 + static_cast<size_t>(d) * (490u * 1024) / 99;
        std::string  out  = "[";
        for (int i = 0; out.size() < size; ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            // The shape changes with each document while the size grows, so all three shapes occur
            // among small and large documents alike.
            switch (d % 3) {
                case 0:
                    out += "{\"id\":" + std::to_string(i) + ",\"name\":\"entry " +
                           std::to_string(next(5000)) + "\",\"cost\":" + std::to_string(next(400)) +
                           ",\"speed\":" + std::to_string(next(100)) + "." + std::to_string(next(100)) +
                           ",\"flags\":[" + (next(2) ? "true" : "false") + ",null]}";
                    break;
                case 1:
                    out += "[" + std::to_string(next(100000)) + "," + std::to_string(next(1000)) + "." +
                           std::to_string(next(1000000)) + ",-" + std::to_string(next(50)) + ".5e-" +
                           std::to_string(next(30)) + "]";
                    break;
                default:
                    out += "{\"section\":{\"title\":\"Chapter \\u00e9 " + std::to_string(next(90)) +
                           "\\n\",\"keys\":{\"up\":\"w\",\"down\":\"s\",\"path\":\"a\\\\b\"},\"volume\":0." +
                           std::to_string(next(100)) + "}}";
                    break;
            }
        }
        out += "]";
        documents.push_back(std::move(out));
    }
    return documents;
}

// Each side reads and frees the hundred documents on a heap just given back to the system (malloc_trim), so
// that the pages and the allocator's bins are cold for both, as at the start of a run.
void BM_JsonParseAndFreeColdHeap(benchmark::State& state) {
    // Static, so repeated calls of this function by the benchmark library reuse the same
    // documents.
    static const std::vector<std::string> documents = mixed_documents();
    using Clock                                     = std::chrono::steady_clock;
    PairTimes times;
    size_t    bytes = 0;
    for (const std::string& text : documents) {
        bytes += text.size();
    }
    for (auto _ : state) {
        bool ok        = true;
        bool reference = true;
        // Trimming is kept out of the library's own timing, and the clock below starts after it.
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        auto start = Clock::now();
        for (const std::string& text : documents) {
            PortJson doc;
            // The parse stands before && so that it still runs after an earlier failure; the other
            // order would skip the remaining documents and shorten the time.
            ok = json_parse(text, doc) && ok;
            benchmark::DoNotOptimize(doc.kind);
        }
        auto middle = Clock::now();
        state.PauseTiming();
        // Gives back what the first side has just freed. Without this second trim RapidJSON would
        // start on a warm heap. The library's timer stays paused through the reference, so its
        // reported time covers json_parse alone, while the comparison rests on the four clock
        // readings.
        malloc_trim(0);
        auto reference_start = Clock::now();
        for (const std::string& text : documents) {
            rapidjson::Document doc;
            doc.Parse(text.data(), text.size());
            reference = !doc.HasParseError() && reference;
            benchmark::DoNotOptimize(doc.IsArray());
        }
        auto reference_end = Clock::now();
        state.ResumeTiming();
        times.ours += std::chrono::duration<double>(middle - start).count();
        times.reference += std::chrono::duration<double>(reference_end - reference_start).count();
        if (!ok || !reference) {
            state.SkipWithError("a document does not parse");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    bench_support::report_speed(state, times, "rapidjson");
}
BENCHMARK(BM_JsonParseAndFreeColdHeap)->Unit(benchmark::kMillisecond);

void BM_JsonWrite10MB(benchmark::State& state) {
    const std::string& text = ten_megabyte_document();
    PortJson           doc;
    // Both trees are made once before the loop, which leaves writing as the timed work.
    json_parse(text, doc);
    rapidjson::Document reference_doc;
    reference_doc.Parse(text.data(), text.size());
    PairTimes times;
    size_t    written = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                std::string out = json_write(doc);
                // The throughput below counts the bytes json_write produces, which need not equal
                // the length of the source text.
                written         = out.size();
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                // A new buffer each time makes RapidJSON grow its output from nothing, as a
                // freshly returned string does on the other side.
                rapidjson::StringBuffer                    buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                reference_doc.Accept(writer);
                benchmark::DoNotOptimize(buffer.GetString());
            });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
    bench_support::report_speed(state, times, "rapidjson");
}
BENCHMARK(BM_JsonWrite10MB)->Unit(benchmark::kMillisecond);

}  // namespace
