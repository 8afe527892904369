// A big mod's types.json read into the mod tables, beside parsing the same text: the rows' work (their
// bases, the checks of each value, the bytes stored) against the reading of the JSON it starts from.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/bench_reference.h"
#include "engine/shell/mod_read.h"
#include "port/base/port_json.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using bench_support::PairTimes;

// Every new unit and every new image the build has room for: 3,840 units and 15,385 images, each with
// a base and a few columns of its own, one of the units' a list of flags.
const std::string& full_types_json() {
    static const std::string text = [] {
        std::string out = "{\"units\": {";
        for (int i = 0; i < 3840; ++i) {
            out += (i ? ",\n" : "") + std::string("\"unit_") + std::to_string(100000 + i) +
                   "\": {\"base\": 0, \"hit_points\": " + std::to_string(20 + i % 200) +
                   ", \"armor\": 2, \"flags\": [\"building\", \"flyer\"], \"placement_box\": [32, 32]}";
        }
        out += "},\n\"images\": {";
        for (int i = 0; i < 15385; ++i) {
            out += (i ? ",\n" : "") + std::string("\"image_") + std::to_string(100000 + i) +
                   "\": {\"base\": 0, \"draw_function\": " + std::to_string(i % 18) + ", \"remapping\": 0}";
        }
        out += "}}";
        return out;
    }();
    return text;
}

// The classic tables, in an archive of a temporary folder removed when the run ends.
class TablesArchive {
public:
    TablesArchive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-mod-types-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder_ = pattern + "/";
        std::string error;
        if (fixture::write_mpq(folder_ + "tables.mpq", fixture::mod_table_files(), &error)) {
            kovel_archive_open((folder_ + "tables.mpq").c_str(), 1000, 0, &archive_);
        }
    }
    ~TablesArchive() {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool               open() const { return archive_ != nullptr; }
    const std::string& folder() const { return folder_; }

private:
    std::string   folder_;
    KovelArchive* archive_ = nullptr;
};

// The whole read of the file into an empty store, against json_parse of the same text; goal: at most three
// times the parse.
void BM_ReadModTypesFull(benchmark::State& state) {
    TablesArchive archive;
    if (!archive.open()) {
        state.SkipWithError("the classic tables could not be written");
        return;
    }
    const std::string& text = full_types_json();
    PairTimes          times;
    for (auto _ : state) {
        state.PauseTiming();
        reset_mod_tables();
        state.ResumeTiming();
        bench_support::time_pair(
            state, times,
            [&] {
                if (!read_mod_types("big", archive.folder(), &text, nullptr, nullptr)) {
                    state.SkipWithError(mod_error_text().c_str());
                }
            },
            [&] {
                PortJson parsed;
                benchmark::DoNotOptimize(json_parse(std::string_view(text), parsed));
            });
    }
    reset_mod_tables();
    bench_support::report_time(state, times, "json_parse");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadModTypesFull)->Unit(benchmark::kMillisecond);

}  // namespace
