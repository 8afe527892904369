// The demo install of the game benchmarks: written once per run into a temporary folder of its own (with the
// data folder beside it) and removed when the run ends.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace bench_support {

struct DemoFolder {
    std::string root;
    std::string install;
    std::string error;
    DemoFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-demo-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        root    = pattern;
        install = root + "/install";
        set_data_folder_for_test(root + "/data/");
        fixture::write_classic_install(install, fixture::demo_install(), &error);
    }
    ~DemoFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

inline DemoFolder& demo_folder() {
    static DemoFolder folder;
    return folder;
}

// open_demo_game: the demo install opened in `session` and options for one of its maps (its name under the
// install folder); false with the benchmark skipped and why.
inline bool open_demo_game(benchmark::State& state, DemoInstallSession& session, const char* map,
                           DemoGameOptions* options) {
    DemoFolder& folder = demo_folder();
    std::string error  = folder.error;
    if (error.empty() && !session.open(folder.install, &error) && error.empty()) {
        error = "the demo install does not open";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return false;
    }
    options->map = folder.install + "/" + map;
    std::replace(options->map.begin(), options->map.end(), '\\', '/');
    return true;
}

// sample_percentile: the value at share p of the sorted values (p = 1: the largest), 0 for none.
inline double sample_percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

}  // namespace bench_support
